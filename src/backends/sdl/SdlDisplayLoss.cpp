#include "backends/sdl/SdlDisplayLoss.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace xelto {

namespace {

using XIOErrorHandler = int (*)(void* display);
using SetIOErrorHandler = XIOErrorHandler (*)(XIOErrorHandler);
using XErrorHandlerFn = int (*)(Display* display, XErrorEvent* error);
using SetErrorHandler = XErrorHandlerFn (*)(XErrorHandlerFn);

void (*gSave)() = nullptr;
// The game's window on X11, and whether an error said that it is no more.
XID gWindowId = 0;
volatile std::sig_atomic_t gWindowGone = 0;
XErrorHandlerFn gOtherErrors = nullptr;  // the handler before ours (SDL's), for other errors
Display* gDisplay = nullptr;
int (*gSync)(Display*, Bool) = nullptr;

// An error about the game's window (BadWindow, BadDrawable, ...) once it has been destroyed:
// noted, and the game goes on to end as a lost display does. Any other error goes to the
// handler that was there before.
extern "C" int OnXError(Display* display, XErrorEvent* error) {
  if (gWindowId != 0 && error && error->resourceid == gWindowId) {
    gWindowGone = 1;
    return 0;
  }
  return gOtherErrors ? gOtherErrors(display, error) : 0;
}

extern "C" int OnDisplayLost(void*) {
  static bool running = false;  // a save that itself meets the broken connection ends at once
  if (!running) {
    running = true;
    std::fprintf(stderr,
                 "xelto: the connection to the display was lost; the game is saved and ends\n");
    if (gSave) gSave();
  }
  std::fflush(nullptr);
  std::_Exit(1);
}

// A library the process has already loaded, or null; loading it here would only make a second
// copy that nobody uses.
void* Loaded(const char* name) { return dlopen(name, RTLD_LAZY | RTLD_NOLOAD); }

bool DriverIs(const char* name) {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, name) == 0;
}

}  // namespace

DisplayWatch::DisplayWatch(SDL_Window* window, void (*save)()) {
  gSave = save;
  if (DriverIs("x11")) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) &&
        info.subsystem == SDL_SYSWM_X11) {
      gWindowId = info.info.x11.window;
      gDisplay = info.info.x11.display;
    }
    if (void* x11 = Loaded("libX11.so.6")) {
      if (auto set = reinterpret_cast<SetIOErrorHandler>(dlsym(x11, "XSetIOErrorHandler"))) {
        set(&OnDisplayLost);
      }
      if (auto set = reinterpret_cast<SetErrorHandler>(dlsym(x11, "XSetErrorHandler"))) {
        const XErrorHandlerFn before = set(&OnXError);
        if (before != &OnXError) gOtherErrors = before;
      }
      gSync = reinterpret_cast<int (*)(Display*, Bool)>(dlsym(x11, "XSync"));
      dlclose(x11);  // only the reference taken above; SDL keeps its own
    }
  } else if (DriverIs("wayland") && window != nullptr) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_WAYLAND) {
      if (void* wl = Loaded("libwayland-client.so.0")) {
        wlGetError_ = reinterpret_cast<int (*)(void*)>(dlsym(wl, "wl_display_get_error"));
        wlDisplay_ = info.info.wl.display;
        dlclose(wl);
      }
    }
  }
}

DisplayWatch::~DisplayWatch() {
  // The end of the program saves by itself from here on; Xlib keeps our handler, which then has
  // nothing left to save and only ends the process.
  gSave = nullptr;
}

bool DisplayWatch::WindowGone() const { return gWindowGone != 0; }

void SettleDisplayErrors() {
  if (gWindowGone && gDisplay && gSync) gSync(gDisplay, False);
}

bool DisplayWatch::Lost() const {
  return wlDisplay_ != nullptr && wlGetError_ != nullptr && wlGetError_(wlDisplay_) != 0;
}

}  // namespace xelto
