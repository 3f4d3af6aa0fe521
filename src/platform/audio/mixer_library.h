#pragma once
// SDL_mixer's entry points, loaded with the library when a sound device is
// first opened. Headless runs and the first picture of a window do not map
// it and the twenty-odd decoder and synthesiser libraries it brings.

#include <SDL_mixer.h>

#include <string>

struct MixerLibrary {
    decltype(&Mix_Init) Init;
    decltype(&Mix_Quit) Quit;
    decltype(&Mix_OpenAudioDevice) OpenAudioDevice;
    decltype(&Mix_CloseAudio) CloseAudio;
    decltype(&Mix_QuerySpec) QuerySpec;
    decltype(&Mix_AllocateChannels) AllocateChannels;
    decltype(&Mix_SetPostMix) SetPostMix;
    decltype(&Mix_LoadWAV) LoadWAV;
    decltype(&Mix_LoadWAV_RW) LoadWAV_RW;
    decltype(&Mix_LoadMUS) LoadMUS;
    decltype(&Mix_FreeChunk) FreeChunk;
    decltype(&Mix_FreeMusic) FreeMusic;
    decltype(&Mix_PlayChannel) PlayChannel;
    decltype(&Mix_PlayMusic) PlayMusic;
    decltype(&Mix_HaltChannel) HaltChannel;
    decltype(&Mix_HaltMusic) HaltMusic;
    decltype(&Mix_Playing) Playing;
    decltype(&Mix_PlayingMusic) PlayingMusic;
    decltype(&Mix_Volume) Volume;
    decltype(&Mix_VolumeMusic) VolumeMusic;
};

// Loads the library on the first call and keeps it; false, with the reason in
// `error`, when it cannot be loaded.
bool LoadMixer(std::string& error);
// The loaded library: only after LoadMixer succeeded (a device is open).
const MixerLibrary& Mixer();
