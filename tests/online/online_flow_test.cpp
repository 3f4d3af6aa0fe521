// The game against a real orchard-rankd on loopback, in-process: a first
// scored round registers and adopts the id with its secret, the next one shows
// today's rank; the ranking dialog's lists and cache; registration and rename,
// with a wrong secret refused; a defect report that arrives; offline, nothing
// is sent.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

#include "core/common_data_mng.h"
#include "core/save_mng.h"
#include "gameplay/stage_display_mng.h"
#include "online/defect_report_dialog_mng.h"
#include "online/game_end_dialog_mng.h"
#include "online/ranking_dialog_mng.h"
#include "online/request_data_mng.h"
#include "platform/net/reachability.h"
#include "platform/scene/log.h"
#include "support/auto_player.h"
#include "support/rankd_process.h"
#include "support/ui_frames.h"
#include "ui/dialog_mng.h"

namespace {

using F = Consts::FruitsType;

// Each test plays a round or opens a dialog in the real scene, lets the client talk to a server
// process owned by the fixture, and then compares three places: what the dialog shows, what the
// device saved and what the server's tables hold. EndRound brings up the game end dialog, Until
// runs frames while answers are on their way, and Query reads the tables. The server has to be up
// before the client is pointed at it, since its address comes from the running process. The game,
// the reachability state and the log are shared by the whole process, so SetUp and TearDown set
// them anew.
class OnlineFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start()) << "orchard-rankd did not start";
        ASSERT_TRUE(HeadlessGame::Init());
        HeadlessGame::Start(7);
        // The second argument is the offline switch: false lets requests out, and the offline test
        // passes true with the same address.
        Reachability::Configure(*ServerAddress::Parse(server.url()), false);
        RequestDataMng::Instance->_serverAddress = server.url() + "/myapp/app004/v1/";
        // Empties the log, so that counts in a test see only lines written after the start.
        Debug::TakeLines();
    }
    void TearDown() override {
        HeadlessGame::Stop();
        // Reachability outlives the game, so it goes back to offline here and a later test does
        // not inherit this server's address.
        Reachability::Configure(*ServerAddress::Parse("http://127.0.0.1:9"), true);
    }

    // Frames (with real time for the server) until `done`; false after 8 s.
    static bool Until(const std::function<bool()>& done) {
        auto start = std::chrono::steady_clock::now();
        while (!done()) {
            // The condition is tested before the clock, so one that already holds runs no frame.
            // The limit is checked only between frames.
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(8)) return false;
            HeadlessGame::Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    template <class T>
    static T* Find(const char* name) {
        // Null means either no object of that name or no such component on it; tests also use this
        // to wait for a dialog to close.
        GameObject* o = GameObject::Find(name);
        return o ? o->GetComponent<T>() : nullptr;
    }
    // Ends a round at a chosen score. One drop starts play, then points are added from the biggest
    // fruit to the smallest, each kind as often as it fits without passing the score. The score is
    // met exactly only if the strawberry's points fill the last gap, and each kind must be worth
    // more than zero or the loop would not end.
    static GameEndDialogMng* EndRound(uint32_t score) {
        AutoPlayer::DropAt(-2);
        StageDisplayMng* stage = HeadlessGame::Stage();
        for (F kind : {F::Watermelon, F::Persimmon, F::Grapes, F::Strawberry}) {
            auto points = uint32_t(StageDisplayMng::GetScore(kind));
            while (stage->Score() + points <= score) stage->UpdateScore(kind);
        }
        stage->GameOver();
        return Find<GameEndDialogMng>("GameEndDialogMng");
    }
    static int Count(const std::vector<std::string>& lines, const std::string& part) {
        int n = 0;
        // Adds 0 or 1 for each line, so a line that holds the part twice counts once.
        for (const auto& l : lines) n += l.find(part) != std::string::npos;
        return n;
    }
    std::string Query(const std::string& sql) { return server.Query(sql); }
    // The click gives the field the focus, and a frame runs after the text and after its end so
    // that both are handled in order. With an empty text it only ends an edit, which suits a name
    // put in by SetText.
    static void Type(InputField* field, const std::string& text) {
        UiFrames::Click(&field->gameObject());
        Input::FeedText(text);
        HeadlessGame::Frames(1);
        Input::FeedTextEnd();
        HeadlessGame::Frames(1);
    }

    // GoogleTest builds a new fixture for each test, so each has its own server process.
    RankdProcess server;
};

TEST_F(OnlineFlowTest, AFirstScoredRoundRegistersThenTheNextShowsTodaysRank) {
    CommonDataMng* data = CommonDataMng::Instance.get();
    ASSERT_EQ(data->User_Id(), 0u);
    GameEndDialogMng* dialog = EndRound(120);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(Until([&] { return data->User_Id() != 0; })) << "the id never came";
    uint32_t id = data->User_Id();
    EXPECT_EQ(SaveMng::Load(Consts::SAVE_USER_ID, uint32_t(0)), id);
    std::string secret = SaveMng::Load(Consts::SAVE_USER_SECRET, "");
    EXPECT_EQ(secret.size(), 32u) << "the secret that came with the id is kept";
    EXPECT_EQ(dialog->textPersonalRecordScore->text, "120");
    EXPECT_EQ(dialog->textScoreRank->text, "-") << "no id yet when the round ended: no rank asked";
    auto log = Debug::TakeLines();
    // An empty secret would be found in every line; the length check above rules that out.
    EXPECT_EQ(Count(log, secret), 0) << "the secret is never logged";
    EXPECT_EQ(Count(log, "GetTodayRank is failed."), 1);
    EXPECT_EQ(Query("select score from records where player_id=" + std::to_string(id)), "120");

    UiFrames::Click(&dialog->retryButton->gameObject());
    // EndRound finds the dialog by name, so the old one must be gone first or it could be returned
    // again.
    ASSERT_TRUE(Until([] { return Find<GameEndDialogMng>("GameEndDialogMng") == nullptr; }));
    dialog = EndRound(45);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(Until([&] { return dialog->textScoreRank->text != "-"; }));
    // The label is the number followed by a translated suffix, so the suffix is read from the
    // dialog and the check holds in any language.
    EXPECT_EQ(dialog->textScoreRank->text, "1" + dialog->textTranslationRank->text);
    ASSERT_TRUE(Until([&] { return dialog->textPersonalRecordScore->text != "-"; }));
    EXPECT_EQ(data->User_Id(), id) << "an id once held stays";
    EXPECT_EQ(Query("select count(*) from records where player_id=" + std::to_string(id)), "2");
}

TEST_F(OnlineFlowTest, RankingListsComeFromTheServerOnceAndNamesReachIt) {
    CommonDataMng* data = CommonDataMng::Instance.get();
    GameEndDialogMng* end = EndRound(300);
    ASSERT_NE(end, nullptr);
    // The id must be there before the ranking dialog opens.
    ASSERT_TRUE(Until([&] { return data->User_Id() != 0; }));
    Debug::TakeLines();
    // Opened over the game end dialog: dialogs stack, and no next round comes in over it.

    DialogMng::Instance->GoTo(Consts::DialogType::Ranking);
    auto* ranking = Find<RankingDialogMng>("RankingDialogMng");
    ASSERT_NE(ranking, nullptr);
    // Counts rows of active lists only, because lists already loaded may stay under contentObj
    // while hidden.
    auto rows = [&] {
        int n = 0;
        for (GameObject* list : ranking->contentObj->children())
            if (list->activeSelf()) n += int(list->children().size());
        return n;
    };
    ASSERT_TRUE(Until([&] { return rows() == 1; })) << "today's server list";
    EXPECT_EQ(ranking->textMyRank->text, "1" + ranking->textTranslationRank->text);
    auto* first = ranking->contentObj->GetComponentInChildren<RankListElement>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->textValue->text, "300");
    EXPECT_TRUE(first->trophy1->activeSelf());

    auto toggle = [&](const char* name) {
        UiFrames::Click(GameObject::Find(name));
        HeadlessGame::Frames(1);
    };
    for (const char* period : {"toggleMonth", "toggleEntireDuration"}) {
        toggle(period);
        ASSERT_TRUE(Until([&] { return rows() == 1; })) << period;
    }
    toggle("toggleToday");
    toggle("toggleMonth");
    EXPECT_EQ(rows(), 1);
    // Five visits, three requests: today on opening, month and entire duration load once each, and
    // the return to today and month adds none. The log was emptied before the dialog opened.
    EXPECT_EQ(Count(Debug::TakeLines(),
                    "url :" + RequestDataMng::Instance->_serverAddress + "select_rank_disp_info.php"),
              3)
        << "a second visit to a list is served from the dialog";
    toggle("toggleMySelf");
    EXPECT_EQ(rows(), 1) << "the own list for the month: this device's one score";
    EXPECT_FALSE(ranking->myRankRoot->activeSelf());

    // A rename reaches the server; with a wrong secret it does not.
    Type(ranking->inputFieldName.get(), "Mia.Rose!");
    EXPECT_EQ(data->User_Name(), "MiaRose") << "punctuation is filtered while typed";
    std::string where = " from players where id=" + std::to_string(data->User_Id());
    // The rename travels in the background, so the table is asked again after each frame until the
    // name is there.
    ASSERT_TRUE(Until([&] { return Query("select name" + where) == "MiaRose"; }));
    SaveMng::Save(Consts::SAVE_USER_SECRET, "00000000000000000000000000000000");
    ranking->inputFieldName->SetText("Bob");
    Type(ranking->inputFieldName.get(), "");
    ASSERT_TRUE(Until([] { return RequestDataMng::Instance->cnt >= 5; }));
    HeadlessGame::Frames(5);
    EXPECT_EQ(Query("select name" + where), "MiaRose") << "a wrong secret renames nobody";
    EXPECT_EQ(data->User_Name(), "Bob") << "the device keeps the new name";
}

TEST_F(OnlineFlowTest, AReportArrivesAndItsResultShows) {
    DialogMng::Instance->GoTo(Consts::DialogType::DefectReport);
    auto* report = Find<DefectReportDialogMng>("DefectReportDialogMng");
    ASSERT_NE(report, nullptr);
    HeadlessGame::Frames(1);
    EXPECT_FALSE(report->sendCustomButton->enabled());
    // These three bytes are U+200B in UTF-8, so the field is not of length zero and still must not
    // enable the button.
    report->inputFieldName->SetText("\xE2\x80\x8B");
    EXPECT_FALSE(report->sendCustomButton->enabled()) << "zero-width spaces alone are empty";
    report->inputFieldName->SetText("The pear fell through the wall");
    EXPECT_TRUE(report->sendCustomButton->enabled());
    UiFrames::Click(&report->sendCustomButton->gameObject());
    UiFrames::Click(&report->sendCustomButton->gameObject());  // a second tap while sending
    ASSERT_TRUE(Until([&] { return report->sendRootObject->activeSelf(); }));
    EXPECT_EQ(report->sendMessageText->text, Localization::GetString("StringTable", "SendSuccess"));
    EXPECT_EQ(Query("select body from reports"), "The pear fell through the wall") << "one report, as typed";
    UiFrames::Click(&report->okCustomButton->gameObject());
    EXPECT_TRUE(Until([] { return Find<DefectReportDialogMng>("DefectReportDialogMng") == nullptr; }));
}

TEST_F(OnlineFlowTest, OfflineNothingIsSentAndTheDialogsStillWork) {
    // The server keeps running at the right address, so the empty table at the end shows that the
    // switch held requests back, not that they failed.
    Reachability::Configure(*ServerAddress::Parse(server.url()), true);
    GameEndDialogMng* dialog = EndRound(80);
    ASSERT_NE(dialog, nullptr);
    // There is no event to wait for when nothing should happen, so a fixed number of frames runs.
    HeadlessGame::Frames(30);
    EXPECT_EQ(dialog->textPersonalRecordScore->text, "-");
    EXPECT_EQ(dialog->textScoreRank->text, "-");
    EXPECT_EQ(dialog->textScoreRank1->text, "80");
    DialogMng::Instance->GoTo(Consts::DialogType::Ranking);
    auto* ranking = Find<RankingDialogMng>("RankingDialogMng");
    ASSERT_NE(ranking, nullptr);
    HeadlessGame::Frames(5);
    UiFrames::Click(GameObject::Find("toggleMySelf"));
    HeadlessGame::Frames(2);
    auto* row = ranking->contentObj->GetComponentInChildren<RankListElement>();
    ASSERT_NE(row, nullptr) << "own lists work offline";
    EXPECT_EQ(row->textValue->text, "80");
    Type(ranking->inputFieldName.get(), "Solo");
    HeadlessGame::Frames(10);
    EXPECT_EQ(CommonDataMng::Instance->User_Name(), "Solo");
    // Covers the round, the ranking dialog and the rename together.
    EXPECT_EQ(RequestDataMng::Instance->cnt, 0) << "nothing is sent";
    EXPECT_EQ(Query("select count(*) from players"), "0");
}

}  // namespace
