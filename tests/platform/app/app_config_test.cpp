/*
 * Feeds command lines to AppConfig::Parse and checks the outcome: a filled config, or a refusal
 * with an error text. One helper turns a list of strings into the argc and argv that the parser
 * takes, so a test names only its flags. The first tests cover values, defaults and malformed
 * input. The later ones walk tables of hosts and page addresses whose rows say whether the parser
 * must accept them, and look for the flag's name in the message when it must not.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/app/app.h"

namespace {

// The program name goes in front, where main's argv has it, and must be inserted before the
// pointers are taken, since inserting moves the strings. The pointers reach into args and die on
// return, so a config must not keep them. argv has no closing null pointer here: argc is the only
// bound.
bool ParseArgs(std::vector<std::string> args, AppConfig& config, std::string& error) {
    args.insert(args.begin(), "orchard");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return AppConfig::Parse(int(argv.size()), argv.data(), config, error);
}

TEST(AppConfigTest, ParsesEveryFlag) {
    AppConfig c;
    std::string error;
    // The seed is 2^64 - 1, the largest a uint64_t holds, so parsing through a signed or floating
    // type would show. The 40.5 proves that an area may have fractions.
    ASSERT_TRUE(ParseArgs(
        {"--automation", "--seed", "18446744073709551615", "--size", "540x1320", "--safe-area",
         "0,40.5,540,1200", "--data-dir", "/tmp/x", "--frames", "10", "--now", "2026/12/29 23:59:30"},
        c, error))
        << error;
    EXPECT_TRUE(c.automation);
    EXPECT_TRUE(c.headless) << "automation runs headless";
    EXPECT_TRUE(c.fixedClock);
    EXPECT_FALSE(c.echoLog) << "headless keeps stderr quiet by default";
    EXPECT_EQ(c.seed, 18446744073709551615ull);
    EXPECT_EQ(c.width, 540);
    EXPECT_EQ(c.height, 1320);
    ASSERT_TRUE(c.safeArea.has_value());
    EXPECT_EQ(*c.safeArea, (Rect{0, 40.5f, 540, 1200}));
    EXPECT_EQ(c.dataDir, "/tmp/x");
    EXPECT_EQ(c.frames, 10);
    ASSERT_TRUE(c.now.has_value());
    EXPECT_EQ(*c.now, DateTime::FromCivil(2026, 12, 29, 23, 59, 30));

    // c still holds the values of the parse above, so this also proves that Parse puts the
    // defaults back instead of adding to what it finds.
    ASSERT_TRUE(ParseArgs({}, c, error));
    EXPECT_FALSE(c.headless);
    EXPECT_FALSE(c.fixedClock) << "the desktop runs on the real clock";
    EXPECT_FALSE(c.echoLog) << "the desktop logs to its file, not the terminal";
    EXPECT_FALSE(c.logRecords);
    EXPECT_EQ(c.seed, 0u);
    EXPECT_FALSE(c.safeArea.has_value());

    // An explicit --log-stderr wins over the quiet that --headless brings by itself.
    ASSERT_TRUE(ParseArgs({"--headless", "--log-stderr", "--log-records"}, c, error));
    EXPECT_TRUE(c.echoLog);
    EXPECT_TRUE(c.logRecords);
    EXPECT_EQ(c.frames, -1) << "no --frames: no limit";

    // Zero is a limit of its own and must not be taken for the -1 that means none.
    ASSERT_TRUE(ParseArgs({"--frames", "0"}, c, error));
    EXPECT_EQ(c.frames, 0);
    // Without --size the area is measured against the default headless screen, which has to be
    // large enough for it.
    ASSERT_TRUE(ParseArgs({"--headless", "--safe-area", "0,120,1080,2400"}, c, error)) << error;
    ASSERT_TRUE(ParseArgs({"--size", "4096x4096"}, c, error)) << error;
    ASSERT_TRUE(ParseArgs({"--help"}, c, error)) << error;
    EXPECT_TRUE(c.help);
}

TEST(AppConfigTest, RejectsBadFlagsWithAMessage) {
    // Some rows look almost right: "12abc" starts with a number, "0x100" reads as a width of zero,
    // and 2026/02/30 is well formed but no real day. An area given before its --size is refused
    // too, so that check has to wait until the flags are read. 8193x100 is only 819,300 pixels
    // while 4096x4096 passes with over 16 million, so the length of a side is limited by itself.
    const std::vector<std::vector<std::string>> bad = {
        {"--fullscreen"},
        {"--seed"},
        {"--seed", "-3"},
        {"--seed", "12abc"},
        {"--size", "540"},
        {"--size", "0x100"},
        {"--size", "540x1320x2"},
        {"--size", "wide"},
        {"--safe-area", "1,2,3"},
        {"--safe-area", "0,0,-5,10"},
        {"--frames", "-1"},
        {"--data-dir", ""},
        {"--now", "2026-12-29"},
        {"--now", "2026/02/30 10:00:00"},
        // Areas that are not numbers, or not on the (headless default or given) screen.
        {"--headless", "--safe-area", "nan,nan,nan,nan"},
        {"--headless", "--safe-area", "0,0,inf,100"},
        {"--headless", "--safe-area", "5000,5000,100,100"},
        {"--safe-area", "0,0,600,100", "--size", "540x1320"},
        {"--size", "540x1320", "--safe-area", "-1,0,100,100"},
        {"--size", "540x1320", "--safe-area", "0,0,0,100"},
        // Screens that would take gigabytes.
        {"--size", "16384x16384"},
        {"--size", "8193x100"},
        {"--size", "8192x8192"},
    };
    for (const auto& args : bad) {
        // A new config and error for each row, so a message left by an earlier row cannot pass for
        // this one's.
        AppConfig c;
        std::string error;
        EXPECT_FALSE(ParseArgs(args, c, error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

TEST(AppConfigTest, ServerDefaultsToTheLocalOneAndOfflineIsOff) {
    AppConfig c;
    std::string error;
    ASSERT_TRUE(ParseArgs({}, c, error));
    EXPECT_EQ(c.server.ToString(), "http://127.0.0.1:8080") << "where the play command starts its server";
    EXPECT_FALSE(c.offline);
    ASSERT_TRUE(ParseArgs({"--server", "https://rank.example.org:8443/", "--offline"}, c, error)) << error;
    // The closing slash is dropped and the port kept.
    EXPECT_EQ(c.server.ToString(), "https://rank.example.org:8443");
    EXPECT_TRUE(c.offline);
    // One lacks the scheme, the other carries a path.
    for (const char* bad : {"127.0.0.1:8080", "http://host/path"}) {
        EXPECT_FALSE(ParseArgs({"--server", bad}, c, error)) << bad;
        EXPECT_NE(error.find("--server"), std::string::npos) << error;
    }
    EXPECT_FALSE(ParseArgs({"--server"}, c, error));
}

// Both hosts go into addresses the game opens or posts to: a host name and a
// port, or a message and no start.
TEST(AppConfigTest, ServerAndWebHostTakeValidHostNamesAndPortsOnly) {
    // Three labels of 63, one of 61 and three dots make 253, the longest name DNS allows. Adding
    // one letter leaves every label legal and breaks only the total; the row with 64 letters
    // breaks only the label limit.
    const std::string longest = std::string(63, 'a') + "." + std::string(63, 'b') + "." +
                                std::string(63, 'c') + "." + std::string(61, 'd');  // 253
    struct Case {
        std::string host;
        bool ok;
    };
    const Case cases[] = {
        {"orchard.example.com", true},
        {"rank-1.example.org:8443", true},
        {"127.0.0.1:1", true},
        {"localhost:65535", true},
        {"[::1]:80", true},
        {longest, true},
        {longest + "e", false},
        {std::string(100000, 'a'), false},
        {std::string(64, 'a') + ".example.com", false},
        {"..", false},
        {"-", false},
        {"a..b", false},
        {".example.com", false},
        {"example.com.", false},
        {"-lead.example.com", false},
        {"trail-.example.com", false},
        {"under_score.example.com", false},
        {"example.com:0", false},
        {"example.com:65536", false},
        {"example.com:", false},
        {"user@example.com", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host.substr(0, 40));
        for (const char* flag : {"--server", "--web-host"}) {
            // --server takes an address with a scheme and --web-host a bare host, so the prefix
            // lets one table serve both.
            std::string value = flag == std::string("--server") ? "http://" + c.host : c.host;
            AppConfig config;
            std::string error;
            EXPECT_EQ(ParseArgs({flag, value}, config, error), c.ok) << flag;
            if (c.ok) continue;
            EXPECT_NE(error.find(flag), std::string::npos) << error;
            EXPECT_LT(error.size(), 200u) << "the message quotes a long name cut short";
        }
    }
    AppConfig config;
    std::string error;
    EXPECT_FALSE(ParseArgs({"--web-host", "example.com/"}, config, error)) << "a host, not a page";
}

TEST(AppConfigTest, StorePageIsAWebAddressOfAValidHost) {
    struct Case {
        const char* page;
        bool ok;
    };
    // Unlike --server, a store page may have a path, a query and a fragment. Spaces, quotes and
    // angle brackets are refused anywhere in it.
    const Case cases[] = {
        {"https://store.example.org/app/orchard?id=1&lang=en#reviews", true},
        {"http://127.0.0.1:8000", true},
        {"https://shop.example.com/", true},
        {"ftp://store.example.org/orchard", false},
        {"https://../orchard", false},
        {"https://store.example.org:0/", false},
        {"https://store.example.org/a page", false},
        {"https://store.example.org/\"onload", false},
        {"https://store.example.org/<script>", false},
        {"store.example.org/orchard", false},
    };
    for (const Case& c : cases) {
        AppConfig config;
        std::string error;
        EXPECT_EQ(ParseArgs({"--store-page", c.page}, config, error), c.ok) << c.page;
        // A refused page leaves storePage empty, so the bad address cannot be picked up from the
        // config.
        EXPECT_EQ(config.storePage, c.ok ? c.page : "") << c.page;
        if (!c.ok) {
            EXPECT_NE(error.find("--store-page"), std::string::npos) << error;
        }
    }
}

}  // namespace
