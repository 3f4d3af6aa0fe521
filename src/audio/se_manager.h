#pragma once
// Short sound effects on a fixed pool of twenty sources. An effect does not
// start twice within `playableDistance` seconds of real time, and when every
// source is busy a new effect is dropped rather than cutting one off.

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "audio/named_sounds.h"
#include "core/manager.h"
#include "platform/audio/audio.h"
#include "platform/scene/scene.h"

class SEManager : public Component, public Manager<SEManager> {
public:
    static constexpr int SOURCE_COUNT = 20;

    struct SoundData {
        std::string name;
        AudioClipPtr audioClip;
        float playedTime = 0;  // real seconds since start of the last start that passed the guard
    };

    // Scene values.
    std::vector<SoundData> soundDatas;
    float playableDistance = 0.2f;  // seconds
    float volumn = 0.5f;

    void OnCreate() override;

    // Fills the pool (each source at `volumn`), then registers `soundDatas` by name.
    void Init();
    void SetVolumn(float inVolumn);
    float GetVolumn() const { return volumn; }
    void SetMute(bool mute);
    bool IsMute() const { return isMute; }
    float PreMuteVol() const { return _preMuteVol; }
    void SetPreMuteVol(float v) { _preMuteVol = v; }

    void Play(std::string_view name);
    // The same at `gain` (0..1) of the effect volume, for sounds that follow
    // how hard something happened.
    void Play(std::string_view name, float gain);
    void Play(const AudioClipPtr& clip, float gain = 1);
    void Stop();

    const NamedSounds<SoundData>& SoundDictionary() const { return soundDictionary; }
    // Slot i of the pool; null before Init.
    const AudioSource* Source(int i) const { return audioSourceList[size_t(i)].get(); }

private:
    AudioSource* GetUnusedAudioSource();

    std::array<std::unique_ptr<AudioSource>, SOURCE_COUNT> audioSourceList;
    NamedSounds<SoundData> soundDictionary;
    bool isMute = false;
    float _preMuteVol = 0;
};
