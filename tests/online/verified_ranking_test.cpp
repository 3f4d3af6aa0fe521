// A ranking server that trusts only replays: the game's own round, sent with
// its replay at the round's end, is stored as verified and ranks; a bare
// forged score and the real replay sent with a higher score are refused and
// leave nothing stored. The server's verifier links the round's simulation
// without SDL or the drawing libraries, and judges rounds as the game does.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "core/common_data_mng.h"
#include "gameplay/replay_player.h"
#include "gameplay/stage_display_mng.h"
#include "online/request_data_mng.h"
#include "platform/net/reachability.h"
#include "protocol/replay.h"
#include "protocol/wire.h"
#include "support/auto_player.h"
#include "support/rankd_process.h"

namespace {

class VerifiedRankingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Start({"--require-verified"})) << "orchard-rankd did not start";
        ASSERT_TRUE(HeadlessGame::Init());
        HeadlessGame::Start(21);
        Reachability::Configure(*ServerAddress::Parse(server.url()), false);
        RequestDataMng::Instance->_serverAddress = server.url() + "/myapp/app004/v1/";
    }
    void TearDown() override {
        HeadlessGame::Stop();
        Reachability::Configure(*ServerAddress::Parse("http://127.0.0.1:9"), true);
    }

    std::string Query(const std::string& sql) { return server.Query(sql); }

    httplib::Result Post(std::string_view script, const Form::Fields& fields) {
        httplib::Client http("127.0.0.1", server.port());
        http.set_read_timeout(20, 0);
        return http.Post((std::string(Wire::BASE_PATH) + std::string(script)).c_str(), Form::Encode(fields),
                         std::string(Wire::FORM_CONTENT_TYPE).c_str());
    }

    RankdProcess server;
};

TEST_F(VerifiedRankingTest, TheGamesOwnRoundRanksAndForgedScoresAreRefused) {
    AutoPlayer::Round round = AutoPlayer::PlayRound(AutoPlayer::MatchingPolicy(21));
    ASSERT_TRUE(round.gameOver);
    ASSERT_GT(round.score, 0u);
    std::vector<uint8_t> replay = *HeadlessGame::Stage()->ReplayFile();
    CommonDataMng* data = CommonDataMng::Instance.get();
    // The game end dialog sends the record; the server plays the replay before it answers.
    auto start = std::chrono::steady_clock::now();
    while (data->User_Id() == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        HeadlessGame::Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    uint32_t id = data->User_Id();
    ASSERT_NE(id, 0u) << "the verified record's id never came";
    EXPECT_EQ(Query("select score || ' ' || verified from records"), std::to_string(round.score) + " 1");
    httplib::Result today = Post(Wire::SELECT_TODAY_RANK, {{"id", Wire::ToDecimal(id)}});
    ASSERT_TRUE(today);
    EXPECT_NE(today->body.find("\"myRank\":1"), std::string::npos) << today->body;

    struct Case {
        const char* what;
        Form::Fields fields;
    };
    const std::string encoded = Replay::ToBase64Url(replay);
    std::vector<uint8_t> damaged = replay;
    damaged[damaged.size() / 2] ^= 0x20;
    const Case forged[] = {
        {"a bare top score", {{"id", "0"}, {"name", "x"}, {"score", "4294967295"}, {"clearNum", "1"}}},
        {"the real replay with a higher score",
         {{"id", "0"},
          {"name", "x"},
          {"score", Wire::ToDecimal(round.score + 10)},
          {"clearNum", "1"},
          {"replay", encoded}}},
        {"a damaged replay",
         {{"id", "0"},
          {"name", "x"},
          {"score", Wire::ToDecimal(round.score)},
          {"clearNum", "1"},
          {"replay", Replay::ToBase64Url(damaged)}}},
    };
    for (const Case& c : forged) {
        SCOPED_TRACE(c.what);
        httplib::Result r = Post(Wire::INSERT_RECORD, c.fields);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 422);
        EXPECT_EQ(r->body.find('\n'), r->body.size() - 1) << "one line: " << r->body;
    }
    EXPECT_EQ(Query("select count(*) from records"), "1");
    EXPECT_EQ(Query("select count(*) from players"), "1") << "a refused record makes no player";

    // The operator sees the same on /metrics, and the time the one played round cost.
    httplib::Client http("127.0.0.1", server.port());
    httplib::Result metrics = http.Get("/metrics");
    ASSERT_TRUE(metrics);
    for (const char* line : {"orchard_rankd_verifications_total{result=\"verified\"} 1\n",
                             "orchard_rankd_verifications_total{result=\"refused\"} 3\n"})
        EXPECT_NE(metrics->body.find(line), std::string::npos) << line << metrics->body;
    const std::string cpu = "\norchard_rankd_verification_cpu_seconds_total ";
    size_t at = metrics->body.find(cpu);
    ASSERT_NE(at, std::string::npos) << metrics->body;
    EXPECT_GT(std::stod(metrics->body.substr(at + cpu.size())), 0);
}

// Window rounds with their own frame times, on screens of other shapes: the
// server stores each (as verified: it requires that) as the game's verifier
// plays it to its score, and refuses the same replay claiming one point more.
TEST_F(VerifiedRankingTest, TheServerJudgesRoundsAsTheGameDoes) {
    struct Case {
        const char* what;
        uint64_t seed;
        GameScreen screen;
        int resizeAt = -1;
    };
    const Case cases[] = {
        {"uneven frames", 4, {}},
        {"window resized mid-round", 9, {}, 500},
        {"short window with a safe area", 5, {1080, 1920, Rect{0, 60, 1080, 1800}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessGame::Start(c.seed, c.screen);
        HeadlessGame::SetFrameTimes(HeadlessGame::UnevenFrames(c.seed, c.resizeAt));
        AutoPlayer::Round round = AutoPlayer::PlayRound(AutoPlayer::RandomPolicy(c.seed));
        HeadlessGame::SetFrameTimes(nullptr);
        ASSERT_TRUE(round.gameOver);
        std::vector<uint8_t> replay = *HeadlessGame::Stage()->ReplayFile();
        ASSERT_TRUE(RoundReplay::Verify(replay).ok);
        for (uint32_t claimed : {round.score, round.score + 1}) {
            httplib::Result r = Post(Wire::INSERT_RECORD, {{"id", "0"},
                                                           {"name", "x"},
                                                           {"score", Wire::ToDecimal(claimed)},
                                                           {"clearNum", "1"},
                                                           {"replay", Replay::ToBase64Url(replay)}});
            ASSERT_TRUE(r);
            EXPECT_EQ(r->status, claimed == round.score ? 200 : 422) << claimed << ": " << r->body;
        }
    }
}

}  // namespace
