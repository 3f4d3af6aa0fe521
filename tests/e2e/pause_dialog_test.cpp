// The pause, help and quit-confirmation dialogs in the real game, driven
// through the automation channel as a player would.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "support/subprocess.h"

using nlohmann::json;

namespace {

class PauseDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        char dirTemplate[] = "/tmp/orchard-pause-XXXXXX";
        ASSERT_NE(mkdtemp(dirTemplate), nullptr);
        dir = dirTemplate;
        ASSERT_TRUE(game.Start({ORCHARD_BINARY, "--headless", "--automation", "--seed", "3", "--size",
                                "540x1320", "--data-dir", dir}));
        Ask({{"cmd", "frames"}, {"n", 40}});
    }
    void TearDown() override {
        game.WriteLine(json({{"cmd", "quit"}}).dump());
        std::filesystem::remove_all(dir);
    }

    json Ask(const json& cmd) {
        EXPECT_TRUE(game.WriteLine(cmd.dump())) << cmd;
        std::string answer;
        EXPECT_TRUE(game.ReadLine(answer)) << "no answer to " << cmd;
        json j = json::parse(answer, nullptr, false);
        EXPECT_FALSE(j.is_discarded()) << answer;
        return j;
    }
    json Frames(int n) { return Ask({{"cmd", "frames"}, {"n", n}}); }
    json Click(const std::string& name) {
        json a = Ask({{"cmd", "click"}, {"name", name}});
        EXPECT_TRUE(a["ok"]) << name << ": " << a;
        return a;
    }
    json Get(const std::string& name) { return Ask({{"cmd", "get"}, {"name", name}}); }
    bool Active(const std::string& name) {
        json a = Get(name);
        return a["ok"] == true && a["active"] == true;
    }
    int CountNamed(const std::string& name) {
        json tree = Ask({{"cmd", "tree"}});
        int n = 0;
        std::function<void(const json&)> walk = [&](const json& o) {
            if (o["name"] == name && o["active"] == true) ++n;
            for (const json& c : o["children"]) walk(c);
        };
        for (const json& r : tree["tree"]) walk(r);
        return n;
    }
    // Drops the hanging piece where it hangs; returns the name of the falling piece.
    void DropPiece() {
        Ask({{"cmd", "touch"}, {"phase", "down"}, {"x", 270}, {"y", 700}});
        Frames(2);
        Ask({{"cmd", "touch"}, {"phase", "up"}, {"x", 270}, {"y", 700}});
        Frames(4);
    }
    float PieceY() {
        json tree = Ask({{"cmd", "tree"}});
        // The first piece under the play field's piece parent.
        for (const json& r : tree["tree"])
            if (r["name"] == "Object2DMng")
                for (const json& c : r["children"])
                    if (c["name"] == "fruitsRoot" && !c["children"].empty())
                        return Get(c["children"][0]["name"])["y"].get<float>();
        ADD_FAILURE() << "no piece on the field";
        return 0;
    }

    Subprocess game;
    std::string dir;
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
    EXPECT_FLOAT_EQ(PieceY(), y) << "resumes from where it stood";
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

// Until the home screen exists, leaving a round goes straight into a new one.
TEST_F(PauseDialogTest, QuitLeavesTheRoundForAFreshOne) {
    DropPiece();
    Frames(60);
    Click("buttonPause");
    Click("quitCustomButton");
    Frames(5);
    EXPECT_FALSE(Active("PauseDialogMng"));
    EXPECT_EQ(CountNamed("StageDisplayMng"), 1);
    EXPECT_EQ(Get("textScore")["text"], "0");
    // The new round plays: time runs again.
    DropPiece();
    float y = PieceY();
    Frames(5);
    EXPECT_LT(PieceY(), y);
}

TEST_F(PauseDialogTest, EscapeOpensOneQuitConfirmationAboveEverything) {
    Click("buttonPause");
    Click("helpCustomButton");
    Ask({{"cmd", "key"}, {"key", "escape"}});
    Ask({{"cmd", "key"}, {"key", "escape"}});
    Frames(2);
    EXPECT_EQ(CountNamed("Message2DialogMng"), 1);
    EXPECT_TRUE(Active("HelpDialogMng"));
    Click("cancelCustomButton");  // during the pause: closes at once
    EXPECT_EQ(CountNamed("Message2DialogMng"), 0);
    EXPECT_TRUE(Active("PauseDialogMng"));
    Ask({{"cmd", "key"}, {"key", "escape"}});
    EXPECT_EQ(CountNamed("Message2DialogMng"), 1);
}

}  // namespace
