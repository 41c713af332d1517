#include "backends/sdl/SdlDisplayLoss.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace xelto {

namespace {

using XIOErrorHandler = int (*)(void* display);
using SetIOErrorHandler = XIOErrorHandler (*)(XIOErrorHandler);

void (*gSave)() = nullptr;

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
    if (void* x11 = Loaded("libX11.so.6")) {
      if (auto set = reinterpret_cast<SetIOErrorHandler>(dlsym(x11, "XSetIOErrorHandler"))) {
        set(&OnDisplayLost);
      }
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

bool DisplayWatch::Lost() const {
  return wlDisplay_ != nullptr && wlGetError_ != nullptr && wlGetError_(wlDisplay_) != 0;
}

}  // namespace xelto
