// xelto: the game in a window, with sound, music, keyboard and joystick.
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lib/FileIo.h"
#include "backends/headless/Headless.h"
#include "backends/sdl/SdlAudio.h"
#include "backends/sdl/SdlDisplay.h"
#include "backends/sdl/SdlDisplayLoss.h"
#include "backends/sdl/SdlInput.h"
#include "backends/sdl/SdlKeys.h"
#include "backends/sdl/SdlSystem.h"
#include "shell/GameFolders.h"
#include "shell/GmMain.h"
#include "shell/GmReplay.h"
#include "shell/IniFile.h"
#include "shell/WindowOptions.h"

namespace {

using namespace xelto;

// SIGINT, SIGTERM, SIGHUP (the terminal closed) and SIGQUIT end the game the way closing its
// window does, hi score and replay saved. A second one ends it at once (a message box may be
// holding the loop).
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
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &sa, nullptr);
  // A warning written to a pipe whose reader is gone (the terminal's closed with it) must not end
  // the program before it has saved.
  std::signal(SIGPIPE, SIG_IGN);
}

// The game whose end a lost display saves (from inside Xlib's I/O error handler).
TFrm_main* gGame = nullptr;
void SaveTheGame() {
  if (gGame) gGame->FormDestroy();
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

// What the window does with its events: in play the keys go to the game; in a replay they are the
// replay's, and the real Esc only ends the playback.
struct WindowEvents {
  TFrm_main& frm;
  SdlInput& input;
  SdlDisplay& display;
  std::filesystem::path screenshots;
  bool playback = false;
};

// Saves the picture on the screen as a PNG into the screenshots folder, as a new file: never
// over one that is there, nor through a link planted under its name.
void SaveScreenshot(const BackBuffer& back, const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  char name[64];
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  std::strftime(name, sizeof name, "xelto-%Y%m%d-%H%M%S", &tm);
  std::string error;
  const auto png = EncodePng(back, &error);
  if (!png || !WriteNewFile(folder.string(), name, ".png", *png, &error)) {
    std::fprintf(stderr, "xelto: warning: the screenshot could not be saved: %s\n", error.c_str());
  }
}

// Hands the waiting window events to the game. False when the window was closed (or, in a
// replay, Esc was pressed).
bool PumpEvents(WindowEvents& w) {
  SDL_Event e;
  bool open = true;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: open = false; break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
        break;
      case SDL_KEYDOWN: {
        // F12 and Alt+Enter belong to the window, never to the game.
        const WindowKey command = WindowKeyOf(e.key.keysym.sym, e.key.keysym.mod);
        if (command == WindowKey::Screenshot) {
          if (!e.key.repeat) SaveScreenshot(w.frm.Back(), w.screenshots);
        } else if (command == WindowKey::ToggleFullScreen) {
          if (!e.key.repeat) w.display.ToggleFullScreen();
        } else if (w.playback) {
          if (e.key.keysym.sym == SDLK_ESCAPE) open = false;
        } else if (w.frm.Running()) {  // keys after the one that ended the game are not handled
          if (const auto vk = VirtualKeyOf(e.key.keysym.sym)) w.frm.FormKeyDown(*vk);
        }
        break;
      }
      case SDL_CONTROLLERDEVICEADDED:
      case SDL_CONTROLLERDEVICEREMOVED:
      case SDL_JOYDEVICEADDED:
      case SDL_JOYDEVICEREMOVED: w.input.DevicesChanged(); break;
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

  // `audioRate`: the rate the sound is mixed at, 0 without a sound device.
  FrameStats(const SdlDisplay& display, int32_t audioRate)
      : display_(display), framesBefore_(display.FramesPresented()), audioRate_(audioRate) {}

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
    // What a measurement of the sound needs to read a recording of it (16-bit stereo).
    if (audioRate_ > 0) {
      std::fprintf(stderr, "xelto: sound mixed at %d Hz, 16-bit stereo\n", audioRate_);
    } else {
      std::fprintf(stderr, "xelto: no sound device\n");
    }
  }

 private:
  const SdlDisplay& display_;
  const int64_t framesBefore_;
  const int32_t audioRate_;
  const Clock::time_point started_ = Clock::now();
  Clock::time_point last_ = started_;
  int64_t late_ = 0;
  double longestMs_ = 0;
};

// Goes into the data folder, so that the data files' names stay relative. False when it cannot.
bool EnterDataFolder(const std::filesystem::path& programDir, const GameFolders& folders) {
  if (folders.data.empty()) {
    std::fprintf(stderr, "xelto: warning: no game data beside the program (%s) nor in %s; trying the "
                 "working folder\n", programDir.string().c_str(),
                 (programDir / XELTO_DATA_FROM_PROGRAM).lexically_normal().string().c_str());
    return true;
  }
  if (::chdir(folders.data.c_str()) != 0) {
    std::fprintf(stderr, "xelto: cannot enter the data folder %s: %s\n", folders.data.string().c_str(),
                 std::strerror(errno));
    return false;
  }
  return true;
}

// Makes the player's settings file on the first run. False when there is none to save into:
// the game then plays the shipped settings and saves no hi score.
bool PrepareSettings(GameFolders& folders) {
  if (folders.portable) return true;
  std::string error;
  if (MakeSettingsIfMissing(folders, &error)) return true;
  std::fprintf(stderr, "xelto: warning: %s; playing the default settings, the hi score is not saved\n",
               error.c_str());
  folders.settings = folders.defaults;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const WindowOptions options = ParseWindowOptions(std::vector<std::string>(argv + 1, argv + argc));
  const std::filesystem::path dir = ProgramFolder();
  GameFolders folders = LocateGameFolders(dir, XELTO_DATA_FROM_PROGRAM, UserEnvironment::FromProcess());
  switch (options.action) {
    case WindowOptions::Action::kHelp: std::fputs(WindowUsage(folders).c_str(), stdout); return 0;
    case WindowOptions::Action::kVersion: std::printf("%s\n", WindowVersion().c_str()); return 0;
    case WindowOptions::Action::kWrong:
      std::fprintf(stderr, "xelto: %s\n%s", options.wrong.c_str(), WindowUsage(folders).c_str());
      return 2;
    case WindowOptions::Action::kPlay: break;
  }
  // A replay is read before anything opens, so that a damaged one is refused at once (and from
  // the folder it was named in).
  std::unique_ptr<ReplayPlayback> playback;
  if (!options.replay.empty()) {
    Replay r;
    std::string error;
    if (!LoadReplay(options.replay, r, &error)) {
      std::fprintf(stderr, "xelto: %s\n", error.c_str());
      return 1;
    }
    playback = std::make_unique<ReplayPlayback>(std::move(r));
  }
  if (!EnterDataFolder(dir, folders)) return 1;
  const bool ownSettings = PrepareSettings(folders);
  const std::string iniPath = folders.settings.string();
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
  ScriptedInput replayInput;  // a replay's own input, frame by frame
  SdlAudio audio;
  SdlSound sound(audio);
  SdlMusic music(audio, SdlMusic::SoundFontFor(early.soundfont));
  SdlClock clock;
  SdlMessageBox box(display->Window(), true);
  Platform platform{*display, playback ? static_cast<IInputDevice&>(replayInput) : input, sound,
                    music, clock, box};

  TFrm_main frm(platform, iniPath);
  try {
    frm.FormCreate();
    // A failed start-up has shown its message; nothing is written back.
    if (!frm.DDDD1Init()) return 1;
  } catch (const std::exception& e) {
    box.Error(e.what());
    return 1;
  }

  if (!ownSettings) frm.SetSaveHiScore(false);
  if (playback) {
    // A replay is somebody's game, not the player's: nothing of it is saved.
    frm.SetSaveHiScore(false);
    std::string error;
    if (!playback->Prepare(frm.World(), frm.StageFingerprint(), &error)) {
      box.Error(error);
      return 1;
    }
  } else {
    // Every game played is kept as a replay.
    frm.SetRecorder(std::make_unique<ReplayRecorder>(frm.StageFingerprint()),
                    [folder = folders.replays](const Replay& r) {
                      std::string error;
                      if (!SaveReplay(folder, r, &error)) {
                        std::fprintf(stderr, "xelto: warning: the replay could not be saved: %s\n",
                                     error.c_str());
                      }
                    });
  }

  InstallStopSignals();
  gGame = &frm;
  const DisplayWatch watch(display->Window(), &SaveTheGame);
  FrameStats stats(*display, audio.Open() ? audio.Rate() : 0);
  TenMsTimer timer(clock.TimeGetTime());
  WindowEvents events{frm, input, *display, folders.screenshots, playback != nullptr};
  int status = 0;
  while (frm.Running() && !gStopSignal) {
    if (!PumpEvents(events) || !frm.Running() || gStopSignal) break;
    if (watch.Lost()) {
      std::fprintf(stderr, "xelto: the connection to the display was lost\n");
      status = 1;
      break;
    }
    input.Latch();
    if (playback) {
      if (playback->Done()) break;
      const FrameInput& in = playback->Next();
      replayInput.state = in.state;
      for (uint16_t key : in.keys) frm.FormKeyDown(key);
      std::string error;
      if (!frm.Running()) {
        if (playback->EndedEarly(&error)) {
          box.Error(error);
          status = 1;
        }
        break;
      }
    }
    for (uint32_t n = timer.Due(clock.TimeGetTime()); n > 0; --n) frm.MusicTimer();
    try {
      frm.AppIdle();
    } catch (const std::exception& e) {
      box.Error(e.what());
    }
    stats.FrameDone();
    if (playback) {
      std::string error;
      if (!playback->Check(frm.World(), &error)) {
        box.Error(error);
        status = 1;
        break;
      }
    }
  }
  frm.FormDestroy();

  if (EnvOn("XELTO_STATS")) stats.Print();
  return status;
}
