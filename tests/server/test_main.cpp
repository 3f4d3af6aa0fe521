// The server tests run in a zone away from UTC, so that a day that is the
// calendar's and not the clock's shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

#include "periods.h"
#include "replay_worker.h"

int main(int argc, char** argv) {
    // The replays' workers find the game's drawings beside the game, not beside this binary.
    setenv("ORCHARD_ASSETS", ORCHARD_BUILD_ASSETS, 0);
    // In-process servers run this binary as their replay workers.
    if (argc >= 2 && std::string_view(argv[1]) == "--replay-worker")
        return RunReplayWorker(std::vector<std::string>(argv + 2, argv + argc));
    ::testing::InitGoogleTest(&argc, argv);
    if (!UseTimeZone("Asia/Tokyo")) {
        std::fprintf(stderr, "time zone data missing (tzdata)\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
