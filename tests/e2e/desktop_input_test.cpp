// The desktop's keys and mouse around the round, in the real game through
// the automation channel: the result dialog's first moments, Escape, Return
// and Space, a double tap on Start and a focus lost in the middle of a drag.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "support/automation_client.h"

using nlohmann::json;

namespace {

constexpr int CLOSE_FRAMES = 12;  // a dialog's animated close, and a frame more

class DesktopInputTest : public ::testing::Test, protected AutomationClient {
protected:
    void SetUp() override {
        ASSERT_TRUE(Start({"--seed", "5"}));
        Frames(3);
    }
    void TearDown() override {
        if (!_quit) Quit();
    }

    // The world y of the round's only piece (the one hanging at its start).
    float HangingY() {
        json pieces = Pieces();
        if (pieces.size() != 1) {
            ADD_FAILURE() << "pieces on the field: " << pieces.dump();
            return 0;
        }
        return Get(pieces[0]["name"])["y"].get<float>();
    }
    json Area() { return Get("DinosaurRotation"); }
    bool _quit = false;
};

// A tap meant for the last drop lands in the result's first frames and does
// nothing, nor does Return; from a second on the same tap retries.
TEST_F(DesktopInputTest, ResultDialogTakesNoTapOrKeyInItsFirstMoments) {
    ASSERT_TRUE(PlayUntilTheResultOpens());
    ASSERT_TRUE(Active("GameEndDialogMng"));
    Click("retryButton");
    Key("return");
    Key("escape");
    Frames(CLOSE_FRAMES);
    EXPECT_TRUE(Active("GameEndDialogMng")) << "skipped by a tap in its first frames";

    Frames(30);
    Click("retryButton");
    Frames(CLOSE_FRAMES);
    EXPECT_FALSE(Active("GameEndDialogMng"));
    EXPECT_EQ(CountActive("StageDisplayMng"), 1);
    EXPECT_EQ(Text("textScore"), "0") << "a new round";
}

TEST_F(DesktopInputTest, ReturnOnTheResultRetriesOnceItTakesInput) {
    ASSERT_TRUE(PlayUntilTheResultOpens());
    Frames(30);
    Key("return");
    Frames(CLOSE_FRAMES);
    EXPECT_FALSE(Active("GameEndDialogMng"));
    EXPECT_EQ(Text("textScore"), "0");
}

// Escape closes what is on top as its close or cancel button would, pauses a
// running round, and asks to quit only on the bare home screen.
TEST_F(DesktopInputTest, EscapeClosesTheTopmostDialogPausesAndAsksToQuitOnlyAtHome) {
    Click("buttonSetting");
    ASSERT_TRUE(Active("SettingDialogMng"));
    Key("escape");
    Frames(CLOSE_FRAMES);
    EXPECT_FALSE(Active("SettingDialogMng"));
    EXPECT_EQ(CountActive("Message2DialogMng"), 0) << "no quit question over a dialog";

    Key("escape");
    EXPECT_EQ(CountActive("Message2DialogMng"), 1) << "the bare home screen asks";
    Key("escape");
    Frames(CLOSE_FRAMES);
    EXPECT_EQ(CountActive("Message2DialogMng"), 0) << "a second Escape cancels";
    EXPECT_TRUE(Active("MenuDisplayMng"));

    Click("buttonHomeStart");
    Frames(20);
    Key("escape");
    EXPECT_TRUE(Active("PauseDialogMng")) << "a running round pauses";
    EXPECT_EQ(CountActive("Message2DialogMng"), 0);
    Key("escape");
    EXPECT_FALSE(Active("PauseDialogMng")) << "and Escape continues it";

    // The phone's back key keeps its own way: one quit question over the round.
    Key("back");
    EXPECT_EQ(CountActive("Message2DialogMng"), 1);
    EXPECT_FALSE(Active("PauseDialogMng"));
}

// Return and Space press the main button of what is shown, and nothing else.
TEST_F(DesktopInputTest, ReturnAndSpacePressTheMainButton) {
    Key("return");
    Frames(2);
    ASSERT_EQ(CountActive("StageDisplayMng"), 1) << "Return starts a round from home";
    Frames(20);
    float y = HangingY();

    Key("escape");
    ASSERT_TRUE(Active("PauseDialogMng"));
    Key("space");
    EXPECT_FALSE(Active("PauseDialogMng")) << "Space continues";
    Frames(30);
    EXPECT_FLOAT_EQ(HangingY(), y) << "the Space that continued dropped nothing";

    Key("space");
    Frames(30);
    EXPECT_LT(Get(Pieces()[0]["name"])["y"].get<float>(), y) << "in the round Space drops";
}

TEST_F(DesktopInputTest, ReturnOnTheQuitQuestionQuits) {
    Key("escape");
    ASSERT_EQ(CountActive("Message2DialogMng"), 1);
    Send({{"cmd", "key"}, {"key", "return"}});
    EXPECT_EQ(Wait(), 0);
    _quit = true;
}

// Deleting the data is never one key away: Return leaves its question open.
TEST_F(DesktopInputTest, ReturnDoesNotConfirmDeletingTheData) {
    Click("buttonDelete");
    ASSERT_EQ(CountActive("Message2DialogMng"), 1);
    Key("return");
    Frames(CLOSE_FRAMES);
    EXPECT_EQ(CountActive("Message2DialogMng"), 1);
    Key("escape");
    Frames(CLOSE_FRAMES);
    EXPECT_EQ(CountActive("Message2DialogMng"), 0);
}

// The second tap of a double tap on Start belongs to the button: the first
// piece still hangs.
TEST_F(DesktopInputTest, DoubleTapOnStartDropsNothing) {
    json start = Get("buttonHomeStart");
    float x = start["screen_x"].get<float>(), y = start["screen_y"].get<float>();
    Touch("down", x, y);
    Touch("up", x, y);
    Touch("down", x + 2, y + 1);
    Touch("up", x + 2, y + 1);
    Frames(6);
    ASSERT_EQ(CountActive("StageDisplayMng"), 1);
    Frames(20);
    float hanging = HangingY();
    Frames(30);
    EXPECT_FLOAT_EQ(HangingY(), hanging) << "the first piece was dropped by the double tap";
    EXPECT_EQ(Pieces().size(), 1u);
}

// The focus goes in the middle of a drag: the piece keeps hanging where it
// was, and the press that continues the round is no release for it.
TEST_F(DesktopInputTest, FocusLostMidDragLeavesThePieceHanging) {
    StartRound();
    Frames(20);
    json area = Area();
    float x = area["screen_x"].get<float>(), y = area["screen_y"].get<float>();
    float hanging = HangingY();
    Touch("down", x, y);
    Frames(1);
    Touch("move", x - 150, y);
    Frames(2);
    Ask({{"cmd", "background"}});
    Ask({{"cmd", "foreground"}});
    Frames(2);
    ASSERT_TRUE(Active("PauseDialogMng"));
    Touch("up", x - 150, y);  // the old press, let go after the focus came back
    Frames(2);
    // Coming back may bring an app-open ad: its close is no release either.
    if (Active("AppOpenAdView")) {
        Frames(4 * 30);  // its countdown
        Click("adCloseButton");
        Frames(3);
    }
    Click("continueCustomButton");
    EXPECT_FALSE(Active("PauseDialogMng"));
    Frames(30);
    EXPECT_FLOAT_EQ(HangingY(), hanging) << "dropped by a release after the focus loss";
    EXPECT_EQ(Pieces().size(), 1u);
}

}  // namespace
