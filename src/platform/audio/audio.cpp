/*
 * Plays clips through SDL_mixer on one process-wide device, and times them by a clock when no
 * device is open. Audio::Init picks a driver, opens the device and fills AudioRegistry.
 * AudioSource::Play then gets the clip's mixer data from the registry, made on first use, and
 * sends effects to a channel the source claims and streams to the single music channel. The mixed
 * floats pass through the Limiter last. Audio::Update has to keep the clock moving, because start
 * times and silent playback are measured by it. Shutdown frees the mixer data and raises the
 * generation, which makes sources drop their old channel numbers.
 */
#include "platform/audio/audio.h"
#include "platform/scene/assets.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/audio/mixer_library.h"
#include "platform/scene/log.h"

// The clip's kind decides which of the two pointers is ever filled: chunk for effects, music for
// streams.
struct AudioClip::Data {
    std::string path;            // empty: made from PCM, decoded at once
    Mix_Chunk* chunk = nullptr;  // an effect, once decoded
    Mix_Music* music = nullptr;  // a stream, once opened
    bool failed = false;         // the mixer could not read the file: plays silent
};

// Process-wide state of the device; main thread only, except `limiter`,
// which only the mixer's thread touches while the device is open.
struct AudioRegistry {
    // Set even when no device opened, so a later Init reports that result instead of trying again;
    // Shutdown clears it.
    bool initialised = false;
    bool device = false;
    uint32_t generation = 1;  // bumped when the device closes, so old channel numbers are dropped
    double now = 0;
    int frequency = 0;
    // Samples per frame in the device's output, not the number of mixer channels.
    int channels = 0;
    // Indexed by mixer channel number; true while a source holds the channel, whether or not it is
    // sounding.
    std::vector<bool> channelUsed;
    std::vector<AudioClip*> clips;            // those holding mixer data
    const AudioSource* musicOwner = nullptr;  // whose stream the music channel plays
    std::unique_ptr<Audio::Limiter> limiter;

    static AudioRegistry& Get() {
        static AudioRegistry r;
        return r;
    }

    // Hands out the lowest free number. With all 32 held, the list doubles to 64 and the next
    // source gets channel 32.
    int ClaimChannel() {
        auto it = std::find(channelUsed.begin(), channelUsed.end(), false);
        if (it == channelUsed.end()) {
            size_t grown = std::max<size_t>(channelUsed.size() * 2, Audio::MIN_CHANNELS);
            // Growing keeps the channels that are playing.
            Mixer().AllocateChannels(int(grown));
            channelUsed.resize(grown, false);
            // The resize may have moved the storage, so the old iterator is dead and the search
            // runs again.
            it = std::find(channelUsed.begin(), channelUsed.end(), false);
        }
        *it = true;
        return int(it - channelUsed.begin());
    }
    void ReleaseChannel(int ch) {
        if (ch >= 0 && size_t(ch) < channelUsed.size()) channelUsed[size_t(ch)] = false;
    }

    void Forget(AudioClip* clip) { std::erase(clips, clip); }
    static void Free(AudioClip::Data& d) {
        if (d.chunk) Mixer().FreeChunk(d.chunk);  // also halts any channel still playing it
        if (d.music) Mixer().FreeMusic(d.music);  // halts the music if it is this one
        // Null pointers let ChunkOf and MusicOf load the file again later, and keep the clip's
        // destructor from freeing twice.
        d.chunk = nullptr, d.music = nullptr;
    }
    // The chunks belong to the device's format; without it they go (a later
    // device decodes them again when they play).
    void SilenceClips() {
        // A clip made from PCM has no path to decode again, so from here on it only runs by the
        // clock.
        for (AudioClip* clip : clips) Free(*clip->_data);
        clips.clear();
        musicOwner = nullptr;
    }
    // What the mixer plays for `clip`, made on first use; null when it cannot.
    static Mix_Chunk* ChunkOf(const AudioClip& clip);
    static Mix_Music* MusicOf(const AudioClip& clip);

    // Runs on the mixer's thread with the finished mix; len is in bytes, so 4096 bytes of mono
    // floats are 1024 frames.
    static void PostMix(void*, Uint8* stream, int len) {
        AudioRegistry& r = Get();
        if (!r.limiter || r.channels <= 0) return;
        int frames = len / int(sizeof(float)) / r.channels;
        r.limiter->Process(reinterpret_cast<float*>(stream), frames, r.channels);
    }
};

namespace {

std::string AssetDir() {
    return Assets::Dir();
}

// Assembles the value byte by byte, so the host's byte order does not matter: 44 AC 00 00 gives
// 44100.
uint32_t ReadLe32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

// Length of a PCM WAV file from its header alone: the data chunk's size
// over the format chunk's bytes per second.
bool WavLength(const std::string& path, double& seconds) {
    std::ifstream in(path, std::ios::binary);
    unsigned char riff[12];
    if (!in.read(reinterpret_cast<char*>(riff), 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    uint32_t bytesPerSecond = 0;
    unsigned char head[8];
    while (in.read(reinterpret_cast<char*>(head), 8)) {
        uint32_t size = ReadLe32(head + 4);
        if (std::memcmp(head, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16)) return false;
            bytesPerSecond = ReadLe32(fmt + 8);
            // Skips what the format chunk holds beyond the 16 bytes just read, plus the pad byte
            // of an odd size. A size of 18 skips 2.
            in.seekg(std::streamoff(size - 16 + (size & 1)), std::ios::cur);
        } else if (std::memcmp(head, "data", 4) == 0) {
            // The data chunk must come after the format chunk, since the division below needs its
            // rate.
            if (bytesPerSecond == 0) return false;
            // 88200 bytes at 88200 bytes per second (mono, 16 bits, 44.1 kHz) make 1 second.
            seconds = double(size) / bytesPerSecond;
            return true;
        } else {
            in.seekg(std::streamoff(size + (size & 1)), std::ios::cur);  // chunks are padded to even sizes
        }
    }
    return false;
}

// Length of an Ogg Vorbis stream without decoding it: the last page's
// granule position counts samples, the identification header gives the rate.
bool OggVorbisLength(const std::string& path, double& seconds) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty buffer; the loop is then skipped and the zero
    // rate returns false.
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint32_t rate = 0;
    int64_t lastGranule = -1;
    size_t pos = 0;
    // A page starts with 27 fixed bytes, the last of them the number of entries in the segment
    // table that follows.
    while (pos + 27 <= data.size()) {
        const unsigned char* page = data.data() + pos;
        if (std::memcmp(page, "OggS", 4) != 0) return false;
        size_t segments = page[26];
        if (pos + 27 + segments > data.size()) return false;
        size_t body = 0;
        // The body is as long as the table's entries add up to: 255, 255 and 10 mean 520 bytes.
        for (size_t i = 0; i < segments; ++i) body += page[27 + i];
        const unsigned char* packet = page + 27 + segments;
        if (pos + 27 + segments + body > data.size()) return false;
        // The first page has to carry the Vorbis identification header; this also turns away Ogg
        // files with another codec.
        if (rate == 0) {
            if (body < 16 || packet[0] != 1 || std::memcmp(packet + 1, "vorbis", 6) != 0) return false;
            rate = ReadLe32(packet + 12);
        }
        int64_t granule = 0;
        // Little-endian, so it is built from the top byte down.
        for (int i = 7; i >= 0; --i) granule = granule << 8 | page[6 + i];
        // A granule of -1 marks a page on which no packet ends; such pages say nothing about the
        // length.
        if (granule >= 0) lastGranule = std::max(lastGranule, granule);
        pos += 27 + segments + body;
    }
    if (rate == 0 || lastGranule < 0) return false;
    seconds = double(lastGranule) / rate;
    return true;
}

// Puts a 44-byte WAV header before the samples, so that PCM clips go through the mixer's own
// loader and are converted to the device's format like any file.
std::vector<unsigned char> WavBytes(std::span<const int16_t> samples, int rate, int channels) {
    uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::vector<unsigned char> out(44 + dataBytes);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + size_t(i)] = (unsigned char)(v >> (8 * i));
    };
    auto put16 = [&](size_t at, uint32_t v) {
        out[at] = (unsigned char)v;
        out[at + 1] = (unsigned char)(v >> 8);
    };
    std::memcpy(out.data(), "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, plus the data.
    put32(4, 36 + dataBytes);
    std::memcpy(out.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, uint32_t(channels));
    put32(24, uint32_t(rate));
    put32(28, uint32_t(rate * channels * 2));
    put16(32, uint32_t(channels * 2));
    put16(34, 16);
    std::memcpy(out.data() + 36, "data", 4);
    put32(40, dataBytes);
    for (size_t i = 0; i < samples.size(); ++i) put16(44 + 2 * i, uint16_t(samples[i]));
    return out;
}

// Valid only for chunks the mixer has already converted to the device's float format: 176400 bytes
// in mono at 44.1 kHz are 44100 frames, or 1 second.
double ChunkLength(const Mix_Chunk* chunk) {
    AudioRegistry& r = AudioRegistry::Get();
    int bytesPerFrame = int(sizeof(float)) * r.channels;
    return r.frequency > 0 ? double(chunk->alen) / bytesPerFrame / r.frequency : 0;
}

}  // namespace

AudioClip::AudioClip(std::string name, double length, Kind kind, std::string path)
    : _name(std::move(name)), _length(length), _kind(kind), _data(new Data{std::move(path)}) {}

AudioClip::~AudioClip() {
    AudioRegistry& r = AudioRegistry::Get();
    // Without mixer data the clip is not in the registry's list. After a Shutdown both pointers
    // are null, so a clip that outlives the device makes no mixer call here.
    if (!_data->chunk && !_data->music) return;
    r.Forget(this);
    AudioRegistry::Free(*_data);
}

bool AudioClip::Audible() const {
    return AudioRegistry::Get().device && !_data->failed;
}

Mix_Chunk* AudioRegistry::ChunkOf(const AudioClip& clip) {
    AudioClip::Data& d = *clip._data;
    // A failed file is not tried again, so it logs one warning however often it is played.
    if (d.chunk || d.failed || d.path.empty()) return d.chunk;
    d.chunk = Mixer().LoadWAV(d.path.c_str());
    if (!d.chunk) {
        d.failed = true;
        Debug::LogWarning("Audio: cannot decode " + d.path + ": " + Mix_GetError());
        return nullptr;
    }
    // Listed so that SilenceClips can free the chunk before the device closes; the clip's
    // destructor takes it off the list.
    Get().clips.push_back(const_cast<AudioClip*>(&clip));
    return d.chunk;
}

Mix_Music* AudioRegistry::MusicOf(const AudioClip& clip) {
    AudioClip::Data& d = *clip._data;
    if (d.music || d.failed || d.path.empty()) return d.music;
    d.music = Mixer().LoadMUS(d.path.c_str());
    if (!d.music) {
        d.failed = true;
        Debug::LogWarning("Audio: cannot stream " + d.path + ": " + Mix_GetError());
        return nullptr;
    }
    Get().clips.push_back(const_cast<AudioClip*>(&clip));
    return d.music;
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path, Kind kind) {
    std::string name = std::filesystem::path(path).stem().string();
    double length = 0;
    // Only the headers are checked, so decoding can still fail at the first play; ChunkOf or
    // MusicOf then marks the clip as failed.
    if (WavLength(path, length) || OggVorbisLength(path, length))
        return std::shared_ptr<AudioClip>(new AudioClip(name, length, kind, path));
    Debug::LogWarning("Audio: cannot load " + path + ": not a WAV or Ogg Vorbis file");
    return nullptr;
}

std::shared_ptr<AudioClip> AudioClip::LoadAsset(std::string_view name, Kind kind) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(AssetDir()) / "audio";
    // The .wav wins when both exist, and the .ogg is not tried if that .wav turns out unreadable.
    for (const char* ext : {".wav", ".ogg"}) {
        fs::path p = dir / (std::string(name) + ext);
        if (std::error_code ec; fs::exists(p, ec)) return Load(p.string(), kind);
    }
    Debug::LogWarning("Audio: no clip named " + std::string(name) + " in " + dir.string());
    return nullptr;
}

std::shared_ptr<AudioClip> AudioClip::FromPcm(std::span<const int16_t> samples, int sampleRate, int channels,
                                              std::string name) {
    if (sampleRate <= 0 || channels <= 0) return nullptr;
    // Whole frames only: 88201 stereo samples count as 44100 frames, 1 second at 44.1 kHz.
    double length = double(samples.size() / size_t(channels)) / sampleRate;
    auto clip = std::shared_ptr<AudioClip>(new AudioClip(name, length, Kind::Effect, ""));
    // With no device the clip is just a length to be timed. The samples are not kept, so it stays
    // silent even if a device opens later.
    if (!AudioRegistry::Get().device) return clip;
    std::vector<unsigned char> wav = WavBytes(samples, sampleRate, channels);
    // The loader reads straight from `wav`, which must live until the call returns; the final 1
    // has the mixer close the SDL_RWops.
    Mix_Chunk* mix = Mixer().LoadWAV_RW(SDL_RWFromConstMem(wav.data(), int(wav.size())), 1);
    if (!mix) {
        Debug::LogWarning("Audio: cannot use PCM clip " + name + ": " + Mix_GetError());
        return nullptr;
    }
    clip->_data->chunk = mix;
    // Conversion to the device's rate can shift the length slightly, so it is taken from the
    // result.
    clip->_length = ChunkLength(mix);
    AudioRegistry::Get().clips.push_back(clip.get());
    return clip;
}

AudioSource::AudioSource() = default;

AudioSource::~AudioSource() {
    // Halts the sound while the channel is still held, so its next owner gets it quiet.
    Stop();
    if (AudioRegistry::Get().musicOwner == this) AudioRegistry::Get().musicOwner = nullptr;
    AudioRegistry& r = AudioRegistry::Get();
    // A number from an earlier device may by now belong to another source, so it is released only
    // if the generation matches.
    if (_channel >= 0 && _channelGeneration == r.generation) r.ReleaseChannel(_channel);
}

int AudioSource::Channel() {
    AudioRegistry& r = AudioRegistry::Get();
    if (!r.device) return -1;
    // Claimed at the first effect played and kept until the source is destroyed. The registry
    // starts at generation 1 and sources at 0, so a new source never matches by chance.
    if (_channel < 0 || _channelGeneration != r.generation) {
        _channel = r.ClaimChannel();
        _channelGeneration = r.generation;
    }
    return _channel;
}

void AudioSource::SetClip(AudioClipPtr clip) {
    // Comes before the old clip is dropped: this may be its last reference, and its destructor
    // frees data the mixer could be playing.
    Stop();
    _clip = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
    // clamp would let NaN through, so values that are not finite become 0.
    _volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    ApplyVolume();
}

void AudioSource::SetMute(bool mute) {
    _mute = mute;
    ApplyVolume();
}

void AudioSource::ApplyVolume() {
    AudioRegistry& r = AudioRegistry::Get();
    if (!r.device) return;
    // The mixer's scale ends at 128, so full volume gives 1.0 * 0.5 * 128 = 64.
    int v = _mute ? 0 : int(std::lround(_volume * Audio::CHANNEL_HEADROOM * MIX_MAX_VOLUME));
    // A source whose stream has been replaced must not change the volume of the new one.
    if (_onMusic && r.musicOwner == this)
        Mixer().VolumeMusic(v);
    else if (_channel >= 0 && _channelGeneration == r.generation)
        Mixer().Volume(_channel, v);
}

void AudioSource::Play() {
    if (!_clip) return;
    Stop();
    // Set before the mixer is involved: with no device, or a clip that cannot be decoded, the
    // returns below leave the source playing by the clock.
    _playing = true;
    // Fixed for this run; SetLoop takes effect at the next Play.
    _playingLoop = _loop;
    _startedAt = Audio::Now();
    AudioRegistry& r = AudioRegistry::Get();
    if (!r.device) return;
    int result = 0;
    if (_clip->Streamed()) {
        Mix_Music* music = AudioRegistry::MusicOf(*_clip);
        if (!music) return;
        // Taking ownership also ends the previous owner's run, as its IsPlaying now returns false.
        // Both fields must be set before ApplyVolume, which uses them to choose the music volume.
        r.musicOwner = this;
        _onMusic = true;
        ApplyVolume();
        result = Mixer().PlayMusic(music, _loop ? -1 : 0);
    } else {
        Mix_Chunk* chunk = AudioRegistry::ChunkOf(*_clip);
        // Channel() must run before ApplyVolume and PlayChannel, which both use the _channel it
        // sets.
        if (!chunk || Channel() < 0) return;
        ApplyVolume();
        result = Mixer().PlayChannel(_channel, chunk, _loop ? -1 : 0);
    }
    // PlayChannel returns the channel number on success, so only negative values are failures.
    if (result < 0) {
        Debug::LogWarning("Audio: cannot play " + _clip->Name() + ": " + Mix_GetError());
        _playing = false;
    }
}

void AudioSource::Stop() {
    AudioRegistry& r = AudioRegistry::Get();
    if (_playing && r.device) {
        // Only the current owner may halt the music; otherwise stopping an old source would cut
        // off a newer stream.
        if (_onMusic && r.musicOwner == this)
            Mixer().HaltMusic();
        else if (!_onMusic && _channel >= 0 && _channelGeneration == r.generation)
            Mixer().HaltChannel(_channel);
    }
    if (r.musicOwner == this) r.musicOwner = nullptr;
    _onMusic = false;
    _playing = false;
}

bool AudioSource::IsPlaying() const {
    if (!_playing || !_clip) return false;
    AudioRegistry& r = AudioRegistry::Get();
    if (r.device && _onMusic) return r.musicOwner == this && Mixer().PlayingMusic() != 0;
    // An effect without a chunk falls through to the clock, even with a device open.
    if (r.device && _clip->_data->chunk && _channel >= 0 && _channelGeneration == r.generation)
        return Mixer().Playing(_channel) != 0;
    // A 2 second clip started at 10 counts as playing until the clock reaches 12; a loop goes on
    // until Stop.
    return _playingLoop || Audio::Now() - _startedAt < _clip->Length();
}

double AudioSource::time() const {
    if (!IsPlaying()) return 0;
    // The clock is whatever Update was given, so it may have gone backwards.
    double t = std::max(0.0, Audio::Now() - _startedAt);
    double length = _clip->Length();
    // A 2.5 second loop is at 1.0 after 6 seconds. A length of zero skips fmod, which would return
    // NaN.
    return _playingLoop && length > 0 ? std::fmod(t, length) : t;
}

namespace {

bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// Drivers worth trying here, best first. Chosen before SDL probes them all
// itself: ALSA opened on a machine without a sound card prints its errors to
// the terminal. SDL_AUDIODRIVER, when set, is the only one tried.
std::vector<std::string> CandidateDrivers() {
    if (const char* forced = std::getenv("SDL_AUDIODRIVER"); forced && *forced) return {forced};
    std::vector<std::string> out;
    std::string runtime = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    if (!runtime.empty() && Exists(runtime + "/pipewire-0")) out.push_back("pipewire");
    if (std::getenv("PULSE_SERVER") || (!runtime.empty() && Exists(runtime + "/pulse/native")))
        out.push_back("pulseaudio");
    std::ifstream cards("/proc/asound/cards");
    std::string first;
    // "--- no soundcards ---" when there is none, " 0 [PCH ..." per card otherwise.
    if (cards && std::getline(cards, first) && first.find("no soundcards") == std::string::npos &&
        !first.empty())
        out.push_back("alsa");
    return out;
}

// Float mixing: the channels add up past 1.0 unclipped and the limiter
// brings the sum back before the device sees it. Mono at 44.1 kHz, as every
// clip of the game is stored: a decoded effect is its samples as floats, no
// more (SDL spreads mono over the speakers).
constexpr int RATE = 44100, CHANNELS = 1;

// The name of the driver whose device opened, or empty (nothing left open).
std::string OpenDevice() {
    std::vector<std::string> drivers = CandidateDrivers();
    std::string error;
    // The mixer library is loaded only when there is a driver to try.
    if (!drivers.empty() && !LoadMixer(error)) {
        Debug::LogWarning("Audio: " + error);
        return {};
    }
    for (const std::string& driver : drivers) {
        // SDL reads this hint when the audio subsystem starts, so it has to be set before each
        // attempt.
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) continue;
        Mixer().Init(MIX_INIT_OGG);
        // The final 0 forbids changes to the format, so SDL converts for the hardware and the mix
        // stays float. 1024 frames are about 23 ms.
        if (Mixer().OpenAudioDevice(RATE, AUDIO_F32SYS, CHANNELS, 1024, nullptr, 0) == 0) return driver;
        // Undone in reverse order, so the next driver starts from a closed subsystem.
        Mixer().Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    return {};
}

}  // namespace

namespace Audio {

bool Init(bool headless) {
    AudioRegistry& r = AudioRegistry::Get();
    if (r.initialised) return r.device;
    r.initialised = true;
    if (headless) {
        Debug::Log("Audio: headless, no device");
        return false;
    }
    std::string driver = OpenDevice();
    if (driver.empty()) {
        Debug::Log("Audio: no sound device; sounds run silent");
        return false;
    }
    Uint16 format = 0;
    Mixer().QuerySpec(&r.frequency, &format, &r.channels);
    // Must exist before SetPostMix installs the callback, which can run on the mixer's thread at
    // once.
    r.limiter = std::make_unique<Limiter>(r.frequency);
    // Sized by the count the mixer returns, so the list matches the channels that really exist.
    r.channelUsed.assign(size_t(Mixer().AllocateChannels(MIN_CHANNELS)), false);
    // PostMix treats the stream as floats, so it is installed for that format only.
    Mixer().SetPostMix(format == AUDIO_F32SYS ? &AudioRegistry::PostMix : nullptr, nullptr);
    r.device = true;
    Debug::Log("Audio: " + driver + " device open, " + std::to_string(r.frequency) + " Hz, " +
               std::to_string(r.channels) + " channels, " + std::to_string(r.channelUsed.size()) +
               " mixer channels");
    return true;
}

void Shutdown() {
    AudioRegistry& r = AudioRegistry::Get();
    if (r.device) {
        Mixer().HaltChannel(-1);
        Mixer().SetPostMix(nullptr, nullptr);
        // Needs the mixer still open, as it frees chunks and music through it.
        r.SilenceClips();
        Mixer().CloseAudio();
        Mixer().Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // Released after the device has closed, when the mixer's thread can no longer be using it.
    r.limiter.reset();
    r.channelUsed.clear();
    r.device = false;
    r.initialised = false;
    // A source still holding channel 3 now sees a mismatch and claims a new one, instead of
    // driving a channel that another source may own.
    ++r.generation;
}

bool HasDevice() {
    return AudioRegistry::Get().device;
}

void Update(double unscaledNow) {
    AudioRegistry::Get().now = unscaledNow;
}
double Now() {
    return AudioRegistry::Get().now;
}

// The release is a factor per frame: at 44.1 kHz and 0.15 s the envelope falls to about 37% in
// 6615 frames. The 1 ms minimum avoids a division by zero.
Limiter::Limiter(int sampleRate, float threshold, float releaseSeconds)
    : _threshold(threshold),
      _release(std::exp(-1.0f / (std::max(releaseSeconds, 1e-3f) * float(sampleRate)))) {}

void Limiter::Process(float* samples, int frames, int channels) {
    for (int f = 0; f < frames; ++f) {
        float* frame = samples + size_t(f) * size_t(channels);
        float peak = 0;
        // One peak for the whole frame gives its channels the same gain, which keeps their
        // balance.
        for (int c = 0; c < channels; ++c) peak = std::max(peak, std::fabs(frame[c]));
        // The envelope never sits below the current peak, so the output
        // never exceeds the threshold; it falls back slowly to avoid pumping.
        _envelope = std::max(peak, _envelope * _release);
        if (_envelope > _threshold) {
            // A peak of 1.9 with a threshold of 0.95 gives a gain of 0.5, which brings that sample
            // to 0.95.
            float g = _threshold / _envelope;
            for (int c = 0; c < channels; ++c) frame[c] *= g;
        }
    }
}

// The gain used on the last processed frame; 1 means the limiter is idle.
float Limiter::Gain() const {
    return _envelope > _threshold ? _threshold / _envelope : 1.0f;
}

}  // namespace Audio
