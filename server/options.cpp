/*
 * Turns the command line into a ServerOptions, or into an error text or a help flag. A single pass
 * checks each value as it is read; after it come the defaults that depend on the environment or
 * machine and the rules that join several flags. The first problem ends the parse. A repeated flag
 * replaces its earlier value, except for the two address-range lists, which grow.
 */
#include "options.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "protocol/wire.h"

const char* const USAGE =
    "usage: orchard-rankd [--listen HOST:PORT] [--db sqlite:PATH | --db postgresql://...]\n"
    "                     [--redis redis://HOST:PORT] [--redis-prefix NAME] [--tz ZONE] [--rate-limit N]\n"
    "                     [--threads N] [--tls-cert FILE --tls-key FILE] [--trusted-proxy CIDR[,CIDR...]]\n"
    "                     [--max-connections N] [--max-per-address N] [--metrics-from CIDR[,CIDR...]]\n"
    "                     [--require-verified] [--verify-workers N]\n";

std::string DefaultSqlitePath() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // An empty variable counts as unset. The "/.local/share" suffix belongs to the HOME branch
    // alone: XDG_DATA_HOME=/data gives /data/orchard-rankd/rank.db, and with neither variable the
    // path starts at the current directory.
    std::string base = xdg && *xdg ? xdg : std::string(home && *home ? home : ".") + "/.local/share";
    return base + "/orchard-rankd/rank.db";
}

std::optional<ServerOptions> ParseOptions(const std::vector<std::string>& args, std::string& error,
                                          bool& help) {
    ServerOptions o;
    help = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            help = true;
            return std::nullopt;
        }
        // Must come before the check for a following argument, or this flag would be refused in
        // last place.
        if (a == "--require-verified") {
            o.requireVerified = true;
            continue;
        }
        if (i + 1 >= args.size()) {
            error = a.rfind("--", 0) == 0 ? a + " needs a value" : "unknown argument " + a;
            return std::nullopt;
        }
        // Takes the next argument whatever it looks like, even one starting with "--", and moves i
        // past it.
        const std::string& v = args[++i];
        if (a == "--listen") {
            // Splits at the last colon, so a host may contain colons itself: "[::1]:8080" gives
            // the host "[::1]", brackets kept, and port 8080.
            size_t colon = v.rfind(':');
            auto port = colon == std::string::npos ? std::nullopt : Wire::ParseId(v.substr(colon + 1));
            // Port 0 passes, and the bind then picks a free port. An empty host, as in ":8080", is
            // refused.
            if (!port || *port > 65535 || colon == 0) {
                error = "--listen wants HOST:PORT, got " + v;
                return std::nullopt;
            }
            o.host = v.substr(0, colon);
            o.port = int(*port);
        } else if (a == "--db") {
            if (v.rfind("sqlite:", 0) != 0 && v.rfind("postgresql://", 0) != 0 &&
                v.rfind("postgres://", 0) != 0) {
                error = "--db wants sqlite:PATH or postgresql://...";
                return std::nullopt;
            }
            o.db = v;
        } else if (a == "--redis") {
            if (v.rfind("redis://", 0) != 0) {
                error = "--redis wants redis://HOST:PORT";
                return std::nullopt;
            }
            o.redis = v;
        } else if (a == "--redis-prefix") {
            // Braces would make a hash tag of the name on a Redis Cluster.
            bool plain = !v.empty() && v.size() <= 64 && std::all_of(v.begin(), v.end(), [](unsigned char c) {
                return std::isalnum(c) || std::string_view("_.:/-").find(char(c)) != std::string_view::npos;
            });
            if (!plain) {
                error = "--redis-prefix wants 1 to 64 letters, digits or _.:/-, got " + v;
                return std::nullopt;
            }
            o.redisPrefix = v;
        } else if (a == "--tz") {
            o.tz = v;
        } else if (a == "--rate-limit" || a == "--threads" || a == "--max-connections" ||
                   a == "--max-per-address") {
            auto n = Wire::ParseId(v);
            // Zero is refused for these two but accepted for --rate-limit and --max-per-address,
            // where the latter reads it as no cap.
            bool positive = a == "--threads" || a == "--max-connections";
            if (!n || (positive && *n == 0) || (a == "--threads" && *n > 1024) ||
                (a == "--max-connections" && *n > 1000000)) {
                error = a + " wants a number, got " + v;
                return std::nullopt;
            }
            if (a == "--threads")
                o.threads = int(*n);
            else if (a == "--max-connections")
                o.maxConnections = *n;
            else if (a == "--max-per-address")
                o.maxPerAddress = *n;
            else
                o.rateLimit = *n;
        } else if (a == "--verify-workers") {
            auto n = Wire::ParseId(v);
            // Zero is refused because verifyWorkers uses it to mean "not given", which is resolved
            // after the loop.
            if (!n || *n == 0 || *n > 1024) {
                error = "--verify-workers wants a number from 1 to 1024, got " + v;
                return std::nullopt;
            }
            o.verifyWorkers = int(*n);
        } else if (a == "--tls-cert") {
            o.tlsCert = v;
        } else if (a == "--tls-key") {
            o.tlsKey = v;
        } else if (a == "--trusted-proxy" || a == "--metrics-from") {
            auto list = ParseCidrList(v, error);
            if (!list) {
                // ParseCidrList has left its reason in error; the flag's name goes in front, as
                // two flags share this branch.
                error = a + ": " + error;
                return std::nullopt;
            }
            auto& to = a == "--trusted-proxy" ? o.trustedProxies : o.metricsFrom;
            to.insert(to.end(), list->begin(), list->end());
        } else {
            error = "unknown argument " + a;
            return std::nullopt;
        }
    }
    // The two differ in emptiness exactly when one was given without the other.
    if (o.tlsCert.empty() != o.tlsKey.empty()) {
        error = "--tls-cert and --tls-key go together";
        return std::nullopt;
    }
    // Filled in before the backend test below, so a command line without --db counts as SQLite and
    // may not carry --redis.
    if (o.db.empty()) o.db = "sqlite:" + DefaultSqlitePath();
    // sysconf returns -1 when it cannot tell, which the clamp turns into one worker; 2048 CPUs
    // would give 1024.
    if (o.verifyWorkers == 0) o.verifyWorkers = int(std::clamp(sysconf(_SC_NPROCESSORS_ONLN), 1L, 1024L));
    bool pg = o.db.rfind("sqlite:", 0) != 0;
    if (pg && o.redis.empty()) {
        error = "--db postgresql://... needs --redis";
        return std::nullopt;
    }
    // Refused rather than ignored, since OpenStore does not pass these to SQLite.
    if (!pg && (!o.redis.empty() || !o.redisPrefix.empty())) {
        error = "--redis and --redis-prefix go with --db postgresql://...";
        return std::nullopt;
    }
    return o;
}
