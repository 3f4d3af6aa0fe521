/*
 * Checks how server addresses are parsed and printed, and how reachability is judged from them.
 * Parse yields an empty optional for text it refuses, and the accepted forms are checked field by
 * field and as printed again. Reachability keeps one static configuration, so each Configure call
 * replaces the one before it.
 */
#include "platform/net/server_address.h"

#include <gtest/gtest.h>

#include "platform/net/reachability.h"

namespace {

TEST(ServerAddressTest, ParsesSchemeHostAndPort) {
    struct Case {
        const char* text;
        const char* scheme;
        const char* host;
        int port;
        const char* shown;
        bool loopback;
    };
    // Port 0 means that none was written, and ToString then leaves it out. The scheme comes back
    // in lower case, a lone trailing slash is dropped, and IPv6 brackets are stripped from the
    // host but printed again.
    const Case cases[] = {
        {"http://127.0.0.1:8080", "http", "127.0.0.1", 8080, "http://127.0.0.1:8080", true},
        {"HTTPS://rank.example.org/", "https", "rank.example.org", 0, "https://rank.example.org", false},
        {"http://localhost:1", "http", "localhost", 1, "http://localhost:1", true},
        {"http://[::1]:65535", "http", "::1", 65535, "http://[::1]:65535", true},
        {"http://127.9.9.9", "http", "127.9.9.9", 0, "http://127.9.9.9", true},
        {"http://10.0.0.2:80", "http", "10.0.0.2", 80, "http://10.0.0.2:80", false},
    };
    for (const Case& c : cases) {
        auto a = ServerAddress::Parse(c.text);
        ASSERT_TRUE(a.has_value()) << c.text;
        EXPECT_EQ(a->scheme, c.scheme) << c.text;
        EXPECT_EQ(a->host, c.host) << c.text;
        EXPECT_EQ(a->port, c.port) << c.text;
        EXPECT_EQ(a->ToString(), c.shown) << c.text;
        EXPECT_EQ(a->IsLoopback(), c.loopback) << c.text;
    }
}

TEST(ServerAddressTest, RejectsAnythingButSchemeHostAndPort) {
    // Ports run from 1 to 65535, so 0 and 65536 fail on either side of the range.
    for (const char* bad :
         {"127.0.0.1:8080", "ftp://host", "http://", "http://:80", "http://host:", "http://host:0",
          "http://host:65536", "http://host:80x", "http://host/path", "http://user@host", "http://host?q=1",
          "http://ho st", "http://[::1", "http://[nope]:80"})
        EXPECT_FALSE(ServerAddress::Parse(bad).has_value()) << bad;
}

TEST(ReachabilityTest, LoopbackIsReachableAndOfflineIsNot) {
    Reachability::Configure(*ServerAddress::Parse("http://127.0.0.1:9"), false);
    EXPECT_EQ(Reachability::Current(), Reachability::Status::ViaLocalAreaNetwork)
        << "a server on this machine needs no network interface";
    // The same address as before, so only the offline flag can change the answer: it outranks
    // loopback.
    Reachability::Configure(*ServerAddress::Parse("http://127.0.0.1:9"), true);
    EXPECT_EQ(Reachability::Current(), Reachability::Status::NotReachable);
    Reachability::Configure(*ServerAddress::Parse("http://[::1]:9"), false);
    EXPECT_EQ(Reachability::Current(), Reachability::Status::ViaLocalAreaNetwork);
}

}  // namespace
