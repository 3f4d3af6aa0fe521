// A seeded mutation loop over valid streams: a few seconds of what the
// libFuzzer target (tools/fuzz) does for hours, run in every build.

#include <gtest/gtest.h>

#include <random>

#include "platform/scene/log.h"
#include "platform/storage/base64.h"
#include "platform/storage/nrbf.h"
#include "save_samples.h"

namespace {

// Each mutated stream is offered as every one of these kinds, whatever kind its seed had.
constexpr const char* KINDS[] = {"SettingInfo", "AdsInfo",    "ChangeFruitsNumInfo",
                                 "UnLockInfo",  "AvatarInfo", "ArcadeModeRecord",
                                 "ScoreMap"};

// Applies one to four random edits to its own copy of b, leaving the seeds untouched. An edit may
// empty the buffer, so the cases that index into b check for that first.
std::vector<uint8_t> Mutate(std::vector<uint8_t> b, const std::vector<std::vector<uint8_t>>& seeds,
                            std::mt19937& rng) {
    // Returns an index from 0 to n - 1, and 0 for n = 0, where the modulo would divide by zero.
    auto pick = [&](size_t n) { return n == 0 ? size_t(0) : size_t(rng() % n); };
    static constexpr int32_t INTERESTING[] = {0,    1,    -1,         2,         255,    256,
                                              0x7F, 0x80, 0x7FFFFFFF, INT32_MIN, 1 << 20};
    int steps = 1 + int(rng() % 4);
    for (int s = 0; s < steps; ++s) {
        switch (rng() % 8) {
            case 0:
                if (!b.empty()) b[pick(b.size())] ^= uint8_t(1 << (rng() % 8));
                break;
            case 1:
                if (!b.empty()) b[pick(b.size())] = uint8_t(rng());
                break;
            case 2:
                if (b.size() >= 4) {
                    int32_t v = INTERESTING[pick(std::size(INTERESTING))];
                    // Leaves room for four bytes: with 10 bytes pick(7) gives 0 to 6, and the last
                    // start writes bytes 6 to 9.
                    size_t at = pick(b.size() - 3);
                    // Lowest byte first, the order the stream uses for an Int32: 256 becomes 00 01
                    // 00 00.
                    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(uint32_t(v) >> (8 * i));
                }
                break;
            case 3:
                // The new size is at most the old one, so this truncates, down to nothing at the
                // extreme.
                b.resize(pick(b.size() + 1));
                break;
            case 4: {
                size_t at = pick(b.size() + 1), n = 1 + pick(16);
                for (size_t i = 0; i < n; ++i) b.insert(b.begin() + long(at), uint8_t(rng()));
                break;
            }
            case 5:
                if (!b.empty()) {
                    // The length is cut to what is left: at 8 of 10 bytes at most two go.
                    size_t at = pick(b.size()), n = std::min(b.size() - at, 1 + pick(32));
                    b.erase(b.begin() + long(at), b.begin() + long(at + n));
                }
                break;
            case 6:
                if (!b.empty()) {  // repeat a slice: records again, ids again
                    size_t at = pick(b.size()), n = std::min(b.size() - at, 1 + pick(64));
                    // Copied out first, because vector::insert must not be given a range from the
                    // vector it is changing.
                    std::vector<uint8_t> slice(b.begin() + long(at), b.begin() + long(at + n));
                    b.insert(b.begin() + long(pick(b.size() + 1)), slice.begin(), slice.end());
                }
                break;
            default: {  // splice in the tail of another seed
                const auto& other = seeds[pick(seeds.size())];
                size_t at = pick(b.size() + 1), from = pick(other.size());
                b.resize(at);
                b.insert(b.end(), other.begin() + long(from), other.end());
                break;
            }
        }
    }
    return b;
}

TEST(SaveCodecFuzz, SeededMutationsNeverBreakTheReader) {
    std::vector<std::vector<uint8_t>> seeds;
    for (const auto& c : SaveSamples::Cases()) seeds.push_back(Base64::Decode(c.text).value());
    for (const auto& name : SaveSamples::FixtureNames()) seeds.push_back(SaveSamples::LoadFixture(name));

    // The seed is fixed and numbers are drawn with a plain modulo, not a library distribution, so
    // a reported iteration number leads to the same input on the next run.
    std::mt19937 rng(20240506);
    const bool logging = Debug::Enabled();
    // Accepted streams can cause warnings, such as an ignored fruit kind, which would pile up over
    // 30000 rounds.
    Debug::SetEnabled(false);
    size_t parsed = 0, typed = 0;
    for (int i = 0; i < 30000; ++i) {
        std::vector<uint8_t> input = Mutate(seeds[rng() % seeds.size()], seeds, rng);
        Nrbf::Graph g;
        std::string error;
        if (Nrbf::Read(input, g, error)) {
            ++parsed;
            // Any graph the reader accepts, the writer writes and the reader reads again.
            Nrbf::Written w = Nrbf::Write(g);
            Nrbf::Graph again;
            ASSERT_TRUE(Nrbf::Read(w.buffer, again, error)) << "iteration " << i << ": " << error;
            // The comparison is with the first rewrite, not with the input: a mutated stream may
            // carry bytes the graph does not keep, but from then on writing must be stable.
            ASSERT_EQ(Nrbf::Write(again).buffer, w.buffer) << "iteration " << i;
        } else {
            ASSERT_FALSE(error.empty());
        }
        const std::string text = Base64::Encode(input);
        for (const char* kind : KINDS) {
            std::string stored;
            auto dump = SaveSamples::DecodeAndDump(kind, text, &stored);
            if (!dump) continue;
            ++typed;
            // stored is the accepted value serialized again; decoding it has to succeed and give
            // the same dump.
            ASSERT_EQ(SaveSamples::DecodeAndDump(kind, stored), dump) << "iteration " << i << " as " << kind;
        }
    }
    Debug::SetEnabled(logging);
    Debug::TakeLines();
    // These floors keep the loop meaningful: if nearly every input were refused, the checks on
    // accepted ones would hardly run. typed can grow by up to seven per input, one for each kind.
    EXPECT_GT(parsed, 1000u);
    EXPECT_GT(typed, 1000u);
}

}  // namespace
