#include "backends/shared/audio/sdl_audio_library.h"

#include <dlfcn.h>

namespace zq::sdl {

namespace {
// The runtime library's name (libsdl2-2.0-0), not the development link.
constexpr const char* kLibrary = "libSDL2-2.0.so.0";

template <typename Function>
bool Find(void* handle, const char* name, Function& function) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
  return function != nullptr;
}
}  // namespace

std::unique_ptr<SdlAudioLibrary> SdlAudioLibrary::Load() {
  void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  std::unique_ptr<SdlAudioLibrary> sdl(new SdlAudioLibrary);
  sdl->handle_ = handle;
  const bool found = Find(handle, "SDL_SetHint", sdl->SetHint) &&
                     Find(handle, "SDL_LogSetOutputFunction", sdl->LogSetOutputFunction) &&
                     Find(handle, "SDL_InitSubSystem", sdl->InitSubSystem) &&
                     Find(handle, "SDL_QuitSubSystem", sdl->QuitSubSystem) &&
                     Find(handle, "SDL_WasInit", sdl->WasInit) &&
                     Find(handle, "SDL_Quit", sdl->Quit) &&
                     Find(handle, "SDL_OpenAudioDevice", sdl->OpenAudioDevice) &&
                     Find(handle, "SDL_CloseAudioDevice", sdl->CloseAudioDevice) &&
                     Find(handle, "SDL_PauseAudioDevice", sdl->PauseAudioDevice) &&
                     Find(handle, "SDL_GetCurrentAudioDriver", sdl->GetCurrentAudioDriver) &&
                     Find(handle, "SDL_TLSCleanup", sdl->TLSCleanup);
  if (!found) return nullptr;
  return sdl;
}

SdlAudioLibrary::~SdlAudioLibrary() {
  if (handle_ == nullptr) return;
  // Alone with SDL (the terminal program), shut it down wholly before it
  // goes, hints and all; beside the window, leave it to the window.
  if (WasInit != nullptr && Quit != nullptr && WasInit(SDL_INIT_EVERYTHING) == 0) Quit();
  dlclose(handle_);
}

}  // namespace zq::sdl
