// A round of the real game driven from outside, through touches on the
// automation channel, to the end and its freeze.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include "support/subprocess.h"

using nlohmann::json;

namespace {

class RoundAutomationTest : public ::testing::Test {
protected:
    void SetUp() override {
        char dirTemplate[] = "/tmp/orchard-round-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(dirTemplate), nullptr);
        dir = dirTemplate;
        ASSERT_TRUE(
            game.Start({ORCHARD_BINARY, "--headless", "--automation", "--seed", "9", "--data-dir", dir}));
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
    void Frames(int n) { Ask({{"cmd", "frames"}, {"n", n}}); }
    void Touch(const char* phase, float x, float y) {
        Ask({{"cmd", "touch"}, {"phase", phase}, {"x", x}, {"y", y}});
    }
    bool LogHas(const std::string& part) {
        return Ask({{"cmd", "log"}})["lines"].dump().find(part) != std::string::npos;
    }

    Subprocess game;
    std::string dir;
};

TEST_F(RoundAutomationTest, NamedControlsExistAndTouchesPlayTheRoundToAFrozenEnd) {
    Frames(3);
    for (const char* name : {"StageDisplayMng", "DinosaurRotation", "textScore", "textBestScore",
                             "buttonChangeFruits", "buttonRotation", "buttonPause", "textChangeFruitsNum"}) {
        json a = Get(name);
        ASSERT_TRUE(a["ok"]) << name << ": " << a;
        EXPECT_TRUE(a["active"]) << name;
    }
    EXPECT_EQ(Get("textScore")["text"], "0");
    EXPECT_EQ(Get("textChangeFruitsNum")["text"], "3");

    // A person's drops: press over the container, slide to a spot, let go, wait.
    json area = Get("DinosaurRotation");
    float y = area["screen_y"].get<float>();
    bool ended = false;
    for (int drop = 0; drop < 600 && !ended; ++drop) {
        float x = 80.0f + float((drop * 397) % 920);
        Touch("down", 540, y);
        Frames(1);
        Touch("move", x, y - 10);
        Frames(2);
        Touch("up", x, y - 10);
        Frames(45);
        ended = LogHas("InActiveUI start");
    }
    ASSERT_TRUE(ended) << "the round never ended";
    EXPECT_FALSE(Get("buttonPause")["active"]) << "the round's controls are hidden";
    int score = std::stoi(Get("textScore")["text"].get<std::string>());
    EXPECT_GT(score, 0);

    // Frozen: the pile does not move any more.
    json tree = Ask({{"cmd", "tree"}});
    std::vector<std::string> kinds;
    for (const char* kind : {"Cherry", "Strawberry", "Grapes", "Orange", "Persimmon", "Apple", "Pear"})
        if (tree.dump().find(std::string("\"") + kind + "\"") != std::string::npos) kinds.push_back(kind);
    ASSERT_GE(kinds.size(), 3u);
    std::vector<json> before;
    for (const auto& k : kinds) before.push_back(Get(k.c_str()));
    Frames(90);
    for (size_t i = 0; i < kinds.size(); ++i) {
        json now = Get(kinds[i].c_str());
        EXPECT_EQ(now["x"], before[i]["x"]) << kinds[i];
        EXPECT_EQ(now["y"], before[i]["y"]) << kinds[i];
    }
    EXPECT_EQ(Get("textScore")["text"], std::to_string(score));
    EXPECT_EQ(Ask({{"cmd", "quit"}}), json({{"ok", true}}));
    EXPECT_EQ(game.Wait(), 0);
}

}  // namespace
