// A round of the real game driven from outside, through touches on the
// automation channel, to the end and its freeze.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "support/automation_client.h"

using nlohmann::json;

namespace {

class RoundAutomationTest : public ::testing::Test, protected AutomationClient {
protected:
    void SetUp() override { ASSERT_TRUE(Start({"--seed", "9"})); }
};

TEST_F(RoundAutomationTest, NamedControlsExistAndTouchesPlayTheRoundToAFrozenEnd) {
    StartRound();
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
        Drop(540, 80.0f + float((drop * 397) % 920), y);
        ended = LogHas("InActiveUI start");
    }
    ASSERT_TRUE(ended) << "the round never ended";
    EXPECT_FALSE(Get("buttonPause")["active"]) << "the round's controls are hidden";
    int score = std::stoi(Get("textScore")["text"].get<std::string>());
    EXPECT_GT(score, 0);

    // Frozen: the pile does not move any more.
    json tree = Tree();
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
    EXPECT_EQ(Quit(), 0);
}

}  // namespace
