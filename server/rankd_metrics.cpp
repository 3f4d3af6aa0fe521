/*
 * Feeds one registry of metrics in two ways. Request, StoreWrite and RateLimited push events into
 * counters and histograms as they happen, while state owned elsewhere is pulled through callbacks
 * into the store and the replay verifier when the metrics are read. ScriptOf reduces a request's
 * path to a fixed set of labels before it reaches a counter. MayReadMetrics stands apart from the
 * class and decides by client address who may fetch the result.
 */
#include "rankd_metrics.h"

#include <algorithm>

#include "protocol/wire.h"

namespace {

// From a cached answer (0.5 ms) to a slow commit under load (5 s).
const std::vector<double> LATENCY_BOUNDS = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                            0.1,    0.25,  0.5,    1,     2.5,  5};

}  // namespace

// The references bound here point into _registry, which is declared first in the class and so is
// built before them. The callbacks hold `store` by reference and copies of `clock` and `replays`,
// so the store, and whatever those two functions reach, must outlive this object.
RankdMetrics::RankdMetrics(RankStore& store, std::function<int64_t()> clock,
                           std::function<ReplayVerifier::Counters()> replays)
    : _requests(_registry.AddCounter("orchard_rankd_requests_total",
                                     "Requests answered, by script and status.", {"script", "status"})),
      _latency(_registry.AddHistogram("orchard_rankd_request_seconds",
                                      "Time from a request's arrival to its answer, by script.", {"script"},
                                      LATENCY_BOUNDS)),
      _storeWrites(_registry.AddHistogram("orchard_rankd_store_write_seconds",
                                          "Time for the store to make a write durable (queue and commit).",
                                          {"op"}, LATENCY_BOUNDS)),
      _rateLimited(_registry
                       .AddCounter("orchard_rankd_rate_limited_total",
                                   "Requests refused with 429 for coming too fast from one address.", {})
                       .With({})) {
    // Makes the callback for one member of PeriodCensus. The three periods of a gauge come from
    // one census and one clock reading, but each gauge takes its own census, so players and
    // records in one scrape may differ by a moment.
    auto census = [&store, clock](auto field) {
        return [&store, clock, field] {
            StoreCensus c = store.Census(clock());
            return std::vector<Metrics::GaugeSample>{{{"today"}, double(c.today.*field)},
                                                     {{"month"}, double(c.month.*field)},
                                                     {{"all"}, double(c.allTime.*field)}};
        };
    };
    _registry.AddGauge("orchard_rankd_players", "Players ranked in the period (today and month in --tz).",
                       {"period"}, census(&PeriodCensus::players));
    _registry.AddGauge("orchard_rankd_records", "Records stored in the period.", {"period"},
                       census(&PeriodCensus::records));
    // An embedded store has no Redis and reads as complete.
    _registry.AddGauge(
        "orchard_rankd_redis_refill_complete",
        "1 when Redis holds every player's best; 0 while ranks are counted in PostgreSQL.", {}, [&store] {
            return std::vector<Metrics::GaugeSample>{{{}, store.Refill().complete ? 1.0 : 0.0}};
        });
    _registry.AddGauge("orchard_rankd_redis_refill_running", "1 while this process refills Redis.", {},
                       [&store] {
                           return std::vector<Metrics::GaugeSample>{{{}, store.Refill().running ? 1.0 : 0.0}};
                       });
    _registry.AddGauge("orchard_rankd_redis_refill_offered",
                       "Bests offered to Redis by the running or last refill.", {}, [&store] {
                           return std::vector<Metrics::GaugeSample>{{{}, double(store.Refill().offered)}};
                       });
    _registry.AddGauge("orchard_rankd_redis_refill_last_seconds",
                       "How long the last finished refill took (-1: none yet).", {}, [&store] {
                           // -1 is passed on as it is, since dividing it would turn "none yet"
                           // into -0.001; 2500 ms reads as 2.5.
                           int64_t ms = store.Refill().lastMs;
                           return std::vector<Metrics::GaugeSample>{{{}, ms < 0 ? -1.0 : ms / 1000.0}};
                       });
    _registry.AddCounterReader(
        "orchard_rankd_verifications_total",
        "Records judged by their replay: verified, refused (under --require-verified) or stored unverified.",
        {"result"}, [replays] {
            // One snapshot serves all three results. ReplayVerifier::Count puts a judged record in
            // exactly one of them: a replay that fails is refused when replays are required and
            // unverified when they are not.
            ReplayVerifier::Counters c = replays();
            return std::vector<Metrics::GaugeSample>{{{"verified"}, double(c.verified)},
                                                     {{"refused"}, double(c.refused)},
                                                     {{"unverified"}, double(c.unverified)}};
        });
    _registry.AddCounterReader("orchard_rankd_verification_cpu_seconds_total",
                               "CPU time spent playing records' replays.", {}, [replays] {
                                   // Only a play that ended in a verdict adds its CPU time here.
                                   return std::vector<Metrics::GaugeSample>{{{}, replays().seconds}};
                               });
    _registry.AddCounterReader(
        "orchard_rankd_verifier_failures_total",
        "Replay workers that died, hung or answered nonsense while playing a replay (each replaced).", {},
        [replays] {
            // A worker that cannot be started counts too, while one that ends between replays is
            // only logged.
            return std::vector<Metrics::GaugeSample>{{{}, double(replays().failures)}};
        });
}

std::string RankdMetrics::ScriptOf(std::string_view path) {
    if (path == "/healthz") return "healthz";
    if (path == "/metrics") return "metrics";
    // substr clamps its length, so a path shorter than the prefix simply compares unequal. What
    // follows the prefix must equal a script's name in full; a known name with anything after it
    // is "other".
    if (path.substr(0, Wire::BASE_PATH.size()) == Wire::BASE_PATH) {
        std::string_view script = path.substr(Wire::BASE_PATH.size());
        for (auto s : Wire::SERVED_SCRIPTS)
            if (script == s) return std::string(s);
    }
    return "other";
}

void RankdMetrics::Request(std::string_view path, int status, double seconds) {
    std::string script = ScriptOf(path);
    _requests.With({script, std::to_string(status)}).Add();
    _latency.With({script}).Observe(seconds);
}

void RankdMetrics::StoreWrite(std::string_view op, double seconds) {
    _storeWrites.With({std::string(op)}).Observe(seconds);
}

void RankdMetrics::RateLimited() {
    _rateLimited.Add();
}

// The loopback ranges are parsed once, at the first call, and `allowed` only adds to them: with an
// empty list, local clients can still read.
bool MayReadMetrics(const std::string& address, const std::vector<Cidr>& allowed) {
    static const std::vector<Cidr> loopback = [] {
        std::string ignored;
        return *ParseCidrList("127.0.0.0/8,::1", ignored);
    }();
    auto in = [&](const Cidr& c) { return c.Contains(address); };
    return std::any_of(loopback.begin(), loopback.end(), in) ||
           std::any_of(allowed.begin(), allowed.end(), in);
}
