// The window program's front end: SDL with its display, input, sound and music, the keys that
// belong to the window (F12, with its "SAVED SHOT", and Alt+Enter), the signals and the lost
// display that end the game the way closing the window does. Frame by frame it turns SDL's events
// into the frame session's input, each press for an open screen handed to it as it comes (the one
// that closed a screen held back until it is let go); the session plays the game.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backends/sdl/SdlAudio.h"
#include "backends/sdl/SdlDisplay.h"
#include "backends/sdl/SdlDisplayLoss.h"
#include "backends/sdl/SdlInput.h"
#include "backends/sdl/SdlSystem.h"
#include "files/Controls.h"
#include "files/GameFolders.h"
#include "files/OnlineSettings.h"
#include "files/WindowOptions.h"
#include "play/ShellGame.h"
#include "session/FrameSession.h"
#include "session/ScreenHost.h"
#include "shell/PadKeys.h"

namespace xelto {

// What the command line asks for when it is not a game: the usage, the version, or the usage
// after a wrong option. The program's exit status.
int AnswerWithoutPlaying(const WindowOptions& options, const GameFolders& folders);

// Everything before the window opens: a replay is read (so that a damaged one is refused at
// once, and from the folder it was named in), the data folder entered, the player's settings
// file made on the first run; every game played in the window is kept as a replay. False (said
// on standard error) when the game cannot start.
bool PrepareWindowGame(const WindowOptions& options, GameFolders& folders, SessionSetup& setup);

// Saves each replay handed to it into `folder` (a warning on standard error when it cannot).
std::function<void(const Replay&)> ReplayKeeper(const std::filesystem::path& folder);

class Window {
 public:
  explicit Window(GameFolders folders);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Opens SDL, the window and the sound for the settings in `iniPath`. False (said on standard
  // error) when there is no display. `playback`: the keys are a replay's, and Esc only ends it.
  // `once`: the command line's scale and full screen for this run. `saveOptions`: what the player
  // changes in the options screen is saved into `iniPath`.
  bool Open(const std::string& iniPath, bool playback, const WindowOptions& once = {},
            bool saveOptions = false);
  // The devices, for the session.
  Platform& Devices() { return *platform_; }

  // From here on the signals and a lost display end `session` the way closing the window does.
  void Watch(FrameSession& session);
  // The events since the last frame, as the frame's input: the keys for the game in the order
  // they came, the input devices' state. False when the game is to end: the window was closed,
  // Esc ended a replay, a signal came or the display went away.
  bool Pump(FrameInput& in);
  // The shell's screens: while one is open a frame is theirs (RunScreens), not the game's. Pump
  // hands them each press as it comes.
  ScreenHost& Screens() { return *screens_; }
  // A frame of the open screens in place of the game's frame; false (and nothing done) when none
  // is open.
  bool RunScreens();
  // Takes the practice keys out of the frame's keys while `practising`. Backspace (the pad's
  // left shoulder) is read as held, unless it closed a screen and is held back.
  ShellKeys TakeShellKeys(FrameInput& in, bool practising);
  ShellDisplay& Shown() { return *shown_; }
  // A frame has been shown.
  void FrameDone();
  // Runs once the options screen saved a changed server or name.
  void OnOnlineChanged(std::function<void()> changed) { onlineChanged_ = std::move(changed); }
  // The options screen's auto-fire is on.
  bool AutoFireOn() const { return options_.autoFire; }
  // The end of the program: the session ends, the frame statistics are printed when asked for
  // (XELTO_STATS=1). The exit status: 1 when the display was lost or a replay went out of sync.
  int End(FrameSession& session);

 private:
  class Stats;
  struct SdlQuit {
    ~SdlQuit();
  };

  bool Key(const SDL_KeyboardEvent& key, FrameInput& in);
  std::unique_ptr<ShellScreen> MakeOptionsScreen();
  void SaveOptions();
  void PadButton(int32_t button, bool down, FrameInput& in);
  void PadAxis(int32_t axis, int32_t value);
  void ToScreen(const ScreenEvent& press);
  // Pauses the game as Esc does, unless it is paused already (a second Esc would quit).
  void PauseGame(FrameInput& in);
  bool Paused(const FrameInput& in) const;

  GameFolders folders_;
  std::string iniPath_;  // where the options are saved; empty: nowhere
  Options options_, saved_;
  OnlineSettings online_, onlineSaved_;
  std::function<void()> onlineChanged_;
  KeyMap keyMap_;
  int32_t shot_ = 0, dash_ = 1;
  bool playback_ = false;
  int status_ = 0;
  FrameSession* session_ = nullptr;
  // SDL is shut down last, after everything made with it is gone.
  SdlQuit quit_;
  std::unique_ptr<SdlDisplay> display_;
  std::unique_ptr<ShellDisplay> shown_;
  std::unique_ptr<ScreenDisplay> screenShown_;
  std::unique_ptr<SdlInput> input_;
  std::unique_ptr<SdlAudio> audio_;
  std::unique_ptr<SdlSound> sound_;
  std::unique_ptr<SdlMusic> music_;
  SdlClock clock_;
  std::unique_ptr<SdlMessageBox> box_;
  std::unique_ptr<Platform> platform_;
  std::unique_ptr<DisplayWatch> watch_;
  std::unique_ptr<Stats> stats_;
  std::unique_ptr<ScreenHost> screens_;
  PressesHeldBack heldBack_;
  PadKeys padKeys_;
  StickMoves stick_;
};

}  // namespace xelto
