#pragma once
// Music: one looping track at a time on a single source.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "audio/named_sounds.h"
#include "core/manager.h"
#include "platform/audio/audio.h"
#include "platform/scene/scene.h"

class BGMManager : public Component, public Manager<BGMManager> {
public:
    struct SoundData {
        std::string name;
        AudioClipPtr audioClip;
    };

    // Scene values.
    std::vector<SoundData> soundDatas;
    float volumn = 0.5f;

    void OnCreate() override;

    // Registers `soundDatas` by name and makes the source.
    void Init();
    void SetVolumn(float inVolumn);
    float GetVolumn() const { return volumn; }
    void SetMute(bool mute);
    bool IsMute() const { return _isMute; }
    float PreMuteVol() const { return _preMuteVol; }
    void SetPreMuteVol(float v) { _preMuteVol = v; }

    // Restarts from the beginning, also when the same track already plays.
    void Play(std::string_view name);
    void Play(const AudioClipPtr& clip);
    void Stop();

    // Null before Init.
    const AudioSource* Source() const { return audioSource.get(); }

private:
    std::unique_ptr<AudioSource> audioSource;
    NamedSounds<SoundData> soundDictionary;
    bool _isMute = false;
    float _preMuteVol = 0;
};
