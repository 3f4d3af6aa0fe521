// The server tests run in a zone away from UTC, so that a day that is the
// calendar's and not the clock's shows.
#include <gtest/gtest.h>

#include "periods.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!UseTimeZone("Asia/Tokyo")) {
        std::fprintf(stderr, "time zone data missing (tzdata)\n");
        return 1;
    }
    return RUN_ALL_TESTS();
}
