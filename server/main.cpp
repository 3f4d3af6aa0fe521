// orchard-rankd: the game's ranking server. See the README for the flags and
// the ranking rules.

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <thread>

#include "options.h"
#include "rank_server.h"

int main(int argc, char** argv) {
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

    // SIGTERM and SIGINT go to one waiting thread; every other thread has them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<RankStore> store;
    try {
        store = OpenStore(options->db, options->redis);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot open the store: %s\n", e.what());
        return 1;
    }
    RankServerConfig config;
    config.rateLimit = options->rateLimit;
    config.threads = options->threads;
    config.replays.required = options->requireVerified;
    RankServer server(*store, config);
    int port = server.Bind(options->host, options->port);
    if (port == 0) {
        std::fprintf(stderr, "cannot listen on %s:%d\n", options->host.c_str(), options->port);
        return 1;
    }

    std::thread stopper([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        server.Stop();
    });
    std::fprintf(stderr, "{\"listening\":\"%s:%d\",\"db\":\"%s\",\"tz\":\"%s\",\"require_verified\":%s}\n",
                 options->host.c_str(), port,
                 options->db.rfind("sqlite:", 0) == 0 ? options->db.c_str() : "postgresql",
                 options->tz.c_str(), options->requireVerified ? "true" : "false");
    bool served = server.Run();
    // Run returns once the listener is closed and every in-flight request has
    // been answered; a stop that did not come from a signal still needs the
    // stopper to end.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    store.reset();  // the writer finishes its queue before the process ends
    std::fputs("{\"stopped\":true}\n", stderr);
    return served ? 0 : 1;
}
