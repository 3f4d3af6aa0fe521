// A round of the real game played by touches to its end, the game end dialog
// it opens, and the next round from its retry button, all through the
// automation channel. With ORCHARD_SCREENSHOT_DIR set, the dialog's picture
// is kept there as game_end_en.png.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/render/image_stats.h"
#include "support/automation_client.h"
#include "support/screenshot_dir.h"

using nlohmann::json;

namespace {

class GameEndDialogE2eTest : public ::testing::Test, protected AutomationClient {
protected:
    void SetUp() override {
        ASSERT_TRUE(Start({"--seed", "9", "--size", "540x1320", "--now", "2024/05/01 10:00:00"}));
    }
};

TEST_F(GameEndDialogE2eTest, TouchesPlayARoundToItsDialogAndRetryStartsTheNext) {
    StartRound();
    json area = Get("DinosaurRotation");
    float y = area["screen_y"].get<float>();
    EXPECT_FALSE(Active("GameEndDialogMng"));
    bool ended = false;
    for (int drop = 0; drop < 600 && !ended; ++drop) {
        Drop(270, 40.0f + float((drop * 397) % 460), y);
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
    std::string shot = (ScreenshotDir(dataDir()) / "game_end_en.png").string();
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
    EXPECT_EQ(Pieces().size(), 1u) << "the old pile is gone; one new piece hangs";
    EXPECT_EQ(Get("textChangeFruitsNum")["text"], "3");

    EXPECT_EQ(Quit(), 0);
}

}  // namespace
