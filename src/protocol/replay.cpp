/*
 * Turns a Round into the bytes of a replay file and back, and carries such bytes as base64url
 * text. Encode is EncodeBody followed by WrapBody; Decode undoes them from the cheap checks to the
 * costly ones: size, magic, format and versions, the announced unpacked size, then unpacking and
 * ReadBody. EncodeBody and ReadBody share no table of the layout, so the order and width of the
 * Writer calls in one must match the Reader calls in the other, with HasValue deciding for both
 * whether an event carries a float.
 */
#include "protocol/replay.h"

#include <zstd.h>

#include <bit>
#include <cmath>
#include <cstring>

namespace Replay {

namespace {

constexpr char MAGIC[4] = {'O', 'R', 'P', 'L'};
constexpr size_t HEADER_BYTES = 4 + 2 + 4 + 4;
// Shares the event's kind byte, so input kinds must stay below 128.
constexpr uint8_t AFTER_PHYSICS_BIT = 0x80;

class Writer {
public:
    std::vector<uint8_t> out;
    void U8(uint8_t v) { out.push_back(v); }
    void U16(uint16_t v) { Le(v, 2); }
    void U32(uint32_t v) { Le(v, 4); }
    void U64(uint64_t v) { Le(v, 8); }
    void F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
    // Seven bits per byte, low group first, top bit set on all but the last: 300 becomes AC 02.
    void Var(uint64_t v) {
        for (; v >= 0x80; v >>= 7) out.push_back(uint8_t(v | 0x80));
        out.push_back(uint8_t(v));
    }

private:
    void Le(uint64_t v, int n) {
        for (int i = 0; i < n; ++i) out.push_back(uint8_t(v >> (8 * i)));
    }
};

// Reads fail once and stay failed; the caller checks ok() where it matters.
class Reader {
public:
    // Keeps a view, so the bytes must outlive the Reader.
    explicit Reader(std::span<const uint8_t> in) : _in(in) {}
    bool ok() const { return _ok; }
    bool atEnd() const { return _at == _in.size(); }
    size_t left() const { return _in.size() - _at; }
    uint8_t U8() { return uint8_t(Le(1)); }
    uint16_t U16() { return uint16_t(Le(2)); }
    uint32_t U32() { return uint32_t(Le(4)); }
    uint64_t U64() { return Le(8); }
    float F32() { return std::bit_cast<float>(U32()); }
    uint64_t Var() {
        uint64_t v = 0;
        // Shifts 0 to 63 allow ten bytes; a tenth that still announces another one fails the
        // reader.
        for (int shift = 0; shift < 64; shift += 7) {
            uint8_t b = U8();
            if (!_ok) return 0;
            v |= uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80)) return v;
        }
        _ok = false;
        return 0;
    }

private:
    uint64_t Le(int n) {
        // A short read consumes nothing and gives 0, so callers can read several fields in a row
        // and test ok() once.
        if (!_ok || left() < size_t(n)) {
            _ok = false;
            return 0;
        }
        uint64_t v = 0;
        for (int i = 0; i < n; ++i) v |= uint64_t(_in[_at++]) << (8 * i);
        return v;
    }
    std::span<const uint8_t> _in;
    size_t _at = 0;
    bool _ok = true;
};

bool Fail(std::string& error, const char* what) {
    error = what;
    return false;
}

bool ReadBody(Reader& r, Round& round, std::string& error) {
    round.seed = r.U64();
    round.draws = r.U64();
    round.width = r.U16();
    round.height = r.U16();
    for (float& v : round.safeArea) v = r.F32();
    uint8_t flags = r.U8();
    round.startedAfterPhysics = (flags & 1) != 0;
    round.changes = r.U8();
    round.score = r.U32();
    uint64_t frames = r.Var();
    // Tested before the values, because the zeros of failed reads could otherwise be reported as a
    // bad screen size.
    if (!r.ok()) return Fail(error, "truncated");
    if (flags > 1) return Fail(error, "unknown flags");
    if (round.width == 0 || round.height == 0 || round.width > MAX_SCREEN_SIDE ||
        round.height > MAX_SCREEN_SIDE)
        return Fail(error, "bad screen size");
    const float* a = round.safeArea;
    // NaN compares false with everything, so it would slip through the range test below.
    for (int i = 0; i < 4; ++i)
        if (!std::isfinite(a[i])) return Fail(error, "bad safe area");
    if (a[0] < 0 || a[1] < 0 || a[2] < 1 || a[3] < 1 || a[0] + a[2] > round.width ||
        a[1] + a[3] > round.height)
        return Fail(error, "bad safe area");
    // Each frame takes four bytes, so the body's size bounds the count.
    if (frames == 0 || frames > r.left() / 4) return Fail(error, "bad frame count");
    round.frameTimes.resize(size_t(frames));
    for (float& dt : round.frameTimes) {
        dt = r.F32();
        // Negated so that NaN fails too.
        if (!(dt >= 0 && dt <= MAX_FRAME_SECONDS)) return Fail(error, "bad frame time");
    }
    uint64_t events = r.Var();
    // An event takes at least two bytes, one of frame distance and one of kind, so the body's size
    // bounds the allocation below.
    if (!r.ok() || events > r.left() / 2) return Fail(error, "bad event count");
    round.events.resize(size_t(events));
    uint64_t frame = 0;
    for (Event& e : round.events) {
        // Frames are stored as distances from the event before: 5, 0, 3 means frames 5, 5 and 8.
        frame += r.Var();
        uint8_t kind = r.U8();
        if (!r.ok()) return Fail(error, "truncated");
        e.afterPhysics = (kind & AFTER_PHYSICS_BIT) != 0;
        // The flag has to go before the range check, or 0x83 (a Drag after physics) would count as
        // an unknown kind.
        kind &= uint8_t(~AFTER_PHYSICS_BIT);
        if (kind >= INPUT_KINDS) return Fail(error, "unknown input");
        e.input = Input(kind);
        if (frame >= frames) return Fail(error, "input after the last frame");
        e.frame = uint32_t(frame);
        if (HasValue(e.input)) {
            e.value = r.F32();
            if (!r.ok()) return Fail(error, "truncated");
            if (!std::isfinite(e.value) || std::abs(e.value) > 1e6f) return Fail(error, "bad input value");
            bool screen = e.input == Input::ScreenWidth || e.input == Input::ScreenHeight;
            if (screen && (e.value < 1 || e.value > MAX_SCREEN_SIDE || e.value != std::floor(e.value) ||
                           e.afterPhysics))
                return Fail(error, "bad screen size");
        }
    }
    if (!r.atEnd()) return Fail(error, "trailing bytes");
    return true;
}

}  // namespace

// Part of the file format: a change here adds or drops four bytes after such an event, and files
// written before it would be misread.
bool HasValue(Input input) {
    return input == Input::Drag || input == Input::KeyMove || input == Input::ScreenWidth ||
           input == Input::ScreenHeight || input == Input::PointAt;
}

std::vector<uint8_t> Encode(const Round& round) {
    return WrapBody(EncodeBody(round), round.rules, round.physics);
}

// Checks nothing. Events must be in frame order: the distance is unsigned, so frame 7 followed by
// 5 would be written as 4294967294 and refused by ReadBody as lying after the last frame. The
// rules and physics versions are left to WrapBody's header.
std::vector<uint8_t> EncodeBody(const Round& round) {
    Writer body;
    body.U64(round.seed);
    body.U64(round.draws);
    body.U16(round.width);
    body.U16(round.height);
    for (float v : round.safeArea) body.F32(v);
    body.U8(round.startedAfterPhysics ? 1 : 0);
    body.U8(round.changes);
    body.U32(round.score);
    body.Var(round.frameTimes.size());
    for (float dt : round.frameTimes) body.F32(dt);
    body.Var(round.events.size());
    uint32_t frame = 0;
    for (const Event& e : round.events) {
        body.Var(e.frame - frame);
        frame = e.frame;
        body.U8(uint8_t(uint8_t(e.input) | (e.afterPhysics ? AFTER_PHYSICS_BIT : 0)));
        if (HasValue(e.input)) body.F32(e.value);
    }

    return std::move(body.out);
}

std::vector<uint8_t> WrapBody(std::span<const uint8_t> body, uint32_t rules, uint32_t physics,
                              int compressionLevel) {
    Writer file;
    for (char c : MAGIC) file.U8(uint8_t(c));
    file.U16(FORMAT);
    file.U32(rules);
    file.U32(physics);
    size_t bound = ZSTD_compressBound(body.size());
    // The frame is compressed straight behind the header; the bound is the worst case, and the
    // surplus is cut off afterwards.
    file.out.resize(HEADER_BYTES + bound);
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, compressionLevel);
    // The checksum lets Decode notice damaged content; the content size is required there, as a
    // frame without it is refused.
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_contentSizeFlag, 1);
    size_t n = ZSTD_compress2(cctx, file.out.data() + HEADER_BYTES, bound, body.data(), body.size());
    ZSTD_freeCCtx(cctx);
    // If compression fails, only the header is returned, which Decode reports as damaged.
    file.out.resize(ZSTD_isError(n) ? HEADER_BYTES : HEADER_BYTES + n);
    return std::move(file.out);
}

std::optional<Round> Decode(std::span<const uint8_t> bytes, uint32_t rules, uint32_t physics,
                            std::string& error) {
    if (bytes.size() > MAX_FILE_BYTES) {
        error = "larger than " + std::to_string(MAX_FILE_BYTES) + " bytes";
        return std::nullopt;
    }
    if (bytes.size() < HEADER_BYTES || std::memcmp(bytes.data(), MAGIC, 4) != 0) {
        error = "not a replay";
        return std::nullopt;
    }
    Reader header(bytes.subspan(4, HEADER_BYTES - 4));
    uint16_t format = header.U16();
    Round round;
    round.rules = header.U32();
    round.physics = header.U32();
    if (format != FORMAT) {
        error = "replay format " + std::to_string(format) + ", this build reads " + std::to_string(FORMAT);
        return std::nullopt;
    }
    if (round.rules != rules || round.physics != physics) {
        error = "made by another version (rules " + std::to_string(round.rules) + ", physics " +
                std::to_string(round.physics) + "; this build " + std::to_string(rules) + ", " +
                std::to_string(physics) + ")";
        return std::nullopt;
    }
    std::span<const uint8_t> packed = bytes.subspan(HEADER_BYTES);
    // This is only what the frame's header claims, so it is held against MAX_BODY_BYTES before it
    // sizes a buffer.
    unsigned long long contentSize = ZSTD_getFrameContentSize(packed.data(), packed.size());
    if (contentSize == ZSTD_CONTENTSIZE_ERROR || contentSize == ZSTD_CONTENTSIZE_UNKNOWN) {
        error = "damaged";
        return std::nullopt;
    }
    if (contentSize > MAX_BODY_BYTES) {
        error = "unpacks to more than " + std::to_string(MAX_BODY_BYTES) + " bytes";
        return std::nullopt;
    }
    // The frame must fill the rest of the file exactly, with nothing behind it. An error code is a
    // huge size_t, so it is unequal as well.
    if (ZSTD_findFrameCompressedSize(packed.data(), packed.size()) != packed.size()) {
        error = "damaged";
        return std::nullopt;
    }
    std::vector<uint8_t> body(static_cast<size_t>(contentSize));
    size_t n = ZSTD_decompress(body.data(), body.size(), packed.data(), packed.size());
    if (ZSTD_isError(n) || n != body.size()) {
        error = "damaged";
        return std::nullopt;
    }
    Reader r(body);
    if (!ReadBody(r, round, error)) return std::nullopt;
    return round;
}

// ---------------------------------------------------------------- base64url

namespace {
constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// The inverse of ALPHABET; the two must change together.
int SymbolValue(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}
}  // namespace

std::string ToBase64Url(std::span<const uint8_t> bytes) {
    std::string out;
    out.reserve((bytes.size() * 4 + 2) / 3);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        uint32_t v = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        for (int s = 18; s >= 0; s -= 6) out.push_back(ALPHABET[(v >> s) & 63]);
    }
    // One byte left gives two symbols and two give three, filled up with zero bits: FF becomes
    // "_w".
    size_t rest = bytes.size() - i;
    if (rest > 0) {
        uint32_t v = uint32_t(bytes[i]) << 16 | (rest == 2 ? uint32_t(bytes[i + 1]) << 8 : 0);
        out.push_back(ALPHABET[(v >> 18) & 63]);
        out.push_back(ALPHABET[(v >> 12) & 63]);
        if (rest == 2) out.push_back(ALPHABET[(v >> 6) & 63]);
    }
    return out;
}

std::optional<std::vector<uint8_t>> FromBase64Url(std::string_view text) {
    // A single symbol over a multiple of four holds six bits, too few for a byte.
    if (text.size() % 4 == 1) return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(text.size() * 3 / 4);
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        int v = SymbolValue(c);
        if (v < 0) return std::nullopt;
        // Bits already written out fall off the top; no more than 12 are pending at a time.
        acc = (acc << 6) | uint32_t(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(uint8_t(acc >> bits));
        }
    }
    // The unused low bits of the last symbol must be zero: one text per byte string.
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) return std::nullopt;
    return out;
}

}  // namespace Replay
