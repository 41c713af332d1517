// The display going away while the game runs: the X server stopped or its connection cut, the
// Wayland compositor gone. The program still saves what it would save at its end.
#pragma once

#include <SDL.h>

namespace xelto {

// Watches the display `window` is on. `save` is the saving part of the program's end (the hi
// score, the replay); it must not draw or touch the display.
//
// On X11, Xlib reports a connection it cannot use any more through its I/O error handler, which
// may not return (its own one ends the process at once). Ours runs `save` there, says so on
// standard error and ends the process with status 1; nothing else of the game runs. Xlib is
// found in the process, as SDL loaded it: the program does not depend on it.
//
// On X11 too, another program may destroy the game's window (xdotool windowclose, a broken
// window manager): Xlib then reports an error about the window at the next drawing, which by
// default ends the process at once. Ours notes it instead, and WindowGone() turns true, so that
// the frame loop ends the way a lost display does: the game saved, status 1.
//
// On Wayland, Lost() turns true once the connection to the compositor has failed, so that the
// frame loop can end the way closing the window does.
class DisplayWatch {
 public:
  DisplayWatch(SDL_Window* window, void (*save)());
  ~DisplayWatch();
  DisplayWatch(const DisplayWatch&) = delete;
  DisplayWatch& operator=(const DisplayWatch&) = delete;

  bool Lost() const;
  bool WindowGone() const;

 private:
  void* wlDisplay_ = nullptr;
  int (*wlGetError_)(void*) = nullptr;
};

// Has Xlib handle the errors still on their way, while our handler is there: after another
// program destroyed the window, SDL's own destruction of it fails too, and SDL_Quit puts Xlib's
// default handler back, which would answer that error by ending the process. Call it after the
// window is destroyed and before SDL_Quit.
void SettleDisplayErrors();

}  // namespace xelto
