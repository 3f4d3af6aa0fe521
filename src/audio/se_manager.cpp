/*
 * Plays effects on a pool of sources that Init creates. A call by name goes through the dictionary
 * and the repeat guard, then passes its clip to the overload that takes a free source; a clip
 * passed in directly skips the guard.
 */
#include "audio/se_manager.h"

#include <algorithm>

#include "core/sound_effects.h"
#include "platform/scene/time.h"

void SEManager::OnCreate() {
    // Only the instance that gets registered installs the hook. The lambda looks up Instance on
    // each call, so it does nothing while there is none.
    if (!RegisterInstance(this)) return;
    SoundEffects::SetPlayer([](std::string_view name, float gain) {
        if (SEManager* se = Instance.get()) se->Play(name, gain);
    });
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
    Play(name, 1.0f);
}

void SEManager::Play(std::string_view name, float gain) {
    SoundData* data = FindSound(soundDictionary, name);
    if (!data) return;
    float now = float(Time::realtimeSinceStartup());
    // With the default 0.2, an effect started at 10.0 s is refused at 10.1 s and passes at 10.3 s.
    if (now - data->playedTime < playableDistance) return;
    // Stamped before a source is sought, so a request dropped for lack of one also holds off the
    // next.
    data->playedTime = now;
    Play(data->audioClip, gain);
}

void SEManager::Play(const AudioClipPtr& clip, float gain) {
    AudioSource* source = GetUnusedAudioSource();
    if (!source) return;
    // Set on each start, because a reused source still has the level of its last sound. At volume
    // 0.5 a gain of 0.4 gives 0.2, and a gain of 3 counts as 1.
    source->SetVolume(volumn * std::clamp(gain, 0.0f, 1.0f));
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
