// The pause, help and quit-confirmation dialogs in the real game, driven
// through the automation channel as a player would.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "support/automation_client.h"

using nlohmann::json;

namespace {

class PauseDialogTest : public ::testing::Test, protected AutomationClient {
protected:
    void SetUp() override {
        ASSERT_TRUE(Start({"--seed", "3", "--size", "540x1320"}));
        StartRound();
        Frames(40);
    }
    void TearDown() override { Quit(); }

    // Drops the hanging piece where it hangs.
    void DropPiece() {
        Ask({{"cmd", "touch"}, {"phase", "down"}, {"x", 270}, {"y", 700}});
        Frames(2);
        Ask({{"cmd", "touch"}, {"phase", "up"}, {"x", 270}, {"y", 700}});
        Frames(4);
    }
    // World y of the first piece on the play field.
    float PieceY() {
        json pieces = Pieces();
        if (pieces.empty()) {
            ADD_FAILURE() << "no piece on the field";
            return 0;
        }
        return Get(pieces[0]["name"])["y"].get<float>();
    }
};

TEST_F(PauseDialogTest, ContinueResumesWithThePiecesWhereTheyWere) {
    DropPiece();
    Click("buttonPause");
    ASSERT_TRUE(Active("PauseDialogMng"));
    float y = PieceY();
    Frames(30);
    EXPECT_FLOAT_EQ(PieceY(), y) << "paused: nothing moves";

    Click("continueCustomButton");
    EXPECT_FALSE(Active("PauseDialogMng"));
    // The continue tap's own frame already runs on: one frame of falling at most.
    EXPECT_LE(PieceY(), y);
    EXPECT_GT(PieceY(), y - 0.3f) << "resumes from where it stood";
    Frames(10);
    EXPECT_LT(PieceY(), y) << "and falls on";

    Click("buttonPause");  // pauses again
    EXPECT_TRUE(Active("PauseDialogMng"));
}

TEST_F(PauseDialogTest, HelpOpensAboveThePauseAndClosesBackToIt) {
    DropPiece();
    Click("buttonPause");
    float y = PieceY();
    Click("helpCustomButton");
    EXPECT_TRUE(Active("HelpDialogMng"));
    EXPECT_TRUE(Active("PauseDialogMng"));
    EXPECT_EQ(Get("HelpDrag")["text"].get<std::string>().substr(0, 4), "Drag");
    Click("closeCustomButton");
    EXPECT_FALSE(Active("HelpDialogMng"));
    EXPECT_TRUE(Active("PauseDialogMng"));
    Frames(10);
    EXPECT_FLOAT_EQ(PieceY(), y) << "still paused";
}

TEST_F(PauseDialogTest, QuitLandsOnTheHomeScreenAndStartBeginsAFreshRound) {
    DropPiece();
    Frames(60);
    Click("buttonPause");
    Click("quitCustomButton");
    Frames(5);
    EXPECT_FALSE(Active("PauseDialogMng"));
    EXPECT_EQ(CountActive("StageDisplayMng"), 0);
    EXPECT_TRUE(Active("MenuDisplayMng"));
    EXPECT_TRUE(Pieces().empty()) << "the quit round's pieces are gone";
    Click("buttonHomeStart");
    Frames(2);
    EXPECT_EQ(CountActive("StageDisplayMng"), 1);
    EXPECT_EQ(Get("textScore")["text"], "0");
    // The new round plays: time runs again.
    DropPiece();
    float y = PieceY();
    Frames(5);
    EXPECT_LT(PieceY(), y);
}

TEST_F(PauseDialogTest, BackKeyOpensOneQuitConfirmationAboveEverything) {
    Click("buttonPause");
    Click("helpCustomButton");
    Key("back");
    Key("back");
    Frames(2);
    EXPECT_EQ(CountActive("Message2DialogMng"), 1);
    EXPECT_TRUE(Active("HelpDialogMng"));
    Click("cancelCustomButton");  // during the pause: closes at once
    EXPECT_EQ(CountActive("Message2DialogMng"), 0);
    EXPECT_TRUE(Active("PauseDialogMng"));
    Key("back");
    EXPECT_EQ(CountActive("Message2DialogMng"), 1);
}

}  // namespace
