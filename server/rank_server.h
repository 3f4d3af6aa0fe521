#pragma once
// The HTTP front of the ranking: POSTed forms to the game's six scripts under
// Wire::BASE_PATH, plus GET /healthz. Checks every field, the player's secret
// and the per-address rate before the store sees a request; writes one JSON
// log line per request (never a secret, a name or a report's text).

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "rank_store.h"
#include "replay_verifier.h"

struct RankServerConfig {
    uint32_t rateLimit = 10;         // requests per second per address; 0 = off
    std::function<int64_t()> clock;  // Unix ms; empty = the system clock
    int threads = 64;                // one per open connection
    std::FILE* log = stderr;         // nullptr = no request log
    ReplayVerifierConfig replays;    // how records' replays are judged
};

inline constexpr size_t REPORT_MAX_BYTES = 4096;
// The form fields plus a replay at its largest in base64url.
inline constexpr size_t BODY_MAX_BYTES = 16384 + 360 * 1024;
inline constexpr size_t HEADERS_MAX = 64;

class RankServer {
public:
    RankServer(RankStore& store, RankServerConfig config);
    ~RankServer();
    RankServer(const RankServer&) = delete;
    RankServer& operator=(const RankServer&) = delete;

    // The bound port (0 on failure); port 0 picks a free one.
    int Bind(const std::string& host, int port);
    // Serves until Stop; requests in flight finish first.
    bool Run();
    void Stop();
    bool IsRunning() const;
    ReplayVerifier::Counters ReplayCounters() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};
