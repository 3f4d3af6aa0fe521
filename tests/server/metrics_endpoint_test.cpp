// GET /metrics of a serving orchard-rankd, over each backend: the counters,
// the latency buckets and the period gauges follow the requests, and only
// loopback and --metrics-from may read them.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <regex>
#include <sstream>
#include <thread>

#include "protocol/replay.h"
#include "rankd_fixture.h"

namespace {

constexpr int64_t DAY = 24 * HOUR;

// The value of one series ("name{labels}"), NaN when the scrape lacks it.
double Sample(const std::string& text, const std::string& series) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(series + " ", 0) == 0) return std::stod(line.substr(series.size() + 1));
    // NaN equals nothing and fails every ordered comparison, so a missing series fails the checks
    // below instead of passing as zero.
    return NAN;
}

// Every line a comment or `name{labels} value`, as a scraper parses them.
void ExpectWellFormed(const std::string& text) {
    static const std::regex sample(
        R"re([a-zA-Z_:][a-zA-Z0-9_:]*(\{[a-zA-Z_][a-zA-Z0-9_]*="([^"\\]|\\.)*"(,[a-zA-Z_][a-zA-Z0-9_]*="([^"\\]|\\.)*")*\})? (-?[0-9.e+-]+|\+Inf|NaN))re");
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("# ", 0) != 0) {
            // The whole line has to match, so an empty line or trailing text fails too.
            EXPECT_TRUE(std::regex_match(line, sample)) << line;
        }
}

class MetricsEndpoint : public ::testing::TestWithParam<Backend> {
protected:
    // Built anew for each test, so counters start from zero. The server has to be declared before
    // the client that it hands out.
    Rankd server{GetParam()};
    RankdClient client = server.Client();

    // A scrape is itself a counted request, so a test that checks the metrics series has to count
    // its own calls.
    std::string Scrape() {
        Answer a = client.Get("/metrics");
        EXPECT_EQ(a.status, 200);
        ExpectWellFormed(a.body);
        return a.body;
    }
};

TEST_P(MetricsEndpoint, CountersBucketsAndGaugesFollowTheRequests) {
    const std::string before = Scrape();
    EXPECT_EQ(Sample(before, R"(orchard_rankd_players{period="all"})"), 0);

    // Forty days is longer than any month, so this player and record show up only in the period
    // "all": three players and four records there, against two and three for today.
    server.now = T0 - 40 * DAY;  // last month
    Player old = client.Register("old");
    client.Record(old, 10);
    server.now = T0;
    Player a = client.Register("a"), b = client.Register("b");
    // Player a records twice, so today's gauges must differ: two players but three records.
    for (auto [p, score] : {std::pair{a, 50u}, {b, 70u}, {a, 30u}})
        ASSERT_EQ(client.Record(p, score).status, 200);
    client.Today(a.id);
    EXPECT_EQ(client.Post("select_record_online.php", {{"id", "1"}}).status, 404);
    EXPECT_EQ(client.Post("no_such_thing.php", {}).status, 404);

    // The refill that the last month's record started may still be filling
    // today's set; the gauge is read once it has finished.
    std::string after = Scrape();
    // A scrape does not include itself: the first one after the requests reports 1, the one before
    // them. Each further scrape reports one more, which is why `scrapes` goes up together with
    // `after`.
    int scrapes = 1;  // the one before the requests
    // Waits five seconds at most in pauses. If the refill is still not complete, the loop simply
    // ends and the table below fails on that gauge.
    for (int i = 0; i < 100 && Sample(after, "orchard_rankd_redis_refill_complete") != 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        after = Scrape();
        ++scrapes;
    }
    struct Expected {
        const char* series;
        double value;
    };
    // The counts follow from the calls above: three registrations, one old and three new records,
    // one rank query, and two 404s that share the script label "other". The le="5" bucket equals
    // "+Inf" as long as no record took longer than five seconds.
    for (const Expected& e : std::initializer_list<Expected>{
             {R"(orchard_rankd_requests_total{script="insert_user.php",status="200"})", 3},
             {R"(orchard_rankd_requests_total{script="insert_record.php",status="200"})", 4},
             {R"(orchard_rankd_requests_total{script="select_today_rank.php",status="200"})", 1},
             {R"(orchard_rankd_requests_total{script="other",status="404"})",
              2},  // no series per made-up name
             {R"(orchard_rankd_requests_total{script="metrics",status="200"})", double(scrapes)},
             {R"(orchard_rankd_request_seconds_bucket{script="insert_record.php",le="+Inf"})", 4},
             {R"(orchard_rankd_request_seconds_bucket{script="insert_record.php",le="5"})", 4},
             {R"(orchard_rankd_request_seconds_count{script="insert_record.php"})", 4},
             {R"(orchard_rankd_store_write_seconds_count{op="create_player"})", 3},
             {R"(orchard_rankd_store_write_seconds_count{op="insert_record"})", 4},
             {R"(orchard_rankd_players{period="today"})", 2},
             {R"(orchard_rankd_records{period="today"})", 3},
             {R"(orchard_rankd_players{period="month"})", 2},
             {R"(orchard_rankd_players{period="all"})", 3},
             {R"(orchard_rankd_records{period="all"})", 4},
             {"orchard_rankd_rate_limited_total", 0},
             {"orchard_rankd_redis_refill_complete", 1},
             // Records without a replay are kept, unverified, when the server does not require one.
             {R"(orchard_rankd_verifications_total{result="unverified"})", 4},
             {R"(orchard_rankd_verifications_total{result="verified"})", 0},
             {R"(orchard_rankd_verifications_total{result="refused"})", 0},
             {"orchard_rankd_verification_cpu_seconds_total", 0},
             {"orchard_rankd_verifier_failures_total", 0}})
        EXPECT_EQ(Sample(after, e.series), e.value) << e.series << "\n" << after;
    EXPECT_GT(Sample(after, R"(orchard_rankd_request_seconds_sum{script="insert_record.php"})"), 0);

    // The buckets are cumulative and move with the next record.
    double previous = 0;
    // Each bucket counts the requests that took at most `le` seconds, so going up the bounds the
    // number may stay the same but not fall. A missing bound gives NaN and fails as well.
    for (const char* le : {"0.0005", "0.001", "0.0025", "0.005", "0.01", "0.025", "0.05", "0.1", "0.25",
                           "0.5", "1", "2.5", "5", "+Inf"}) {
        double n = Sample(
            after, std::string(R"(orchard_rankd_request_seconds_bucket{script="insert_record.php",le=")") +
                       le + "\"}");
        EXPECT_GE(n, previous) << le;
        previous = n;
    }
    client.Record(b, 90);
    const std::string later = Scrape();
    EXPECT_EQ(Sample(later, R"(orchard_rankd_request_seconds_count{script="insert_record.php"})"), 5);
    EXPECT_EQ(Sample(later, R"(orchard_rankd_records{period="today"})"), 4);
    // One more than in the table: the last scrape stored in `after` is now counted, while this one
    // again leaves itself out.
    EXPECT_EQ(Sample(later, R"(orchard_rankd_requests_total{script="metrics",status="200"})"), scrapes + 1);
}

TEST_P(MetricsEndpoint, RefusalsOverTheRateAreCounted) {
    Rankd limited(GetParam(), 1);  // one a second, bursts of two
    RankdClient c = limited.Client();
    int refused = 0;
    // How many are refused depends on the speed of the machine, at most ten of twelve after a
    // burst of two. So the test counts the 429s it receives and compares the metrics with that
    // number, not with a fixed one.
    for (int i = 0; i < 12; ++i) refused += c.Post(Wire::SELECT_TODAY_RANK, {{"id", "0"}}).status == 429;
    ASSERT_GT(refused, 0);
    Answer m = c.Get("/metrics");  // not rate limited itself
    ASSERT_EQ(m.status, 200);
    EXPECT_EQ(Sample(m.body, "orchard_rankd_rate_limited_total"), refused) << m.body;
    EXPECT_EQ(Sample(m.body, R"(orchard_rankd_requests_total{script="select_today_rank.php",status="429"})"),
              refused);
}

// Under --require-verified every record whose replay is missing, unreadable
// or does not play is refused and counted so; the one that had to be played
// costs the verifier CPU time.
TEST_P(MetricsEndpoint, RefusedReplaysAreCounted) {
    RankServerConfig config;
    config.log = nullptr;
    config.replays.required = true;
    // This server is never bound or run. It shares the fixture's store and is called through
    // Handle, so its counters hold only the requests made here.
    RankServer front(server.Store(), config);
    auto handle = [&](const char* method, const std::string& path, const Form::Fields& fields) {
        ServerRequest req;
        req.method = method;
        req.path = path;
        req.headers = {{"Content-Type", std::string(Wire::FORM_CONTENT_TYPE)}};
        req.body = Form::Encode(fields);
        // No front fills in the addresses on this path, so they are set by hand; loopback is also
        // what lets the GET of /metrics through.
        req.peer = req.client = "127.0.0.1";
        return front.Handle(req);
    };
    const Form::Fields record = {{"id", "0"}, {"name", "x"}, {"score", "120"}, {"clearNum", "1"}};
    // Works on a copy of `record`, so each case carries one replay field and the plain record
    // stays without any.
    auto with = [&](std::string replay) {
        Form::Fields f = record;
        f.push_back({std::string(Wire::REPLAY_FIELD), std::move(replay)});
        return f;
    };
    const std::string script = std::string(Wire::BASE_PATH) + std::string(Wire::INSERT_RECORD);
    // Three ways to fail: no replay at all, text that does not decode, and 64 bytes that decode
    // but are no replay. Each gets a 422, which makes the three refusals counted below.
    for (const Form::Fields& f :
         {record, with("not base64url!"), with(Replay::ToBase64Url(std::vector<uint8_t>(64, 0x4f)))})
        EXPECT_EQ(handle("POST", script, f).status, 422);
    ServerReply m = handle("GET", "/metrics", {});
    ASSERT_EQ(m.status, 200);
    EXPECT_EQ(Sample(m.body, R"(orchard_rankd_verifications_total{result="refused"})"), 3) << m.body;
    EXPECT_EQ(Sample(m.body, R"(orchard_rankd_verifications_total{result="verified"})"), 0);
    EXPECT_EQ(Sample(m.body, R"(orchard_rankd_verifications_total{result="unverified"})"), 0);
    // The time spent may be too small to show, so zero is accepted; a missing series still fails,
    // as NaN.
    EXPECT_GE(Sample(m.body, "orchard_rankd_verification_cpu_seconds_total"), 0);
    EXPECT_NE(m.body.find("# TYPE orchard_rankd_verifications_total counter"), std::string::npos);
}

TEST_P(MetricsEndpoint, OnlyLoopbackAndTheGivenRangesMayRead) {
    std::string error;
    RankServerConfig config;
    config.log = nullptr;
    config.metricsFrom = ParseCidrList("192.0.2.0/24", error).value();
    RankServer front(server.Store(), config);
    struct Case {
        const char* client;
        const char* method;
        int status;
    };
    for (const Case& c : std::initializer_list<Case>{{"127.0.0.1", "GET", 200},
                                                     {"::1", "GET", 200},
                                                     {"192.0.2.77", "GET", 200},
                                                     {"::ffff:192.0.2.77", "GET", 200},
                                                     {"192.0.3.1", "GET", 403},
                                                     {"10.0.0.1", "GET", 403},
                                                     {"127.0.0.1", "POST", 405}}) {
        ServerRequest req;
        req.method = c.method;
        req.path = "/metrics";
        req.peer = req.client = c.client;
        ServerReply reply = front.Handle(req);
        EXPECT_EQ(reply.status, c.status) << c.client << " " << c.method;
        // Checks both directions: a 200 must carry the metrics, and a refusal must not leak them
        // in its body.
        EXPECT_EQ(reply.body.find("orchard_rankd_requests_total") != std::string::npos, c.status == 200);
    }
}

// Runs every test of the fixture once per backend. The two suites are separate so that either can
// be picked by name, and the lambda replaces the numeric suffix with the backend's name.
INSTANTIATE_TEST_SUITE_P(Sqlite, MetricsEndpoint, ::testing::Values(Backend::Sqlite),
                         [](const auto&) { return std::string("Sqlite"); });
INSTANTIATE_TEST_SUITE_P(PgRedis, MetricsEndpoint, ::testing::Values(Backend::PgRedis),
                         [](const auto&) { return std::string("PgRedis"); });

}  // namespace
