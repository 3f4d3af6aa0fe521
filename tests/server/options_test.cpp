// orchard-rankd's command line: the front's flags and what they refuse.

#include <gtest/gtest.h>

#include "options.h"

namespace {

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
    ASSERT_EQ(o->trustedProxies.size(), 3u);
    EXPECT_TRUE(o->trustedProxies[2].Contains("192.0.2.1"));
    EXPECT_EQ(o->maxConnections, 500u);
    EXPECT_EQ(o->maxPerAddress, 0u);

    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case bad[] = {
        {{"--tls-cert", "c.pem"}, "--tls-cert and --tls-key go together"},
        {{"--tls-key", "k.pem"}, "--tls-cert and --tls-key go together"},
        {{"--trusted-proxy", "10.0.0.0/40"}, "--trusted-proxy: not an address or CIDR range: 10.0.0.0/40"},
        {{"--trusted-proxy", "proxy.example"},
         "--trusted-proxy: not an address or CIDR range: proxy.example"},
        {{"--max-connections", "0"}, "--max-connections wants a number, got 0"},
        {{"--max-per-address", "-1"}, "--max-per-address wants a number, got -1"},
    };
    for (const Case& c : bad) {
        error.clear();
        EXPECT_FALSE(ParseOptions(c.args, error, help)) << c.args[0];
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
