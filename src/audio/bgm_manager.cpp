#include "audio/bgm_manager.h"

#include "platform/log.h"

void BGMManager::OnCreate() {
    RegisterInstance(this);
}

void BGMManager::Init() {
    for (const SoundData& data : soundDatas) soundDictionary.emplace(data.name, data);
    audioSource = std::make_unique<AudioSource>();
    SetVolumn(volumn);
}

void BGMManager::SetVolumn(float inVolumn) {
    if (audioSource) audioSource->SetVolume(inVolumn);
    volumn = inVolumn;
}

void BGMManager::SetMute(bool mute) {
    if (audioSource) audioSource->SetMute(mute);
    _isMute = mute;
}

void BGMManager::Play(std::string_view name) {
    auto it = soundDictionary.find(std::string(name));
    if (it == soundDictionary.end()) {
        Debug::LogWarning("その別名は登録されていません:" + std::string(name));
        return;
    }
    Play(it->second.audioClip);
}

void BGMManager::Play(const AudioClipPtr& clip) {
    if (!audioSource) return;
    audioSource->SetClip(clip);
    audioSource->SetLoop(true);
    audioSource->Play();
}

void BGMManager::Stop() {
    if (audioSource) audioSource->Stop();
}
