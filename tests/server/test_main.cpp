// The server tests run in a zone away from UTC, so that a day that is the
// calendar's and not the clock's shows.
#include <gtest/gtest.h>

#include <string_view>

#include "periods.h"
#include "replay_worker.h"

int main(int argc, char** argv) {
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
