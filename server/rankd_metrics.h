#pragma once
// What orchard-rankd counts for GET /metrics, and who may read it.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "metrics.h"
#include "rank_store.h"

class RankdMetrics {
public:
    // `clock` (Unix ms) picks the periods of the players and records gauges.
    RankdMetrics(RankStore& store, std::function<int64_t()> clock);

    // The label of a request path: one of the game's scripts, "healthz",
    // "metrics", or "other" for everything else, so no client can make new
    // series.
    static std::string ScriptOf(std::string_view path);

    void Request(std::string_view path, int status, double seconds);
    // How long the store took to make a write durable, queue included.
    void StoreWrite(std::string_view op, double seconds);
    void RateLimited();

    std::string Render() const { return _registry.Render(); }

private:
    Metrics _registry;
    Metrics::Family<Metrics::Counter>& _requests;
    Metrics::Family<Metrics::Histogram>& _latency;
    Metrics::Family<Metrics::Histogram>& _storeWrites;
    Metrics::Counter& _rateLimited;
};

// Addresses in CIDR form ("10.0.0.0/8", "2001:db8::/32", or one address).
// Loopback is always allowed; an IPv4 client seen on an IPv6 socket
// (::ffff:a.b.c.d) matches the IPv4 ranges.
class AddressFilter {
public:
    struct Range {
        bool v6 = false;
        std::array<uint8_t, 16> bytes{};
        int prefix = 0;
    };
    static std::optional<Range> Parse(std::string_view cidr);

    explicit AddressFilter(std::vector<Range> ranges = {}) : _ranges(std::move(ranges)) {}
    bool Allows(const std::string& address) const;

private:
    std::vector<Range> _ranges;
};
