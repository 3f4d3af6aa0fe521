// A round of the real game played by touches to its end, the game end dialog
// it opens, and the next round from its retry button, all through the
// automation channel. With ORCHARD_SCREENSHOT_DIR set, the dialog's picture
// is kept there as game_end_en.png.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/image_stats.h"
#include "support/subprocess.h"

using nlohmann::json;

namespace {

class GameEndDialogE2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        char dirTemplate[] = "/tmp/orchard-game-end-XXXXXX";
        ASSERT_NE(mkdtemp(dirTemplate), nullptr);
        dir = dirTemplate;
        ASSERT_TRUE(game.Start({ORCHARD_BINARY, "--headless", "--automation", "--seed", "9", "--size",
                                "540x1320", "--data-dir", dir, "--now", "2024/05/01 10:00:00"}));
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    json Ask(const json& cmd) {
        EXPECT_TRUE(game.WriteLine(cmd.dump())) << cmd;
        std::string answer;
        EXPECT_TRUE(game.ReadLine(answer)) << "no answer to " << cmd;
        json j = json::parse(answer, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << answer;
        return j;
    }
    json Get(const char* name) { return Ask({{"cmd", "get"}, {"name", name}}); }
    bool Active(const char* name) {
        json a = Get(name);
        return a["ok"] == true && a["active"] == true;
    }
    void Frames(int n) { Ask({{"cmd", "frames"}, {"n", n}}); }
    void Touch(const char* phase, float x, float y) {
        Ask({{"cmd", "touch"}, {"phase", phase}, {"x", x}, {"y", y}});
    }
    // Pieces on the play field: the children of its piece parent.
    size_t PieceCount() {
        json tree = Ask({{"cmd", "tree"}});
        for (const json& r : tree["tree"])
            if (r["name"] == "Object2DMng")
                for (const json& c : r["children"])
                    if (c["name"] == "fruitsRoot") return c["children"].size();
        ADD_FAILURE() << "no piece parent";
        return 0;
    }

    Subprocess game;
    std::string dir;
};

TEST_F(GameEndDialogE2eTest, TouchesPlayARoundToItsDialogAndRetryStartsTheNext) {
    Frames(3);
    json area = Get("DinosaurRotation");
    float y = area["screen_y"].get<float>();
    EXPECT_FALSE(Active("GameEndDialogMng"));
    bool ended = false;
    for (int drop = 0; drop < 600 && !ended; ++drop) {
        float x = 40.0f + float((drop * 397) % 460);
        Touch("down", 270, y);
        Frames(1);
        Touch("move", x, y - 5);
        Frames(2);
        Touch("up", x, y - 5);
        Frames(45);
        ended = Active("GameEndDialogMng");
    }
    ASSERT_TRUE(ended) << "the round never ended in its dialog";
    std::string score = Get("textScore")["text"];
    EXPECT_NE(score, "0");
    EXPECT_EQ(Get("textNowScore")["text"], score);
    EXPECT_EQ(Get("textScoreRank1")["text"], score) << "the day's first round is its best";
    EXPECT_EQ(Get("textScoreRank2")["text"], "-");
    EXPECT_EQ(Get("textPersonalRecordScore")["text"], score);

    Frames(20);  // the confetti spreads
    const char* keep = std::getenv("ORCHARD_SCREENSHOT_DIR");
    std::string shot = (std::filesystem::path(keep ? keep : dir) / "game_end_en.png").string();
    EXPECT_EQ(Ask({{"cmd", "screenshot"}, {"file", shot}}), json({{"ok", true}}));
    ImageStats stats;
    ASSERT_TRUE(ReadImageStats(shot, stats)) << shot;
    EXPECT_EQ(stats.width, 540);
    EXPECT_EQ(stats.height, 1320);

    ASSERT_EQ(Ask({{"cmd", "click"}, {"name", "retryButton"}})["ok"], true);
    Frames(12);  // the panel's close animation
    EXPECT_FALSE(Active("GameEndDialogMng"));
    EXPECT_EQ(Get("textScore")["text"], "0");
    EXPECT_TRUE(Active("buttonPause"));
    EXPECT_EQ(PieceCount(), 1u) << "the old pile is gone; one new piece hangs";
    EXPECT_EQ(Get("textChangeFruitsNum")["text"], "3");

    EXPECT_EQ(Ask({{"cmd", "quit"}}), json({{"ok", true}}));
    EXPECT_EQ(game.Wait(), 0);
}

}  // namespace
