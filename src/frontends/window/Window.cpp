#include "frontends/window/Window.h"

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
#include <string>

#include "backends/sdl/SdlKeys.h"
#include "files/IniFile.h"
#include "files/Settings.h"
#include "lib/AtomicWrite.h"
#include "lib/StrToInt.h"
#include "screens/OptionsScreen.h"
#include "world/World.h"

namespace xelto {

namespace {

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

// The game whose end a lost display saves (from inside Xlib's I/O error handler), and the
// options the player changed.
FrameSession* gSession = nullptr;
std::function<void()> gSaveOptions;
void SaveTheGame() {
  if (gSaveOptions) gSaveOptions();
  if (gSession) gSession->End();
}

// What the window settings ask of the display and the music before anything opens.
struct EarlySettings {
  int32_t scale = 0;
  std::string soundfont;
  int32_t shot = 0, dash = 1;
  Options options;
};

EarlySettings PeekSettings(const std::string& iniPath) {
  const IniFile ini(iniPath);
  EarlySettings s;
  // The game refuses to start on a button number it cannot read, and says so itself.
  const GameSettings settings = ReadGameSettings(ini).values;
  s.shot = settings.shotButton;
  s.dash = settings.dashButton;
  std::vector<std::string> warnings;
  s.options = ReadOptions(ini, &warnings);
  for (const std::string& w : warnings) std::fprintf(stderr, "xelto: warning: %s\n", w.c_str());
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

// Saves the picture on the screen as a PNG into the screenshots folder, as a new file: never
// over one that is there, nor through a link planted under its name.
bool SaveScreenshot(const BackBuffer& back, const std::filesystem::path& folder) {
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
    return false;
  }
  return true;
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

// Goes into the data folder, so that the data files' names stay relative. False when it cannot.
bool EnterDataFolder(const GameFolders& folders) {
  if (folders.data.empty()) {
    std::fprintf(stderr,
                 "xelto: warning: no game data beside the program (%s) nor in %s; trying the "
                 "working folder\n",
                 folders.program.string().c_str(),
                 (folders.program / XELTO_DATA_FROM_PROGRAM).lexically_normal().string().c_str());
    return true;
  }
  if (::chdir(folders.data.c_str()) != 0) {
    std::fprintf(stderr, "xelto: cannot enter the data folder %s: %s\n",
                 folders.data.string().c_str(), std::strerror(errno));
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
  std::fprintf(stderr,
               "xelto: warning: %s; playing the default settings, the hi score is not saved\n",
               error.c_str());
  folders.settings = folders.defaults;
  return false;
}

}  // namespace

// XELTO_STATS=1: how fast the frames came, printed at the end, for measuring the pacing.
class Window::Stats {
 public:
  using Clock = std::chrono::steady_clock;

  // `audioRate`: the rate the sound is mixed at, 0 without a sound device.
  Stats(const SdlDisplay& display, int32_t audioRate)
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

Window::SdlQuit::~SdlQuit() {
  SettleDisplayErrors();
  SDL_Quit();
}

int AnswerWithoutPlaying(const WindowOptions& options, const GameFolders& folders) {
  switch (options.action) {
    case WindowOptions::Action::kHelp: std::fputs(WindowUsage(folders).c_str(), stdout); return 0;
    case WindowOptions::Action::kVersion: std::printf("%s\n", WindowVersion().c_str()); return 0;
    case WindowOptions::Action::kWrong:
      std::fprintf(stderr, "xelto: %s\n%s", options.wrong.c_str(), WindowUsage(folders).c_str());
      return 2;
    case WindowOptions::Action::kPlay: break;
  }
  return 0;
}

bool PrepareWindowGame(const WindowOptions& options, GameFolders& folders, SessionSetup& setup) {
  if (!options.replay.empty()) {
    Replay r;
    std::string error;
    if (!LoadReplay(options.replay, r, &error)) {
      std::fprintf(stderr, "xelto: %s\n", error.c_str());
      return false;
    }
    setup.beforeFirstFrame = PracticePlaybackStart(r);
    setup.playback = std::move(r);
  }
  if (!EnterDataFolder(folders)) return false;
  setup.saveHiScore = PrepareSettings(folders);
  SweepStaleSaves(folders);
  setup.settings = folders.settings.string();
  if (!setup.playback) setup.onReplay = ReplayKeeper(folders.replays);
  return true;
}

std::function<void(const Replay&)> ReplayKeeper(const std::filesystem::path& folder) {
  return [folder](const Replay& r) {
    std::string error;
    if (!SaveReplay(folder, r, &error)) {
      std::fprintf(stderr, "xelto: warning: the replay could not be saved: %s\n", error.c_str());
    }
  };
}

Window::Window(GameFolders folders) : folders_(std::move(folders)) {}

Window::~Window() {
  gSession = nullptr;
  gSaveOptions = nullptr;
}

bool Window::Open(const std::string& iniPath, bool playback, const WindowOptions& once,
                  bool saveOptions) {
  playback_ = playback;
  iniPath_ = saveOptions ? iniPath : std::string();
  const EarlySettings early = PeekSettings(iniPath);
  options_ = saved_ = early.options;
  // Its warnings are said once, by the online play that reads it too.
  online_ = onlineSaved_ = ReadOnlineSettings(IniFile(iniPath), nullptr);
  keyMap_ = KeyMap{early.shot, early.dash, options_.keys};
  shot_ = early.shot;
  dash_ = early.dash;
  // The command line over the options, the options over [disp].
  const int32_t scale = once.scale ? once.scale : options_.scale.value_or(early.scale);
  const std::optional<bool> full = once.fullScreen ? once.fullScreen : options_.fullScreen;
  const FullScreen fullScreen = !full   ? FullScreen::AsSettings
                                : *full ? FullScreen::On
                                        : FullScreen::Off;
  // Our own handlers end the game, so SDL must not install its own. Until the frame loop runs
  // there is nothing to save, and a signal ends the program as usual.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const bool videoUp = [] {
    const QuietStderr quiet;
    return SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
  }();
  if (!videoUp) {
    std::fprintf(stderr, "xelto: cannot open the display: %s\n", SDL_GetError());
    return false;
  }
  if (InvisibleOnly()) {
    std::fprintf(stderr, "xelto: cannot open the display: no X11 or Wayland display\n");
    return false;
  }
  // Without joysticks the game still runs on the keyboard (and without sound, silent: SdlAudio).
  SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
  try {
    display_ = std::make_unique<SdlDisplay>(scale, fullScreen);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "xelto: %s\n", e.what());
    return false;
  }
  SDL_StopTextInput();
  input_ = std::make_unique<SdlInput>(ControllerMappingFiles(folders_));
  audio_ = std::make_unique<SdlAudio>();
  sound_ = std::make_unique<SdlSound>(*audio_);
  music_ = std::make_unique<SdlMusic>(*audio_, SdlMusic::SoundFontFor(early.soundfont));
  box_ = std::make_unique<SdlMessageBox>(display_->Window(), true);
  shown_ = std::make_unique<ShellDisplay>(*display_);
  screenShown_ = std::make_unique<ScreenDisplay>(*shown_);
  screens_ = std::make_unique<ScreenHost>(*screenShown_);
  sound_->SetLevel(options_.effects);
  music_->SetLevel(options_.music);
  // A press that closed a screen reads as let go until it is.
  input_->SetMaps(
      [this](std::span<const uint8_t> held) {
        return MapKeyboard(heldBack_.Any() ? heldBack_.Keys(held) : held, keyMap_);
      },
      [this](InputState pad) {
        pad.buttons = heldBack_.PadButtons(pad.buttons);
        return MapPadButtons(pad, shot_, dash_, options_);
      });
  OpenOptionsOnKeys(
      *screens_, [this] { return session_ && session_->World().state == kStateTitle; },
      [this] { return MakeOptionsScreen(); });
  platform_ =
      std::make_unique<Platform>(Platform{*shown_, *input_, *sound_, *music_, clock_, *box_});
  return true;
}

void Window::Watch(FrameSession& session) {
  session_ = &session;
  InstallStopSignals();
  gSession = &session;
  gSaveOptions = [this] {
    onlineChanged_ = nullptr;  // the end: nothing starts again
    SaveOptions();
  };
  watch_ = std::make_unique<DisplayWatch>(display_->Window(), &SaveTheGame);
  stats_ = std::make_unique<Stats>(*display_, audio_->Open() ? audio_->Rate() : 0);
}

bool Window::Pump(FrameInput& in) {
  in.keys.clear();
  if (gStopSignal) return false;
  bool open = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT: open = false; break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) open = false;
        // The player looked away: the game waits in its pause screen until he is back.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
            e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
          PauseGame(in);
        }
        break;
      case SDL_KEYDOWN: open = Key(e.key, in) && open; break;
      case SDL_KEYUP: heldBack_.KeyUp(e.key.keysym.scancode); break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        if (e.type == SDL_CONTROLLERBUTTONUP) heldBack_.PadUp(e.cbutton.button);
        PadButton(e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN, in);
        break;
      case SDL_CONTROLLERAXISMOTION: PadAxis(e.caxis.axis, e.caxis.value); break;
      case SDL_CONTROLLERDEVICEADDED:
      case SDL_CONTROLLERDEVICEREMOVED:
      case SDL_JOYDEVICEADDED:
      case SDL_JOYDEVICEREMOVED: input_->DevicesChanged(); break;
      default: break;
    }
  }
  if (!open || gStopSignal) return false;
  if (watch_->Lost()) {
    std::fprintf(stderr, "xelto: the connection to the display was lost\n");
    status_ = 1;
    return false;
  }
  if (watch_->WindowGone()) {
    std::fprintf(stderr,
                 "xelto: the game's window was destroyed by another program; the game is saved "
                 "and ends\n");
    status_ = 1;
    return false;
  }
  input_->Latch();
  in.state = input_->Read();
  return true;
}

bool Window::Paused(const FrameInput& in) const { return session_->Pausing(in.keys); }

void Window::PauseGame(FrameInput& in) {
  if (playback_ || screens_->Active() || Paused(in)) return;
  in.keys.push_back(kKeyEscape);
}

bool Window::Key(const SDL_KeyboardEvent& key, FrameInput& in) {
  // F12 and Alt+Enter belong to the window, never to the game.
  const WindowKey command = WindowKeyOf(key.keysym.sym, key.keysym.mod);
  if (command == WindowKey::Screenshot) {
    if (!key.repeat && SaveScreenshot(session_->Picture(), folders_.screenshots)) {
      shown_->Notice("SAVED SHOT", &session_->Shell().Font());
    }
    return true;
  }
  if (command == WindowKey::ToggleFullScreen) {
    if (!key.repeat) display_->ToggleFullScreen();
    return true;
  }
  const int32_t code = key.keysym.scancode;
  // The key that closed a screen, still held: neither the game nor a screen gets it.
  if (heldBack_.HoldsKey(code)) return true;
  if (screens_->Active()) {
    // Esc held closes one screen, not the one below it too.
    if (!(key.repeat && code == keycode::kEscape))
      ToScreen({ScreenMoveOf(code, keyMap_), code, -1, (key.keysym.mod & KMOD_SHIFT) != 0});
    return true;
  }
  if (playback_) return key.keysym.sym != SDLK_ESCAPE;
  if (!key.repeat && screens_->OfferKey(code)) return true;
  // The player's own pause key pauses and resumes, as the pad's Start (Esc keeps its rules).
  if (code == keyMap_.KeyOf(Control::Pause) && code != keycode::kEscape) {
    if (const auto vk = key.repeat ? std::nullopt : padKeys_.StartPressed(Paused(in))) {
      in.keys.push_back(*vk);
    }
    return true;
  }
  if (const auto vk = GameKeyOf(key.keysym.sym, key.keysym.mod, key.repeat)) in.keys.push_back(*vk);
  return true;
}

void Window::PadButton(int32_t button, bool down, FrameInput& in) {
  if (down && heldBack_.HoldsPad(button)) return;
  if (screens_->Active()) {
    if (down) ToScreen({ScreenMoveOfPad(button), 0, button});
    return;
  }
  if (playback_) return;
  if (down && screens_->OfferPad(button)) return;
  const bool paused = Paused(in);
  std::optional<uint16_t> vk;
  if (button == padbutton::kStart && down) vk = padKeys_.StartPressed(paused);
  if (button == padbutton::kBack) {
    vk = down ? padKeys_.BackPressed(paused) : padKeys_.BackReleased(paused);
  }
  if (vk) in.keys.push_back(*vk);
}

void Window::PadAxis(int32_t axis, int32_t value) {
  if (axis != SDL_CONTROLLER_AXIS_LEFTX && axis != SDL_CONTROLLER_AXIS_LEFTY) return;
  const ScreenMove move = stick_.Axis(axis == SDL_CONTROLLER_AXIS_LEFTX ? 0 : 1, value);
  if (move != ScreenMove::None && screens_->Active()) ToScreen({move, 0, -1});
}

// Each press goes to the screen as it comes, so that the presses after the one that closed the
// last screen reach the game. The press that closed one is down now: it is held back until it is
// let go, for Esc is a dash key, and dash (or the fire that chose "CLOSE") would start a game on
// the title screen behind.
void Window::ToScreen(const ScreenEvent& press) {
  screens_->Handle(press);
  for (const ScreenEvent& closer : screens_->TakeClosingPresses()) heldBack_.Hold(closer);
}

std::unique_ptr<ShellScreen> Window::MakeOptionsScreen() {
  OptionsDevices d;
  d.musicLevel = [this](int32_t level) { music_->SetLevel(level); };
  d.effectsLevel = [this](int32_t level) {
    sound_->SetLevel(level);
    sound_->Play(kSoundShot);
  };
  d.setScale = [this](int32_t scale) {
    return scale ? display_->SetScale(scale) : display_->Scale();
  };
  d.mostScale = [this] { return display_->MostScale(); };
  d.frameless = [this](int32_t scale) { return display_->Frameless(scale); };
  d.fullScreen = [this] { return display_->FullScreened(); };
  d.toggleFullScreen = [this] { display_->ToggleFullScreen(); };
  return std::make_unique<OptionsScreen>(
      options_, keyMap_, std::move(d), [this] { SaveOptions(); }, &online_);
}

// Only what the player changed since the last save is written, each key through the settings
// file's atomic writer; the hi score keeps its own rules (written at the end, never lowered).
void Window::SaveOptions() {
  std::string error;
  if (iniPath_.empty()) return;
  if (!SaveChangedOptions(iniPath_, saved_, options_, &error)) {
    std::fprintf(stderr, "xelto: warning: %s (%s)\n", error.c_str(), iniPath_.c_str());
    return;
  }
  saved_ = options_;
  const auto changes = ChangedOnlineSettings(onlineSaved_, online_);
  if (changes.empty()) return;
  IniFile ini(iniPath_);
  for (const auto& [key, value] : changes) {
    std::string why, warning;
    if (!ini.WriteString(kOnlineSection, key, value, &why, &warning)) {
      std::fprintf(stderr, "xelto: warning: the online settings could not be saved: %s (%s)\n",
                   why.c_str(), iniPath_.c_str());
      return;
    }
    if (!warning.empty()) std::fprintf(stderr, "xelto: warning: %s\n", warning.c_str());
  }
  onlineSaved_ = online_;
  if (onlineChanged_) onlineChanged_();
}

bool Window::RunScreens() {
  if (!screens_->Active()) return false;
  screens_->Frame(*session_, {});
  return true;
}

ShellKeys Window::TakeShellKeys(FrameInput& in, bool practising) {
  if (playback_) return {};
  const SDL_Keymod mod = SDL_GetModState();
  const int32_t slot = (mod & KMOD_SHIFT) ? 1 : (mod & KMOD_CTRL) ? 2 : 0;
  const Uint8* keys = SDL_GetKeyboardState(nullptr);
  const bool rewind =
      (keys[SDL_SCANCODE_BACKSPACE] != 0 && !heldBack_.HoldsKey(SDL_SCANCODE_BACKSPACE)) ||
      (input_->ControllerHeld(SDL_CONTROLLER_BUTTON_LEFTSHOULDER) &&
       !heldBack_.HoldsPad(SDL_CONTROLLER_BUTTON_LEFTSHOULDER));
  return xelto::TakeShellKeys(in, practising, slot, rewind);
}

void Window::FrameDone() { stats_->FrameDone(); }

// Every ending keeps what the player changed in the options screen, still open or not: closing
// the window, Esc twice, a signal, a lost display.
int Window::End(FrameSession& session) {
  onlineChanged_ = nullptr;  // the end: nothing starts again
  SaveOptions();
  session.End();
  gSession = nullptr;  // saved: a display lost from here on has nothing to save
  gSaveOptions = nullptr;
  if (EnvOn("XELTO_STATS") && stats_) stats_->Print();
  return std::max(status_, session.Status());
}

}  // namespace xelto
