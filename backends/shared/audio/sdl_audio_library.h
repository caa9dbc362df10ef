// SDL's audio functions, loaded with dlopen when the speaker first needs
// them: the terminal program does not link SDL, so with NoSound (or until
// the first tone) neither SDL nor the sound libraries below it are loaded.
// The window program links SDL anyway; there the same library is found.
#pragma once

#include <SDL.h>

#include <memory>

namespace zq::sdl {

class SdlAudioLibrary {
 public:
  // nullptr when libSDL2 is missing or lacks one of the functions.
  static std::unique_ptr<SdlAudioLibrary> Load();
  // Shuts SDL down when nothing else uses it, then lets the library go.
  ~SdlAudioLibrary();
  SdlAudioLibrary(const SdlAudioLibrary&) = delete;
  SdlAudioLibrary& operator=(const SdlAudioLibrary&) = delete;

  decltype(&::SDL_SetHint) SetHint = nullptr;
  decltype(&::SDL_LogSetOutputFunction) LogSetOutputFunction = nullptr;
  decltype(&::SDL_InitSubSystem) InitSubSystem = nullptr;
  decltype(&::SDL_QuitSubSystem) QuitSubSystem = nullptr;
  decltype(&::SDL_WasInit) WasInit = nullptr;
  decltype(&::SDL_Quit) Quit = nullptr;
  decltype(&::SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
  decltype(&::SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
  decltype(&::SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
  decltype(&::SDL_GetCurrentAudioDriver) GetCurrentAudioDriver = nullptr;
  decltype(&::SDL_TLSCleanup) TLSCleanup = nullptr;

 private:
  SdlAudioLibrary() = default;
  void* handle_ = nullptr;
};

}  // namespace zq::sdl
