#include "options.h"

#include <gtest/gtest.h>

namespace {

// --redis-prefix: the names a deployment may pick, and what is refused.
TEST(ServerOptions, RedisPrefixIsAPlainNameWithPostgresOnly) {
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
        ASSERT_EQ(o.has_value(), c.ok) << (c.extra.size() > 1 ? c.extra[1] : "(none)") << ": " << error;
        if (o) {
            EXPECT_EQ(o->redisPrefix, c.prefix);
        }
    }
    std::string error;
    bool help = false;
    EXPECT_FALSE(ParseOptions({"--db", "sqlite:/tmp/x.db", "--redis-prefix", "a"}, error, help));
    EXPECT_NE(error.find("--redis-prefix"), std::string::npos) << error;
}

}  // namespace
