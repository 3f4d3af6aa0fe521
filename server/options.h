#pragma once
// orchard-rankd's command line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "client_address.h"

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 8080;
    std::string db;     // "sqlite:PATH" or "postgresql://..."; empty = the SQLite file under the XDG data dir
    std::string redis;  // "redis://[:password@]host[:port][/db]", with PostgreSQL only
    std::string redisPrefix;  // empty: derived from the PostgreSQL database
    std::string tz = "UTC";
    uint32_t rateLimit = 10;
    int threads = 64;
    std::string tlsCert, tlsKey;       // PEM files: HTTPS instead of HTTP
    std::vector<Cidr> trustedProxies;  // peers whose X-Forwarded-For names the client
    std::vector<Cidr> metricsFrom;     // who may read /metrics besides loopback
    uint32_t maxConnections = 20000;
    uint32_t maxPerAddress = 64;   // 0 = no cap
    bool requireVerified = false;  // store only records whose replay reproduces their score
    int verifyWorkers = 0;         // replays playing at once, each in its own process; 0 = the online CPUs
};

// nullopt with `error` set on a bad command line; `help` set for --help.
std::optional<ServerOptions> ParseOptions(const std::vector<std::string>& args, std::string& error,
                                          bool& help);
std::string DefaultSqlitePath();
extern const char* const USAGE;
