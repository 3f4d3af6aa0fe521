#pragma once
// Audio playback: shared clips and sources over one process-wide device.
//
// With no device (Init(true), or a machine where the device will not open)
// everything still runs: a source counts as playing for its clip's length of
// unscaled time as given to Audio::Update, so pool limits and replay guards
// behave the same in tests as on a speaker. With a device, playing follows the
// mixer.
//
// Levels: a source's volume is scaled by CHANNEL_HEADROOM on its channel, and
// the final mix goes through a peak limiter, so twenty loud effects at once
// get quieter instead of clipping.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

class AudioClip {
public:
    // How a file clip reaches the mixer: decoded whole into memory the first
    // time it plays (effects), or streamed from its file while it plays on the
    // mixer's one music channel (long tracks; a stream that starts stops the
    // one before it).
    enum class Kind { Effect, Stream };

    // A WAV or Ogg Vorbis file; nullptr and a log line when it cannot be read.
    // Only its header is read now: the length comes from it.
    static std::shared_ptr<AudioClip> Load(const std::string& path, Kind kind = Kind::Effect);
    // `name`.wav or `name`.ogg from the game's audio assets.
    static std::shared_ptr<AudioClip> LoadAsset(std::string_view name, Kind kind = Kind::Effect);
    // Interleaved signed 16-bit PCM.
    static std::shared_ptr<AudioClip> FromPcm(std::span<const int16_t> samples, int sampleRate, int channels,
                                              std::string name);

    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& Name() const { return _name; }
    double Length() const { return _length; }  // seconds
    bool Streamed() const { return _kind == Kind::Stream; }
    // Plays on the open device: false without one, or once its file failed to decode.
    bool Audible() const;

private:
    struct Data;
    AudioClip(std::string name, double length, Kind kind, std::string path);
    friend class AudioSource;
    friend struct AudioRegistry;

    std::string _name;
    double _length = 0;
    Kind _kind = Kind::Effect;
    std::unique_ptr<Data> _data;  // the file, and what the mixer made of it
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

class AudioSource {
public:
    AudioSource();
    ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    // Changing the clip stops the source.
    void SetClip(AudioClipPtr clip);
    const AudioClipPtr& Clip() const { return _clip; }
    // Read when Play starts.
    void SetLoop(bool loop) { _loop = loop; }
    bool Loop() const { return _loop; }
    // 0..1, clamped. Mute silences without forgetting the volume.
    void SetVolume(float volume);
    float Volume() const { return _volume; }
    void SetMute(bool mute);
    bool Mute() const { return _mute; }

    // From the beginning, also when already playing. No clip: nothing.
    void Play();
    void Stop();
    bool IsPlaying() const;
    // Seconds into the clip since Play last started it (a loop wraps); 0 when not playing.
    double time() const;

private:
    void ApplyVolume();
    int Channel();

    AudioClipPtr _clip;
    bool _loop = false;
    float _volume = 1;
    bool _mute = false;
    bool _playing = false;
    bool _playingLoop = false;
    double _startedAt = 0;
    int _channel = -1;
    uint32_t _channelGeneration = 0;
    bool _onMusic = false;  // started its stream on the music channel
};

namespace Audio {

constexpr float CHANNEL_HEADROOM = 0.5f;
constexpr int MIN_CHANNELS = 32;  // one music source, twenty effects, room to spare

// Opens the device once (later calls only report). headless: never opens one.
// Returns whether a device is open. The mixer runs mono at 44.1 kHz, the
// effects' own format, so a decoded effect takes its samples' size as floats.
bool Init(bool headless);
void Shutdown();  // for tests: closes the device; clips loaded so far go silent
bool HasDevice();

// The time seam: the app passes real (unscaled) seconds since start each
// frame; tests pass what they like.
void Update(double unscaledNow);
double Now();

// Peak limiter for interleaved float frames: instant attack, smooth release,
// output never above `threshold`.
class Limiter {
public:
    explicit Limiter(int sampleRate, float threshold = 0.95f, float releaseSeconds = 0.15f);
    void Process(float* samples, int frames, int channels);
    float Gain() const;

private:
    float _threshold;
    float _release;
    float _envelope = 0;
};

}  // namespace Audio
