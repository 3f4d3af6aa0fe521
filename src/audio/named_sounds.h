#pragma once
// Clips registered by name, shared by the music and effect players. Looked up
// by string_view without building a string, so playing allocates nothing.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/scene/log.h"

struct SoundNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

template <class SoundData>
using NamedSounds = std::unordered_map<std::string, SoundData, SoundNameHash, std::equal_to<>>;

// The entry registered as `name`; null, with the players' warning, when there is none.
template <class SoundData>
SoundData* FindSound(NamedSounds<SoundData>& sounds, std::string_view name) {
    auto it = sounds.find(name);
    if (it != sounds.end()) return &it->second;
    Debug::LogWarning("その別名は登録されていません:" + std::string(name));
    return nullptr;
}
