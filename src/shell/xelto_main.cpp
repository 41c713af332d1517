// xelto: the game in a window, with sound, music, keyboard and joystick.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlDisplay.h"
#include "platform/sdl/SdlInput.h"
#include "platform/sdl/SdlKeys.h"
#include "platform/sdl/SdlSystem.h"
#include "shell/GmMain.h"
#include "shell/IniFile.h"

namespace {

using namespace xelto;

// SIGINT and SIGTERM end the game the way closing its window does, hi score saved. A second one
// ends it at once (a message box may be holding the loop).
volatile std::sig_atomic_t gStopSignal = 0;

extern "C" void OnStopSignal(int sig) {
  if (gStopSignal) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  }
  gStopSignal = 1;
}

void InstallStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = &OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

// The settings file and the controller mappings lie beside the program file.
std::filesystem::path ProgramDir() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return ".";
  return exe.parent_path();
}

// SDL is shut down when main returns, after everything made with it is gone.
struct SdlSession {
  ~SdlSession() { SDL_Quit(); }
};

// What the window settings ask of the display and the music before anything opens.
struct EarlySettings {
  int32_t scale = 0;
  std::string soundfont;
};

EarlySettings PeekSettings(const std::string& iniPath) {
  const TIniFile ini(iniPath);
  EarlySettings s;
  const std::string scale = ini.ReadString("disp", "scale", "");
  if (const auto v = ParseScale(scale)) {
    s.scale = *v;
  } else {
    std::fprintf(stderr, "xelto: warning: \"disp\"/\"scale\" = \"%s\" is not 1..8; choosing one\n",
                 scale.c_str());
  }
  s.soundfont = ini.ReadString("env", "soundfont", "");
  return s;
}

// Hands the waiting window events to the game. False when the window was closed.
bool PumpEvents(TFrm_main& frm, SdlInput& input) {
  SDL_Event e;
  bool open = true;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: open = false; break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
        break;
      case SDL_KEYDOWN:
        // Keys after the one that ended the game are not handled.
        if (frm.Running()) {
          if (const auto vk = VirtualKeyOf(e.key.keysym.sym)) frm.FormKeyDown(*vk);
        }
        break;
      case SDL_CONTROLLERDEVICEADDED:
      case SDL_CONTROLLERDEVICEREMOVED:
      case SDL_JOYDEVICEADDED:
      case SDL_JOYDEVICEREMOVED: input.DevicesChanged(); break;
      default: break;
    }
  }
  return open;
}

// With no display at all SDL falls back to its off-screen driver, where the game would run on
// unseen until killed. Only a run that asks for it (SDL_VIDEODRIVER) gets it.
bool InvisibleOnly() {
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  return driver && std::strcmp(driver, "offscreen") == 0 && !(asked && *asked);
}

bool EnvOn(const char* name) {
  const char* v = std::getenv(name);
  return v && std::strcmp(v, "1") == 0;
}

// XELTO_STATS=1: how fast the frames came, printed at the end, for measuring the pacing.
class FrameStats {
 public:
  using Clock = std::chrono::steady_clock;

  explicit FrameStats(const SdlDisplay& display)
      : display_(display), framesBefore_(display.FramesPresented()) {}

  void FrameDone() {
    const auto now = Clock::now();
    const double gapMs = std::chrono::duration<double, std::milli>(now - last_).count();
    last_ = now;
    late_ += gapMs > 1.5 * 1000.0 / 60;  // more than half a frame late
    longestMs_ = std::max(longestMs_, gapMs);
  }

  void Print() const {
    const double s = std::chrono::duration<double>(Clock::now() - started_).count();
    const int64_t frames = display_.FramesPresented() - framesBefore_;
    std::fprintf(stderr,
                 "xelto: %lld frames in %.2f s = %.2f fps (%s, %s, scale %d); %lld late, "
                 "longest gap %.1f ms\n",
                 static_cast<long long>(frames), s, s > 0 ? static_cast<double>(frames) / s : 0.0,
                 display_.PacingMode() == Pacing::Vsync ? "vsync" : "timer",
                 display_.OutputMode() == Output::Renderer ? "renderer" : "framebuffer",
                 display_.Scale(), static_cast<long long>(late_), longestMs_);
  }

 private:
  const SdlDisplay& display_;
  const int64_t framesBefore_;
  const Clock::time_point started_ = Clock::now();
  Clock::time_point last_ = started_;
  int64_t late_ = 0;
  double longestMs_ = 0;
};

}  // namespace

int main() {
  const std::filesystem::path dir = ProgramDir();
  const std::string iniPath = (dir / "Xelto.ini").string();
  const EarlySettings early = PeekSettings(iniPath);

  // Our own handlers end the game, so SDL must not install its own. Until the frame loop runs
  // there is nothing to save, and a signal ends the program as usual.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SdlSession session;
  const bool videoUp = [] {
    const QuietStderr quiet;
    return SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
  }();
  if (!videoUp) {
    std::fprintf(stderr, "xelto: cannot open the display: %s\n", SDL_GetError());
    return 1;
  }
  if (InvisibleOnly()) {
    std::fprintf(stderr, "xelto: cannot open the display: no X11 or Wayland display\n");
    return 1;
  }
  // Without joysticks the game still runs on the keyboard (and without sound, silent: SdlAudio).
  SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);

  std::unique_ptr<SdlDisplay> display;
  try {
    display = std::make_unique<SdlDisplay>(early.scale);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "xelto: %s\n", e.what());
    return 1;
  }
  SDL_StopTextInput();

  SdlInput input((dir / "gamecontrollerdb.txt").string());
  SdlAudio audio;
  SdlSound sound(audio);
  SdlMusic music(audio, SdlMusic::SoundFontFor(early.soundfont));
  SdlClock clock;
  SdlMessageBox box(display->Window(), true);
  Platform platform{*display, input, sound, music, clock, box};

  TFrm_main frm(platform, iniPath);
  try {
    frm.FormCreate();
    // A failed start-up has shown its message; nothing is written back.
    if (!frm.DDDD1Init()) return 1;
  } catch (const std::exception& e) {
    box.Error(e.what());
    return 1;
  }

  InstallStopSignals();
  FrameStats stats(*display);
  TenMsTimer timer(clock.TimeGetTime());
  while (frm.Running() && !gStopSignal) {
    if (!PumpEvents(frm, input) || !frm.Running() || gStopSignal) break;
    input.Latch();
    for (uint32_t n = timer.Due(clock.TimeGetTime()); n > 0; --n) frm.MusicTimer();
    try {
      frm.AppIdle();
    } catch (const std::exception& e) {
      box.Error(e.what());
    }
    stats.FrameDone();
  }
  frm.FormDestroy();

  if (EnvOn("XELTO_STATS")) stats.Print();
  return 0;
}
