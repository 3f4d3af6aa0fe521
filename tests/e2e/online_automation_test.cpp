// The built game against its server through the automation channel: a real
// orchard-rankd registers the first scored round and ranks the next; with
// --offline nothing reaches a server; a server that never answers gives the
// timeout after 5 s with its log line, and the game goes on; two copies on one
// data directory go on as one player.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/automation_client.h"
#include "support/rankd_process.h"
#include "support/temp_dir.h"
#include "support/tiny_http_server.h"

namespace {

// Runs frames until a log line has `part` or `seconds` of real time pass.
bool UntilLog(AutomationClient& game, const std::string& part, double seconds) {
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
        if (game.SeenInLog(part)) return true;
        game.Frames(3);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return game.SeenInLog(part);
}

void Retry(AutomationClient& game) {
    game.Frames(AutomationClient::RESULT_TAKES_TAPS_FRAMES);
    game.Click("retryButton");
    game.Frames(12);
}

// Drops at the middle, a frame at a time, and stops in the frame that ends
// the round: its record has not gone out yet. Returns the round's score.
long PlayToTheEndingFrame(AutomationClient& game) {
    if (game.Active("MenuDisplayMng")) game.StartRound();
    auto ended = [&] { return game.LogHas("CommonDataMng.Instance.ClearNum: "); };
    for (int drop = 0; drop < 3000; ++drop) {
        game.Touch("down", 540, 1500);
        game.Frames(1);
        if (ended()) return std::stol(game.Text("textScore"));
        game.Touch("up", 540, 1500);
        for (int i = 0; i < 15; ++i) {
            game.Frames(1);
            if (ended()) return std::stol(game.Text("textScore"));
        }
    }
    return -1;
}

// Until the round's save has been answered and its id handled.
bool Saved(AutomationClient& game) {
    return UntilLog(game, "SaveRecordAndGetResultInfo 1", 8);
}

TEST(OnlineAutomationTest, TwoCopiesWhoseFirstRoundsEndSideBySideGoOnAsOnePlayer) {
    RankdProcess server;
    ASSERT_TRUE(server.Start());
    TempDir data("orchard-two-copies-online");
    const std::string dir = data.path().string();
    AutomationClient a, b;
    ASSERT_TRUE(a.Start({"--seed", "11", "--server", server.url()}, dir));
    ASSERT_TRUE(b.Start({"--seed", "12", "--server", server.url()}, dir));
    a.Frames(5);
    b.Frames(5);

    // Both first rounds end before either copy has sent its record: each registers.
    ASSERT_GT(PlayToTheEndingFrame(a), 0);
    ASSERT_GT(PlayToTheEndingFrame(b), 0);
    ASSERT_TRUE(Saved(a));
    ASSERT_TRUE(Saved(b));
    ASSERT_EQ(server.Query("select count(*) from players"), "2")
        << "the first rounds did not end side by side";

    int rounds = 2;
    for (int turn = 0; turn < 4; ++turn, ++rounds) {
        SCOPED_TRACE("turn " + std::to_string(turn));
        AutomationClient& game = turn % 2 == 0 ? a : b;
        game.ForgetLog();
        Retry(game);
        ASSERT_GT(game.PlayOneRound(), 0);
        ASSERT_TRUE(Saved(game));
        EXPECT_FALSE(game.SeenInLog("Data request failed")) << "a round the server refused";
        EXPECT_EQ(server.Query("select count(*) from records"), std::to_string(rounds + 1))
            << "every round reaches the server";
    }
    EXPECT_EQ(server.Query("select count(*) from players"), "2") << "nobody registered again";
    EXPECT_EQ(server.Query("select count(distinct player_id) from records where id > 2"), "1")
        << "both copies play on as the one player the store holds";
    EXPECT_EQ(a.Quit(), 0);
    EXPECT_EQ(b.Quit(), 0);
}

TEST(OnlineAutomationTest, TheFirstScoredRoundRegistersAndTheNextShowsTodaysRank) {
    RankdProcess server;
    ASSERT_TRUE(server.Start());
    AutomationClient game;
    ASSERT_TRUE(game.Start({"--seed", "11", "--server", server.url()}));
    long first = game.PlayOneRound();
    ASSERT_GT(first, 0);
    ASSERT_TRUE(UntilLog(game, "SaveRecordAndGetResultInfo 2", 8)) << "the id was not adopted";
    EXPECT_TRUE(UntilLog(game, "GetTodayRank is failed.", 1)) << "no id when the round ended: no rank yet";
    EXPECT_EQ(game.Text("textScoreRank"), "-");

    Retry(game);
    long second = game.PlayOneRound();
    ASSERT_GT(second, 0);
    // The round's own start asked for the pill's rank already, so the log alone
    // does not say the dialog has its rank; the result's comes after the server
    // has played the record's replay.
    auto start = std::chrono::steady_clock::now();
    while (game.Text("textScoreRank") == "-" &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(8)) {
        game.Frames(3);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(game.Text("textScoreRank"), "1st") << "the only player is first today";
    for (int i = 0; i < 400 && game.Text("textPersonalRecordScore") == "-"; ++i) {
        game.Frames(1);  // the save's answer may come after the rank's
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(game.Text("textPersonalRecordScore"), std::to_string(std::max(first, second)));
    EXPECT_EQ(game.Quit(), 0);
}

TEST(OnlineAutomationTest, OfflineSendsNothing) {
    TinyHttpServer server({200, "1", {}});
    AutomationClient game;
    ASSERT_TRUE(game.Start({"--seed", "11", "--server", server.url(), "--offline"}));
    long score = game.PlayOneRound();
    ASSERT_GT(score, 0);
    game.Frames(60);
    EXPECT_EQ(game.Text("textPersonalRecordScore"), std::to_string(score)) << "the best, as home shows it";
    EXPECT_FALSE(game.SeenInLog("url :"));
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(game.Quit(), 0);
}

TEST(OnlineAutomationTest, AStalledServerTimesOutAfterFiveSeconds) {
    TinyHttpServer stalled({}, TinyHttpServer::Mode::Stall);
    AutomationClient game;
    ASSERT_TRUE(game.Start({"--seed", "11", "--server", stalled.url()}));
    long score = game.PlayOneRound();
    ASSERT_GT(score, 0);
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(UntilLog(game, "Data request failed[1]: Operation timed out", 9));
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GT(waited, 3.5) << "the request gave up too early";
    game.Frames(2);
    EXPECT_EQ(game.Text("textPersonalRecordScore"), std::to_string(score))
        << "the best shows after the failure";
    EXPECT_TRUE(game.Active("retryButton")) << "the dialog never stopped answering";
    EXPECT_EQ(game.Quit(), 0);
}

}  // namespace
