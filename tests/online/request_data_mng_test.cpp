// The ranking client against a canned loopback server: the form each
// operation sends, what it keeps of each answer, and what it does with
// failures and with answers it cannot read.

#include "online/request_data_mng.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "core/common_data_mng.h"
#include "core/save_mng.h"
#include "online/rate_calculation.h"
#include "platform/net/http.h"
#include "platform/scene/log.h"
#include "platform/storage/prefs_store.h"
#include "support/frame_driver.h"
#include "support/tiny_http_server.h"

namespace {

// Runs the client's operations one at a time against a loopback server that gives one fixed
// answer, then looks at the request it received, the client's result flags and records, the saved
// preferences and the log. An identity lives in three places that the tests keep apart: the id
// last answered, in RequestDataMng; the id and secret in use, in CommonDataMng; and the copy in
// the preferences. An answer fills only the first, and AdoptId carries it to the other two.
// PointAt must come before Run, and the server must live until Run returns. The last test checks
// the rating arithmetic and needs no server.
constexpr const char* SECRET = "5ec2e75ec2e75ec2e75ec2e75ec2e7aa";

// An empty component that tasks are started on, standing in the place of a dialog; one test
// destroys it while its request is under way.
class Caller : public Component {};

class RequestDataMngTest : public ::testing::Test {
protected:
    void SetUp() override {
        FrameDriver::Reset();
        // Preferences outlast a test, so an id or secret saved by one would otherwise be found by
        // the next.
        PrefsStore::Current().DeleteAll();
        GameObject* o = Scene::Get().CreateObject("Managers");
        data = o->AddComponent<CommonDataMng>();
        rdm = o->AddComponent<RequestDataMng>();
        caller = Scene::Get().CreateObject("Dialog")->AddComponent<Caller>();
        // Runs one frame before a test touches the managers; the log lines up to here are then
        // thrown away.
        FrameDriver::Step(1);
        Debug::TakeLines();
    }
    void TearDown() override {
        FrameDriver::Reset();
        PrefsStore::Current().DeleteAll();
    }

    // Script names are appended directly to this address, so it has to end in a slash.
    void PointAt(const TinyHttpServer& server) { rdm->_serverAddress = server.url() + "/myapp/app004/v1/"; }
    // Starts `op` on the caller and runs frames until it has ended (10 s of real time at most).
    void Run(Task op) {
        TaskHandle h = caller->StartTask(std::move(op));
        auto start = std::chrono::steady_clock::now();
        // Ten seconds leaves room for the stalled request below, which takes about five to give
        // up.
        while (h.IsRunning() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
            FrameDriver::Step(1);
            // Gives the server real time between frames, which would otherwise race past while the
            // answer is on its way.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Does not stop the test, so the checks after Run still report what state the operation
        // left.
        EXPECT_FALSE(h.IsRunning()) << "the operation never ended";
    }
    // Sets the identity in memory only. Tests in which the stored copy matters save it themselves.
    void HoldId(uint32_t id) {
        data->_user_id = id;
        data->_user_secret = SECRET;
    }
    static std::string Body(const std::string& request) {
        // The body starts after the blank line that ends the headers, four characters long; the
        // request must contain one.
        return request.substr(request.find("\r\n\r\n") + 4);
    }
    static int Count(const std::vector<std::string>& lines, const std::string& part) {
        int n = 0;
        // Counts lines, not occurrences: each line adds 0 or 1.
        for (const auto& l : lines) n += l.find(part) != std::string::npos;
        return n;
    }

    // Borrowed from the scene: the fixture deletes none of them, and caller must not be used once
    // its object is destroyed.
    CommonDataMng* data = nullptr;
    RequestDataMng* rdm = nullptr;
    Caller* caller = nullptr;
};

TEST_F(RequestDataMngTest, EachOperationPostsItsFieldsInOrderWithTheSecretLast) {
    struct Case {
        const char* name;
        std::function<Task(RequestDataMng&)> op;
        const char* script;
        const char* body;
    };
    const std::string s = std::string("&secret=") + SECRET;
    // The bodies are in form encoding: a space becomes +, Ö becomes its two UTF-8 bytes %C3%96,
    // and & and = inside a name become %26 and %3D, so that they cannot split the form into extra
    // fields.
    const Case cases[] = {
        {"InsertUser", [](RequestDataMng& r) { return r.InsertUser("Mia Ö"); }, "insert_user.php",
         "name=Mia+%C3%96"},
        {"UpdateUser", [](RequestDataMng& r) { return r.UpdateUser("a&b=c"); }, "update_user.php",
         "id=42&name=a%26b%3Dc"},
        {"GetTodayRank", [](RequestDataMng& r) { return r.GetTodayRank(); }, "select_today_rank.php",
         "id=42"},
        {"SaveRecord", [](RequestDataMng& r) { return r.SaveRecord(1234); }, "insert_record.php",
         "id=42&name=Mia&score=1234&clearNum=7"},
        {"EntireDuration",
         [](RequestDataMng& r) { return r.GetRankDisplayInfo(Consts::Period::EntireDuration); },
         "select_rank_disp_info.php", "id=42&period=10"},
        {"Today", [](RequestDataMng& r) { return r.GetRankDisplayInfo(Consts::Period::Today); },
         "select_rank_disp_info.php", "id=42&period=20"},
        {"Month", [](RequestDataMng& r) { return r.GetRankDisplayInfo(Consts::Period::Month); },
         "select_rank_disp_info.php", "id=42&period=30"},
        {"SendReport", [](RequestDataMng& r) { return r.SendReport("line 1\n\u200b"); }, "insert_report.php",
         "id=42&inputContent=line+1%0A%E2%80%8B"},
    };
    // The id, name and clear number set here come back in the expected bodies, as in
    // id=42&name=Mia&score=1234&clearNum=7.
    HoldId(42);
    data->SetUser_Name("Mia");
    data->SetClearNum(7);
    for (const Case& c : cases) {
        // One answer serves all eight cases, because only the request is checked here and not what
        // the client makes of the reply.
        TinyHttpServer server({200, "42", {}});
        PointAt(server);
        Run(c.op(*rdm));
        auto seen = server.requests();
        ASSERT_EQ(seen.size(), 1u) << c.name;
        // The closing space ends the path in the request line, so a longer script name would not
        // match.
        EXPECT_TRUE(seen[0].starts_with(std::string("POST /myapp/app004/v1/") + c.script + " ")) << c.name;
        // InsertUser names no id, so it carries no secret.
        std::string want = std::string(c.body) + (std::string(c.name) == "InsertUser" ? "" : s);
        // Compares the whole body, so a changed order or an extra field fails as well as a wrong
        // value.
        EXPECT_EQ(Body(seen[0]), want) << c.name;
    }
    auto log = Debug::TakeLines();
    EXPECT_EQ(Count(log, SECRET), 0) << "the secret is never logged";
    EXPECT_EQ(Count(log, "url :" + rdm->_serverAddress + "insert_report.php"), 1);
}

TEST_F(RequestDataMngTest, APlayerWithoutAnIdSendsZeroAndNoSecret) {
    SaveMng::Save(Consts::SAVE_USER_SECRET, SECRET);  // left over; no id to go with it
    TinyHttpServer server({200, "77", {}});
    PointAt(server);
    Run(rdm->SaveRecord(5));
    ASSERT_EQ(server.requests().size(), 1u);
    // Fields without a value are still sent, the name empty and the numbers as 0; only the secret
    // is left out altogether.
    EXPECT_EQ(Body(server.requests()[0]), "id=0&name=&score=5&clearNum=0");
    // The answered id is held by the request manager only. The player still has none, which is why
    // GetTodayRank refuses below.
    EXPECT_EQ(rdm->User_id(), 77u);
    EXPECT_TRUE(rdm->RequetResultFlags().isSuccess_SaveRecord);

    // GetTodayRank refuses to run without an id and keeps the last run's state.
    rdm->_requetResultFlag.isSuccess_GetTodayRank = true;
    // Values that a run would replace, so finding them unchanged shows that the refusal comes
    // before any result is reset.
    rdm->_todayRank = {3, 9, 40};
    Run(rdm->GetTodayRank());
    EXPECT_EQ(server.requests().size(), 1u) << "no request without an id";
    EXPECT_TRUE(rdm->RequetResultFlags().isSuccess_GetTodayRank);
    EXPECT_EQ(rdm->TodayRank(), (RankToday{3, 9, 40}));
    // The logged text says that no User_ID exists.
    EXPECT_EQ(Count(Debug::TakeLines(), "User_IDが存在しません。"), 1);
}

TEST_F(RequestDataMngTest, AnswersLandInTheRecordsAndTheNewIdsSecretIsKeptOnAdoption) {
    {
        // The id comes in the body and its secret in a response header.
        TinyHttpServer server({200, "4711", {std::string("X-Orchard-Secret: ") + SECRET}});
        PointAt(server);
        Run(rdm->InsertUser("Mia"));
        EXPECT_TRUE(rdm->RequetResultFlags().isSuccess_InsertUser);
        EXPECT_EQ(rdm->User_id(), 4711u);
        EXPECT_EQ(SaveMng::Load(Consts::SAVE_USER_SECRET, ""), "") << "kept only once the id is adopted";
        // The secret received belongs to 4711, so adopting 99 must change neither memory nor the
        // preferences.
        rdm->AdoptId(99);
        EXPECT_EQ(data->User_Id(), 0u) << "an id that came without a secret is not taken";
        EXPECT_EQ(SaveMng::Load(Consts::SAVE_USER_SECRET, ""), "") << "not the secret of another id";
        // Adoption writes the id and the secret together, to memory and to the preferences.
        rdm->AdoptId(rdm->User_id());
        EXPECT_EQ(data->User_Id(), 4711u);
        EXPECT_EQ(data->User_Secret(), SECRET);
        EXPECT_EQ(SaveMng::Load(Consts::SAVE_USER_ID, uint32_t(0)), 4711u);
        EXPECT_EQ(SaveMng::Load(Consts::SAVE_USER_SECRET, ""), SECRET);
    }
    {
        TinyHttpServer server({200, R"({"todayMyDataCnt":2,"myRank":12,"total":300})", {}});
        PointAt(server);
        Run(rdm->GetTodayRank());
        EXPECT_TRUE(rdm->RequetResultFlags().isSuccess_GetTodayRank);
        // The order is rounds today, own rank, total.
        EXPECT_EQ(rdm->TodayRank(), (RankToday{2, 12, 300}));
    }
    {
        TinyHttpServer server(
            {200,
             R"({"myRank":7,"rankList":[{"user_name":"A","score":90},{"user_name":"","score":80,"dinosourTypeNum":3,"dinosourTypeEnum":4}]})",
             {}});
        PointAt(server);
        Run(rdm->GetRankDisplayInfo(Consts::Period::Month));
        EXPECT_TRUE(rdm->RequetResultFlags().isSuccess_GetRankDispInfo);
        ASSERT_EQ(rdm->RankDisplayInfo().rankList.size(), 2u);
        EXPECT_EQ(rdm->RankDisplayInfo().myRank, 7u);
        // The first entry leaves out the two dinosour fields and is still accepted, so they are
        // optional; an empty name is valid too.
        EXPECT_EQ(rdm->RankDisplayInfo().rankList[1], (RankDisplayList{"", 80, 3, 4}));
    }
    {
        // An empty list is a good answer and replaces the two rows kept from the month before it.
        TinyHttpServer server({200, R"({"myRank":3,"rankList":[]})", {}});
        PointAt(server);
        Run(rdm->GetRankDisplayInfo(Consts::Period::Today));
        EXPECT_TRUE(rdm->RequetResultFlags().isSuccess_GetRankDispInfo);
        EXPECT_EQ(rdm->RankDisplayInfo().myRank, 3u);
        EXPECT_TRUE(rdm->RankDisplayInfo().rankList.empty());
    }
    // Lambdas, not member pointers: g++ 12's UBSan check of a call through a
    // pointer to a member coroutine reads the object from a wrong address.
    const std::function<Task(RequestDataMng&)> ops[] = {[](RequestDataMng& r) { return r.UpdateUser("x"); },
                                                        [](RequestDataMng& r) { return r.SendReport("x"); }};
    // These two operations do not read the body: any text with status 200 counts as success.
    for (const auto& op : ops) {
        TinyHttpServer server({200, "anything at all", {}});
        PointAt(server);
        Run(op(*rdm));
    }
    EXPECT_TRUE(rdm->RequetResultFlags().isSuccess_UpdateUser);
    EXPECT_TRUE(rdm->RequetResultFlags().isSuccess_SendReport);
    // One count for each request: InsertUser, GetTodayRank, two ranking lists, UpdateUser and
    // SendReport. AdoptId sends nothing.
    EXPECT_EQ(rdm->cnt, 6);
}

TEST_F(RequestDataMngTest, MalformedAnswersStoreNothingAndNameTheirScript) {
    struct Case {
        const char* script;
        const char* answer;
    };
    // Every answer comes with status 200, so only its content can be refused: text that is no
    // number, a number out of range or negative, trailing text after a number, a wrong JSON shape,
    // and a field of the wrong type.
    const Case cases[] = {
        {"insert_user.php", "<html>oops</html>"},
        {"insert_user.php", "4294967296"},  // one past the 32-bit range
        {"insert_record.php", "-5"},
        {"insert_record.php", "12 13"},
        {"select_today_rank.php", "not json"},
        {"select_today_rank.php", R"({"todayMyDataCnt":1,"myRank":-3,"total":2})"},
        {"select_rank_disp_info.php", "[1,2]"},
        {"select_rank_disp_info.php", R"({"myRank":1,"rankList":[{"user_name":5,"score":1}]})"},
    };
    for (const Case& c : cases) {
        HoldId(42);
        // Differs from the held 42, so the checks can tell the last answered id from the one in
        // use.
        rdm->_user_id = 500;
        rdm->_todayRank = {};
        TinyHttpServer server({200, c.answer, {}});
        PointAt(server);
        std::string script = c.script;
        if (script == "insert_user.php") Run(rdm->InsertUser("n"));
        if (script == "insert_record.php") Run(rdm->SaveRecord(10));
        if (script == "select_today_rank.php") Run(rdm->GetTodayRank());
        if (script == "select_rank_disp_info.php") Run(rdm->GetRankDisplayInfo(Consts::Period::Today));

        const auto& f = rdm->RequetResultFlags();
        // No case may succeed, so all four flags stay false through the whole loop, whichever
        // operation ran.
        EXPECT_FALSE(f.isSuccess_InsertUser || f.isSuccess_SaveRecord || f.isSuccess_GetTodayRank ||
                     f.isSuccess_GetRankDispInfo)
            << c.answer;
        // InsertUser clears the id when it starts; the others leave it alone.
        EXPECT_EQ(rdm->User_id(), script == "insert_user.php" ? 0u : 500u) << c.answer;
        EXPECT_EQ(rdm->TodayRank(), RankToday{}) << c.answer;
        EXPECT_TRUE(rdm->RankDisplayInfo().rankList.empty()) << c.answer;
        // A bad answer never costs the player the id in use, not even when InsertUser cleared the
        // answered one.
        EXPECT_EQ(data->User_Id(), 42u);
        auto log = Debug::TakeLines();
        EXPECT_EQ(Count(log, "malformed answer from " + script), 1) << c.answer;
        // Together with the check above, this shows one message in all and that it names the right
        // script. TakeLines empties the log in each pass, so the counts do not add up.
        EXPECT_EQ(Count(log, "malformed answer"), 1) << c.answer;
    }
}

TEST_F(RequestDataMngTest, FailedRequestsLogTheRunningCountAndKeepTheFlagFalse) {
    int freePort;
    {
        // Borrows a port number from a server that is gone at the end of the block, so that the
        // first request finds nobody listening.
        TinyHttpServer gone({});
        freePort = gone.port();
    }
    rdm->_serverAddress = "http://127.0.0.1:" + std::to_string(freePort) + "/myapp/app004/v1/";
    rdm->_user_id = 31;
    Run(rdm->InsertUser("n"));
    EXPECT_EQ(rdm->User_id(), 0u) << "a failed registration leaves no id, even one held before";
    EXPECT_FALSE(rdm->RequetResultFlags().isSuccess_InsertUser);

    {
        TinyHttpServer notFound({404, "", {}});
        PointAt(notFound);
        // Set again because the failed InsertUser cleared it.
        rdm->_user_id = 31;
        Run(rdm->SaveRecord(3));
        EXPECT_EQ(rdm->User_id(), 31u) << "a failed save keeps the previous id";
        EXPECT_FALSE(rdm->RequetResultFlags().isSuccess_SaveRecord);
    }
    {
        // This server leaves the request without an answer, so only the client's own time limit
        // can end it.
        TinyHttpServer stalled({}, TinyHttpServer::Mode::Stall);
        PointAt(stalled);
        auto start = std::chrono::steady_clock::now();
        Run(rdm->SendReport("x"));
        double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The limit is about five seconds: the lower bound shows that the client did wait, the
        // upper one leaves slack for a slow machine.
        EXPECT_GE(took, 4.9);
        EXPECT_LT(took, 7.0);
        EXPECT_FALSE(rdm->RequetResultFlags().isSuccess_SendReport);
    }
    auto log = Debug::TakeLines();
    // The number in brackets counts requests and rises on failures too: no connection is 1, the
    // 404 is 2, the timeout is 3.
    EXPECT_EQ(Count(log, "Data request failed[1]: "), 1);
    EXPECT_EQ(Count(log, "Data request failed[2]: HTTP/1.1 404"), 1);
    EXPECT_EQ(Count(log, "Data request failed[3]: Operation timed out"), 1);
    // Logged once for each request, even when it fails.
    EXPECT_EQ(Count(log, "Uploaded Bytes: "), 3);
}

// Only the server's own word that the id is not ours drops it; then the
// round goes once more as a new player. Any other refusal keeps the id.
TEST_F(RequestDataMngTest, ARefusedIdIsDroppedAndTheRecordGoesAgainAsANewPlayer) {
    struct Case {
        int status;
        const char* body;
        bool dropped;
    };
    // Status and text decide together: 403 with "wrong secret" drops the id while 403 with
    // "Forbidden" keeps it, and 404 goes both ways as well.
    const Case cases[] = {
        {403, "wrong secret\n", true},
        {403, "missing secret\n", true},
        {404, "no player with this id\n", true},
        {404, "no such script\n", false},  // a wrong server address must not cost the id
        {403, "Forbidden", false},
        {429, "too many requests from this address\n", false},
        {503, "storage unavailable\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        HoldId(42);
        // Memory and preferences hold the same identity here. A different stored one would be
        // taken up instead, as the next test shows.
        SaveMng::Save(Consts::SAVE_USER_ID, uint32_t(42));
        SaveMng::Save(Consts::SAVE_USER_SECRET, SECRET);
        rdm->_requetResultFlag.isSuccess_GetTodayRank = true;
        rdm->_todayRank = {1, 3, 9};
        // Gives the same refusal to each request, so the repeat is refused as well; two requests
        // in all show that it is not tried a third time.
        TinyHttpServer server({c.status, c.body, {}});
        PointAt(server);
        Run(rdm->SaveRecord(5));
        auto seen = server.requests();
        ASSERT_EQ(seen.size(), c.dropped ? 2u : 1u);
        EXPECT_EQ(Body(seen[0]), std::string("id=42&name=&score=5&clearNum=0&secret=") + SECRET);
        if (c.dropped) {
            EXPECT_EQ(Body(seen[1]), "id=0&name=&score=5&clearNum=0") << "as a new player";
        }
        // The repeat brought no new id, so a dropped player ends with none, in memory and in the
        // preferences alike.
        EXPECT_EQ(data->User_Id(), c.dropped ? 0u : 42u);
        EXPECT_EQ(data->User_Secret(), c.dropped ? "" : SECRET);
        EXPECT_EQ(SaveMng::Load(Consts::SAVE_USER_ID, uint32_t(0)), c.dropped ? 0u : 42u);
        EXPECT_EQ(SaveMng::Load(Consts::SAVE_USER_SECRET, ""), c.dropped ? "" : SECRET);
        EXPECT_EQ(rdm->RequetResultFlags().isSuccess_GetTodayRank, !c.dropped)
            << "the old id's rank goes too";
    }
}

// A refused id gives way to the identity another copy stored meanwhile: the
// same request goes again under it, and the other copy's identity is kept.
TEST_F(RequestDataMngTest, ARefusedIdGivesWayToTheIdentityAnotherCopyStored) {
    // Memory holds 42 while the preferences hold 77, as if another copy had registered since.
    HoldId(42);
    SaveMng::Save(Consts::SAVE_USER_ID, uint32_t(77));
    SaveMng::Save(Consts::SAVE_USER_SECRET, "77777777777777777777777777777777");
    TinyHttpServer server({403, "wrong secret\n", {}});
    PointAt(server);
    Run(rdm->GetRankDisplayInfo(Consts::Period::Today));
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 2u);
    // The id and the secret both come from the store, never one of each, and the period is the one
    // first asked for.
    EXPECT_EQ(Body(seen[1]), "id=77&period=20&secret=77777777777777777777777777777777");
    // The repeat under 77 is refused too, yet 77 is kept: a request changes identity at most once.
    EXPECT_EQ(data->User_Id(), 77u) << "memory follows the store";
    EXPECT_EQ(SaveMng::Load(Consts::SAVE_USER_ID, uint32_t(0)), 77u);
    EXPECT_EQ(SaveMng::Load(Consts::SAVE_USER_SECRET, ""), "77777777777777777777777777777777");
}

TEST_F(RequestDataMngTest, TheAnswerLandsEvenWhenTheCallerIsGone) {
    TinyHttpServer server({200, "88", {}});
    PointAt(server);
    // Started directly, since Run would wait for the end and leave no moment to destroy the
    // caller.
    caller->StartTask(rdm->SaveRecord(9));
    // One frame gets the operation under way before its caller goes.
    FrameDriver::Step(1);
    Destroy(&caller->gameObject());
    // Polls the flag on the manager, which outlives the caller, for at most 5000 frames with a
    // millisecond's sleep after each.
    for (int i = 0; i < 5000 && !rdm->RequetResultFlags().isSuccess_SaveRecord; ++i) {
        FrameDriver::Step(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(rdm->RequetResultFlags().isSuccess_SaveRecord);
    EXPECT_EQ(rdm->User_id(), 88u);
    EXPECT_EQ(data->User_Id(), 0u) << "adopting is the dialog's work";
}

TEST(RateCalculationTest, EloUpdateRoundsHalfToEven) {
    using R = Consts::GameResult;
    // Equal ratings expect one half, and the change is 32 times result minus expectation: 32 * (1
    // - 0.5) = 16.
    EXPECT_EQ(RateCalculation::CalculateEloRating(1500, 1500, R::Win), 1516);
    EXPECT_EQ(RateCalculation::CalculateEloRating(1500, 1500, R::Lose), 1484);
    // A gap of 400 points gives odds of 10 to 1, so the weaker side expects 1/11 and a win adds 32
    // * 10/11 = 29.09, giving 1529.
    EXPECT_EQ(RateCalculation::CalculateEloRating(1500, 1900, R::Win), 1529);   // expected 1/11: +29.09
    EXPECT_EQ(RateCalculation::CalculateEloRating(1900, 1500, R::Lose), 1871);  // -29.09
    // The favourite expects 10/11, so a win adds only 32 * 1/11 = 2.91, and 1502.91 rounds to
    // 1503.
    EXPECT_EQ(RateCalculation::CalculateEloRating(1500, 1100, R::Win), 1503);   // +2.91
}

}  // namespace
