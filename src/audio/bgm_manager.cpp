/*
 * Plays music through a single source that exists only from Init on; before that, volume and mute
 * calls just record their values. Play by name finds the clip and hands it to the overload that
 * starts the source.
 */
#include "audio/bgm_manager.h"

void BGMManager::OnCreate() {
    RegisterInstance(this);
}

void BGMManager::Init() {
    // emplace keeps the first entry when a name occurs twice.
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
    if (SoundData* data = FindSound(soundDictionary, name)) Play(data->audioClip);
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
