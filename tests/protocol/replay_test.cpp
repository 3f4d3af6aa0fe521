// The replay file: a round survives encoding, every kind of damage is named,
// and a seeded mutation loop (a few seconds of what tools/fuzz/run.sh replay
// does for as long as it is given) never gets past the checks into a crash.

#include <gtest/gtest.h>

#include <random>

#include "protocol/replay.h"

namespace {

constexpr uint32_t RULES = 7, PHYSICS = 20400;

Replay::Round SampleRound() {
    Replay::Round r;
    r.rules = RULES;
    r.physics = PHYSICS;
    r.seed = 0x1234'5678'9ABC'DEF0ull;
    r.draws = 812;
    r.width = 1080;
    r.height = 2640;
    r.safeArea[0] = 0;
    r.safeArea[1] = 96;
    r.safeArea[2] = 1080;
    r.safeArea[3] = 2400;
    r.changes = 3;
    r.score = 4321;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> dt(1 / 144.0f, 1 / 24.0f);
    for (int i = 0; i < 900; ++i) r.frameTimes.push_back(dt(rng));
    using I = Replay::Input;
    uint32_t f = 0;
    for (I input : {I::Press, I::Hold, I::Drag, I::Drag, I::Release, I::KeyMove, I::KeyDrop, I::Change,
                    I::RotateDown, I::RotateUp, I::Pause, I::Pause}) {
        r.events.push_back({f, input != I::Press && input != I::Release && input != I::Pause, input,
                            Replay::HasValue(input) ? -1.25f + float(f) / 100 : 0});
        f += 7;
    }
    return r;
}

TEST(ReplayFile, RoundTripsSmallAndBounded) {
    Replay::Round r = SampleRound();
    std::vector<uint8_t> file = Replay::Encode(r);
    std::string error;
    std::optional<Replay::Round> back = Replay::Decode(file, RULES, PHYSICS, error);
    ASSERT_TRUE(back) << error;
    EXPECT_EQ(*back, r);
    // 900 uneven frame times are most of it; a fixed clock packs to almost nothing.
    EXPECT_LT(file.size(), 4200u);
    std::fill(r.frameTimes.begin(), r.frameTimes.end(), 1 / 30.0f);
    EXPECT_LT(Replay::Encode(r).size(), 200u);
}

TEST(ReplayFile, DamageIsNamed) {
    const std::vector<uint8_t> good = Replay::Encode(SampleRound());
    auto body = [](auto change) {
        // A body with one field changed, packed like a real file.
        Replay::Round r = SampleRound();
        change(r);
        return Replay::Encode(r);
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        const char* error;
    };
    std::vector<uint8_t> flipped = good;
    flipped[flipped.size() / 2] ^= 0x01;
    std::vector<uint8_t> trailing = good;
    trailing.push_back(0);
    std::vector<uint8_t> otherFormat = good;
    otherFormat[4] = 9;
    const Case cases[] = {
        {"empty", {}, "not a replay"},
        {"another file", {'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "not a replay"},
        {"a bit flipped", flipped, "damaged"},
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 9), "damaged"},
        {"bytes after the frame", trailing, "damaged"},
        {"over the size bound", std::vector<uint8_t>(Replay::MAX_FILE_BYTES + 1, 'O'), "larger than"},
        {"another format", otherFormat, "replay format 9"},
        {"screen of no size", body([](Replay::Round& r) { r.width = 0; }), "bad screen size"},
        {"safe area off screen", body([](Replay::Round& r) { r.safeArea[2] = 2000; }), "bad safe area"},
        {"negative frame time", body([](Replay::Round& r) { r.frameTimes[3] = -0.01f; }), "bad frame time"},
        {"frame longer than the loop allows", body([](Replay::Round& r) { r.frameTimes[5] = 0.3f; }),
         "bad frame time"},
        {"no frames", body([](Replay::Round& r) {
             r.frameTimes.clear();
             r.events.clear();
         }),
         "bad frame count"},
        {"input after the last frame", body([](Replay::Round& r) { r.events.back().frame = 900; }),
         "input after the last frame"},
        {"drag to infinity", body([](Replay::Round& r) { r.events[2].value = INFINITY; }), "bad input value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(Replay::Decode(c.file, RULES, PHYSICS, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(Replay::Decode(good, RULES + 1, PHYSICS, error));
    EXPECT_NE(error.find("another version"), std::string::npos) << error;
    EXPECT_FALSE(Replay::Decode(good, RULES, PHYSICS + 1, error));
}

TEST(ReplayFile, UnpackingIsBoundedBeforeItHappens) {
    // A small file that would unpack to 64 MB of zeros.
    std::vector<uint8_t> zeros(64 << 20, 0);
    std::vector<uint8_t> bomb = Replay::WrapBody(zeros, RULES, PHYSICS, 1);
    ASSERT_LT(bomb.size(), Replay::MAX_FILE_BYTES);
    std::string error;
    EXPECT_FALSE(Replay::Decode(bomb, RULES, PHYSICS, error));
    EXPECT_NE(error.find("unpacks to more than"), std::string::npos) << error;
}

TEST(ReplayFile, Base64UrlIsStrict) {
    struct Case {
        std::vector<uint8_t> bytes;
        const char* text;
    };
    for (const Case& c : {Case{{}, ""}, Case{{0xFB}, "-w"}, Case{{0xFB, 0xFF}, "-_8"},
                          Case{{0x00, 0x10, 0x83}, "ABCD"}, Case{{'h', 'i', '!', '?'}, "aGkhPw"}}) {
        EXPECT_EQ(Replay::ToBase64Url(c.bytes), c.text);
        EXPECT_EQ(Replay::FromBase64Url(c.text), c.bytes);
    }
    for (const char* bad : {"A", "AB=", "AB+/", "a b",
                            "-x"})  // a lone symbol, padding, the other alphabet, space, stray low bits
        EXPECT_FALSE(Replay::FromBase64Url(bad)) << bad;
}

// Mutations of whole files and of bodies packed afresh (past zstd's
// checksum, into the field checks): whatever the reader accepts must encode
// and decode to itself; whatever it refuses must say why.
TEST(ReplayFile, SeededMutationsNeverBreakTheReader) {
    // A short round keeps each iteration cheap: the point is the reader's paths.
    Replay::Round small = SampleRound();
    small.frameTimes.resize(120);
    for (auto& e : small.events) e.frame %= 120;
    std::stable_sort(small.events.begin(), small.events.end(),
                     [](const Replay::Event& a, const Replay::Event& b) { return a.frame < b.frame; });
    const std::vector<uint8_t> file = Replay::Encode(small), body = Replay::EncodeBody(small);
    std::mt19937 rng(24);
    auto mutate = [&rng](std::vector<uint8_t> b) {
        int steps = 1 + int(rng() % 4);
        for (int s = 0; s < steps && !b.empty(); ++s) {
            size_t at = rng() % b.size();
            switch (rng() % 6) {
                case 0:
                    b[at] ^= uint8_t(1 << (rng() % 8));
                    break;
                case 1:
                    b[at] = uint8_t(rng());
                    break;
                case 2:
                    b.resize(at);
                    break;
                case 3:
                    b.insert(b.begin() + long(at), uint8_t(rng()));
                    break;
                case 4:
                    b.erase(b.begin() + long(at));
                    break;
                default:  // a count or a size made huge
                    for (size_t k = at; k < std::min(b.size(), at + 4); ++k) b[k] = 0xFF;
            }
        }
        return b;
    };
    int accepted = 0;
    for (int i = 0; i < 40000; ++i) {
        bool whole = i % 4 == 0;
        std::vector<uint8_t> input = whole ? mutate(file) : Replay::WrapBody(mutate(body), RULES, PHYSICS, 1);
        std::string error;
        auto r = Replay::Decode(input, RULES, PHYSICS, error);
        if (!r) {
            ASSERT_FALSE(error.empty()) << "iteration " << i;
            continue;
        }
        ++accepted;
        auto again = Replay::Decode(Replay::Encode(*r), RULES, PHYSICS, error);
        ASSERT_TRUE(again) << "iteration " << i << ": " << error;
        ASSERT_EQ(*again, *r) << "iteration " << i;
    }
    // Enough mutated bodies pass every check that the loop exercised the accepting paths too.
    EXPECT_GT(accepted, 1000);
}

}  // namespace
