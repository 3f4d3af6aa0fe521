#pragma once
// A round's replay: what the stage saw (its seed, the screen it was laid out
// for, every frame's time step and the player's inputs at the stage's own
// entry points), enough for the round's simulation to play it again to the
// same score. The game writes one per finished round and sends it with the
// record; the ranking server plays it before it trusts the score.
//
// File: "ORPL", the format (u16), the rules and physics versions (u32 each),
// all little endian and uncompressed so another build's file is named as such
// before anything is unpacked; then one zstd frame (content size and checksum
// set) holding the body. Decoding is strict and bounded: at most
// MAX_FILE_BYTES in, at most MAX_BODY_BYTES unpacked, every field range-checked.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Replay {

inline constexpr uint16_t FORMAT = 1;
inline constexpr size_t MAX_FILE_BYTES = 256 * 1024;
inline constexpr size_t MAX_BODY_BYTES = 4 * 1024 * 1024;
inline constexpr float MAX_FRAME_SECONDS = 0.25f;  // the main loop never steps longer
inline constexpr int MAX_SCREEN_SIDE = 8192;

// The stage's inputs. Press and Release are the touch area's; Hold and Drag
// are a held touch's frames (still, and moved to a world x); KeyMove shifts
// the hanging piece by a world dx and KeyDrop lets it go; Change, RotateDown,
// RotateUp and Pause are the stage's buttons (Pause toggles). ScreenWidth and
// ScreenHeight are a resized window's new size in pixels (the screen's edges
// in the world move by a rounding), always before physics. PointAt puts the
// held piece under a mouse at a world x; Cancel ends a press without a drop
// (the window lost the focus).
enum class Input : uint8_t {
    Press,
    Release,
    Hold,
    Drag,
    KeyMove,
    KeyDrop,
    Change,
    RotateDown,
    RotateUp,
    Pause,
    ScreenWidth,
    ScreenHeight,
    PointAt,
    Cancel,
};
inline constexpr int INPUT_KINDS = 14;
// Whether an input carries a value (a world x or dx, or pixels).
bool HasValue(Input input);

struct Event {
    uint32_t frame = 0;         // frames since the round began, 0 = the frame it began in
    bool afterPhysics = false;  // came after this frame's physics (updates) or before it (input)
    Input input = Input::Press;
    float value = 0;
    bool operator==(const Event&) const = default;
};

struct Round {
    uint32_t rules = 0;    // the round's simulation version
    uint32_t physics = 0;  // the physics engine's version
    uint64_t seed = 0;     // the random source's seed and the draws made before the round
    uint64_t draws = 0;
    uint16_t width = 0, height = 0;    // screen pixels
    float safeArea[4] = {0, 0, 0, 0};  // x, y, width, height; pixels, origin bottom left
    bool startedAfterPhysics = false;  // the round began after its first frame's physics
    uint8_t changes = 0;               // uses of the change button at the start
    uint32_t score = 0;                // the score the round ended with
    std::vector<float> frameTimes;     // real seconds of each frame from the one it began in
    std::vector<Event> events;         // in the order the stage saw them
    bool operator==(const Round&) const = default;
};

std::vector<uint8_t> Encode(const Round& round);
// Encode in two halves: the unpacked body, and the file around a body (tests
// and the fuzzer reach the body's checks through them).
std::vector<uint8_t> EncodeBody(const Round& round);
std::vector<uint8_t> WrapBody(std::span<const uint8_t> body, uint32_t rules, uint32_t physics,
                              int compressionLevel = 9);
// Nothing on damage, truncation, a size over the bounds or another format or
// version; `error` then says which, in a few words.
std::optional<Round> Decode(std::span<const uint8_t> bytes, uint32_t rules, uint32_t physics,
                            std::string& error);

// Base64 with the URL-safe alphabet and no padding: a replay in a form field.
std::string ToBase64Url(std::span<const uint8_t> bytes);
// Strict; nothing on a character outside the alphabet or an impossible length.
std::optional<std::vector<uint8_t>> FromBase64Url(std::string_view text);

}  // namespace Replay
