// Owning handles for SDL objects: each one is freed by its own SDL call when it goes out of scope.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <memory>

namespace xelto {

template <auto Free>
struct SdlFree {
  template <typename T>
  void operator()(T* p) const {
    if (p) Free(p);
  }
};

using SdlWindowPtr = std::unique_ptr<SDL_Window, SdlFree<SDL_DestroyWindow>>;
using SdlRendererPtr = std::unique_ptr<SDL_Renderer, SdlFree<SDL_DestroyRenderer>>;
using SdlTexturePtr = std::unique_ptr<SDL_Texture, SdlFree<SDL_DestroyTexture>>;
using SdlControllerPtr = std::unique_ptr<SDL_GameController, SdlFree<SDL_GameControllerClose>>;
using SdlJoystickPtr = std::unique_ptr<SDL_Joystick, SdlFree<SDL_JoystickClose>>;
using SdlSurfacePtr = std::unique_ptr<SDL_Surface, SdlFree<SDL_FreeSurface>>;
using MixChunkPtr = std::unique_ptr<Mix_Chunk, SdlFree<Mix_FreeChunk>>;

}  // namespace xelto
