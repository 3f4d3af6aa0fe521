// Drives the real binary through the automation channel, as outside checks do.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <nlohmann/json.hpp>

#include <string>

#include "platform/render/image_stats.h"
#include "support/automation_client.h"

using nlohmann::json;

namespace {

// The fixture is itself the client, so tests call Start, Ask and Wait directly. gtest builds a new
// fixture for each test, so no game state carries over and each test has to start its own process.
class AutomationTest : public ::testing::Test, protected AutomationClient {
protected:
    void StartDemo() { ASSERT_TRUE(Start({"--demo", "--seed", "1", "--size", "540x1320"})); }
};

TEST_F(AutomationTest, DrivesTheDemoSceneClicksAndTakesAScreenshot) {
    StartDemo();
    json a = Ask({{"cmd", "get"}, {"name", "circle0"}});
    ASSERT_TRUE(a["ok"]);
    float startY = a["y"];

    a = Ask({{"cmd", "frames"}, {"n", 90}});
    // The whole answer is compared, so an extra field would fail too. Frames count from 0 at the
    // start, hence 0 + 90 = 90.
    EXPECT_EQ(a, json({{"ok", true}, {"frame", 90}}));

    a = Ask({{"cmd", "get"}, {"name", "circle0"}});
    EXPECT_TRUE(a["active"]);
    // World y points up, so falling lowers it. The margin of 1 asks for a real drop, and the bound
    // of -4 below catches a circle that went through the floor.
    EXPECT_LT(a["y"].get<float>(), startY - 1) << "the circle fell onto the floor";
    EXPECT_GT(a["y"].get<float>(), -4.0f) << "and stays on it";

    a = Ask({{"cmd", "get"}, {"name", "demoLabel"}});
    EXPECT_EQ(a["text"], "Not clicked");

    a = Ask({{"cmd", "click"}, {"name", "demoButton"}});
    ASSERT_TRUE(a["ok"]) << a;
    // A click runs frames of its own before it answers, so the label can be read straight away.
    EXPECT_GT(a["frame"].get<int>(), 90);
    EXPECT_EQ(Ask({{"cmd", "get"}, {"name", "demoLabel"}})["text"], "Clicked 1");

    // The same through raw touches at the button's screen point.
    a = Ask({{"cmd", "get"}, {"name", "demoButton"}});
    // get reports the screen point in the coordinates that touch takes. The release copies the
    // press, so both land on the same spot.
    json down = {{"cmd", "touch"}, {"phase", "down"}, {"x", a["screen_x"]}, {"y", a["screen_y"]}};
    json up = down;
    up["phase"] = "up";
    EXPECT_TRUE(Ask(down)["ok"]);
    EXPECT_TRUE(Ask(up)["ok"]);
    Ask({{"cmd", "frames"}, {"n", 2}});
    EXPECT_EQ(Ask({{"cmd", "get"}, {"name", "demoLabel"}})["text"], "Clicked 2");

    json tree = AskLine(R"({"cmd":"tree"})");
    ASSERT_TRUE(tree["ok"]);
    // Searching the dumped text finds the name at any depth of the tree; the quotes keep a longer
    // name that contains it from matching.
    EXPECT_NE(tree["tree"].dump().find("\"demoButton\""), std::string::npos);

    json log = AskLine(R"({"cmd":"log"})");
    ASSERT_TRUE(log["lines"].is_array());
    EXPECT_NE(log["lines"].dump().find("startup: first frame"), std::string::npos);

    std::string shot = dataDir() + "/shot.png";
    a = Ask({{"cmd", "screenshot"}, {"file", shot}});
    ASSERT_TRUE(a["ok"]) << a;
    ImageStats stats;
    ASSERT_TRUE(ReadImageStats(shot, stats));
    // The picture has the size given to --size in StartDemo.
    EXPECT_EQ(stats.width, 540);
    EXPECT_EQ(stats.height, 1320);
    // Background, floor, four circles with outlines, a button and text.
    EXPECT_GT(stats.distinctColours, 8);

    // The answer to quit is read before waiting for the exit code, so the game must reply first
    // and end afterwards.
    EXPECT_EQ(AskLine(R"({"cmd":"quit"})"), json({{"ok", true}}));
    EXPECT_EQ(Wait(), 0);
}

TEST_F(AutomationTest, BadCommandsAnswerAnErrorAndTheGameGoesOn) {
    StartDemo();
    // From broken JSON through a non-object and a missing or unknown cmd to bad arguments. 1e39
    // and -1e300 are valid doubles but lie outside the float range of about 3.4e38, and "Escape"
    // differs only in case from the key accepted below.
    const char* bad[] = {
        "this is not json",
        R"({"cmd":"frames")",
        R"(["frames", 1])",
        R"({"n":3})",
        R"({"cmd":"dance"})",
        R"({"cmd":"frames","n":-1})",
        R"({"cmd":"frames","n":"many"})",
        R"({"cmd":"touch","phase":"hover","x":1,"y":1})",
        R"({"cmd":"touch","phase":"down","x":"left","y":1})",
        R"({"cmd":"touch","phase":"down","x":1e39,"y":1})",
        R"({"cmd":"touch","phase":"move","x":1,"y":-1e300})",
        R"({"cmd":"click","name":"noSuchObject"})",
        R"({"cmd":"get"})",
        R"({"cmd":"key","key":"tab"})",
        R"({"cmd":"key","key":"Escape"})",
        R"({"cmd":"screenshot","file":"/nonexistent-dir/x.png"})",
    };
    for (const char* line : bad) {
        json a = AskLine(line);
        EXPECT_EQ(a["ok"], false) << line;
        // The type is checked first because get would throw on anything but a string.
        EXPECT_TRUE(a["error"].is_string() && !a["error"].get<std::string>().empty()) << line;
    }
    // Frame 3 after three frames shows that none of the rejected commands advanced the game; the
    // accepted key then runs one more, giving 4.
    EXPECT_EQ(AskLine(R"({"cmd":"frames","n":3})"), json({{"ok", true}, {"frame", 3}}));
    EXPECT_EQ(AskLine(R"({"cmd":"key","key":"escape"})")["frame"], 4);
    EXPECT_EQ(AskLine(R"({"cmd":"text","text":"abc"})"), json({{"ok", true}}));
    EXPECT_EQ(AskLine(R"({"cmd":"text_end"})"), json({{"ok", true}}));
}

// Dialogs stack, and each has its own close button of the same name: a click
// by name presses the one on top, as a finger would.
TEST_F(AutomationTest, ClickByNamePressesTheTopmostOfThatName) {
    ASSERT_TRUE(Start({"--seed", "3", "--size", "540x1320"}));
    Frames(3);
    Click("buttonSetting");
    Frames(10);
    Click("languageCustomButton");
    Frames(10);
    ASSERT_TRUE(Active("LanguageDialogMng"));
    // One belongs to the settings dialog and one to the language dialog above it. Pressing the
    // lower one would close the settings first, which the checks below tell apart.
    EXPECT_EQ(CountActive("closeCustomButton"), 2);
    Click("closeCustomButton");
    Frames(12);
    EXPECT_FALSE(Active("LanguageDialogMng")) << "the language dialog's close, on top";
    EXPECT_TRUE(Active("SettingDialogMng"));
    Click("closeCustomButton");
    Frames(12);
    EXPECT_FALSE(Active("SettingDialogMng"));
    EXPECT_EQ(Quit(), 0);
}

TEST_F(AutomationTest, EndOfInputQuitsCleanly) {
    StartDemo();
    // An answered command shows the game is running before its input is closed without a quit.
    EXPECT_TRUE(AskLine(R"({"cmd":"frames","n":1})")["ok"]);
    CloseInput();
    EXPECT_EQ(Wait(), 0);
}

// The exit codes of the command line, run as a shell would.
TEST(CommandLineTest, HelpSucceedsFramesZeroStopsAndBadValuesExitTwo) {
    TempDir dir;
    const std::string fifo = dir / "ad-settings-fifo";
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string out;              // part of stdout
        std::string adSettings = "";  // ORCHARD_AD_SETTINGS
    };
    // An empty out matches any output, so those cases check the exit code alone. nan can parse as
    // a number yet fails every ordered comparison, so a plain range check may not catch it.
    const Case cases[] = {
        {{"--help"}, 0, "usage: orchard"},
        {{"--headless", "--frames", "0"}, 0, ""},
        {{"--headless", "--frames", "3"}, 0, ""},
        {{"--headless", "--frames", "3", "--safe-area", "nan,nan,nan,nan"}, 2, ""},
        {{"--headless", "--frames", "3", "--safe-area", "5000,5000,100,100"}, 2, ""},
        {{"--headless", "--frames", "3", "--size", "16384x16384"}, 2, ""},
        {{"--headless", "--frames", "3", "--web-host", ".."}, 2, ""},
        {{"--headless", "--frames", "3", "--web-host", "-"}, 2, ""},
        {{"--headless", "--frames", "3", "--web-host", std::string(100000, 'a')}, 2, ""},
        {{"--headless", "--frames", "3", "--server", "http://.."}, 2, ""},
        {{"--headless", "--frames", "3", "--server", "http://-:8080"}, 2, ""},
        // Neither a FIFO nor an endless device holds up or fills the start.
        {{"--headless", "--frames", "3"}, 0, "", fifo},
        {{"--headless", "--frames", "3"}, 0, "", "/dev/zero"},
    };
    for (const Case& c : cases) {
        // The child inherits this process's environment, so the variable is set or removed for
        // every case, or one case's path would leak into the next.
        if (c.adSettings.empty())
            unsetenv("ORCHARD_AD_SETTINGS");
        else
            setenv("ORCHARD_AD_SETTINGS", c.adSettings.c_str(), 1);
        std::vector<std::string> all = {ORCHARD_BINARY, "--data-dir", dir.path().string()};
        all.insert(all.end(), c.args.begin(), c.args.end());
        Subprocess p;
        ASSERT_TRUE(p.Start(all));
        p.CloseInput();
        // Output is drained before Wait, since a child blocked on a full pipe would never exit.
        std::string out, line;
        while (p.ReadLine(line, 20000)) out += line + "\n";
        // Only the first 40 characters of the last argument are printed, as one host name is
        // 100000 long.
        EXPECT_EQ(p.Wait(20000), c.code) << c.args.back().substr(0, 40) << c.adSettings;
        EXPECT_NE(out.find(c.out), std::string::npos) << out;
    }
    unsetenv("ORCHARD_AD_SETTINGS");
}

}  // namespace
