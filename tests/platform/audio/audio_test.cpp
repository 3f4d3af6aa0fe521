/*
 * Checks playback with and without a device. Headless, a source has no sound to follow, so whether
 * it plays is worked out from the clip's length and the time last given to Audio::Update; the
 * tests move that clock by hand. Others run the real mixer on SDL's dummy driver, or name a driver
 * that cannot open and expect the headless behaviour. The audio system is global, so tests that
 * use it shut it down before starting it their own way and again at the end. The limiter is tested
 * alone, on plain sample buffers.
 */
#include "platform/audio/audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "core/consts.h"
#include "platform/scene/log.h"
#include "support/temp_dir.h"

namespace {

constexpr int kRate = 22050;

// Mono samples, seconds times kRate of them: 0.5 gives 11025. Silent logic needs only the length,
// so the content does not matter.
AudioClipPtr Silence(double seconds) {
    std::vector<int16_t> pcm(size_t(seconds * kRate), 0);
    return AudioClip::FromPcm(pcm, kRate, 1, "silence");
}

class HeadlessAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears whatever an earlier test left running. Init returns whether a device opened, so
        // false is the right answer to a headless start, and Update(0) then sets the clock back.
        Audio::Shutdown();
        ASSERT_FALSE(Audio::Init(true));
        Audio::Update(0);
    }
    void TearDown() override { Audio::Shutdown(); }
};

// A clip plays from its start up to, but not including, its end: one second started at 10 is
// playing at 10.999 and over at 11.0. A second Play at 10.9 counts from there and ends at 11.9.
TEST_F(HeadlessAudioTest, PlayingLastsTheClipsLengthOfUnscaledTime) {
    struct Step {
        enum { Play, Stop, Loop, NoLoop } action;
        double at;
    };
    struct Probe {
        double at;
        bool playing;
    };
    // Steps and probes must both be in rising order of time, because a single index walks the
    // steps while the probes go by.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        {"once", {{Step::Play, 10}}, {{9.99, false}, {10, true}, {10.999, true}, {11.0, false}, {50, false}}},
        {"looping", {{Step::Loop, 0}, {Step::Play, 10}}, {{10.5, true}, {11.5, true}, {1000, true}}},
        {"stopped", {{Step::Play, 10}, {Step::Stop, 10.4}}, {{10.3, true}, {10.4, false}, {10.5, false}}},
        {"loop stopped", {{Step::Loop, 0}, {Step::Play, 1}, {Step::Stop, 30}}, {{29, true}, {30, false}}},
        {"replay restarts",
         {{Step::Play, 10}, {Step::Play, 10.9}},
         {{11.5, true}, {11.899, true}, {11.9, false}}},
        {"play after the end", {{Step::Play, 1}, {Step::Play, 5}}, {{2.5, false}, {5.5, true}, {6.0, false}}},
        // Loop is read when Play starts, as the mixer does.
        {"loop set while playing", {{Step::Play, 10}, {Step::Loop, 10.5}}, {{10.9, true}, {11.0, false}}},
        {"loop cleared while looping",
         {{Step::Loop, 0}, {Step::Play, 10}, {Step::NoLoop, 10.5}},
         {{99, true}}},
    };
    AudioClipPtr clip = Silence(1.0);
    ASSERT_TRUE(clip);
    EXPECT_DOUBLE_EQ(clip->Length(), 1.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioSource source;
        source.SetClip(clip);
        size_t s = 0;
        for (const Probe& p : c.probes) {
            // Steps due at the very time of a probe are applied before it, so a Stop at 10.4
            // already shows at 10.4.
            for (; s < c.steps.size() && c.steps[s].at <= p.at; ++s) {
                // The clock goes to the step's own time first, since Play starts counting from the
                // last Update. In "play after the end" the clock stands at 2.5 when the second
                // Play comes; without this line that Play would end at 3.5, and the probe at 5.5
                // would fail.
                Audio::Update(c.steps[s].at);
                switch (c.steps[s].action) {
                    case Step::Play:
                        source.Play();
                        break;
                    case Step::Stop:
                        source.Stop();
                        break;
                    case Step::Loop:
                        source.SetLoop(true);
                        break;
                    case Step::NoLoop:
                        source.SetLoop(false);
                        break;
                }
            }
            Audio::Update(p.at);
            EXPECT_EQ(source.IsPlaying(), p.playing) << "at " << p.at;
        }
    }
}

TEST_F(HeadlessAudioTest, NothingToPlay) {
    AudioSource empty;
    empty.Play();
    EXPECT_FALSE(empty.IsPlaying());

    // A clip without samples is over the moment it starts.
    AudioSource zero;
    zero.SetClip(Silence(0));
    zero.Play();
    EXPECT_FALSE(zero.IsPlaying());

    AudioSource switched;
    switched.SetClip(Silence(1));
    switched.Play();
    switched.SetClip(Silence(1));  // a new clip stops the old one
    EXPECT_FALSE(switched.IsPlaying());

    // Missing files, unknown names and impossible formats give a null clip, which callers have to
    // check for.
    EXPECT_EQ(AudioClip::Load("/nonexistent/clip.wav"), nullptr);
    EXPECT_EQ(AudioClip::LoadAsset("NoSuchClip"), nullptr);
    EXPECT_EQ(AudioClip::FromPcm({}, 0, 1, "bad rate"), nullptr);
}

TEST_F(HeadlessAudioTest, VolumeAndMuteAreIndependent) {
    AudioSource s;
    struct Case {
        float set;
        float expected;
    };
    // Volumes are held between 0 and 1. NaN needs its own care, because it fails every comparison
    // and would slip through a plain clamp.
    for (Case c : {Case{0.25f, 0.25f}, {1.5f, 1.0f}, {-0.5f, 0.0f}, {std::nanf(""), 0.0f}}) {
        s.SetVolume(c.set);
        EXPECT_EQ(s.Volume(), c.expected) << c.set;
    }
    s.SetVolume(0.7f);
    s.SetMute(true);
    EXPECT_EQ(s.Volume(), 0.7f);  // muting keeps the volume
    s.SetVolume(0.3f);
    EXPECT_TRUE(s.Mute());  // and setting a volume does not unmute
    s.SetMute(false);
    EXPECT_EQ(s.Volume(), 0.3f);

    // A muted source still plays, silently: the effect pool counts it as busy.
    s.SetMute(true);
    s.SetClip(Silence(1));
    s.Play();
    EXPECT_TRUE(s.IsPlaying());
}

TEST_F(HeadlessAudioTest, GameClipsAreThere) {
    struct Case {
        std::string_view name;
        double minSeconds, maxSeconds;
    };
    // The ranges are wide: they catch a missing, truncated or mixed-up sound, such as a click in
    // place of the music, but not a slightly different length.
    const Case cases[] = {
        {Consts::BGM_MENU, 30, 90},
        {Consts::BGM_STAGE, 20, 90},
        {Consts::SE_BUTTON_CLICK, 0.02, 0.3},
        {Consts::SE_GAME_START, 0.2, 2.5},
        {Consts::SE_GAME_CLEAR, 0.5, 4},
        {Consts::SE_GAME_OVER, 0.5, 4},
        {Consts::SE_SPAWN_BLOCK, 0.02, 0.5},
        {Consts::SE_TOUCH_BLOCK, 0.02, 0.5},
        {Consts::SE_ITEM_GET, 0.2, 2},
        {Consts::SE_EVOLUTION, 0.1, 1},
        {Consts::SE_RELEASE_BLOCK, 0.05, 0.6},
    };
    for (const Case& c : cases) {
        AudioClipPtr clip = AudioClip::LoadAsset(c.name);
        ASSERT_TRUE(clip) << c.name;
        EXPECT_EQ(clip->Name(), c.name);
        EXPECT_GE(clip->Length(), c.minSeconds) << c.name;
        EXPECT_LE(clip->Length(), c.maxSeconds) << c.name;
    }
}

TEST_F(HeadlessAudioTest, LengthComesFromTheHeaderAlone) {
    // The source directory comes from the build, so the test does not depend on where it is run.
    auto clip = AudioClip::Load(std::string(ORCHARD_SOURCE_DIR) + "/tests/platform/audio/data/chime.ogg");
    ASSERT_TRUE(clip);
    EXPECT_NEAR(clip->Length(), 0.75, 0.001);

    // A file that only claims to be Ogg.
    TempDir tmp;
    std::string fake = tmp / "fake.ogg";
    FILE* f = std::fopen(fake.c_str(), "wb");
    // The first four bytes are Ogg's real page marker, so a loader that looked no further would
    // accept the file.
    std::fputs("OggS but nothing after it", f);
    std::fclose(f);
    EXPECT_EQ(AudioClip::Load(fake), nullptr);

    // A WAV whose header ends before its data chunk.
    std::string cut = tmp / "cut.wav";
    f = std::fopen(cut.c_str(), "wb");
    std::fputs("RIFF\x24\x00\x00\x00WAVEfmt ", f);
    std::fclose(f);
    EXPECT_EQ(AudioClip::Load(cut), nullptr);
}

TEST(AudioLimiterTest, LoudSumsAreHeldUnderTheThresholdAndQuietOnesPassUntouched) {
    // One second of interleaved stereo at the limiter's rate.
    constexpr int kFrames = 44100, kCh = 2;
    // Twenty effects at once, each near full scale.
    std::vector<float> loud(size_t(kFrames) * kCh);
    for (int f = 0; f < kFrames; ++f)
        for (int e = 0; e < 20; ++e) {
            // Twenty waves of 0.7 can add up to 14 times full scale. Their frequencies differ, so
            // the sum swells and fades instead of staying at one level.
            float v = 0.7f * std::sin(float(f) * (0.01f + 0.003f * float(e)));
            loud[size_t(f) * kCh] += v;
            loud[size_t(f) * kCh + 1] += v;
        }
    // One limiter serves all three calls below, because its gain carries over from one buffer to
    // the next. Process works in place.
    Audio::Limiter limiter(44100);
    limiter.Process(loud.data(), kFrames, kCh);
    float peak = 0;
    for (float v : loud) peak = std::max(peak, std::fabs(v));
    // The small margin allows for float rounding at the ceiling.
    EXPECT_LE(peak, 0.95f + 1e-6f);
    EXPECT_GT(peak, 0.5f);  // limited, not silenced

    // After a second of quiet the gain is back to one, and quiet audio is exact.
    std::vector<float> quiet(size_t(kFrames) * kCh);
    for (size_t i = 0; i < quiet.size(); ++i) quiet[i] = 0.3f * std::sin(float(i) * 0.02f);
    // This pass is only for recovery: its early samples may still be turned down, so just the
    // final gain is checked. That gain has to reach exactly one, not merely come near it, or the
    // second pass could not match its input bit for bit.
    std::vector<float> first = quiet;
    limiter.Process(first.data(), kFrames, kCh);
    EXPECT_EQ(limiter.Gain(), 1.0f);
    std::vector<float> second = quiet;
    limiter.Process(second.data(), kFrames, kCh);
    EXPECT_EQ(second, quiet);
}

// The real mixer on SDL's dummy driver: enough channels for the music and a
// full effect pool, each source on its own channel.
TEST(AudioDeviceTest, TwentyOneSourcesPlayAtOnce) {
    Audio::Shutdown();
    // The final 0 keeps a driver that the environment already names.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!Audio::Init(false)) GTEST_SKIP() << "no dummy audio driver";
    {
        // Five seconds, so that no source runs out while the others are being started and checked.
        std::vector<int16_t> pcm(kRate * 5);
        for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = int16_t(8000 * std::sin(double(i) * 0.05));
        AudioClipPtr clip = AudioClip::FromPcm(pcm, kRate, 1, "tone");
        ASSERT_TRUE(clip && clip->Audible());
        EXPECT_NEAR(clip->Length(), 5.0, 0.01);
        // All the sources share one clip, so playing state has to belong to the source and not to
        // the clip.
        std::vector<AudioSource> sources(21);
        for (auto& s : sources) {
            s.SetClip(clip);
            s.SetVolume(1);
            s.Play();
        }
        for (auto& s : sources) EXPECT_TRUE(s.IsPlaying());
        // Stopping one source must halt its own channel and leave its neighbour's alone.
        sources[3].Stop();
        EXPECT_FALSE(sources[3].IsPlaying());
        EXPECT_TRUE(sources[4].IsPlaying());

        auto menu = AudioClip::LoadAsset(Consts::BGM_MENU);
        ASSERT_TRUE(menu && menu->Audible());
        EXPECT_GE(menu->Length(), 30);
    }
    // The block has closed, so the sources and clips are gone before the mixer is shut down.
    Audio::Shutdown();
}

// Music streams on the mixer's one music channel: a second stream takes it
// over, effects keep their own channels, and stopping the music leaves them.
TEST(AudioDeviceTest, StreamsShareTheMusicChannelBesideEffects) {
    Audio::Shutdown();
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!Audio::Init(false)) GTEST_SKIP() << "no dummy audio driver";
    {
        // Streaming has to be asked for; the click below, loaded without a kind, is not streamed.
        AudioClipPtr menu = AudioClip::LoadAsset(Consts::BGM_MENU, AudioClip::Kind::Stream);
        AudioClipPtr stage = AudioClip::LoadAsset(Consts::BGM_STAGE, AudioClip::Kind::Stream);
        AudioClipPtr click = AudioClip::LoadAsset(Consts::SE_BUTTON_CLICK);
        ASSERT_TRUE(menu && stage && click);
        EXPECT_TRUE(menu->Streamed());
        EXPECT_FALSE(click->Streamed());
        AudioSource music, other, effect;
        music.SetClip(menu);
        music.SetLoop(true);
        music.Play();
        effect.SetClip(click);
        effect.Play();
        EXPECT_TRUE(music.IsPlaying());
        EXPECT_TRUE(effect.IsPlaying());
        other.SetClip(stage);
        other.Play();
        // The looping music was never stopped by its owner, yet it must report that it lost the
        // channel.
        EXPECT_FALSE(music.IsPlaying());
        EXPECT_TRUE(other.IsPlaying());
        music.Stop();  // no longer its channel: the other stream plays on
        EXPECT_TRUE(other.IsPlaying());
        other.Stop();
        EXPECT_FALSE(other.IsPlaying());
        // The click does not loop and lasts 0.3 seconds at most, so this holds only while the
        // steps above run without a wait.
        EXPECT_TRUE(effect.IsPlaying());
        music.Play();  // from the beginning, on the channel again
        EXPECT_TRUE(music.IsPlaying());
    }
    Audio::Shutdown();
}

// A machine whose device will not open runs exactly like a headless one.
TEST(AudioDeviceTest, NoDeviceFallsBackToSilentLogic) {
    Audio::Shutdown();
    const char* was = std::getenv("SDL_AUDIODRIVER");
    // Copied, because the setenv below may invalidate the pointer getenv returned.
    std::string saved = was ? was : "";
    // The 1 replaces a driver already set, unlike in the tests above.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    // Empties the log, so the line found below must come from this Init.
    Debug::TakeLines();
    EXPECT_FALSE(Audio::Init(false));
    // Put back at once for later tests. A variable that was not set is removed, not left empty.
    was ? setenv("SDL_AUDIODRIVER", saved.c_str(), 1) : unsetenv("SDL_AUDIODRIVER");
    EXPECT_FALSE(Audio::HasDevice());
    bool logged = false;
    for (const auto& l : Debug::TakeLines()) logged |= l.find("sounds run silent") != std::string::npos;
    EXPECT_TRUE(logged);

    // Half a second started at 3 is still playing at 3.4 and over at 3.5, the same rule as in the
    // headless tests.
    Audio::Update(3);
    AudioSource s;
    s.SetClip(Silence(0.5));
    s.Play();
    Audio::Update(3.4);
    EXPECT_TRUE(s.IsPlaying());
    Audio::Update(3.5);
    EXPECT_FALSE(s.IsPlaying());
    Audio::Shutdown();
}

}  // namespace
