// The dialog that closes a round, in the real game scene: what it shows, its
// three ways out, and that nothing reaches the play field behind it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "ads/ads_movie_mng.h"
#include "ads/share_controller.h"
#include "audio/se_manager.h"
#include "core/common_data_mng.h"
#include "gameplay/confetti_effect.h"
#include "gameplay/fruits.h"
#include "gameplay/object_2d_mng.h"
#include "gameplay/stage_display_mng.h"
#include "menu/menu_display_mng.h"
#include "menu/message_dialog_mng.h"
#include "online/game_end_dialog_mng.h"
#include "online/score_share.h"
#include "platform/services/share.h"
#include "support/auto_player.h"
#include "support/temp_dir.h"
#include "support/ui_frames.h"

namespace {

using F = Consts::FruitsType;

constexpr int CLOSE_FRAMES = 12;  // the 0.3 s close animation and a frame to spare

class GameEndDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(HeadlessGame::Init());
        HeadlessGame::Start(7);
        // These rounds end without interstitials (the ads tests cover those).
        AdsMovieMng::Instance->ADS_INTERSTITIAL_INTERVAL_TIME = std::numeric_limits<float>::infinity();
    }
    void TearDown() override { HeadlessGame::Stop(); }

    static GameEndDialogMng* Dialog() {
        GameObject* o = GameObject::Find("GameEndDialogMng");
        return o ? o->GetComponent<GameEndDialogMng>() : nullptr;
    }
    static std::string TextOf(const Ref<Text>& t) { return t ? t->text : "<none>"; }

    // Two pieces on the field, `score` points through the stage's own scoring,
    // then the round's end as a piece above the line triggers it.
    static GameEndDialogMng* EndRound(uint32_t score) {
        AutoPlayer::DropAt(-2);
        AutoPlayer::DropAt(2);
        StageDisplayMng* stage = HeadlessGame::Stage();
        for (F kind : {F::Watermelon, F::Persimmon, F::Grapes, F::Strawberry}) {
            auto points = uint32_t(StageDisplayMng::GetScore(kind));
            while (stage->Score() + points <= score) stage->UpdateScore(kind);
        }
        EXPECT_EQ(stage->Score(), score);
        stage->GameOver();
        return Dialog();
    }
    // A player's tap, once the result takes taps (its first moments take none).
    static void Click(GameObject* o) {
        ASSERT_NE(o, nullptr);
        ASSERT_TRUE(HeadlessGame::UntilTapsAreTaken());
        HeadlessGame::Click(o);
    }
    // Frames until the dialog has gone; false when it is still there.
    static bool UntilClosed() {
        return HeadlessGame::FramesUntil([] { return !Dialog(); }, CLOSE_FRAMES);
    }
    static std::vector<Fruits*> Pieces() {
        return HeadlessGame::Field()->fruitsRoot->GetComponentsInChildren<Fruits>();
    }
    static int Playing(std::string_view clip) {
        int n = 0;
        for (int i = 0; i < SEManager::SOURCE_COUNT; ++i) {
            const AudioSource* s = SEManager::Instance->Source(i);
            if (s && s->IsPlaying() && s->Clip() && s->Clip()->Name() == clip) ++n;
        }
        return n;
    }
    static int PlayingGameClear() { return Playing(Consts::SE_GAME_CLEAR); }
    // A fresh round: score 0, its first piece hanging, nothing else on the field.
    static void ExpectFreshRound(StageDisplayMng* old) {
        StageDisplayMng* stage = HeadlessGame::Stage();
        ASSERT_NE(stage, nullptr);
        EXPECT_NE(stage, old);
        EXPECT_FALSE(stage->endGame);
        EXPECT_EQ(stage->Score(), 0u);
        EXPECT_EQ(stage->textScore->text, "0");
        ASSERT_NE(HeadlessGame::HangingPiece(), nullptr);
        HeadlessGame::Frames(2);
        EXPECT_EQ(Pieces().size(), 1u) << "the old round's pieces are gone";
        EXPECT_TRUE(AutoPlayer::DropAt(0)) << "and it plays";
        EXPECT_NE(HeadlessGame::HangingPiece(), nullptr);
    }
};

// Rounds of one day in a row: each dialog shows its round's score, the best
// three of the day so far (placeholders where there are fewer) and the best.
TEST_F(GameEndDialogTest, ShowsTheRoundTodaysBestThreeAndTheBestScore) {
    struct Round {
        uint32_t score;
        std::vector<std::string> today;  // first, second, third place
        std::string best;
    };
    const Round rounds[] = {
        {120, {"120", "-", "-"}, "120"},
        {0, {"120", "-", "-"}, "-"},  // a pointless round keeps no record and shows no best
        {45, {"120", "45", "-"}, "120"},
        {600, {"600", "120", "45"}, "600"},
        {121, {"600", "121", "120"}, "600"},
    };
    size_t records = 0;
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.score);
        Debug::TakeLines();
        GameEndDialogMng* dialog = EndRound(r.score);
        ASSERT_NE(dialog, nullptr) << "the round's end opens the dialog";
        EXPECT_EQ(dialog->param.score, r.score);
        EXPECT_EQ(TextOf(dialog->textNowScore), std::to_string(r.score));
        EXPECT_EQ(TextOf(dialog->textScoreRank1), r.today[0]);
        EXPECT_EQ(TextOf(dialog->textScoreRank2), r.today[1]);
        EXPECT_EQ(TextOf(dialog->textScoreRank3), r.today[2]);
        // The best shows once the score's request has ended (here at once: its server refuses).
        if (r.score > 0)
            HeadlessGame::FramesUntil([&] { return TextOf(dialog->textPersonalRecordScore) != "-"; }, 60);
        EXPECT_EQ(TextOf(dialog->textPersonalRecordScore), r.best);

        if (r.score > 0) ++records;
        auto lines = Debug::TakeLines();
        EXPECT_TRUE(UiFrames::LogContains(lines, "GameEndDialogMng InitDialog start"));
        EXPECT_TRUE(
            UiFrames::LogContains(lines, "[SetMyScoreRecord] list.Count: " + std::to_string(records)));
        EXPECT_EQ(PlayingGameClear(), 1);
        EXPECT_TRUE(HeadlessGame::Field()->gameClearParticle->gameObject().activeSelf());

        Click(&dialog->retryButton->gameObject());
        ASSERT_TRUE(UntilClosed());
    }
}

TEST_F(GameEndDialogTest, RetryStartsAFreshRoundAsTheDialogGoes) {
    GameEndDialogMng* dialog = EndRound(300);
    ASSERT_NE(dialog, nullptr);
    ASSERT_GE(Pieces().size(), 3u);
    Ref<StageDisplayMng> old(HeadlessGame::Stage());
    Debug::TakeLines();

    Click(&dialog->retryButton->gameObject());
    EXPECT_TRUE(old) << "the round stays while the panel shrinks";
    ASSERT_TRUE(UntilClosed());
    EXPECT_FALSE(old) << "the old stage is gone";
    EXPECT_TRUE(UiFrames::LogContains(Debug::TakeLines(), "DestroyBannerAd start"));
    EXPECT_EQ(CommonDataMng::Instance->ClearNum(), 1);
    ExpectFreshRound(old.get());
}

// Home and close remove the stage and land on the home screen, which stays
// until its start button is pressed.
TEST_F(GameEndDialogTest, HomeAndCloseLeaveForTheHomeScreen) {
    for (const char* way : {"homeButton", "closeCustomButton"}) {
        SCOPED_TRACE(way);
        HeadlessGame::Start(7);
        GameEndDialogMng* dialog = EndRound(90);
        ASSERT_NE(dialog, nullptr);
        Ref<StageDisplayMng> old(HeadlessGame::Stage());
        Debug::TakeLines();

        Click(dialog->gameObject().FindDescendant(way));
        ASSERT_TRUE(UntilClosed());
        EXPECT_FALSE(old);
        EXPECT_EQ(HeadlessGame::Stage(), nullptr) << "no round until the home screen starts one";
        EXPECT_TRUE(MenuDisplayMng::Instance->gameObject().activeSelf());
        EXPECT_TRUE(UiFrames::LogContains(Debug::TakeLines(), "DestroyBannerAd start"));

        HeadlessGame::Frames(5);
        EXPECT_TRUE(MenuDisplayMng::Instance->gameObject().activeSelf());
        EXPECT_EQ(HeadlessGame::Stage(), nullptr);
        MenuDisplayMng::Instance->OnClickHomeStart();
        HeadlessGame::Frames(1);
        EXPECT_FALSE(MenuDisplayMng::Instance->gameObject().activeSelf());
        ExpectFreshRound(old.get());
    }
}

// The first way out chosen is the one taken, however the others are asked for meanwhile.
TEST_F(GameEndDialogTest, LaterRequestsWhileClosingChangeNothing) {
    GameEndDialogMng* dialog = EndRound(90);
    ASSERT_NE(dialog, nullptr);
    Ref<GameEndDialogMng> ref(dialog);
    Click(&dialog->retryButton->gameObject());
    ASSERT_TRUE(ref);
    ref->RequestClose();
    Click(&ref->homeButton->gameObject());
    ASSERT_TRUE(UntilClosed());
    ASSERT_NE(HeadlessGame::Stage(), nullptr) << "retry's fresh round, not the home screen";
    EXPECT_FALSE(HeadlessGame::Stage()->endGame);
}

// The overlay takes every touch: the next piece, hanging over the frozen
// pile, cannot be moved or dropped, and a tap beside the panel keeps the dialog.
TEST_F(GameEndDialogTest, OverlayKeepsTouchesFromThePlayField) {
    ASSERT_NE(EndRound(90), nullptr);
    Fruits* hanging = HeadlessGame::HangingPiece();
    ASSERT_NE(hanging, nullptr) << "the next piece comes in after the end";
    Ref<Fruits> piece(hanging);
    Vector3 where = hanging->transform().position();
    size_t count = Pieces().size();

    AutoPlayer::PressAndDragTo(where.x + 2.5f);
    AutoPlayer::Release();
    HeadlessGame::Frames(30);
    ASSERT_TRUE(piece);
    EXPECT_FALSE(piece->IsReleaseTouch()) << "dropped behind the dialog";
    EXPECT_EQ(piece->transform().position(), where);
    EXPECT_EQ(Pieces().size(), count);
    EXPECT_NE(Dialog(), nullptr);

    for (Vector2 corner : {Vector2{5, 5}, Vector2{1075, 2635}}) {
        Input::FeedPointer(Input::PointerPhase::Down, corner);
        HeadlessGame::Frames(1);
        Input::FeedPointer(Input::PointerPhase::Up, corner);
        HeadlessGame::Frames(CLOSE_FRAMES);
        EXPECT_NE(Dialog(), nullptr);
    }
}

// Only a round that beats the best so far gets the crown, the pulse and the
// "NewBest" sound, once; equalling it or falling short gets none.
TEST_F(GameEndDialogTest, NewBestMomentOnlyWhenTheRoundBeatsTheBest) {
    struct Round {
        uint32_t score;
        bool newBest;
    };
    for (Round r :
         {Round{120, true}, Round{90, false}, Round{120, false}, Round{121, true}, Round{0, false}}) {
        SCOPED_TRACE(r.score);
        Debug::TakeLines();
        GameEndDialogMng* dialog = EndRound(r.score);
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->newBestCrown);
        GameObject* row = dialog->newBestCrown->gameObject().parent();
        EXPECT_EQ(dialog->newBestCrown->gameObject().activeSelf(), r.newBest);
        EXPECT_EQ(Playing(Consts::SE_NEW_BEST), r.newBest ? 1 : 0);
        EXPECT_EQ(PlayingGameClear(), 1) << "the round's own sound stays";
        HeadlessGame::Frames(4);
        if (r.newBest) {
            EXPECT_GT(row->transform.localScale().x, 1.01f) << "the best row pulses";
        }
        HeadlessGame::Frames(60);
        EXPECT_FLOAT_EQ(row->transform.localScale().x, 1.0f) << "and comes back to its size";
        int lines = 0;
        for (const std::string& line : Debug::TakeLines())
            if (line.find("GameEndDialogMng new best") != std::string::npos) ++lines;
        EXPECT_EQ(lines, r.newBest ? 1 : 0);
        EXPECT_EQ(Playing(Consts::SE_NEW_BEST), 0) << "played once, not again";

        Click(&dialog->retryButton->gameObject());
        ASSERT_TRUE(UntilClosed());
    }
}

// The share button reaches the desktop's share service through the dialog's
// share controller: a picture in the pictures folder and a message; without a
// sheet installed the controller says so and nothing is written.
TEST_F(GameEndDialogTest, ShareButtonGoesThroughTheShareControllerToTheService) {
    TempDir pictures("orchard-share");
    ASSERT_TRUE(pictures.ok());
    const char* old = std::getenv("XDG_PICTURES_DIR");
    std::string kept = old ? old : "";
    setenv("XDG_PICTURES_DIR", pictures.path().c_str(), 1);
    auto count = [&] {
        return std::distance(std::filesystem::directory_iterator(pictures.path()),
                             std::filesystem::directory_iterator());
    };

    GameEndDialogMng* dialog = EndRound(90);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->shareController);
    ASSERT_TRUE(HeadlessGame::FramesUntil([] { return GameObject::Find("BannerAdView") != nullptr; }, 60))
        << "the banner over the result";
    // The picture holds the pile and the result, unshaded, and no ad.
    int taken = 0;
    ScoreShare::takePicture = [&](const std::string& path) {
        ++taken;
        EXPECT_EQ(GameObject::Find("BannerAdView"), nullptr);
        EXPECT_NE(GameObject::Find("GameEndDialogMng"), nullptr);
        EXPECT_NE(GameObject::Find("textNowScore"), nullptr);
        GameObject* overlay = dialog->gameObject().parent();
        EXPECT_FALSE(overlay && overlay->GetComponent<Image>()->enabled()) << "the overlay's shade";
        return App::Screenshot(path);
    };
    Click(&dialog->snsButton->gameObject());
    HeadlessGame::Frames(2);
    ScoreShare::takePicture = App::Screenshot;
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(count(), 1) << "the final pile's picture";
    EXPECT_TRUE(dialog->gameObject().parent()->GetComponent<Image>()->enabled());
    GameObject* message = GameObject::Find("MessageDialogMng");
    ASSERT_NE(message, nullptr) << "the player is told where it went";
    EXPECT_NE(Dialog(), nullptr) << "the game end dialog stays";
    // The file's name and its folder's, each sentence on its own line.
    std::string file = std::filesystem::directory_iterator(pictures.path())->path().filename().string();
    std::string told = message->GetComponentInChildren<MessageDialogMng>()
                           ->messageText->GetComponentInChildren<Text>()
                           ->text;
    EXPECT_NE(told.find(file), std::string::npos) << told;
    EXPECT_NE(told.find(pictures.path().filename().string()), std::string::npos) << told;
    EXPECT_EQ(told.find('/'), std::string::npos) << "no path: " << told;
    EXPECT_EQ(told.find("\n. "), std::string::npos) << told;
    if (Share::GetClipboardText().size() > 0) {
        EXPECT_EQ(Share::GetClipboardText(), ScoreShare::Text(90, 0));
    }
    Click(message->FindDescendant("okCustomButton"));
    ASSERT_TRUE(
        HeadlessGame::FramesUntil([] { return !GameObject::Find("MessageDialogMng"); }, CLOSE_FRAMES));

    ShareController::ShareSheet sheet = ShareController::shareSheet;
    ShareController::shareSheet = nullptr;
    Debug::TakeLines();
    Click(&dialog->snsButton->gameObject());
    HeadlessGame::Frames(2);
    ShareController::shareSheet = sheet;
    EXPECT_TRUE(UiFrames::LogContains(Debug::TakeLines(), "no share sheet on this build"));
    EXPECT_EQ(count(), 1);

    if (old)
        setenv("XDG_PICTURES_DIR", kept.c_str(), 1);
    else
        unsetenv("XDG_PICTURES_DIR");
}

// The panel opens over a quarter second of real time, also with the game's
// clock stopped, and a way out taken meanwhile still closes it as usual.
TEST_F(GameEndDialogTest, PanelOpensOnRealTime) {
    GameEndDialogMng* dialog = EndRound(90);
    ASSERT_NE(dialog, nullptr);
    CanvasGroup* panel = dialog->canvasGroup.get();
    ASSERT_NE(panel, nullptr);
    float scale = Time::timeScale();
    Time::SetTimeScale(0);
    HeadlessGame::Frames(1);
    EXPECT_LT(panel->alpha, 1.0f) << "the ending piece still shows through";
    // Its ring is drawn again above the dim, where the world ring is, until the panel is opaque.
    GameObject* ring = HeadlessGame::Stage()->EndingHighlight();
    ASSERT_NE(ring, nullptr);
    GameObject* above = dialog->gameObject().FindChild(GameEndDialogMng::ENDING_RING);
    ASSERT_NE(above, nullptr);
    Vector2 onScreen = Camera::main()->WorldToScreenPoint(ring->transform.position()).xy();
    EXPECT_LT((above->GetComponent<RectTransform>()->ScreenCenter() - onScreen).Magnitude(), 2.0f);
    EXPECT_GT(above->GetComponent<RectTransform>()->ScreenRect().width, 10.0f);
    HeadlessGame::Frames(int(GameEndDialogMng::OPEN_TIME * 60) + 2);
    EXPECT_FLOAT_EQ(panel->alpha, 1.0f);
    EXPECT_FLOAT_EQ(panel->gameObject().transform.localScale().x, 1.0f);
    HeadlessGame::Frames(1);
    EXPECT_EQ(dialog->gameObject().FindChild(GameEndDialogMng::ENDING_RING), nullptr);
    Time::SetTimeScale(scale);

    Click(&dialog->retryButton->gameObject());
    ASSERT_TRUE(UntilClosed());
    dialog = EndRound(30);
    ASSERT_NE(dialog, nullptr);
    Click(&dialog->homeButton->gameObject());  // in the opening's first frames
    ASSERT_TRUE(UntilClosed());
    EXPECT_TRUE(MenuDisplayMng::Instance->gameObject().activeSelf());
}

}  // namespace
