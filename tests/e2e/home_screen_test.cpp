// The home screen in the real game: the game opens on it, and every way out
// of a round lands on it again.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "support/automation_client.h"

using nlohmann::json;

namespace {

class HomeScreenE2eTest : public ::testing::Test, protected AutomationClient {
protected:
    void SetUp() override { ASSERT_TRUE(Start({"--seed", "9", "--size", "540x1320"})); }
};

TEST_F(HomeScreenE2eTest, OpensOnTheHomeScreenWithItsNamedObjects) {
    Frames(3);
    for (const char* name :
         {"MenuDisplayMng", "buttonHomeStart", "buttonSetting", "buttonRanking", "buttonReward",
          "buttonDelete", "textBestScore", "avatarCherry", "avatarWatermelon"})
        EXPECT_TRUE(Active(name)) << name;
    EXPECT_EQ(CountActive("StageDisplayMng"), 0);
    EXPECT_EQ(Text("textBestScore"), "0");
    EXPECT_EQ(Quit(), 0);
}

TEST_F(HomeScreenE2eTest, ARoundPlayedToItsEndGoesHomeAndTheHomeScreenShowsTheNewBest) {
    StartRound();
    json area = Get("DinosaurRotation");
    float y = area["screen_y"].get<float>();
    bool ended = false;
    for (int drop = 0; drop < 600 && !ended; ++drop) {
        Drop(270, 40.0f + float((drop * 397) % 460), y);
        ended = Active("GameEndDialogMng");
    }
    ASSERT_TRUE(ended);
    std::string score = Text("textNowScore");
    Frames(5);
    Click("homeButton");
    Frames(12);
    EXPECT_FALSE(Active("GameEndDialogMng"));
    EXPECT_EQ(CountActive("StageDisplayMng"), 0);
    EXPECT_TRUE(Active("MenuDisplayMng"));
    EXPECT_EQ(Text("textBestScore"), score);
    EXPECT_FALSE(Active("Object2DMng")) << "no pile behind the home screen";

    StartRound();  // and the next round starts from there
    EXPECT_EQ(CountActive("StageDisplayMng"), 1);
    EXPECT_EQ(Text("textScore"), "0");
    EXPECT_EQ(Quit(), 0);
}

TEST_F(HomeScreenE2eTest, SettingsToLanguagesToThaiAndBackHomeInThai) {
    Frames(3);
    std::string english = Text("buttonHomeStart");
    Click("buttonSetting");
    Frames(10);
    EXPECT_TRUE(Active("SettingDialogMng"));
    Click("languageCustomButton");
    Frames(10);
    EXPECT_TRUE(Active("LanguageDialogMng"));
    std::string thai = Text("buttonThai");
    Click("buttonThai");
    EXPECT_NE(Text("buttonHomeStart"), english) << "the home screen switched at once";
    EXPECT_EQ(Text("buttonThai"), thai) << "each language keeps its own name";

    // A tap on the overlay above the language panel closes it, then the settings.
    for (const char* dialog : {"LanguageDialogMng", "SettingDialogMng"}) {
        Touch("down", 270, 1300);
        Frames(1);
        Touch("up", 270, 1300);
        Frames(12);
        EXPECT_FALSE(Active(dialog)) << dialog;
    }
    EXPECT_TRUE(Active("MenuDisplayMng"));
    StartRound();  // and a round in Thai
    EXPECT_EQ(CountActive("StageDisplayMng"), 1);
    EXPECT_EQ(Quit(), 0);

    // The next start is in Thai too.
    AutomationClient again;
    ASSERT_TRUE(again.Start({"--seed", "9", "--size", "540x1320"}, dataDir()));
    again.Frames(3);
    EXPECT_EQ(again.Text("buttonThai").empty(), true) << "no language dialog open";
    EXPECT_NE(again.Text("buttonHomeStart"), english);
    EXPECT_EQ(again.Quit(), 0);
}

}  // namespace
