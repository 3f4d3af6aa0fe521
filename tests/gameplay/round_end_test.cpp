// The score, the banner requests and the end of the round on the running
// stage, and whole rounds played by touches.

#include <limits>

#include "ads/ad_network_mng.h"
#include "ads/ads_movie_mng.h"
#include "core/consts.h"
#include "core/save_mng.h"
#include "platform/storage/prefs_store.h"
#include "platform/tween/tween.h"
#include "stage_fixture.h"
#include "ui/canvas_mng.h"
#include "ui/custom_button.h"

namespace {

using RoundEndTest = StageTest;

// The line is set at the piece's height minus the offset, so an offset of 0 puts it level with the
// piece's position, which must not end the round. The comparison uses that position, not the
// sprite's edges.
TEST_F(RoundEndTest, GameOverTestIsStrictlyAboveTheLine) {
    struct Case {
        float offset;  // piece above the line by
        bool ends;
    };
    for (Case c : {Case{-0.5f, false}, Case{0.0f, false}, Case{0.001f, true}}) {
        SCOPED_TRACE(c.offset);
        // A new round for each row, since endGame set by one row would spoil the next.
        Start();
        Fruits* piece = HeadlessGame::HangingPiece();
        SetLineY(piece->transform().position().y - c.offset);
        EXPECT_EQ(stage->CheckGameOver(), c.ends);
        EXPECT_EQ(stage->endGame, c.ends);
    }
}

// Ends a round with pieces both at rest and in motion, then checks the log, the counters, the
// hidden controls and the frozen poses in turn.
TEST_F(RoundEndTest, GameOverFreezesHidesTheControlsAndCountsTheRoundOnce) {
    AutoPlayer::DropAt(-3);
    AutoPlayer::DropAt(3);
    // One piece falling and turning when the round ends.
    Fruits* falling = HeadlessGame::HangingPiece();
    // Released and spun by hand, then given three frames, so there is real movement and rotation
    // for the freeze to stop.
    falling->TapEndProc();
    falling->GetComponent<Rigidbody2D>()->SetAngularVelocity(180);
    HeadlessGame::Frames(3);
    // Clears earlier lines, so the counts below belong to the two GameOver calls alone.
    Debug::TakeLines();
    uint16_t clearNum = CommonDataMng::Instance->ClearNum();

    stage->GameOver();
    // The repeated call is deliberate: it must do nothing, or the single log lines and the count
    // of clearNum + 1 would double.
    stage->GameOver();

    EXPECT_TRUE(stage->endGame);
    auto lines = Debug::TakeLines();
    EXPECT_EQ(CountLines(lines, "InActiveUI start"), 1);
    EXPECT_EQ(CountLines(lines, "CommonDataMng.Instance.ClearNum: " + std::to_string(clearNum + 1)), 1);
    // The stage's, then the dialog's banner request clearing the old view.
    EXPECT_EQ(CountLines(lines, "DestroyBannerAd start"), 2);
    // Compares first occurrences: the stage's own banner request has to come before the dialog is
    // set up.
    EXPECT_LT(std::find(lines.begin(), lines.end(), "DestroyBannerAd start") - lines.begin(),
              std::find(lines.begin(), lines.end(), "GameEndDialogMng InitDialog start") - lines.begin());
    EXPECT_EQ(CommonDataMng::Instance->ClearNum(), clearNum + 1);
    EXPECT_EQ(CommonDataMng::Instance->ClearStageNum(), 1);
    EXPECT_FALSE(stage->rankRoot->activeSelf());
    EXPECT_FALSE(stage->buttonPause->gameObject().activeSelf());
    EXPECT_FALSE(stage->videoAdRoot->activeSelf());
    EXPECT_FALSE(CanvasBackMng::Instance->adsFrame->activeSelf());

    // Every piece stays where it is and no longer turns, also under gravity.
    struct Pose {
        Fruits* piece;
        Vector3 position;
        float rotation;
    };
    std::vector<Pose> before;
    for (Fruits* f : Pieces()) {
        before.push_back({f, f->transform().position(), f->transform().rotation()});
        // Gravity does not move a kinematic body, but leftover velocity still would. The unchanged
        // poses below therefore also show that the speed and the spin were cleared.
        EXPECT_EQ(f->GetComponent<Rigidbody2D>()->bodyType(), RigidbodyType2D::Kinematic);
    }
    // Sixty frames are two seconds at 30 frames a second, ample time for any drift to show.
    HeadlessGame::Frames(60);
    for (const Pose& p : before) {
        EXPECT_EQ(p.piece->transform().position(), p.position);
        EXPECT_EQ(p.piece->transform().rotation(), p.rotation);
    }
}

// The counters are 16 bits wide, so a plain increment of 65535 would give 0. From 65534 the count
// still rises by one; from 65535 it stays.
TEST_F(RoundEndTest, RoundCountersStopAtTheTopInsteadOfWrapping) {
    struct Case {
        uint16_t before, after;
    };
    for (Case c : {Case{65534, 65535}, Case{65535, 65535}}) {
        SCOPED_TRACE(c.before);
        Start();
        // The end dialog's interstitial would start the round counter again.
        AdsMovieMng::Instance->ADS_INTERSTITIAL_INTERVAL_TIME = std::numeric_limits<float>::infinity();
        CommonDataMng::Instance->SetClearNum(c.before);
        CommonDataMng::Instance->SetClearStageNum(c.before);
        stage->GameOver();
        EXPECT_EQ(CommonDataMng::Instance->ClearNum(), c.after);
        EXPECT_EQ(CommonDataMng::Instance->ClearStageNum(), c.after);
        EXPECT_EQ(
            CountLines(Debug::TakeLines(), "CommonDataMng.Instance.ClearNum: " + std::to_string(c.after)), 1);
    }
}

// The round's count, unlocks, best and record reach the store together or not
// at all, however little room the disk has left; what did not fit is stored
// at the next save once there is room.
TEST_F(RoundEndTest, RoundEndIsStoredWholeOrNotAtAllWhateverRoomIsLeft) {
    // What the store holds of a round, loaded through SaveMng rather than taken from the managers
    // in memory, so that it can differ from them after a failed write.
    struct Stored {
        int32_t rounds;
        size_t records;
        uint32_t best;
    };
    auto stored = [] {
        return Stored{SaveMng::LoadClass<UnLockInfo>(Consts::SAVE_UNLOCK_INFO).challengeCnt,
                      SaveMng::LoadDict<ScoreRecordDic>(Consts::SAVE_MY_RECORD_LIST).size(),
                      SaveMng::Load(Consts::SAVE_BEST_SCORE, uint32_t(0))};
    };
    int failed = 0, whole = 0;
    // Plays 41 rounds with 0 to 40 KB of room in steps of 1 KB, so that the limit falls at
    // different points of the round's writes.
    for (int64_t room = 0; room <= 40 * 1024; room += 1024) {
        SCOPED_TRACE("room " + std::to_string(room));
        Start();
        // Taken anew in each pass, because every round that gets stored raises the baseline for
        // the next one.
        Stored before = stored();
        while (stage->Score() <= before.best) stage->UpdateScore(F::Watermelon);  // a new best every round
        // The limit covers only the round's end. It is lifted before the checks so that the later
        // save has room.
        PrefsStore::SimulateFreeSpace(room);
        stage->GameOver();
        PrefsStore::SimulateFreeSpace(PrefsStore::UNLIMITED);
        // Memory has the round whatever the disk said.
        EXPECT_EQ(CommonDataMng::Instance->bestScore, stage->Score());

        Stored after = stored();
        // The round count decides which outcome this was; records and best score must then agree
        // with it, as a mixture would mean a partly stored round.
        if (after.rounds == before.rounds) {
            ++failed;
            EXPECT_EQ(after.records, before.records);
            EXPECT_EQ(after.best, before.best);
            EXPECT_GT(SaveMng::PendingChanges(), 0u);
            // An empty group adds no change of its own, yet it must write out what the failed save
            // left pending.
            SaveMng::Group([] {});  // the next save
            after = stored();
        } else {
            ++whole;
        }
        // Both outcomes meet here: nothing pending, and exactly one more round and one more record
        // in the store.
        EXPECT_EQ(SaveMng::PendingChanges(), 0u);
        EXPECT_EQ(after.rounds, before.rounds + 1);
        EXPECT_EQ(after.records, before.records + 1);
        EXPECT_EQ(after.best, stage->Score());
    }
    // Both outcomes must have occurred; otherwise the range of room tested only one branch.
    EXPECT_GT(failed, 0);
    EXPECT_GT(whole, 0);
}

// A pause tap and the round's end in every order: whichever comes first,
// every dialog that opens can be used to carry on.
TEST_F(RoundEndTest, PauseAndRoundEndInAnyOrderLeaveEveryDialogWorking) {
    // A Cherry on the floor and a Grapes let go straight above it, with the
    // line below everything: the Grapes' first contact ends the round.
    auto releaseEndingDrop = [&] {
        SetLineY(-100);
        HangKind(F::Cherry);
        AutoPlayer::DropAt(0);
        HangKind(F::Grapes);
        Vector2 tap = HeadlessGame::ScreenOf({0, AutoPlayer::TOUCH_Y});
        // Down and up go into separate frames, so the press and the release are handled one after
        // the other. Frames are counted from the end of the release's frame.
        Input::FeedPointer(Input::PointerPhase::Down, tap);
        HeadlessGame::Frames(1);
        Input::FeedPointer(Input::PointerPhase::Up, tap);
        HeadlessGame::Frames(1);
    };
    releaseEndingDrop();
    int toEnd = 0;
    while (!stage->endGame && toEnd < 300) HeadlessGame::Frames(1), ++toEnd;
    ASSERT_TRUE(stage->endGame);
    // The earliest press is at toEnd - 2, and the loop below starts at frame 1, so toEnd must be
    // at least 3 for that press to be sent at all.
    ASSERT_GE(toEnd, 3);

    struct Case {
        const char* what;
        int pressAt, releaseAt;  // frames after the drop's release; toEnd is the ending contact's frame
    };
    const Case cases[] = {
        {"pause released in the ending frame", toEnd - 1, toEnd},
        {"pause released the frame before", toEnd - 2, toEnd - 1},
        {"pause pressed before, released after the end", toEnd - 1, toEnd + 1},
        {"pause tapped after the end", toEnd + 1, toEnd + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        releaseEndingDrop();
        Vector2 pause = CenterOf(&stage->buttonPause->gameObject());
        // Input is fed before its frame runs, so an event at f is handled in frame f. With toEnd
        // at 20, the first case presses in frame 19 and releases in 20, the frame of the ending
        // contact.
        for (int f = 1; f <= c.releaseAt; ++f) {
            if (f == c.pressAt) Input::FeedPointer(Input::PointerPhase::Down, pause);
            if (f == c.releaseAt) Input::FeedPointer(Input::PointerPhase::Up, pause);
            HeadlessGame::Frames(1);
        }
        HeadlessGame::Frames(1);
        // The cases do not say which side wins. If the pause came first, it has to be left through
        // its dialog, after which the falling Grapes still land and end the round.
        if (stage->isPaused) {
            EXPECT_FALSE(stage->endGame) << "nothing ends while paused";
            EXPECT_EQ(Time::timeScale(), 0.0f);
            ASSERT_NE(Named("PauseDialogMng"), nullptr);
            EXPECT_EQ(Named("GameEndDialogMng"), nullptr);
            Click(Named("continueCustomButton"));
            EXPECT_EQ(Named("PauseDialogMng"), nullptr);
            EXPECT_EQ(Time::timeScale(), 1.0f);
            HeadlessGame::FramesUntil([&] { return stage->endGame; }, 120);
        }
        ASSERT_TRUE(stage->endGame);
        EXPECT_EQ(Named("PauseDialogMng"), nullptr);
        EXPECT_EQ(Time::timeScale(), 1.0f);
        ASSERT_NE(Named("GameEndDialogMng"), nullptr);
        // The retry click waits until taps are accepted, since the dialog has only just opened.
        ASSERT_TRUE(HeadlessGame::UntilTapsAreTaken());
        Click(Named("retryButton"));
        HeadlessGame::Frames(12);  // the animated close
        EXPECT_EQ(Named("GameEndDialogMng"), nullptr);
        // Retry replaces the stage, so it is looked up again here instead of using the fixture's
        // pointer.
        StageDisplayMng* fresh = HeadlessGame::Stage();
        ASSERT_NE(fresh, nullptr);
        EXPECT_FALSE(fresh->endGame);
        EXPECT_NE(HeadlessGame::HangingPiece(), nullptr) << "the next round runs";
    }
}

// No frame runs between Retry and the first checks, so the old stage must be gone and the new one
// already started when the call returns.
TEST_F(RoundEndTest, RetryStartsAFreshStageInTheSameFrame) {
    AutoPlayer::DropAt(-2);
    AutoPlayer::DropAt(2);
    stage->UpdateScore(F::Grapes);
    stage->GameOver();
    // A Ref reports that its object was destroyed, while the raw pointer must not be used after
    // Retry.
    Ref<StageDisplayMng> old(stage);

    stage->Retry();

    EXPECT_FALSE(old) << "the old stage is removed at once";
    StageDisplayMng* fresh = HeadlessGame::Stage();
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(fresh->endGame);
    EXPECT_EQ(fresh->Score(), 0u);
    EXPECT_EQ(fresh->fruitsChangeNum, 3);
    ASSERT_NE(HeadlessGame::HangingPiece(), nullptr) << "the new stage started";
    // Counted after two frames, by which time the old round's pieces have left the scene.
    HeadlessGame::Frames(2);
    EXPECT_EQ(Pieces().size(), 1u) << "only the new round's piece is left";
    EXPECT_EQ(fresh->textScore->text, "0");
    EXPECT_TRUE(fresh->buttonPause->gameObject().activeSelf());
    // Only the GameOver call counts a round; Retry adds nothing.
    EXPECT_EQ(CommonDataMng::Instance->ClearNum(), 1);
    AutoPlayer::DropAt(0);
    EXPECT_NE(HeadlessGame::HangingPiece(), nullptr) << "and plays";
}

// 600 Watermelons at 55 make 33000, the Strawberry adds 1 and the Cherry 0. The total of 33001 is
// above 32767, the top of a signed 16-bit number.
TEST_F(RoundEndTest, ScoreKeepsCountingPastSixteenBitsAndPulsesTheLabel) {
    for (int i = 0; i < 600; ++i) stage->UpdateScore(F::Watermelon);
    stage->UpdateScore(F::Strawberry);
    stage->UpdateScore(F::Cherry);  // produces nothing, scores nothing
    EXPECT_EQ(stage->Score(), 33001u);
    EXPECT_EQ(stage->textScore->text, "33001");

    GameObject* label = &stage->textScore->gameObject();
    HeadlessGame::Frames(9);  // 0.3 s: the swell is complete
    // All 602 updates came before the first frame, yet the label swells only to 1.1: repeated
    // pulses must not build on each other.
    EXPECT_NEAR(label->transform.localScale().x, 1.1f, 1e-3f);
    HeadlessGame::Frames(10);
    EXPECT_NEAR(label->transform.localScale().x, 1.0f, 1e-3f);

    stage->GameOver();
    EXPECT_EQ(stage->Score(), 33001u);
}

// The points are triangular numbers: counting the table from 0, place n is worth n * (n + 1) / 2,
// so Orange at 3 gives 6 and Watermelon at 10 gives 55.
TEST_F(RoundEndTest, PointsPerProducedKind) {
    const std::pair<F, int> table[] = {{F::Cherry, 0}, {F::Strawberry, 1}, {F::Grapes, 3},
                                       {F::Orange, 6}, {F::Persimmon, 10}, {F::Apple, 15},
                                       {F::Pear, 21},  {F::Peach, 28},     {F::Pineapple, 36},
                                       {F::Melon, 45}, {F::Watermelon, 55}};
    for (auto [kind, points] : table) EXPECT_EQ(StageDisplayMng::GetScore(kind), points) << ToString(kind);
    // Values just past either end of the kinds score 0 instead of reading outside the table.
    EXPECT_EQ(StageDisplayMng::GetScore(F(11)), 0);
    EXPECT_EQ(StageDisplayMng::GetScore(F(-1)), 0);
}

// Follows one timer through play, a pause and a failed banner. At 30 frames a second the 29
// seconds of play bring no request, and the next 31 frames carry it past 30 seconds.
TEST_F(RoundEndTest, BannerIsAskedForEveryWaitTimeOfUnpausedPlayUntilTheRoundEnds) {
    const char* pass = "処理が実行されました！";
    // Set-up asks once through the ad pacing; the first frame's pass is logged.
    EXPECT_EQ(CountLines(Debug::TakeLines(), pass), 1);
    HeadlessGame::Frames(29 * 30);
    EXPECT_EQ(CountLines(Debug::TakeLines(), pass), 0);
    HeadlessGame::Frames(31);
    EXPECT_EQ(CountLines(Debug::TakeLines(), pass), 1);

    stage->Pause();
    // Sixty seconds would be two full waits if the timer ran on real time.
    HeadlessGame::Frames(60 * 30);
    EXPECT_EQ(CountLines(Debug::TakeLines(), pass), 0) << "game time stands still";
    stage->Pause();
    // A full wait and one frame more, enough for the next request whatever the timer had gathered
    // before the pause.
    HeadlessGame::Frames(30 * 30 + 1);
    EXPECT_EQ(CountLines(Debug::TakeLines(), pass), 1);

    AdNetworkMng::Instance->SetIsFalidLoadBanner(true);
    HeadlessGame::Frames(31 * 30);
    EXPECT_EQ(CountLines(Debug::TakeLines(), pass), 0) << "a failed banner stops the requests";
}

// The log is cleared after GameOver, so only requests from the following 61 seconds, more than two
// full waits, could be found.
TEST_F(RoundEndTest, BannerRequestsStopWhenTheRoundEnds) {
    stage->GameOver();
    Debug::TakeLines();
    HeadlessGame::Frames(61 * 30);
    EXPECT_EQ(CountLines(Debug::TakeLines(), "処理が実行されました！"), 0);
}

// Plays each seed twice, with the seed given to both the stage and the policy, and compares the
// results. Equal score, drops and frames mean that nothing outside the seed affects a round.
TEST_F(RoundEndTest, TouchPlayedRoundsReachGameOverAndRepeatFromTheirSeed) {
    struct Case {
        uint64_t seed;
        bool matching;
    };
    for (Case c : {Case{3, false}, Case{4, true}}) {
        SCOPED_TRACE(c.seed);
        AutoPlayer::Round first, second;
        for (auto* r : {&first, &second}) {
            Start(c.seed);
            *r = AutoPlayer::PlayRound(c.matching ? AutoPlayer::MatchingPolicy(c.seed)
                                                  : AutoPlayer::RandomPolicy(c.seed));
        }
        EXPECT_TRUE(first.gameOver);
        EXPECT_EQ(first.jumps, 0) << "no piece leapt at its release";
        EXPECT_GT(first.drops, 20);
        EXPECT_GT(first.score, 0u);
        EXPECT_EQ(first.score, second.score) << "same seed, same round";
        EXPECT_EQ(first.drops, second.drops);
        EXPECT_EQ(first.frames, second.frames);
        // Two rounds were played for this seed, but Start begins the count afresh, so only the
        // second shows.
        EXPECT_EQ(CommonDataMng::Instance->ClearNum(), 1);
        // The round ends at a first contact; the next piece still comes and hangs.
        EXPECT_NE(HeadlessGame::HangingPiece(), nullptr);
    }
}

}  // namespace
