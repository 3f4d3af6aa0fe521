#include "rankd_metrics.h"

#include <arpa/inet.h>

#include "protocol/wire.h"

namespace {

// From a cached answer (0.5 ms) to a slow commit under load (5 s).
const std::vector<double> LATENCY_BOUNDS = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                            0.1,    0.25,  0.5,    1,     2.5,  5};

}  // namespace

RankdMetrics::RankdMetrics(RankStore& store, std::function<int64_t()> clock)
    : _requests(_registry.AddCounter("orchard_rankd_requests_total", "Requests answered, by script and status.",
                                     {"script", "status"})),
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
}

std::string RankdMetrics::ScriptOf(std::string_view path) {
    if (path == "/healthz") return "healthz";
    if (path == "/metrics") return "metrics";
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

std::optional<AddressFilter::Range> AddressFilter::Parse(std::string_view cidr) {
    Range r;
    std::string address(cidr.substr(0, cidr.find('/')));
    r.v6 = address.find(':') != std::string::npos;
    int bits = r.v6 ? 128 : 32;
    if (inet_pton(r.v6 ? AF_INET6 : AF_INET, address.c_str(), r.bytes.data()) != 1) return std::nullopt;
    r.prefix = bits;
    if (size_t slash = cidr.find('/'); slash != std::string_view::npos) {
        std::string_view p = cidr.substr(slash + 1);
        if (p.empty() || p.size() > 3) return std::nullopt;
        int n = 0;
        for (char c : p) {
            if (c < '0' || c > '9') return std::nullopt;
            n = n * 10 + (c - '0');
        }
        if (n > bits) return std::nullopt;
        r.prefix = n;
    }
    return r;
}

bool AddressFilter::Allows(const std::string& address) const {
    std::array<uint8_t, 16> b{};
    bool v6 = address.find(':') != std::string::npos;
    if (inet_pton(v6 ? AF_INET6 : AF_INET, address.c_str(), b.data()) != 1) return false;
    static const uint8_t MAPPED[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (v6 && std::equal(MAPPED, MAPPED + 12, b.begin())) {
        std::copy(b.begin() + 12, b.end(), b.begin());
        v6 = false;
    }
    static const std::array<uint8_t, 16> LOOPBACK6 = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    if (v6 ? b == LOOPBACK6 : b[0] == 127) return true;
    for (const Range& r : _ranges) {
        if (r.v6 != v6) continue;
        int full = r.prefix / 8, rest = r.prefix % 8;
        if (!std::equal(r.bytes.begin(), r.bytes.begin() + full, b.begin())) continue;
        if (rest && ((r.bytes[full] ^ b[full]) & uint8_t(0xFF << (8 - rest)))) continue;
        return true;
    }
    return false;
}
