#pragma once
// What orchard-rankd counts for GET /metrics, and who may read it.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "client_address.h"
#include "metrics.h"
#include "rank_store.h"
#include "replay_verifier.h"

class RankdMetrics {
public:
    // `clock` (Unix ms) picks the periods of the players and records gauges;
    // `replays` reads the verifier's counts on every scrape.
    RankdMetrics(RankStore& store, std::function<int64_t()> clock,
                 std::function<ReplayVerifier::Counters()> replays);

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

// Who may read /metrics: loopback, and the ranges of --metrics-from.
// `address` is the client as the front resolved it (through trusted proxies).
bool MayReadMetrics(const std::string& address, const std::vector<Cidr>& allowed);
