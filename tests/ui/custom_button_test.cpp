/*
 * Checks a button's press animation, click sound, callbacks, disabled look and toggle sprites by
 * feeding pointer events into the input queue and running whole frames. Each case starts with one
 * plain button on a canvas and a sound manager that knows a silent click clip. The button's
 * callbacks append words to a shared log, so one string comparison covers which of them ran, how
 * often and in what order. Scale, alpha and the number of playing sound sources are read between
 * frames, which makes the number of frames stepped part of each check.
 */
#include <gtest/gtest.h>

#include "audio/se_manager.h"
#include "support/ui_frames.h"
#include "ui/custom_button.h"

namespace {

// UiTest's SetUp resets the world and must run first, as everything built here lives in that
// world.
class CustomButtonTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        GameObject* sound = Scene::Get().CreateObject("Sound");
        se = sound->AddComponent<SEManager>();
        // 2205 samples at 22050 Hz are 0.1 s of silence: long enough to be still playing one 1/30
        // s frame after a release, when the tests count it.
        std::vector<int16_t> pcm(2205, 0);
        se->soundDatas.push_back({"ButtonClick", AudioClip::FromPcm(pcm, 22050, 1, "ButtonClick"), 0});
        se->Init();

        GameObject* canvas = Scene::Get().CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        button = MakeButton(*canvas, false);
        UiFrames::StepSeconds(0.5);  // past the click sound's start-up guard
        button->onPointerDownCallback = [this] { log += "down "; };
        button->onPointerUpCallback = [this] { log += "up "; };
        button->onPointerClickCallback = [this] { log += "click "; };
    }

    // The toggle variant sits 400 units away from the plain button. Both are 120 high, so they do
    // not overlap and a click on one cannot land on the other.
    CustomButton* MakeButton(GameObject& parent, bool toggle) {
        GameObject* o = Scene::Get().CreateObject(toggle ? "toggleButton" : "button", &parent);
        o->SetActive(false);  // configure before it comes alive, as a template does
        auto* rt = o->AddComponent<RectTransform>();
        rt->sizeDelta = {300, 120};
        rt->anchoredPosition = toggle ? Vector2{0, 400} : Vector2{};
        auto* image = o->AddComponent<Image>();
        image->color = Color::Hex(0x336699);
        image->sprite = onSprite;
        GameObject* label = Scene::Get().CreateObject("Text", o);
        label->AddComponent<Text>()->text = "Go";
        auto* b = o->AddComponent<CustomButton>();
        b->_canvasGroup = Ref<CanvasGroup>(o->AddComponent<CanvasGroup>());
        b->isToggleButton = toggle;
        // Has to be set before SetActive(true), since the button takes its sprites when it is
        // created.
        b->toggleOffSprite = offSprite;
        o->SetActive(true);
        return b;
    }

    // Counts the sources playing now, not the sounds started so far. Call it soon after the
    // release, before the 0.1 s clip runs out.
    int ClickSounds() const {
        int n = 0;
        for (int i = 0; i < SEManager::SOURCE_COUNT; ++i)
            if (se->Source(i)->IsPlaying()) ++n;
        return n;
    }
    float Scale() const { return button->transform().localScale().x; }
    float Alpha() const { return button->_canvasGroup->alpha; }

    // Two separate sprites, so comparing the image's sprite with them tells which state is shown.
    Sprite onSprite = Sprite::Solid({10, 10});
    Sprite offSprite = Sprite::Solid({20, 20});
    SEManager* se = nullptr;
    CustomButton* button = nullptr;
    std::string log;
};

// The press is held for nine frames so the spring and fade can settle before they are measured. Up
// and click then arrive in the same frame, in that order, and the sound is counted before the
// frames that let the button spring back.
TEST_F(CustomButtonTest, PressSpringsAndFadesThenReleaseClicksAndRestores) {
    Vector2 p = UiFrames::CenterOf(&button->gameObject());
    Input::FeedPointer(Input::PointerPhase::Down, p);
    UiFrames::StepSeconds(0.3);
    EXPECT_EQ(log, "down ");
    EXPECT_NEAR(Scale(), CustomButton::PRESS_SCALE, 0.01f);
    EXPECT_NEAR(Alpha(), CustomButton::PRESS_ALPHA, 0.01f);
    Input::FeedPointer(Input::PointerPhase::Up, p);
    UiFrames::Step();
    EXPECT_EQ(log, "down up click ");
    EXPECT_EQ(ClickSounds(), 1);
    UiFrames::StepSeconds(0.3);
    EXPECT_NEAR(Scale(), 1.0f, 0.01f);
    EXPECT_NEAR(Alpha(), 1.0f, 0.01f);
}

TEST_F(CustomButtonTest, DraggingOffBeforeReleaseAnimatesAndSoundsButDoesNotClick) {
    // {30, 30} is near a corner of the 1080 x 2640 screen, well off the button. The release still
    // reaches the pressed button as "up", but no click follows.
    UiFrames::Drag(UiFrames::CenterOf(&button->gameObject()), {30, 30});
    EXPECT_EQ(log, "down up ");
    EXPECT_EQ(ClickSounds(), 1);
    UiFrames::StepSeconds(0.3);
    EXPECT_NEAR(Scale(), 1.0f, 0.01f);
}

// Buttons of the pause dialog must spring while the game is paused.
TEST_F(CustomButtonTest, AnimatesAtTimeScaleZero) {
    // The frames below still pass real time, so only an animation that does not follow the time
    // scale can reach the pressed size.
    Time::SetTimeScale(0);
    Input::FeedPointer(Input::PointerPhase::Down, UiFrames::CenterOf(&button->gameObject()));
    UiFrames::StepSeconds(0.3);
    EXPECT_NEAR(Scale(), CustomButton::PRESS_SCALE, 0.01f);
}

// Disabling changes the image's colour and halves the label's alpha; enabling has to undo both and
// let the pointer through again.
TEST_F(CustomButtonTest, DisabledGreysOutAndIgnoresThePointerUntilEnabled) {
    button->SetEnabled(false);
    Image* image = button->GetComponent<Image>();
    Text* label = button->gameObject().GetComponentInChildren<Text>();
    EXPECT_EQ(image->color, CustomButton::DISABLED_COLOR);
    EXPECT_FLOAT_EQ(label->color.a, 0.5f);
    UiFrames::Click(&button->gameObject());
    UiFrames::StepSeconds(0.3);
    EXPECT_EQ(log, "");
    EXPECT_EQ(ClickSounds(), 0);
    // Compared exactly, not with a tolerance, because no press animation may have started at all.
    EXPECT_FLOAT_EQ(Scale(), 1.0f);

    image->color = Color::Hex(0xFF0000);  // whatever happened since, enabling restores the first colour
    button->SetEnabled(true);
    EXPECT_EQ(image->color, Color::Hex(0x336699));
    EXPECT_FLOAT_EQ(label->color.a, 1.0f);
    UiFrames::Click(&button->gameObject());
    EXPECT_EQ(log, "down up click ");
}

TEST_F(CustomButtonTest, ToggleButtonSwitchesSpriteBeforeEachClickCallback) {
    // Made beside the plain button on the same canvas, which its parent() gives.
    CustomButton* toggle = MakeButton(*button->gameObject().parent(), true);
    Image* image = toggle->GetComponent<Image>();
    std::vector<std::pair<bool, bool>> seen;  // state, showing the off sprite
    toggle->onPointerClickCallback = [&] {
        // State and sprite are recorded inside the callback. Checking them after the click would
        // also pass if the switch came after the callback.
        seen.push_back({toggle->IsToggleState(), image->sprite == offSprite});
    };
    UiFrames::Click(&toggle->gameObject());
    UiFrames::StepSeconds(0.3);  // the replay guard of the click sound
    UiFrames::Click(&toggle->gameObject());
    // An ASSERT, so the test stops here instead of indexing entries that were not recorded.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], std::make_pair(true, false));  // on: the sprite it was made with
    EXPECT_EQ(seen[1], std::make_pair(false, true));
}

TEST_F(CustomButtonTest, ToggleWithoutASpriteKeepsItsImageAndLogs) {
    CustomButton* toggle = MakeButton(*button->gameObject().parent(), true);
    toggle->toggleOffSprite = Sprite();  // too late to matter: taken when created
    Image* image = toggle->GetComponent<Image>();
    image->sprite = Sprite();
    // Empties the log, so the lines checked at the end come from the steps below.
    Debug::TakeLines();
    // The on sprite was taken at creation, so switching on works; off has one too.
    toggle->SetToggleState(false);
    EXPECT_TRUE(image->sprite == offSprite);

    // This one is given no sprite for either state. Both switches must still change the state,
    // leave the image without a sprite and log a message of their own.
    GameObject* o = Scene::Get().CreateObject("bare");
    o->SetActive(false);
    o->AddComponent<RectTransform>();
    auto* bareImage = o->AddComponent<Image>();
    auto* bare = o->AddComponent<CustomButton>();
    bare->isToggleButton = true;
    o->SetActive(true);
    bare->SetToggleState(true);
    bare->SetToggleState(false);
    EXPECT_FALSE(bareImage->sprite.valid());
    EXPECT_TRUE(bare->IsToggleState() == false);
    auto lines = Debug::TakeLines();
    EXPECT_TRUE(UiFrames::LogContains(lines, "no sprite for toggle on button"));
    EXPECT_TRUE(UiFrames::LogContains(lines, "no sprite for toggle off button"));
}

}  // namespace
