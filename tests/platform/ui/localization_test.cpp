/*
 * Checks that string lookups, bound labels and bound fonts follow the selected locale. The fixture
 * loads small English and Japanese tables from text and then selects English, so a test can switch
 * locale and compare straight away. Results are read with no frame in between, because a switch
 * has to reach the labels inside SetLocale itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/localization.h"
#include "support/ui_frames.h"

namespace {

class LocalizationTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Localization::LoadFromJson("en",
                                   R"({"StringTable": {"On": "On", "Off": "Off", "OnlyEn": "English only"},
                                             "Help": {"Title": "How to play"}})");
        // OnlyEn is left out here on purpose, so that a Japanese lookup of it has to fall back.
        Localization::LoadFromJson("ja", R"({"StringTable": {"On": "オン", "Off": "オフ"},
                                             "Help": {"Title": "遊び方"}})");
        Localization::SetLocale("en");
    }
    // Builds a label whose binding writes into the Text on the same object. Only the Text is
    // returned; a test reaches the binding through the Text's object.
    Text* Bound(const char* table, const char* key, GameObject* parent = nullptr) {
        GameObject* o = Scene::Get().CreateObject(key, parent);
        auto* text = o->AddComponent<Text>();
        auto* binding = o->AddComponent<LocalizeStringEvent>();
        binding->SetTable(table);
        binding->SetEntry(key);
        return text;
    }
};

TEST_F(LocalizationTest, SwitchingLocaleUpdatesEveryBoundLabelAtOnce) {
    GameObject* hidden = Scene::Get().CreateObject("hidden");
    Text* on = Bound("StringTable", "On");
    Text* title = Bound("Help", "Title");
    Text* inactive = Bound("StringTable", "Off", hidden);
    // The label is bound first and hidden through its parent afterwards. It must follow the switch
    // while hidden, or it would show the old language when it comes back.
    hidden->SetActive(false);
    EXPECT_EQ(on->text, "On");
    EXPECT_EQ(title->text, "How to play");

    Localization::SetLocale("ja");
    EXPECT_EQ(on->text, "オン");
    EXPECT_EQ(title->text, "遊び方");
    EXPECT_EQ(inactive->text, "オフ");
    EXPECT_EQ(Text::defaultLocale(), "ja");  // labels' fonts follow

    // A changed key shows at once in the selected locale.
    on->GetComponent<LocalizeStringEvent>()->SetEntry("Off");
    EXPECT_EQ(on->text, "オフ");
    Localization::SetLocale("en");
    EXPECT_EQ(on->text, "Off");

    // A destroyed label is no longer updated (and nothing crashes).
    DestroyImmediate(&title->gameObject());
    Localization::SetLocale("ja");
    EXPECT_EQ(on->text, "オフ");
}

TEST_F(LocalizationTest, MissingTextsFallBackToEnglishThenToTheKey) {
    Localization::SetLocale("ja");
    EXPECT_EQ(Localization::GetString("StringTable", "OnlyEn"), "English only");
    Localization::SetLocale("eo");  // no table file
    EXPECT_EQ(Localization::GetString("StringTable", "On"), "On");
    // Throws away the lines logged so far, so the next check sees only what the missing key
    // reports.
    Debug::TakeLines();
    EXPECT_EQ(Localization::GetString("StringTable", "NoSuchKey"), "NoSuchKey");
    EXPECT_TRUE(UiFrames::LogContains(Debug::TakeLines(), "StringTable/NoSuchKey"));
    // Broken JSON is reported in the log with the locale's name, and the test carries on after the
    // call.
    Localization::LoadFromJson("xx", "{not json");
    EXPECT_TRUE(UiFrames::LogContains(Debug::TakeLines(), "locale xx"));
}

TEST_F(LocalizationTest, BindingsFollowTheLocaleOrStayFixed) {
    GameObject* o = Scene::Get().CreateObject("label");
    auto* text = o->AddComponent<Text>();
    o->AddComponent<LocalizedFontEvent>();
    // A language's own name on its button: its text and font stay in that language.
    GameObject* own = Scene::Get().CreateObject("nativeName");
    auto* ownText = own->AddComponent<Text>();
    // The object is off while its bindings are set up, so the fixed locale is in place before they
    // become active.
    own->SetActive(false);
    own->AddComponent<LocalizedFontEvent>()->fixedLocale = "ja";
    auto* ownString = own->AddComponent<LocalizeStringEvent>();
    ownString->fixedLocale = "ja";
    ownString->SetEntry("On");
    own->SetActive(true);
    // No table was loaded here for this locale, yet the label's font locale changes with it, while
    // the fixed one stays at "ja".
    Localization::SetLocale("ko");
    EXPECT_EQ(text->locale, "ko");
    EXPECT_EQ(ownText->locale, "ja");
    EXPECT_EQ(ownText->text, "オン");
    Localization::SetLocale("en");
    EXPECT_EQ(ownText->text, "オン");
    // English is selected at this point, but the lookup names its own locale and still reaches the
    // English text for a key that "ja" lacks.
    EXPECT_EQ(Localization::GetStringIn("ja", "StringTable", "OnlyEn"), "English only")
        << "falls back as well";
}

}  // namespace
