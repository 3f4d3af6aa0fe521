#include "platform/audio/mixer_library.h"

#include <dlfcn.h>

namespace {

// The soname the build links against (libsdl2-mixer-dev).
constexpr const char* LIBRARY = "libSDL2_mixer-2.0.so.0";

MixerLibrary gMixer{};

template <typename F>
bool Bind(void* lib, const char* name, F& out, std::string& missing) {
    out = reinterpret_cast<F>(dlsym(lib, name));
    if (!out) missing = std::string(LIBRARY) + " has no " + name;
    return out != nullptr;
}

bool Load(MixerLibrary& m, std::string& error) {
    void* lib = dlopen(LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* why = dlerror();
        error = why ? why : std::string("cannot load ") + LIBRARY;
        return false;
    }
    return Bind(lib, "Mix_Init", m.Init, error) && Bind(lib, "Mix_Quit", m.Quit, error) &&
           Bind(lib, "Mix_OpenAudioDevice", m.OpenAudioDevice, error) &&
           Bind(lib, "Mix_CloseAudio", m.CloseAudio, error) &&
           Bind(lib, "Mix_QuerySpec", m.QuerySpec, error) &&
           Bind(lib, "Mix_AllocateChannels", m.AllocateChannels, error) &&
           Bind(lib, "Mix_SetPostMix", m.SetPostMix, error) && Bind(lib, "Mix_LoadWAV", m.LoadWAV, error) &&
           Bind(lib, "Mix_LoadWAV_RW", m.LoadWAV_RW, error) && Bind(lib, "Mix_LoadMUS", m.LoadMUS, error) &&
           Bind(lib, "Mix_FreeChunk", m.FreeChunk, error) && Bind(lib, "Mix_FreeMusic", m.FreeMusic, error) &&
           Bind(lib, "Mix_PlayChannel", m.PlayChannel, error) &&
           Bind(lib, "Mix_PlayMusic", m.PlayMusic, error) &&
           Bind(lib, "Mix_HaltChannel", m.HaltChannel, error) &&
           Bind(lib, "Mix_HaltMusic", m.HaltMusic, error) && Bind(lib, "Mix_Playing", m.Playing, error) &&
           Bind(lib, "Mix_PlayingMusic", m.PlayingMusic, error) && Bind(lib, "Mix_Volume", m.Volume, error) &&
           Bind(lib, "Mix_VolumeMusic", m.VolumeMusic, error);
}

}  // namespace

bool LoadMixer(std::string& error) {
    static std::string failure;
    static const bool loaded = Load(gMixer, failure);
    if (!loaded) error = failure;
    return loaded;
}

const MixerLibrary& Mixer() {
    return gMixer;
}
