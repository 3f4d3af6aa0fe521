// The real binary's saves when things go wrong: two copies on one data
// directory, a kill in the frame that ends the round, a disk that fills up,
// a data directory that cannot be written at all.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/consts.h"
#include "core/save_mng.h"
#include "core/score_records.h"
#include "support/automation_client.h"
#include "support/store_view.h"
#include "support/temp_dir.h"

using nlohmann::json;

namespace {

const std::string NOW = "2026/12/20 12:00:00";

struct Saved {
    uint32_t best;
    std::vector<uint32_t> records;  // sorted
    int32_t rounds;
};

Saved Read(const std::string& dir) {
    StoreView view(dir);
    Saved s{SaveMng::Load(Consts::SAVE_BEST_SCORE, uint32_t(0)),
            {},
            SaveMng::LoadClass<UnLockInfo>(Consts::SAVE_UNLOCK_INFO).challengeCnt};
    for (const auto& e : SaveMng::LoadDict<ScoreRecordDic>(Consts::SAVE_MY_RECORD_LIST).Entries())
        s.records.push_back(e.second.second);
    std::sort(s.records.begin(), s.records.end());
    return s;
}

// The game end dialog's way to the next round.
void Retry(AutomationClient& game) {
    game.Frames(AutomationClient::RESULT_TAKES_TAPS_FRAMES);
    game.Click("retryButton");
    game.Frames(12);
}

// The store holds exactly these rounds, and the next start shows their best.
void ExpectStoredRounds(const std::string& dir, std::vector<uint32_t> scores, int rounds, const char* seed) {
    uint32_t best = scores.empty() ? 0 : *std::max_element(scores.begin(), scores.end());
    std::sort(scores.begin(), scores.end());
    Saved saved = Read(dir);
    EXPECT_EQ(saved.best, best);
    EXPECT_EQ(saved.records, scores);
    EXPECT_EQ(saved.rounds, rounds);

    AutomationClient next;
    ASSERT_TRUE(next.Start({"--seed", seed, "--now", NOW}, dir));
    next.Frames(5);
    EXPECT_EQ(next.Text("textBestScore"), std::to_string(best));
    EXPECT_EQ(next.Quit(), 0);
}

TEST(SavesUnderFaults, TwoCopiesOnOneDataDirectoryKeepTheBestOfBothAndAllRecords) {
    TempDir data("orchard-two-copies");
    const std::string dir = data.path().string();
    AutomationClient a, b;
    ASSERT_TRUE(a.Start({"--seed", "11", "--now", NOW}, dir));
    ASSERT_TRUE(b.Start({"--seed", "12", "--now", NOW}, dir));
    a.Frames(5);
    b.Frames(5);

    // Rounds in turn; each copy loaded the empty store at its start.
    std::vector<uint32_t> scores;
    uint32_t best = 0;
    for (int turn = 0; turn < 6; ++turn) {
        SCOPED_TRACE("turn " + std::to_string(turn));
        AutomationClient& game = turn % 2 == 0 ? a : b;
        if (turn >= 2) Retry(game);
        long score = game.PlayOneRound();
        ASSERT_GT(score, 0) << "every round should score, so each leaves a record";
        scores.push_back(uint32_t(score));
        best = std::max(best, uint32_t(score));
        // The dialog shows the best of both copies so far.
        EXPECT_EQ(game.Text("textPersonalRecordScore"), std::to_string(best));
    }
    ASSERT_GT(*std::max_element(scores.begin(), scores.end()),
              *std::min_element(scores.begin(), scores.end()))
        << "the seeds should give rounds of different scores";
    EXPECT_EQ(a.Quit(), 0);
    EXPECT_EQ(b.Quit(), 0);

    ExpectStoredRounds(dir, scores, 6, "13");
}

// Starts a round from the home screen, then drops at the middle, one every
// 16 frames, from its fifth frame on. With `stopAt`
// it stops at that frame; without, it plays frame by frame to the round's end
// and returns the frame that ended it.
int Drive(AutomationClient& game, int stopAt = -1) {
    game.StartRound();
    int frame = game.Frames(5)["frame"];
    auto advance = [&](int n) {
        if (stopAt >= 0) n = std::min(n, stopAt - frame);
        if (n > 0) frame = game.Frames(n)["frame"];
        return stopAt >= 0 && frame >= stopAt;
    };
    for (int drop = 0; drop < 3000; ++drop) {
        game.Touch("down", 540, 1500);
        if (advance(1) || (stopAt < 0 && game.LogHas("CommonDataMng.Instance.ClearNum: "))) return frame;
        game.Touch("up", 540, 1500);
        for (int i = 0; i < 15; ++i) {
            if (stopAt >= 0) {
                if (advance(15)) return frame;
                break;
            }
            advance(1);
            if (game.LogHas("CommonDataMng.Instance.ClearNum: ")) return frame;
        }
    }
    return -1;
}

// Killed at any moment of the frame that ends the round, the store holds the
// round whole (counted, with its record and its best) or not at all.
TEST(SavesUnderFaults, KillInTheRoundEndFrameNeverLeavesABestWithoutItsRecord) {
    const std::vector<std::string> args = {"--seed", "4", "--now", NOW};
    int endFrame = 0;
    double frameSeconds = 0;
    uint32_t score = 0;
    {
        // Where the round ends, and how long that frame takes here.
        TempDir data("orchard-kill-scout");
        AutomationClient scout;
        ASSERT_TRUE(scout.Start(args, data.path().string()));
        endFrame = Drive(scout);
        ASSERT_GT(endFrame, 0);
        score = uint32_t(std::stol(scout.Text("textScore")));
        ASSERT_GT(score, 0u);
        ASSERT_EQ(scout.Quit(), 0);

        TempDir again("orchard-kill-scout");
        AutomationClient timed;
        ASSERT_TRUE(timed.Start(args, again.path().string()));
        ASSERT_EQ(Drive(timed, endFrame - 1), endFrame - 1);
        auto t0 = std::chrono::steady_clock::now();
        timed.Frames(1);
        frameSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ASSERT_EQ(timed.Quit(), 0);
    }

    constexpr int KILLS = 40;
    int before = 0, after = 0;
    for (int k = 0; k < KILLS; ++k) {
        SCOPED_TRACE("kill " + std::to_string(k));
        TempDir data("orchard-kill");
        const std::string dir = data.path().string();
        {
            AutomationClient game;
            ASSERT_TRUE(game.Start(args, dir));
            ASSERT_EQ(Drive(game, endFrame - 1), endFrame - 1);
            // Spread over the frame's whole run and a little past it, most
            // densely at its start, where the round's end is stored.
            double at = double(k) / (KILLS - 1);
            auto delay = std::chrono::duration<double>(frameSeconds * 1.2 * at * at);
            game.Send({{"cmd", "frames"}, {"n", 1}});
            std::this_thread::sleep_for(delay);
            game.Kill();
        }
        Saved saved = Read(dir);
        if (saved.rounds == 0) {
            ++before;
            EXPECT_EQ(saved.best, 0u);
            EXPECT_TRUE(saved.records.empty());
        } else {
            ++after;
            EXPECT_EQ(saved.rounds, 1);
            EXPECT_EQ(saved.best, score);
            EXPECT_EQ(saved.records, std::vector<uint32_t>{score});
        }
    }
    std::printf("%d kills in the round-end frame (%.1f ms): %d before its save, %d after\n", KILLS,
                frameSeconds * 1000, before, after);
    EXPECT_GT(after, 0) << "no kill came late enough to see the round stored";
}

// A text of the English table, the language of a machine without a locale.
std::string English(const std::string& key) {
    std::ifstream in(std::string(ORCHARD_SOURCE_DIR) + "/assets/locale/en.json");
    return json::parse(in)["StringTable"].value(key, "");
}

// The notice that saving fails, once a run: the message dialog with its text.
void ExpectSaveNotice(AutomationClient& game) {
    game.Frames(3);
    ASSERT_EQ(game.CountActive("MessageDialogMng"), 1) << "the player is told that saving fails";
    EXPECT_TRUE(game.SeenInLog("SaveFailureNotice: the player is told"));
    game.Click("okCustomButton");
    game.Frames(12);
    EXPECT_EQ(game.CountActive("MessageDialogMng"), 0);
}

// A disk of a few hundred kilobytes for the data directory: a real tmpfs when
// this process may mount one (root), else the store's own full-disk switch
// through the automation channel.
class SmallDisk {
public:
    explicit SmallDisk(const std::string& dir) : _dir(dir) {
        _mounted = mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=512k") == 0;
    }
    ~SmallDisk() {
        if (_mounted) umount2(_dir.c_str(), MNT_DETACH);
    }
    bool real() const { return _mounted; }

    void Fill(AutomationClient& game) {
        if (!_mounted) {
            game.Ask({{"cmd", "free_space"}, {"bytes", 0}});
            return;
        }
        std::ofstream filler(_dir + "/filler", std::ios::binary);
        std::string block(4096, '\0');
        while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
        }
    }
    void Free(AutomationClient& game) {
        if (!_mounted) {
            game.Ask({{"cmd", "free_space"}, {"bytes", -1}});
            return;
        }
        std::filesystem::remove(_dir + "/filler");
    }

private:
    std::string _dir;
    bool _mounted = false;
};

// A first round stored, then a second whose save fails on the full disk and
// tells the player; returns both rounds' scores.
std::vector<uint32_t> TwoRoundsTheSecondOnAFullDisk(AutomationClient& game, SmallDisk& disk) {
    game.Frames(5);
    std::vector<uint32_t> scores = {uint32_t(game.PlayOneRound())};
    Retry(game);
    disk.Fill(game);
    game.ForgetLog();
    scores.push_back(uint32_t(game.PlayOneRound()));
    EXPECT_TRUE(game.SeenInLog("database or disk is full"));
    EXPECT_TRUE(game.SeenInLog("will be tried again at the next save"));
    ExpectSaveNotice(game);
    return scores;
}

TEST(SavesUnderFaults, RoundEndOnAFullDiskIsStoredOnceThereIsRoom) {
    TempDir data("orchard-full-disk");
    const std::string dir = (data.path() / "data").string();
    std::filesystem::create_directories(dir);
    SmallDisk disk(dir);
    std::printf("full disk: %s\n",
                disk.real() ? "a 512 KB tmpfs" : "no mount allowed; the store's full-disk switch");

    std::vector<uint32_t> scores;
    {
        AutomationClient game;
        ASSERT_TRUE(game.Start({"--seed", "21", "--now", NOW}, dir));
        scores = TwoRoundsTheSecondOnAFullDisk(game, disk);

        // The next save after the room is back stores them, whichever it is.
        game.ForgetLog();
        disk.Free(game);
        Retry(game);
        scores.push_back(uint32_t(game.PlayOneRound()));
        EXPECT_TRUE(game.SeenInLog("earlier saves that had failed"));
        EXPECT_EQ(game.Quit(), 0);
    }
    for (uint32_t s : scores) ASSERT_GT(s, 0u);
    ExpectStoredRounds(dir, scores, 3, "22");
}

// A round whose save failed on a full disk is stored however the game then
// ends, once room returned, without another save before the end.
TEST(SavesUnderFaults, ASaveThatFailedIsStoredAtShutdown) {
    struct Way {
        const char* name;
        std::function<void(AutomationClient&)> end;
    };
    const Way ways[] = {
        {"quit",
         [](AutomationClient& game) {
             game.Send({{"cmd", "quit"}});
         }},
        {"end of input", [](AutomationClient& game) { game.CloseInput(); }},
        {"SIGTERM", [](AutomationClient& game) { game.Signal(SIGTERM); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        TempDir data("orchard-shutdown-save");
        const std::string dir = (data.path() / "data").string();
        std::filesystem::create_directories(dir);
        SmallDisk disk(dir);
        std::vector<uint32_t> scores;
        {
            AutomationClient game;
            ASSERT_TRUE(game.Start({"--seed", "21", "--now", NOW}, dir));
            scores = TwoRoundsTheSecondOnAFullDisk(game, disk);
            if (&way == &ways[0]) {
                // Once a run: a second failed round tells nothing more.
                Retry(game);
                scores.push_back(uint32_t(game.PlayOneRound()));
                game.Frames(3);
                EXPECT_EQ(game.CountActive("MessageDialogMng"), 0);
            }
            disk.Free(game);
            way.end(game);
            EXPECT_EQ(game.Wait(), 0);
        }
        for (uint32_t s : scores) ASSERT_GT(s, 0u);
        ExpectStoredRounds(dir, scores, int(scores.size()), "22");
    }
}

// A data directory that cannot be written (here a file in its place): the game
// plays from memory and tells the player at once, once.
TEST(SavesUnderFaults, AStoreThatCannotBeWrittenIsToldAtStart) {
    TempDir data("orchard-unwritable");
    const std::string dir = (data.path() / "in-the-way").string();
    std::ofstream(dir) << "not a directory";
    AutomationClient game;
    ASSERT_TRUE(game.Start({"--seed", "21", "--now", NOW}, dir));
    game.Frames(3);
    EXPECT_EQ(game.Text("messageText"), English("SaveFailed"));
    ExpectSaveNotice(game);
    ASSERT_GT(game.PlayOneRound(), 0);
    game.Frames(3);
    EXPECT_EQ(game.CountActive("MessageDialogMng"), 0);
    EXPECT_EQ(game.Text("textPersonalRecordScore"), game.Text("textNowScore")) << "the round plays on";
    EXPECT_EQ(game.Quit(), 0);
}

}  // namespace
