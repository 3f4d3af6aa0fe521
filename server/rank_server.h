#pragma once
// The ranking's requests: POSTed forms to the game's six scripts under
// Wire::BASE_PATH, plus GET /healthz and GET /metrics (Prometheus text, for
// loopback and the metricsFrom ranges). Checks every field, the player's secret
// and the per-address rate before the store sees a request; writes one JSON
// log line per request (never a secret, a name or a report's text). The
// sockets, framing and limits are HttpFront's; Handle is the whole of what
// happens to a request once it has arrived.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "http_front.h"
#include "rank_store.h"
#include "replay_verifier.h"

struct RankServerConfig {
    uint32_t rateLimit = 10;         // requests per second per address; 0 = off
    std::function<int64_t()> clock;  // Unix ms; empty = the system clock
    int threads = 64;                // workers running store calls
    std::FILE* log = stderr;         // nullptr = no request log
    HttpFrontConfig http;            // its `workers` is set from `threads`
    std::vector<Cidr> metricsFrom;   // who may read /metrics besides loopback
    ReplayVerifierConfig replays;    // how records' replays are judged
};

inline constexpr size_t REPORT_MAX_BYTES = 4096;
// A record's fields and its replay at the largest, in base64url: the body
// limit the front gets at least.
inline constexpr size_t RECORD_WITH_REPLAY_MAX_BYTES = 16384 + 360 * 1024;

class RankServer {
public:
    RankServer(RankStore& store, RankServerConfig config);
    ~RankServer();
    RankServer(const RankServer&) = delete;
    RankServer& operator=(const RankServer&) = delete;

    // The answer to one whole request; safe on any number of threads.
    ServerReply Handle(const ServerRequest& request);

    // The bound port (0 on failure); port 0 picks a free one.
    int Bind(const std::string& host, int port);
    // Serves until Stop; requests in flight finish first.
    bool Run();
    void Stop();
    bool IsRunning() const;
    // SIGHUP: the certificate and key files again.
    bool ReloadTls();
    ReplayVerifier::Counters ReplayCounters() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};
