// orchard-rankd's command line: the front's flags and what they refuse.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"

namespace {

// Feeds argument lists to ParseOptions and checks both outcomes: a filled options value, or an
// empty result with the reason left in error. Refusals are compared by their full message in the
// first test, so rewording one in the parser means changing it here.
TEST(Options, FrontFlagsParseAndBadOnesSayWhy) {
    std::string error;
    bool help = false;
    auto o = ParseOptions({"--db", "sqlite:/tmp/x.db", "--tls-cert", "c.pem", "--tls-key", "k.pem",
                           "--trusted-proxy", "10.0.0.0/8,::1", "--trusted-proxy", "192.0.2.1",
                           "--max-connections", "500", "--max-per-address", "0"},
                          error, help);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->tlsCert, "c.pem");
    EXPECT_EQ(o->tlsKey, "k.pem");
    // Repeating the flag adds to the list: two ranges from the first use and one from the second,
    // which lands at index 2.
    ASSERT_EQ(o->trustedProxies.size(), 3u);
    EXPECT_TRUE(o->trustedProxies[2].Contains("192.0.2.1"));
    EXPECT_EQ(o->maxConnections, 500u);
    EXPECT_EQ(o->maxPerAddress, 0u);

    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // None of these pass --db, and each still expects the message about its own flag. Zero is
    // refused for --max-connections although --max-per-address accepted it above.
    const Case bad[] = {
        {{"--tls-cert", "c.pem"}, "--tls-cert and --tls-key go together"},
        {{"--tls-key", "k.pem"}, "--tls-cert and --tls-key go together"},
        {{"--trusted-proxy", "10.0.0.0/40"}, "--trusted-proxy: not an address or CIDR range: 10.0.0.0/40"},
        {{"--trusted-proxy", "proxy.example"},
         "--trusted-proxy: not an address or CIDR range: proxy.example"},
        {{"--max-connections", "0"}, "--max-connections wants a number, got 0"},
        {{"--max-per-address", "-1"}, "--max-per-address wants a number, got -1"},
        {{"--verify-workers", "0"}, "--verify-workers wants a number from 1 to 1024, got 0"},
        {{"--verify-workers", "1025"}, "--verify-workers wants a number from 1 to 1024, got 1025"},
    };
    for (const Case& c : bad) {
        // Cleared so that a message left by the previous case cannot satisfy this one.
        error.clear();
        EXPECT_FALSE(ParseOptions(c.args, error, help)) << c.args[0];
        EXPECT_EQ(error, c.error);
    }
}

// --redis-prefix: the names a deployment may pick, and what is refused.
TEST(Options, RedisPrefixIsAPlainNameWithPostgresOnly) {
    // Valid without a prefix, as the first case shows, so a refusal below comes from the prefix
    // alone.
    const std::vector<std::string> pg = {"--db", "postgresql://u@h/db", "--redis", "redis://h:6379"};
    struct Case {
        std::vector<std::string> extra;
        bool ok;
        std::string prefix;
    };
    for (const Case& c : std::vector<Case>{
             {{}, true, ""},
             {{"--redis-prefix", "eu-1"}, true, "eu-1"},
             {{"--redis-prefix", "prod/orchard:v2_x.y"}, true, "prod/orchard:v2_x.y"},
             {{"--redis-prefix", ""}, false, ""},
             {{"--redis-prefix", "{slot}"}, false, ""},  // a hash tag would pin every key to one slot
             {{"--redis-prefix", "two words"}, false, ""},
             {{"--redis-prefix", std::string(65, 'a')}, false, ""},
             {{"--redis-prefix"}, false, ""},
         }) {
        std::vector<std::string> args = pg;
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        std::string error;
        bool help = false;
        auto o = ParseOptions(args, error, help);
        // The first case and the flag without a value have no extra[1], hence the size check
        // before it is printed.
        ASSERT_EQ(o.has_value(), c.ok) << (c.extra.size() > 1 ? c.extra[1] : "(none)") << ": " << error;
        if (o) {
            EXPECT_EQ(o->redisPrefix, c.prefix);
        }
    }
    std::string error;
    bool help = false;
    // The name "a" is acceptable in itself; the refusal comes from pairing the flag with SQLite,
    // and the message must name the flag.
    EXPECT_FALSE(ParseOptions({"--db", "sqlite:/tmp/x.db", "--redis-prefix", "a"}, error, help));
    EXPECT_NE(error.find("--redis-prefix"), std::string::npos) << error;
}

}  // namespace
