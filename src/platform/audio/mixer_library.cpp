/*
 * Fills one process-wide table with SDL_mixer's functions at run time, so callers reach the
 * library through Mixer() instead of linking to it.
 */
#include "platform/audio/mixer_library.h"

#include "platform/scene/shared_library.h"

namespace {

// Zero-initialised: the pointers are null until LoadMixer binds them.
MixerLibrary gMixer{};

// The && chain stops at the first name that fails, leaving its reason in `error` and the later
// pointers unset.
bool Load(MixerLibrary& m, std::string& error) {
    SharedLibrary lib;
    // The soname the build links against (libsdl2-mixer-dev).
    return lib.Open("libSDL2_mixer-2.0.so.0", error) && lib.Bind("Mix_Init", m.Init, error) &&
           lib.Bind("Mix_Quit", m.Quit, error) && lib.Bind("Mix_OpenAudioDevice", m.OpenAudioDevice, error) &&
           lib.Bind("Mix_CloseAudio", m.CloseAudio, error) && lib.Bind("Mix_QuerySpec", m.QuerySpec, error) &&
           lib.Bind("Mix_AllocateChannels", m.AllocateChannels, error) &&
           lib.Bind("Mix_SetPostMix", m.SetPostMix, error) && lib.Bind("Mix_LoadWAV", m.LoadWAV, error) &&
           lib.Bind("Mix_LoadWAV_RW", m.LoadWAV_RW, error) && lib.Bind("Mix_LoadMUS", m.LoadMUS, error) &&
           lib.Bind("Mix_FreeChunk", m.FreeChunk, error) && lib.Bind("Mix_FreeMusic", m.FreeMusic, error) &&
           lib.Bind("Mix_PlayChannel", m.PlayChannel, error) &&
           lib.Bind("Mix_PlayMusic", m.PlayMusic, error) &&
           lib.Bind("Mix_HaltChannel", m.HaltChannel, error) &&
           lib.Bind("Mix_HaltMusic", m.HaltMusic, error) && lib.Bind("Mix_Playing", m.Playing, error) &&
           lib.Bind("Mix_PlayingMusic", m.PlayingMusic, error) && lib.Bind("Mix_Volume", m.Volume, error) &&
           lib.Bind("Mix_VolumeMusic", m.VolumeMusic, error);
}

}  // namespace

bool LoadMixer(std::string& error) {
    static std::string failure;
    // Runs once per process, so a failure is final: later calls return false with the same stored
    // text.
    static const bool loaded = Load(gMixer, failure);
    if (!loaded) error = failure;
    return loaded;
}

// Does not load anything itself, so LoadMixer has to have succeeded before a pointer is called.
const MixerLibrary& Mixer() {
    return gMixer;
}
