// The /metrics registry on its own: the text a scraper parses, bucket edges,
// label escaping, and exact sums under concurrent updates and scrapes.

#include "metrics.h"
#include "rankd_metrics.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Checks the metrics registry in isolation, then the functions that decide who may read it and how
// a request path becomes a label. With picks or creates the series for one set of label values,
// and Render turns all families into text. Callers update counters and histograms, while a gauge
// is a callback asked for its samples. The first test compares the text exactly, so the order of
// families, series and samples counts too.
TEST(Metrics, RendersCountersCumulativeBucketsAndGaugesInTheTextFormat) {
    Metrics m;
    auto& requests = m.AddCounter("t_requests_total", "Requests.", {"script", "status"});
    auto& latency = m.AddHistogram("t_seconds", "Latency.", {"script"}, {0.0005, 0.25, 1});
    m.AddGauge("t_players", "Players\\now\nand then.", {"period"}, [] {
        return std::vector<Metrics::GaugeSample>{{{"today"}, 3}, {{"all"}, 1.5}};
    });
    // b.php is touched first yet a.php is rendered first: series are sorted by label values, while
    // families keep the order they were added in.
    requests.With({"b.php", "200"}).Add(2);
    requests.With({"a.php", "404"}).Add();
    // 0.25 sits on a bound: le is inclusive. 8 is past the last one.
    for (double v : {0.125, 0.25, 0.5, 8.0}) latency.With({"a.php"}).Observe(v);

    // A bucket counts every value up to its bound: 0.125 and 0.25 give 2, 0.5 makes 3, and 8 shows
    // only under +Inf as 4. The sum 8.875 is exact in binary, so it can be compared as text.
    EXPECT_EQ(m.Render(),
              "# HELP t_requests_total Requests.\n"
              "# TYPE t_requests_total counter\n"
              "t_requests_total{script=\"a.php\",status=\"404\"} 1\n"
              "t_requests_total{script=\"b.php\",status=\"200\"} 2\n"
              "# HELP t_seconds Latency.\n"
              "# TYPE t_seconds histogram\n"
              "t_seconds_bucket{script=\"a.php\",le=\"0.0005\"} 0\n"
              "t_seconds_bucket{script=\"a.php\",le=\"0.25\"} 2\n"
              "t_seconds_bucket{script=\"a.php\",le=\"1\"} 3\n"
              "t_seconds_bucket{script=\"a.php\",le=\"+Inf\"} 4\n"
              "t_seconds_sum{script=\"a.php\"} 8.875\n"
              "t_seconds_count{script=\"a.php\"} 4\n"
              "# HELP t_players Players\\\\now\\nand then.\n"
              "# TYPE t_players gauge\n"
              "t_players{period=\"today\"} 3\n"
              "t_players{period=\"all\"} 1.5\n");
}

TEST(Metrics, LabelValuesAreEscapedAndAFailingGaugeIsLeftOut) {
    Metrics m;
    m.AddCounter("t_total", "", {"v"}).With({"a\"b\\c\nd"}).Add();
    m.AddCounter("t_plain_total", "", {}).With({}).Add(5);
    // Adding the gauge succeeds; the throw comes when samples are asked for, and Render must
    // survive it and still write the other families.
    m.AddGauge("t_down", "", {},
               []() -> std::vector<Metrics::GaugeSample> { throw std::runtime_error("x"); });
    const std::string text = m.Render();
    EXPECT_NE(text.find("t_total{v=\"a\\\"b\\\\c\\nd\"} 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nt_plain_total 5\n"), std::string::npos) << text;
    EXPECT_NE(text.find("# TYPE t_down gauge\n"), std::string::npos);
    // The leading newline ties the search to the start of a line; without it the TYPE line, which
    // holds "t_down ", would match.
    EXPECT_EQ(text.find("\nt_down "), std::string::npos);
    EXPECT_THROW(m.AddCounter("t_two_total", "", {"a", "b"}).With({"only one"}), std::invalid_argument);
}

TEST(Metrics, ConcurrentUpdatesAndScrapesLoseNoCount) {
    Metrics m;
    auto& counter = m.AddCounter("t_total", "", {"k"});
    auto& histogram = m.AddHistogram("t_seconds", "", {"k"}, {0.5});
    constexpr int THREADS = 8, EACH = 20000;
    std::atomic<bool> done{false};
    std::thread scraper([&] {
        while (!done) m.Render();
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < THREADS; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < EACH; ++i) {
                // New series appear while others are updated and scraped.
                counter.With({std::to_string(i % 16)}).Add();
                // Four of the eight threads observe 0.25 and four 1.0, so the 0.5 bucket must end
                // at 4 * 20000 = 80000 and the count at 160000.
                histogram.With({"x"}).Observe(t % 2 ? 0.25 : 1.0);
            }
        });
    for (auto& w : workers) w.join();
    // Set only after the workers are joined, so the scraper keeps rendering until the last update.
    done = true;
    scraper.join();

    uint64_t sum = 0;
    // Each thread adds 1250 to each of the 16 series, so every series ends at 10000. A series
    // replaced in a creation race would leave the sum short.
    for (int k = 0; k < 16; ++k) sum += counter.With({std::to_string(k)}).Value();
    EXPECT_EQ(sum, uint64_t(THREADS) * EACH);
    const std::string text = m.Render();
    const std::string half = std::to_string(THREADS / 2 * EACH), all = std::to_string(THREADS * EACH);
    EXPECT_NE(text.find("t_seconds_bucket{k=\"x\",le=\"0.5\"} " + half + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("t_seconds_count{k=\"x\"} " + all + "\n"), std::string::npos) << text;
}

TEST(RankdMetrics, MetricsAreForLoopbackAndTheGivenRangesOnly) {
    std::string error;
    const auto allowed = ParseCidrList("10.0.0.0/8,2001:db8::/33,203.0.113.9", error).value();
    struct Case {
        const char* address;
        bool allowed, byLoopbackOnly;
    };
    // IPv4-mapped IPv6 addresses are judged as the IPv4 address they carry. Loopback passes even
    // with an empty list, and text that is no address is refused.
    for (const Case& c : std::initializer_list<Case>{{"127.0.0.1", true, true},
                                                     {"127.8.9.10", true, true},
                                                     {"::1", true, true},
                                                     {"::ffff:127.0.0.1", true, true},
                                                     {"10.255.0.1", true, false},
                                                     {"::ffff:10.1.2.3", true, false},
                                                     {"11.0.0.1", false, false},
                                                     {"2001:db8:7fff::1", true, false},
                                                     {"2001:db8:8000::1", false, false},
                                                     {"203.0.113.9", true, false},
                                                     {"203.0.113.10", false, false},
                                                     {"::2", false, false},
                                                     {"", false, false},
                                                     {"not an address", false, false}}) {
        EXPECT_EQ(MayReadMetrics(c.address, allowed), c.allowed) << c.address;
        EXPECT_EQ(MayReadMetrics(c.address, {}), c.byLoopbackOnly) << c.address;
    }
}

TEST(RankdMetrics, ScriptLabelsStayWithinWhatTheServerKnows) {
    struct Case {
        const char* path;
        const char* label;
    };
    // Only an exact known path gets its own label; a trailing slash or an extra segment makes it
    // "other". Clients therefore cannot create new series by inventing paths.
    for (const Case& c :
         std::initializer_list<Case>{{"/myapp/app004/v1/insert_record.php", "insert_record.php"},
                                     {"/myapp/app004/v1/select_record_online.php", "other"},
                                     {"/myapp/app004/v1/", "other"},
                                     {"/myapp/app004/v1/insert_record.php/x", "other"},
                                     {"/healthz", "healthz"},
                                     {"/metrics", "metrics"},
                                     {"/metrics/", "other"},
                                     {"/", "other"}})
        EXPECT_EQ(RankdMetrics::ScriptOf(c.path), c.label) << c.path;
}

}  // namespace
