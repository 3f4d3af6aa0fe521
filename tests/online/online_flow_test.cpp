// The game against a real orchard-rankd on loopback, in-process: a first
// scored round registers and adopts the id with its secret, the next one shows
// today's rank; the ranking dialog's lists and cache; registration and rename,
// with a wrong secret refused; a defect report that arrives; offline, nothing
// is sent.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <thread>

#include "ads/ads_movie_mng.h"
#include "core/common_data_mng.h"
#include "core/save_mng.h"
#include "gameplay/stage_display_mng.h"
#include "menu/menu_display_mng.h"
#include "menu/message2_dialog_mng.h"
#include "online/defect_report_dialog_mng.h"
#include "online/game_end_dialog_mng.h"
#include "online/rank_caption.h"
#include "online/ranking_dialog_mng.h"
#include "online/request_data_mng.h"
#include "platform/net/http.h"
#include "online/score_share.h"
#include "platform/net/reachability.h"
#include "platform/scene/log.h"
#include "platform/services/ad_network.h"
#include "support/auto_player.h"
#include "support/rankd_process.h"
#include "support/ui_frames.h"
#include "ui/dialog_mng.h"

namespace {

using F = Consts::FruitsType;

class OnlineFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start()) << "orchard-rankd did not start";
        // Rounds in a row meet no full-screen ad over the game end dialog.
        AdNetwork::SetSettings(AdNetwork::Settings::Parse("fail_load=interstitial"));
        ASSERT_TRUE(HeadlessGame::Init());
        HeadlessGame::Start(7);
        Reachability::Configure(*ServerAddress::Parse(server.url()), false);
        RequestDataMng::Instance->_serverAddress = server.url() + "/myapp/app004/v1/";
        Debug::TakeLines();
    }
    void TearDown() override {
        HeadlessGame::Stop();
        AdNetwork::SetSettings({});
        Reachability::Configure(*ServerAddress::Parse("http://127.0.0.1:9"), true);
    }

    // Frames (with real time for the server) until `done`; false after 8 s.
    static bool Until(const std::function<bool()>& done) {
        auto start = std::chrono::steady_clock::now();
        while (!done()) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(8)) return false;
            HeadlessGame::Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    template <class T>
    static T* Find(const char* name) {
        GameObject* o = GameObject::Find(name);
        return o ? o->GetComponent<T>() : nullptr;
    }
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
        for (const auto& l : lines) n += l.find(part) != std::string::npos;
        return n;
    }
    std::string Query(const std::string& sql) { return server.Query(sql); }
    static void Type(InputField* field, const std::string& text) {
        UiFrames::Click(&field->gameObject());
        Input::FeedText(text);
        HeadlessGame::Frames(1);
        Input::FeedTextEnd();
        HeadlessGame::Frames(1);
    }

    // The next round from the game end dialog, once the dialog has gone.
    static GameEndDialogMng* RetryAndEnd(GameEndDialogMng* dialog, uint32_t score) {
        if (!HeadlessGame::UntilTapsAreTaken()) return nullptr;
        UiFrames::Click(&dialog->retryButton->gameObject());
        if (!Until([] { return Find<GameEndDialogMng>("GameEndDialogMng") == nullptr; })) return nullptr;
        return EndRound(score);
    }
    // Until `requests` more requests have come back (or failed).
    static bool Answered(int before, int requests) {
        return Until([=] { return RequestDataMng::Instance->cnt >= before + requests; });
    }
    // Another player, straight to the server: registered, then one round.
    void OtherPlayerScores(const std::string& name, uint32_t score) {
        auto post = [&](std::string_view script, const Form::Fields& fields) {
            auto request =
                HttpRequest::Post(server.url() + std::string(Wire::BASE_PATH) + std::string(script),
                                  Form::Encode(fields), Wire::FORM_CONTENT_TYPE, 5);
            EXPECT_TRUE(Until([&] { return request->isDone(); }));
            return request;
        };
        auto user = post(Wire::INSERT_USER, {{"name", name}});
        ASSERT_EQ(user->responseCode(), 200);
        std::string secret = user->Header(Wire::SECRET_HEADER).value_or("");
        auto record = post(Wire::INSERT_RECORD, {{"id", user->text()},
                                                 {"name", name},
                                                 {"score", Wire::ToDecimal(score)},
                                                 {"clearNum", "1"},
                                                 {"secret", secret}});
        ASSERT_EQ(record->responseCode(), 200);
    }
    std::string RecordsOf(uint32_t id) {
        return Query("select group_concat(score) from records where player_id=" + std::to_string(id));
    }

    RankdProcess server;
};

TEST_F(OnlineFlowTest, AFirstScoredRoundRegistersThenTheNextShowsTodaysRank) {
    CommonDataMng* data = CommonDataMng::Instance.get();
    ASSERT_EQ(data->User_Id(), 0u);
    // No interstitial over the dialogs of the rounds played in a row.
    AdsMovieMng::Instance->ADS_INTERSTITIAL_INTERVAL_TIME = std::numeric_limits<float>::infinity();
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
    EXPECT_EQ(Count(log, secret), 0) << "the secret is never logged";
    EXPECT_EQ(Count(log, "GetTodayRank is failed."), 1);
    EXPECT_EQ(Query("select score from records where player_id=" + std::to_string(id)), "120");

    ASSERT_TRUE(HeadlessGame::UntilTapsAreTaken());
    UiFrames::Click(&dialog->retryButton->gameObject());
    ASSERT_TRUE(Until([] { return Find<GameEndDialogMng>("GameEndDialogMng") == nullptr; }));
    dialog = EndRound(45);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(Until([&] { return dialog->textScoreRank->text != "-"; }));
    EXPECT_EQ(dialog->textScoreRank->text, "1st");
    ASSERT_TRUE(Until([&] { return dialog->textPersonalRecordScore->text != "-"; }));
    EXPECT_EQ(data->User_Id(), id) << "an id once held stays";
    EXPECT_EQ(Query("select count(*) from records where player_id=" + std::to_string(id)), "2");
    // That rank is the 120's, the day's best: the 45 shares none of its own.
    EXPECT_EQ(dialog->RoundRank(), 0u);
    EXPECT_EQ(ScoreShare::Text(45, dialog->RoundRank()), "Orchard: I scored 45!");

    ASSERT_TRUE(HeadlessGame::UntilTapsAreTaken());
    UiFrames::Click(&dialog->retryButton->gameObject());
    ASSERT_TRUE(Until([] { return Find<GameEndDialogMng>("GameEndDialogMng") == nullptr; }));
    dialog = EndRound(150);  // the new best of the day
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(Until([&] { return dialog->textScoreRank->text != "-"; }));
    EXPECT_EQ(dialog->RoundRank(), 1u);
    EXPECT_EQ(ScoreShare::Text(150, dialog->RoundRank()), "Orchard: I scored 150 and placed 1st today!");
}

TEST_F(OnlineFlowTest, RankingListsComeFromTheServerOnceAndNamesReachIt) {
    CommonDataMng* data = CommonDataMng::Instance.get();
    GameEndDialogMng* end = EndRound(300);
    ASSERT_NE(end, nullptr);
    ASSERT_TRUE(Until([&] { return data->User_Id() != 0; }));
    Debug::TakeLines();
    // Opened over the game end dialog: dialogs stack, and no next round comes in over it.

    DialogMng::Instance->GoTo(Consts::DialogType::Ranking);
    auto* ranking = Find<RankingDialogMng>("RankingDialogMng");
    ASSERT_NE(ranking, nullptr);
    auto rows = [&] {
        int n = 0;
        for (GameObject* list : ranking->contentObj->children())
            if (list->activeSelf()) n += int(list->children().size());
        return n;
    };
    ASSERT_TRUE(Until([&] { return rows() == 1; })) << "today's server list";
    EXPECT_EQ(ranking->textMyRank->text, "1st");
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
    ASSERT_TRUE(Until([&] { return Query("select name" + where) == "MiaRose"; }));
    uint32_t id = data->User_Id();
    data->_user_secret = "00000000000000000000000000000000";
    ranking->inputFieldName->SetText("Bob");
    Type(ranking->inputFieldName.get(), "");
    ASSERT_TRUE(Until([&] { return data->User_Id() != 0 && data->User_Id() != id; }))
        << "a refused id is dropped and the name registers anew";
    EXPECT_EQ(Query("select name" + where), "MiaRose") << "a wrong secret renames nobody";
    EXPECT_EQ(Query("select name from players where id=" + std::to_string(data->User_Id())), "Bob");
    EXPECT_EQ(SaveMng::Load(Consts::SAVE_USER_ID, uint32_t(0)), data->User_Id());
    EXPECT_EQ(SaveMng::Load(Consts::SAVE_USER_SECRET, ""), data->User_Secret());
    EXPECT_EQ(data->User_Name(), "Bob") << "the device keeps the new name";
}

TEST_F(OnlineFlowTest, AReportArrivesAndItsResultShows) {
    DialogMng::Instance->GoTo(Consts::DialogType::DefectReport);
    auto* report = Find<DefectReportDialogMng>("DefectReportDialogMng");
    ASSERT_NE(report, nullptr);
    HeadlessGame::Frames(1);
    EXPECT_FALSE(report->sendCustomButton->enabled());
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
    Reachability::Configure(*ServerAddress::Parse(server.url()), true);
    GameEndDialogMng* dialog = EndRound(80);
    ASSERT_NE(dialog, nullptr);
    HeadlessGame::Frames(30);
    EXPECT_EQ(dialog->textPersonalRecordScore->text, "80") << "the device's own best";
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
    EXPECT_EQ(RequestDataMng::Instance->cnt, 0) << "nothing is sent";
    EXPECT_EQ(Query("select count(*) from players"), "0");
}

// Delete data forgets the id with its secret: the next scored round reaches
// the server as a new player, and no dialog shows the old player's rank.
TEST_F(OnlineFlowTest, AfterDeleteDataTheNextRoundRegistersANewPlayer) {
    CommonDataMng* data = CommonDataMng::Instance.get();
    GameEndDialogMng* dialog = EndRound(120);
    ASSERT_TRUE(Until([&] { return data->User_Id() != 0; }));
    uint32_t old = data->User_Id();
    std::string oldSecret = data->User_Secret();
    dialog = RetryAndEnd(dialog, 45);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(Until([&] { return dialog->textScoreRank->text != "-"; })) << "the old player's rank, shown";

    ASSERT_TRUE(HeadlessGame::UntilTapsAreTaken());
    UiFrames::Click(&dialog->homeButton->gameObject());
    ASSERT_TRUE(Until([] { return MenuDisplayMng::Instance->gameObject().activeInHierarchy(); }));
    UiFrames::Click(&MenuDisplayMng::Instance->buttonDelete->gameObject());
    HeadlessGame::Frames(2);
    auto* confirm = Find<Message2DialogMng>("Message2DialogMng");
    ASSERT_NE(confirm, nullptr);
    UiFrames::Click(&confirm->okCustomButton->gameObject());
    HeadlessGame::Frames(2);
    EXPECT_EQ(data->User_Id(), 0u) << "the id goes with its secret";
    EXPECT_EQ(data->User_Secret(), "");

    UiFrames::Click(&MenuDisplayMng::Instance->buttonHomeStart->gameObject());
    ASSERT_TRUE(Until([] { return HeadlessGame::Stage() != nullptr; }));
    int before = RequestDataMng::Instance->cnt;
    dialog = EndRound(80);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(Until([&] { return data->User_Id() != 0; })) << "the round after Delete data registers";
    ASSERT_TRUE(Answered(before, 1)) << "the save; no id at the round's end, so no rank asked";
    uint32_t fresh = data->User_Id();
    EXPECT_NE(fresh, old);
    EXPECT_EQ(RecordsOf(fresh), "80") << "the round reached the server";
    EXPECT_EQ(RecordsOf(old), "120,45");
    EXPECT_EQ(SaveMng::Load(Consts::SAVE_USER_ID, uint32_t(0)), fresh);
    EXPECT_EQ(SaveMng::Load(Consts::SAVE_USER_SECRET, ""), data->User_Secret());
    EXPECT_NE(data->User_Secret(), oldSecret);
    HeadlessGame::Frames(3);
    EXPECT_EQ(dialog->textScoreRank->text, "-") << "no id when the round ended: no rank, not the old one";
}

// The server's store was replaced and id 1 now names another player: the
// next round is stored under a new id and nothing of the other's shows.
TEST_F(OnlineFlowTest, AfterTheServersStoreIsReplacedTheNextRoundGoesUnderANewId) {
    CommonDataMng* data = CommonDataMng::Instance.get();
    GameEndDialogMng* dialog = EndRound(120);
    ASSERT_TRUE(Until([&] { return data->User_Id() != 0; }));
    uint32_t old = data->User_Id();

    ASSERT_TRUE(server.ReplaceStore());
    OtherPlayerScores("Other", 999);
    ASSERT_EQ(Query("select id from players where name='Other'"), std::to_string(old)) << "our id is his now";

    Debug::TakeLines();
    dialog = RetryAndEnd(dialog, 45);
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(HeadlessGame::Stage()->rankRoot->activeSelf()) << "not his rank in the pill either";
    ASSERT_TRUE(Until([&] { return data->User_Id() != 0 && data->User_Id() != old; })) << "a new id";
    std::vector<std::string> log;
    ASSERT_TRUE(Until([&] {
        for (std::string& line : Debug::TakeLines()) log.push_back(std::move(line));
        return Count(log, "GetTodayRank is failed.") > 0;
    })) << "the round's rank, refused or not asked";
    uint32_t fresh = data->User_Id();
    EXPECT_EQ(RecordsOf(fresh), "45") << "the round is not lost";
    EXPECT_EQ(RecordsOf(old), "999") << "nothing of ours under his id";
    EXPECT_EQ(SaveMng::Load(Consts::SAVE_USER_ID, uint32_t(0)), fresh);
    EXPECT_EQ(SaveMng::Load(Consts::SAVE_USER_SECRET, ""), data->User_Secret());
    HeadlessGame::Frames(3);
    EXPECT_EQ(dialog->textScoreRank->text, "-") << "not the other player's rank";

    dialog = RetryAndEnd(dialog, 30);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(Until([&] { return dialog->textScoreRank->text != "-"; }));
    EXPECT_EQ(dialog->textScoreRank->text, RankCaption::Of(2))
        << "our own rank, behind his";
    EXPECT_EQ(RecordsOf(fresh), "45,30");
    EXPECT_EQ(data->User_Id(), fresh);
}

// The own rows carry the player's name, and a rename shows in every list that
// names him: the own lists at once, the server's once the server has it.
TEST_F(OnlineFlowTest, TheOwnRowsShowTheNameAndARenameRefreshesTheListsThatShowIt) {
    CommonDataMng* data = CommonDataMng::Instance.get();
    ASSERT_NE(EndRound(300), nullptr);
    ASSERT_TRUE(Until([&] { return data->User_Id() != 0; }));
    DialogMng::Instance->GoTo(Consts::DialogType::Ranking);
    auto* ranking = Find<RankingDialogMng>("RankingDialogMng");
    ASSERT_NE(ranking, nullptr);
    // The first row of the list shown, or null.
    auto shownRow = [&]() -> RankListElement* {
        for (GameObject* list : ranking->contentObj->children())
            if (list->activeSelf()) return list->GetComponentInChildren<RankListElement>();
        return nullptr;
    };
    auto nameShown = [&] { return shownRow() ? shownRow()->textName->text : std::string("<no list>"); };
    ASSERT_TRUE(Until([&] { return shownRow() != nullptr; }));
    EXPECT_EQ(nameShown(), "") << "registered without a name";

    struct Rename {
        const char* name;
        const char* shownWhileTyping;  // the rank-type toggle on while the name is typed
        const char* other;             // the other one, visited after
    };
    const Rename renames[] = {
        {"Mia", "toggleMySelf", "toggleOnline"},
        {"Bob", "toggleOnline", "toggleMySelf"},
    };
    for (const Rename& r : renames) {
        SCOPED_TRACE(r.name);
        UiFrames::Click(GameObject::Find(r.shownWhileTyping));
        ASSERT_TRUE(Until([&] { return shownRow() != nullptr; }));
        ranking->inputFieldName->SetText(r.name);
        Type(ranking->inputFieldName.get(), "");  // editing ends with the new name
        EXPECT_TRUE(Until([&] { return nameShown() == r.name; }))
            << r.shownWhileTyping << ": " << nameShown();
        UiFrames::Click(GameObject::Find(r.other));
        EXPECT_TRUE(Until([&] { return nameShown() == r.name; })) << r.other << ": " << nameShown();
        EXPECT_EQ(shownRow()->textValue->text, "300");
    }
}

}  // namespace
