#include "audio/se_manager.h"

#include "platform/scene/time.h"

void SEManager::OnCreate() {
    RegisterInstance(this);
}

void SEManager::Init() {
    for (auto& slot : audioSourceList) {
        slot = std::make_unique<AudioSource>();
        slot->SetVolume(volumn);
    }
    for (const SoundData& data : soundDatas) soundDictionary.emplace(data.name, data);
}

void SEManager::SetVolumn(float inVolumn) {
    for (auto& source : audioSourceList)
        if (source) source->SetVolume(inVolumn);
    volumn = inVolumn;
}

void SEManager::SetMute(bool mute) {
    for (auto& source : audioSourceList)
        if (source) source->SetMute(mute);
    isMute = mute;
}

void SEManager::Play(std::string_view name) {
    SoundData* data = FindSound(soundDictionary, name);
    if (!data) return;
    float now = float(Time::realtimeSinceStartup());
    if (now - data->playedTime < playableDistance) return;
    data->playedTime = now;
    Play(data->audioClip);
}

void SEManager::Play(const AudioClipPtr& clip) {
    AudioSource* source = GetUnusedAudioSource();
    if (!source) return;
    source->SetClip(clip);
    source->SetLoop(false);
    source->Play();
}

void SEManager::Stop() {
    for (auto& source : audioSourceList)
        if (source) source->Stop();
}

AudioSource* SEManager::GetUnusedAudioSource() {
    for (auto& source : audioSourceList)
        if (source && !source->IsPlaying()) return source.get();
    return nullptr;
}
