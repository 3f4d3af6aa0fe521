// Renders the game's own music and sound effects as mono 16-bit WAV files.
//
//   synth OUTDIR        writes every clip, prints length, peak, RMS and, for
//                       the looping tracks, the size of the step at the seam
//
// Deterministic: a fixed seed for every noise source, no clock, no input.
// Music is rendered into a circular buffer (note tails and reverb wrap
// around to the start), so the end of a track flows into its beginning and
// the loop point has no seam.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double TAU = 2 * PI;

double Hz(double midi) {
    return 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
}

// xorshift64*: the same noise on every machine.
struct Rng {
    uint64_t s;
    explicit Rng(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
    double Uniform() {  // [-1, 1)
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return double((s * 0x2545F4914F6CDD1Dull) >> 11) / double(1ull << 52) - 1.0;
    }
};

struct Buffer {
    int rate;
    std::vector<double> s;
    bool circular;

    Buffer(int rate_, double seconds, bool circular_)
        : rate(rate_), s(size_t(std::llround(seconds * rate_)), 0.0), circular(circular_) {}
    Buffer(int rate_, size_t samples, bool circular_) : rate(rate_), s(samples, 0.0), circular(circular_) {}

    void Add(int64_t i, double v) {
        int64_t n = int64_t(s.size());
        if (circular)
            s[size_t(((i % n) + n) % n)] += v;
        else if (i >= 0 && i < n)
            s[size_t(i)] += v;
    }
    int64_t At(double t) const { return int64_t(std::llround(t * rate)); }
};

// Attack-decay-sustain-release, linear attack so nothing starts with a step.
double Adsr(double t, double held, double a, double d, double sustain, double r) {
    if (t < 0) return 0;
    double level;
    if (t < a)
        level = t / a;
    else
        level = sustain + (1 - sustain) * std::exp(-(t - a) / d);
    if (t > held) {
        double atRelease = held < a ? held / a : sustain + (1 - sustain) * std::exp(-(held - a) / d);
        double k = (t - held) / r;
        return k >= 1 ? 0 : atRelease * (1 - k) * (1 - k);
    }
    return level;
}

// ---- Instruments. Each adds one note to a buffer at time t0 (seconds). ----

// Warm pad: two slightly detuned additive voices with a soft harmonic roll-off,
// so the sound is already "filtered" and never aliases.
void Pad(Buffer& b, double t0, double held, double note, double amp) {
    const double rel = 0.9, f = Hz(note);
    const int64_t start = b.At(t0), len = b.At(held + rel);
    const double nyquistGuard = b.rate * 0.42;
    for (double detune : {-0.07, 0.07}) {
        double fd = f * std::pow(2.0, detune / 12.0);
        for (int k = 1; k <= 10; ++k) {
            if (fd * k > nyquistGuard) break;
            double ha = std::exp(-0.55 * (k - 1)) / k;
            double phase = 0.37 * k + detune * 10;  // fixed phases: no shared peak at t0
            double w = TAU * fd * k / b.rate;
            for (int64_t i = 0; i < len; ++i) {
                double t = double(i) / b.rate;
                double env = Adsr(t, held, 0.35, 0.8, 0.75, rel);
                // A slow tremolo keeps a long chord alive.
                double trem = 1.0 + 0.06 * std::sin(TAU * 0.35 * t + k);
                b.Add(start + i, amp * 0.5 * ha * env * trem * std::sin(w * double(i) + phase));
            }
        }
    }
}

// Round bass: sine with a little second and third harmonic, plucked envelope.
void Bass(Buffer& b, double t0, double held, double note, double amp) {
    const double f = Hz(note), rel = 0.12;
    const int64_t start = b.At(t0), len = b.At(held + rel);
    for (int64_t i = 0; i < len; ++i) {
        double t = double(i) / b.rate;
        double env = Adsr(t, held, 0.006, 0.35, 0.45, rel);
        double ph = TAU * f * t;
        double v = std::sin(ph) + 0.28 * std::sin(2 * ph) * std::exp(-t * 6) + 0.08 * std::sin(3 * ph);
        b.Add(start + i, amp * env * v);
    }
}

// Mallet / electric-piano tone: two-operator FM, modulator at twice the
// carrier, index falling quickly so the attack is bright and the tail pure.
void Mallet(Buffer& b, double t0, double note, double amp, double decay = 0.7, double index = 1.6) {
    const double f = Hz(note);
    const double len_s = decay * 5;
    const int64_t start = b.At(t0), len = b.At(len_s);
    for (int64_t i = 0; i < len; ++i) {
        double t = double(i) / b.rate;
        double attack = std::min(1.0, t / 0.003);
        double env = attack * std::exp(-t / decay);
        double tail = std::min(1.0, (len_s - t) / 0.05);  // reach zero, not just near it
        double I = index * std::exp(-t / 0.12) + 0.15;
        double v = std::sin(TAU * f * t + I * std::sin(TAU * 2 * f * t));
        b.Add(start + i, amp * env * tail * v);
    }
}

// Bell: inharmonic partials, each with its own decay.
void Bell(Buffer& b, double t0, double note, double amp, double decay = 1.2) {
    const double f = Hz(note);
    struct Partial {
        double ratio, gain, decay;
    };
    const Partial partials[] = {
        {1.0, 1.0, 1.0}, {2.0, 0.45, 0.6}, {2.76, 0.3, 0.35}, {4.07, 0.15, 0.2}, {5.4, 0.08, 0.12}};
    const double len_s = decay * 4.5;
    const int64_t start = b.At(t0), len = b.At(len_s);
    for (const Partial& p : partials) {
        if (f * p.ratio > b.rate * 0.45) continue;
        double w = TAU * f * p.ratio / b.rate;
        for (int64_t i = 0; i < len; ++i) {
            double t = double(i) / b.rate;
            double env = std::min(1.0, t / 0.004) * std::exp(-t / (decay * p.decay));
            double tail = std::min(1.0, (len_s - t) / 0.05);
            b.Add(start + i, amp * p.gain * env * tail * std::sin(w * double(i)));
        }
    }
}

// Soft flute-like lead: near-sine with breath, vibrato that comes in late.
void Flute(Buffer& b, double t0, double held, double note, double amp, Rng& rng) {
    const double f = Hz(note), rel = 0.14;
    const int64_t start = b.At(t0), len = b.At(held + rel);
    double phase = 0, breath1 = 0, breath2 = 0;
    const double breathCoef = 1 - std::exp(-TAU * 900.0 / b.rate);  // breath, not hiss
    for (int64_t i = 0; i < len; ++i) {
        double t = double(i) / b.rate;
        double env = Adsr(t, held, 0.035, 0.25, 0.8, rel);
        double vibDepth = 0.004 * std::clamp((t - 0.25) / 0.3, 0.0, 1.0);
        double fi = f * (1 + vibDepth * std::sin(TAU * 5.2 * t));
        phase += TAU * fi / b.rate;
        breath1 += breathCoef * (rng.Uniform() - breath1);
        breath2 += breathCoef * (breath1 - breath2);
        double v = std::sin(phase) + 0.18 * std::sin(2 * phase) + 0.06 * std::sin(3 * phase) +
                   2.0 * breath2 * std::exp(-t * 8);
        b.Add(start + i, amp * env * v);
    }
}

// Soft kick: a sine dropping from 110 to 48 Hz.
void Kick(Buffer& b, double t0, double amp) {
    const int64_t start = b.At(t0), len = b.At(0.35);
    double phase = 0;
    for (int64_t i = 0; i < len; ++i) {
        double t = double(i) / b.rate;
        double f = 48 + 62 * std::exp(-t / 0.035);
        phase += TAU * f / b.rate;
        double env = std::min(1.0, t / 0.002) * std::exp(-t / 0.11) * std::min(1.0, (0.35 - t) / 0.03);
        b.Add(start + i, amp * env * std::sin(phase));
    }
}

// Shaker: high-passed noise with a short swell.
void Shaker(Buffer& b, double t0, double amp, Rng& rng) {
    const int64_t start = b.At(t0), len = b.At(0.09);
    double prev = 0, lp = 0;
    for (int64_t i = 0; i < len; ++i) {
        double t = double(i) / b.rate;
        double n = rng.Uniform();
        double hp = n - prev;  // first difference: tilts the noise up
        prev = n;
        lp += 0.5 * (hp - lp);  // and a gentle top cut so it is not a hiss
        double env = std::min(1.0, t / 0.008) * std::exp(-t / 0.022);
        b.Add(start + i, amp * env * lp);
    }
}

// Side-stick: band-limited noise burst over a short 330 Hz body.
void Rim(Buffer& b, double t0, double amp, Rng& rng) {
    const int64_t start = b.At(t0), len = b.At(0.16);
    double lp = 0, bp = 0;
    for (int64_t i = 0; i < len; ++i) {
        double t = double(i) / b.rate;
        // Two-pole state-variable band-pass around 1.8 kHz.
        double fc = 2 * std::sin(PI * 1800.0 / b.rate);
        double n = rng.Uniform();
        double hp = n - lp - 0.9 * bp;
        bp += fc * hp;
        lp += fc * bp;
        double env = std::min(1.0, t / 0.001) * std::exp(-t / 0.035);
        double body = std::sin(TAU * 330 * t) * std::exp(-t / 0.02);
        b.Add(start + i, amp * env * (0.5 * bp + 0.5 * body));
    }
}

// ---- Processing ----

// Small Schroeder reverb: parallel damped combs, then series all-passes.
class Reverb {
public:
    Reverb(int rate, double room, double damp) {
        const int combs[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
        const int allpasses[] = {556, 441, 341, 225};
        double scale = rate / 44100.0;
        for (int d : combs) _combs.push_back({std::vector<double>(size_t(d * scale), 0.0), 0, 0});
        for (int d : allpasses) _allpasses.push_back({std::vector<double>(size_t(d * scale), 0.0), 0, 0});
        _feedback = room;
        _damp = damp;
    }
    double Process(double in) {
        double out = 0;
        for (Line& c : _combs) {
            double y = c.buf[c.pos];
            c.state = y * (1 - _damp) + c.state * _damp;
            c.buf[c.pos] = in * 0.015 + c.state * _feedback;
            c.pos = (c.pos + 1) % c.buf.size();
            out += y;
        }
        for (Line& a : _allpasses) {
            double y = a.buf[a.pos];
            a.buf[a.pos] = out + y * 0.5;
            a.pos = (a.pos + 1) % a.buf.size();
            out = y - out;
        }
        return out;
    }

private:
    struct Line {
        std::vector<double> buf;
        size_t pos;
        double state;
    };
    std::vector<Line> _combs, _allpasses;
    double _feedback, _damp;
};

// Adds the reverb of `send` to `out`. On a loop the input is run twice and the
// second lap kept, so the tail of the end is already ringing at the start.
void AddReverb(Buffer& out, const Buffer& send, double wet, double room = 0.84, double damp = 0.25) {
    Reverb rv(send.rate, room, damp);
    int laps = send.circular ? 2 : 1;
    for (int lap = 0; lap < laps; ++lap)
        for (size_t i = 0; i < send.s.size(); ++i) {
            double y = rv.Process(send.s[i]);
            if (lap == laps - 1) out.s[i] += wet * y;
        }
}

// Gentle one-pole low-pass, two laps on a loop for the same reason.
void Lowpass(Buffer& b, double cutoff) {
    double a = 1 - std::exp(-TAU * cutoff / b.rate), y = 0;
    int laps = b.circular ? 2 : 1;
    std::vector<double> out(b.s.size());
    for (int lap = 0; lap < laps; ++lap)
        for (size_t i = 0; i < b.s.size(); ++i) out[i] = y += a * (b.s[i] - y);
    b.s = std::move(out);
}

// A clip that is not a loop ends in silence, not a cut.
void FadeTail(Buffer& b, double seconds) {
    size_t n = std::min(b.s.size(), size_t(seconds * b.rate));
    for (size_t i = 0; i < n; ++i) {
        double k = double(i) / double(n);
        b.s[b.s.size() - 1 - i] *= k * k;
    }
}

void Normalize(Buffer& b, double peak) {
    double m = 0;
    for (double v : b.s) m = std::max(m, std::fabs(v));
    if (m > 0)
        for (double& v : b.s) v *= peak / m;
}

struct Stats {
    double seconds, peak, rmsDb, seamStep, typicalStep;
};

Stats Measure(const Buffer& b) {
    Stats st{double(b.s.size()) / b.rate, 0, 0, 0, 0};
    double sum = 0, steps = 0;
    for (size_t i = 0; i < b.s.size(); ++i) {
        st.peak = std::max(st.peak, std::fabs(b.s[i]));
        sum += b.s[i] * b.s[i];
        if (i > 0) steps += std::fabs(b.s[i] - b.s[i - 1]);
    }
    st.rmsDb = 20 * std::log10(std::sqrt(sum / double(b.s.size())) + 1e-12);
    st.seamStep = std::fabs(b.s.front() - b.s.back());
    st.typicalStep = steps / double(b.s.size() - 1);
    return st;
}

bool WriteWav(const std::string& path, const Buffer& b) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    auto u32 = [&](uint32_t v) {
        unsigned char c[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        std::fwrite(c, 1, 4, f);
    };
    auto u16 = [&](uint32_t v) {
        unsigned char c[2] = {uint8_t(v), uint8_t(v >> 8)};
        std::fwrite(c, 1, 2, f);
    };
    uint32_t bytes = uint32_t(b.s.size() * 2);
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + bytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(1);
    u32(uint32_t(b.rate));
    u32(uint32_t(b.rate * 2));
    u16(2);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(bytes);
    for (double v : b.s) u16(uint16_t(int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767))));
    return std::fclose(f) == 0;
}

// ---- Music ----

struct Chord {
    int bass;
    std::vector<int> pad;
};
struct Note {
    int start8, len8, midi;  // in eighth notes within the bar
};

struct Song {
    double bpm;
    std::vector<Chord> chords;              // one per bar
    std::vector<std::vector<Note>> melody;  // one list per bar
    bool flute;                             // lead instrument: flute, else mallet
    double swingShaker;
};

double lastSongGain = 1;

// Parts of a song, for listening to the balance one part at a time (--stems).
enum Part : unsigned { PAD = 1, BASS = 2, ARP = 4, LEAD = 8, KIT = 16, ALL = 31 };

Buffer RenderSong(const Song& song, int rate, uint64_t seed, unsigned parts = ALL, double* gain = nullptr) {
    const double beat = 60.0 / song.bpm, bar = 4 * beat, eighth = beat / 2, sixteenth = beat / 4;
    const size_t bars = song.chords.size();
    const size_t samples = size_t(std::llround(bars * bar * rate));
    Buffer dry(rate, samples, true), send(rate, samples, true);
    Rng rng(seed);
    auto jitter = [&] { return 0.004 * rng.Uniform(); };  // a player, not a grid

    for (size_t m = 0; m < bars; ++m) {
        const double t = m * bar;
        const Chord& c = song.chords[m];
        // Pad: the chord held across the bar (the release overlaps the next).
        for (int n : c.pad) {
            if (!(parts & PAD)) break;
            Pad(dry, t, bar * 0.96, n, 0.07);
            Pad(send, t, bar * 0.96, n, 0.07);
        }
        // Bass: root, root on the "and" of 2, fifth on 3, root again on 4.
        const int fifth = c.bass + 7;
        struct Hit {
            double at, len;
            int note;
            double vel;
        };
        const Hit bassLine[] = {{0, 1.4 * beat, c.bass, 1.0},
                                {1.5 * beat, 0.45 * beat, c.bass, 0.6},
                                {2 * beat, 1.3 * beat, fifth, 0.8},
                                {3.5 * beat, 0.45 * beat, c.bass + 12, 0.55}};
        for (const Hit& h : bassLine)
            if (parts & BASS) Bass(dry, t + h.at + jitter(), h.len, h.note, 0.24 * h.vel);

        // Mallet arpeggio through the chord, up and back, in eighths, an
        // octave above the pad.
        std::vector<int> arp = c.pad;
        for (size_t i = c.pad.size(); i-- > 1;) arp.push_back(c.pad[i - 1]);
        for (int k = 0; k < 8 && (parts & ARP); ++k) {
            int n = arp[size_t(k) % arp.size()] + 12;
            double vel = (k % 2 == 0 ? 1.0 : 0.7) * (song.flute ? 0.055 : 0.04);
            Mallet(dry, t + k * eighth + jitter(), n, vel, 0.45, 1.2);
            Mallet(send, t + k * eighth, n, vel * 0.8, 0.45, 1.2);
        }

        // Lead.
        for (const Note& n : song.melody[m]) {
            if (!(parts & LEAD)) break;
            double at = t + n.start8 * eighth + jitter(), len = n.len8 * eighth * 0.92;
            if (song.flute) {
                Flute(dry, at, len, n.midi, 0.16, rng);
                Flute(send, at, len, n.midi, 0.12, rng);
            } else {
                Mallet(dry, at, n.midi, 0.15, 0.5 + 0.1 * n.len8, 1.8);
                Mallet(send, at, n.midi, 0.10, 0.5 + 0.1 * n.len8, 1.8);
            }
        }

        // Soft kit: kick on 1 and 3, side-stick on 2 and 4, shaker in eighths.
        if (!(parts & KIT)) continue;
        Kick(dry, t, 0.42);
        Kick(dry, t + 2 * beat, 0.36);
        if (m % 4 == 3) Kick(dry, t + 3.5 * beat, 0.22);
        Rim(dry, t + beat + jitter(), 0.10, rng);
        Rim(dry, t + 3 * beat + jitter(), 0.10, rng);
        Rim(send, t + beat, 0.05, rng);
        Rim(send, t + 3 * beat, 0.05, rng);
        for (int k = 0; k < 8; ++k) {
            double swing = k % 2 ? song.swingShaker * sixteenth : 0;
            double vel = k % 2 ? 0.10 : 0.055;
            Shaker(dry, t + k * eighth + swing + jitter(), vel, rng);
        }
    }
    AddReverb(dry, send, 1.0);
    Lowpass(dry, 7500);
    if (gain) {  // a stem: the full mix's gain, so levels compare
        for (double& v : dry.s) v *= *gain;
        return dry;
    }
    double peak = 0;
    for (double v : dry.s) peak = std::max(peak, std::fabs(v));
    Normalize(dry, 0.6);
    if (peak > 0) lastSongGain = 0.6 / peak;
    return dry;
}

Song MenuSong() {
    // C major, 105 bpm, 16 bars: I vi IV V twice, then IV V iii vi, ii V I V.
    const Chord C{36, {60, 64, 67, 71}}, Am{45, {57, 60, 64, 67}}, F{41, {53, 57, 60, 64}},
        G{43, {55, 59, 62, 67}}, Em{40, {55, 59, 62, 64}}, Dm{38, {53, 57, 60, 62}};
    Song s;
    s.bpm = 105;
    s.flute = true;
    s.swingShaker = 0.12;
    s.chords = {C, Am, F, G, C, Am, F, G, F, G, Em, Am, Dm, G, C, G};
    s.melody = {
        {{0, 2, 76}, {2, 1, 74}, {3, 3, 72}, {6, 2, 67}}, {{0, 2, 69}, {2, 1, 72}, {3, 3, 76}, {6, 2, 74}},
        {{0, 3, 72}, {3, 1, 69}, {4, 2, 72}, {6, 2, 77}}, {{0, 4, 74}, {4, 2, 71}, {6, 2, 67}},
        {{0, 2, 76}, {2, 1, 79}, {3, 3, 76}, {6, 2, 72}}, {{0, 2, 74}, {2, 1, 72}, {3, 3, 69}, {6, 2, 72}},
        {{0, 2, 69}, {2, 2, 72}, {4, 2, 77}, {6, 2, 76}}, {{0, 6, 74}},
        {{0, 2, 81}, {2, 2, 79}, {4, 2, 77}, {6, 2, 76}}, {{0, 3, 74}, {3, 1, 76}, {4, 4, 79}},
        {{0, 2, 79}, {2, 2, 76}, {4, 2, 74}, {6, 2, 71}}, {{0, 4, 72}, {4, 2, 69}, {6, 2, 72}},
        {{0, 2, 74}, {2, 2, 77}, {4, 2, 81}, {6, 2, 79}}, {{0, 3, 77}, {3, 1, 76}, {4, 4, 74}},
        {{0, 2, 76}, {2, 2, 72}, {4, 2, 67}, {6, 2, 72}}, {{0, 6, 71}, {6, 2, 74}},
    };
    return s;
}

Song StageSong() {
    // G major, 126 bpm, 12 bars: brighter, mallet lead.
    const Chord G{43, {55, 59, 62, 67}}, D{38, {57, 62, 66, 69}}, Em{40, {55, 59, 64, 67}},
        C{36, {55, 60, 64, 67}};
    Song s;
    s.bpm = 126;
    s.flute = false;
    s.swingShaker = 0;
    s.chords = {G, D, Em, C, G, D, C, D, Em, C, G, D};
    s.melody = {
        {{0, 1, 74}, {1, 1, 71}, {2, 2, 74}, {4, 1, 79}, {5, 1, 78}, {6, 2, 74}},
        {{0, 2, 78}, {2, 1, 76}, {3, 1, 74}, {4, 4, 69}},
        {{0, 1, 71}, {1, 1, 74}, {2, 2, 79}, {4, 2, 78}, {6, 2, 76}},
        {{0, 4, 76}, {4, 2, 72}, {6, 2, 74}},
        {{0, 1, 74}, {1, 1, 71}, {2, 2, 74}, {4, 1, 79}, {5, 1, 81}, {6, 2, 83}},
        {{0, 2, 81}, {2, 2, 78}, {4, 2, 74}, {6, 2, 76}},
        {{0, 2, 76}, {2, 2, 79}, {4, 2, 76}, {6, 2, 72}},
        {{0, 6, 74}},
        {{0, 2, 79}, {2, 1, 78}, {3, 1, 76}, {4, 4, 71}},
        {{0, 2, 72}, {2, 1, 74}, {3, 1, 76}, {4, 4, 79}},
        {{0, 2, 83}, {2, 2, 81}, {4, 2, 79}, {6, 2, 74}},
        {{0, 4, 78}, {4, 2, 78}, {6, 2, 81}},
    };
    return s;
}

// ---- Effects (44.1 kHz, one-shot) ----

constexpr int FX_RATE = 44100;

// Finishes an effect: optional room, a faded tail, a fixed peak.
Buffer Finish(Buffer dry, const Buffer* send, double wet, double peak, double fade = 0.01) {
    if (send) AddReverb(dry, *send, wet, 0.78, 0.35);
    FadeTail(dry, fade);
    Normalize(dry, peak);
    return dry;
}

// A soft wooden tick: two partials of a struck bar, a breath of noise.
Buffer ButtonClick() {
    Buffer b(FX_RATE, 0.07, false);
    Rng rng(11);
    double lp = 0;
    for (size_t i = 0; i < b.s.size(); ++i) {
        double t = double(i) / b.rate;
        double f = 1050 + 350 * std::exp(-t / 0.006);
        double attack = std::min(1.0, t / 0.0008);
        double body = std::sin(TAU * f * t) * std::exp(-t / 0.012);
        double over = 0.35 * std::sin(TAU * f * 2.76 * t) * std::exp(-t / 0.004);
        lp += 0.3 * (rng.Uniform() - lp);
        double tick = 0.4 * lp * std::exp(-t / 0.0015);
        b.s[i] = attack * (body + over + tick);
    }
    return Finish(b, nullptr, 0, 0.5, 0.015);
}

// Merge: a bubbly upward "bloop" with a two-note twinkle on top.
Buffer Evolution() {
    Buffer dry(FX_RATE, 0.45, false), send(FX_RATE, 0.45, false);
    double phase = 0;
    for (size_t i = 0; i < dry.s.size(); ++i) {
        double t = double(i) / dry.rate;
        double f = 320 * std::pow(900.0 / 320.0, std::min(1.0, t / 0.075));
        phase += TAU * f / dry.rate;
        double env = std::min(1.0, t / 0.003) * std::exp(-t / 0.055);
        double v = env * (std::sin(phase) + 0.25 * std::sin(2 * phase));
        dry.s[i] += v;
        send.s[i] += 0.5 * v;
    }
    Bell(dry, 0.035, 93, 0.22, 0.16);   // A6
    Bell(dry, 0.075, 100, 0.18, 0.16);  // E7
    Bell(send, 0.035, 93, 0.2, 0.16);
    Bell(send, 0.075, 100, 0.2, 0.16);
    return Finish(dry, &send, 0.5, 0.7, 0.08);
}

// Letting a piece go: a soft falling "whoop" with a little air.
Buffer ReleaseBlock() {
    Buffer b(FX_RATE, 0.2, false);
    Rng rng(23);
    double phase = 0, lp = 0;
    for (size_t i = 0; i < b.s.size(); ++i) {
        double t = double(i) / b.rate;
        double f = 300 + 340 * std::exp(-t / 0.05);
        phase += TAU * f / b.rate;
        double env = std::min(1.0, t / 0.004) * std::exp(-t / 0.045);
        lp += 0.12 * (rng.Uniform() - lp);
        double air = 0.5 * lp * std::min(1.0, t / 0.01) * std::exp(-t / 0.03);
        b.s[i] = env * (std::sin(phase) + 0.15 * std::sin(2 * phase)) + air;
    }
    return Finish(b, nullptr, 0, 0.5, 0.03);
}

// Round won: a rising mallet arpeggio into a ringing bell chord.
Buffer GameClear() {
    Buffer dry(FX_RATE, 2.4, false), send(FX_RATE, 2.4, false);
    const int run[] = {72, 76, 79, 84};  // C5 E5 G5 C6
    for (int k = 0; k < 4; ++k) {
        Mallet(dry, 0.01 + k * 0.085, run[k], 0.25, 0.35, 1.4);
        Mallet(send, 0.01 + k * 0.085, run[k], 0.25, 0.35, 1.4);
    }
    for (int n : {84, 88, 91, 96}) {  // C6 E6 G6 C7
        Bell(dry, 0.36, n, n == 96 ? 0.12 : 0.2, 0.75);
        Bell(send, 0.36, n, 0.2, 0.75);
        Mallet(dry, 0.36, n - 12, 0.12, 0.9, 0.8);
    }
    return Finish(dry, &send, 0.7, 0.7, 0.4);
}

// Round starts: two bright notes, up a fourth.
Buffer GameStart() {
    Buffer dry(FX_RATE, 1.0, false), send(FX_RATE, 1.0, false);
    for (auto [at, n] : {std::pair{0.01, 79}, std::pair{0.14, 84}}) {
        Bell(dry, at, n, 0.3, 0.35);
        Mallet(dry, at, n - 12, 0.2, 0.3, 1.2);
        Bell(send, at, n, 0.3, 0.35);
    }
    return Finish(dry, &send, 0.6, 0.65, 0.25);
}

// Round lost: a gentle falling minor line on the flute, low and soft.
Buffer GameOver() {
    Buffer dry(FX_RATE, 2.0, false), send(FX_RATE, 2.0, false);
    Rng rng(37);
    const std::pair<double, int> line[] = {{0.0, 76}, {0.22, 72}, {0.44, 69}, {0.66, 64}};
    for (size_t k = 0; k < 4; ++k) {
        double held = k == 3 ? 0.7 : 0.2;
        Flute(dry, line[k].first + 0.005, held, line[k].second, 0.3, rng);
        Flute(send, line[k].first + 0.005, held, line[k].second, 0.3, rng);
    }
    Pad(dry, 0.66, 0.6, 57, 0.18);  // A3 under the last note
    Pad(dry, 0.66, 0.6, 52, 0.14);  // E3
    Buffer out = Finish(dry, &send, 0.6, 0.6, 0.3);
    return out;
}

// A piece appears: a tiny soft blip.
Buffer SpawnBlock() {
    Buffer b(FX_RATE, 0.12, false);
    double phase = 0;
    for (size_t i = 0; i < b.s.size(); ++i) {
        double t = double(i) / b.rate;
        double f = 660 + 330 * std::min(1.0, t / 0.03);
        phase += TAU * f / b.rate;
        double env = std::min(1.0, t / 0.004) * std::exp(-t / 0.025);
        b.s[i] = env * std::sin(phase);
    }
    return Finish(b, nullptr, 0, 0.4, 0.03);
}

// Pieces touch: a soft low thud.
Buffer TouchBlock() {
    Buffer b(FX_RATE, 0.15, false);
    Rng rng(41);
    double phase = 0, lp = 0;
    for (size_t i = 0; i < b.s.size(); ++i) {
        double t = double(i) / b.rate;
        double f = 85 + 110 * std::exp(-t / 0.02);
        phase += TAU * f / b.rate;
        double env = std::min(1.0, t / 0.002) * std::exp(-t / 0.04);
        lp += 0.06 * (rng.Uniform() - lp);
        b.s[i] = env * std::sin(phase) + 1.5 * lp * std::exp(-t / 0.006) * std::min(1.0, t / 0.001);
    }
    return Finish(b, nullptr, 0, 0.5, 0.04);
}

// Under the merge of a large piece: a round low mallet chord with a soft thump.
Buffer MergeBig() {
    Buffer dry(FX_RATE, 0.7, false), send(FX_RATE, 0.7, false);
    Kick(dry, 0.005, 0.35);
    for (int n : {57, 64, 69}) {  // A3 E4 A4
        Mallet(dry, 0.01, n, 0.22, 0.45, 1.2);
        Mallet(send, 0.01, n, 0.2, 0.45, 1.2);
    }
    return Finish(dry, &send, 0.45, 0.6, 0.1);
}

// Under the merge of the largest pieces: a deep boom and a wide bell chord.
Buffer MergeHuge() {
    Buffer dry(FX_RATE, 1.2, false), send(FX_RATE, 1.2, false);
    Kick(dry, 0.005, 0.6);
    Pad(dry, 0.0, 0.25, 45, 0.25);    // A2
    for (int n : {69, 76, 81, 88}) {  // A4 E5 A5 E6
        Bell(dry, 0.02, n, 0.14, 0.6);
        Bell(send, 0.02, n, 0.16, 0.6);
        Mallet(dry, 0.02, n - 12, 0.12, 0.6, 1.0);
    }
    return Finish(dry, &send, 0.6, 0.7, 0.25);
}

// Over the merge of a chain's later links: a quick bright "ding-ding" up a
// fourth, a step higher (A pentatonic) and a little fuller at each link, so a
// chain is heard climbing. `step` 0 is the second link.
Buffer MergeChain(int step) {
    Buffer dry(FX_RATE, 0.6, false), send(FX_RATE, 0.6, false);
    const int base[] = {81, 83, 85, 88};  // A5 B5 C#6 E6
    int n = base[step];
    double amp = 0.2 + 0.02 * step;
    Bell(dry, 0.005, n, amp, 0.18);
    Bell(dry, 0.055, n + 5, amp, 0.22);
    Bell(send, 0.005, n, amp, 0.18);
    Bell(send, 0.055, n + 5, amp, 0.22);
    if (step >= 2) Mallet(dry, 0.055, n + 5 - 12, 0.1, 0.2, 1.0);  // a warm body for the long chains
    if (step >= 3) Bell(dry, 0.1, n + 12, 0.1, 0.2);               // and a sparkle on top
    return Finish(dry, &send, 0.5, 0.55 + 0.03 * step, 0.12);
}

// A new best score: a quick rising fanfare of bells over a bright chord.
Buffer NewBest() {
    Buffer dry(FX_RATE, 1.6, false), send(FX_RATE, 1.6, false);
    const int run[] = {79, 84, 88, 91};  // G5 C6 E6 G6
    for (int k = 0; k < 4; ++k) {
        Bell(dry, 0.01 + k * 0.07, run[k], 0.22, 0.5);
        Bell(send, 0.01 + k * 0.07, run[k], 0.22, 0.5);
    }
    for (int n : {84, 88, 91, 96}) {
        Bell(dry, 0.3, n, 0.16, 0.9);
        Bell(send, 0.3, n, 0.18, 0.9);
    }
    return Finish(dry, &send, 0.65, 0.7, 0.3);
}

// A reward: a quick sparkling run of bells.
Buffer ItemGet() {
    Buffer dry(FX_RATE, 0.9, false), send(FX_RATE, 0.9, false);
    const int run[] = {88, 91, 95, 100};  // E6 G6 B6 E7
    for (int k = 0; k < 4; ++k) {
        Bell(dry, 0.005 + k * 0.045, run[k], 0.25, 0.22);
        Bell(send, 0.005 + k * 0.045, run[k], 0.25, 0.22);
    }
    return Finish(dry, &send, 0.6, 0.6, 0.2);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--stems") {
        for (auto [song, name] : {std::pair{MenuSong(), "Menu"}, std::pair{StageSong(), "Stage"}}) {
            Measure(RenderSong(song, 22050, 1));
            double gain = lastSongGain;
            for (auto [part, label] : {std::pair{PAD, "pad"}, std::pair{BASS, "bass"}, std::pair{ARP, "arp"},
                                       std::pair{LEAD, "lead"}, std::pair{KIT, "kit"}}) {
                Stats st = Measure(RenderSong(song, 22050, 1, part, &gain));
                std::printf("%-6s %-5s peak %.2f  rms %6.1f dBFS\n", name, label, st.peak, st.rmsDb);
            }
        }
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR | --stems\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    struct Clip {
        const char* name;
        Buffer buffer;
        bool loop;
    };
    std::vector<Clip> clips;
    clips.push_back({"Menu", RenderSong(MenuSong(), 22050, 1), true});
    clips.push_back({"Stage", RenderSong(StageSong(), 22050, 2), true});
    clips.push_back({"ButtonClick", ButtonClick(), false});
    clips.push_back({"Evlolution", Evolution(), false});
    clips.push_back({"ReleaseBlock", ReleaseBlock(), false});
    clips.push_back({"GameClear", GameClear(), false});
    clips.push_back({"GameStart", GameStart(), false});
    clips.push_back({"GameOver", GameOver(), false});
    clips.push_back({"SpawnBlock", SpawnBlock(), false});
    clips.push_back({"TouchBlock", TouchBlock(), false});
    clips.push_back({"ItemGet", ItemGet(), false});
    clips.push_back({"MergeBig", MergeBig(), false});
    clips.push_back({"MergeHuge", MergeHuge(), false});
    clips.push_back({"NewBest", NewBest(), false});
    for (int step = 0; step < 4; ++step) {
        static const char* names[] = {"MergeChain2", "MergeChain3", "MergeChain4", "MergeChain5"};
        clips.push_back({names[step], MergeChain(step), false});
    }

    int failures = 0;
    for (const Clip& c : clips) {
        std::string path = dir + "/" + c.name + ".wav";
        if (!WriteWav(path, c.buffer)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            ++failures;
            continue;
        }
        Stats st = Measure(c.buffer);
        std::printf("%-13s %6.2f s  %5d Hz  peak %.2f  rms %6.1f dBFS", c.name, st.seconds, c.buffer.rate,
                    st.peak, st.rmsDb);
        if (c.loop)
            std::printf("  seam step %.4f (typical %.4f)", st.seamStep, st.typicalStep);
        else
            std::printf("  first %.4f last %.4f", std::fabs(c.buffer.s.front()),
                        std::fabs(c.buffer.s.back()));
        std::printf("\n");
    }
    return failures ? 1 : 0;
}
