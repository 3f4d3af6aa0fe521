// orchard-rankd: the game's ranking server. See the README for the flags and
// the ranking rules.

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <string_view>
#include <thread>

#include "options.h"
#include "rank_server.h"
#include "replay_worker.h"

int main(int argc, char** argv) {
    // The server's own replay verifiers: not for people to start.
    if (argc >= 2 && std::string_view(argv[1]) == "--replay-worker")
        return RunReplayWorker(std::vector<std::string>(argv + 2, argv + argc));
    std::string error;
    bool help = false;
    auto options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error, help);
    if (!options) {
        std::fputs(help ? USAGE : (error + "\n" + USAGE).c_str(), help ? stdout : stderr);
        return help ? 0 : 2;
    }
    if (!UseTimeZone(options->tz)) {
        std::fprintf(stderr, "unknown time zone %s\n", options->tz.c_str());
        return 2;
    }

    // Every connection is a descriptor; the soft limit is often 1024.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    // SIGTERM, SIGINT and SIGHUP go to one waiting thread; every other thread
    // has them blocked.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<RankStore> store;
    try {
        store = OpenStore(options->db, options->redis, options->redisPrefix);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot open the store: %s\n", e.what());
        return 1;
    }
    RankServerConfig config;
    config.rateLimit = options->rateLimit;
    config.threads = options->threads;
    config.replays.required = options->requireVerified;
    config.replays.workers = options->verifyWorkers;
    config.http.tlsCert = options->tlsCert;
    config.http.tlsKey = options->tlsKey;
    config.http.trustedProxies = options->trustedProxies;
    config.metricsFrom = options->metricsFrom;
    config.http.limits.connections = options->maxConnections;
    config.http.limits.perAddress = options->maxPerAddress;
    RankServer server(*store, config);
    int port = server.Bind(options->host, options->port);
    if (port == 0) {
        std::fprintf(stderr, "cannot listen on %s:%d\n", options->host.c_str(), options->port);
        return 1;
    }

    std::thread signalWaiter([&] {
        for (int sig = 0; sigwait(&signals, &sig) == 0;) {
            if (sig != SIGHUP) break;
            if (!options->tlsCert.empty()) server.ReloadTls();
        }
        server.Stop();
    });
    std::fprintf(stderr,
                 "{\"listening\":\"%s:%d\",\"db\":\"%s\",\"tz\":\"%s\",\"tls\":%s,\"require_verified\":%s,"
                 "\"verify_workers\":%d}\n",
                 options->host.c_str(), port,
                 options->db.rfind("sqlite:", 0) == 0 ? options->db.c_str() : "postgresql",
                 options->tz.c_str(), options->tlsCert.empty() ? "false" : "true",
                 options->requireVerified ? "true" : "false", options->verifyWorkers);
    bool served = server.Run();
    // Run returns once the listener is closed and every in-flight request has
    // been answered; a stop that did not come from a signal still needs the
    // signal waiter to end.
    pthread_kill(signalWaiter.native_handle(), SIGTERM);
    signalWaiter.join();
    store.reset();  // the writer finishes its queue before the process ends
    std::fputs("{\"stopped\":true}\n", stderr);
    return served ? 0 : 1;
}
