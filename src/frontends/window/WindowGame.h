// The frames of the game in the window until it ends: the shell's game (play/ShellGame) with the
// window's events, keys and display.
#pragma once

#include <filesystem>
#include <functional>

#include "files/WindowOptions.h"
#include "frontends/window/Window.h"
#include "play/ShellGame.h"
#include "session/FrameSession.h"

namespace xelto {

class WindowGame {
 public:
  // `keeper` gets each practice game's replay; the theatre lists the replays in `replays`.
  WindowGame(Window& window, FrameSession& session, std::function<void(const Replay&)> keeper,
             std::filesystem::path replays)
      : window_(window),
        game_(session, window.Screens(), window.Shown(), std::move(keeper), std::move(replays)) {
    game_.AutoFireFrom([&window] { return window.AutoFireOn(); });
  }

  // Starts the practice game the command line asks for (--practice, --rank). False, said on
  // standard error, when the stage has no such start point or the game cannot get there.
  bool StartPractice(const WindowOptions& options);
  // Plays until the game ends. A practice game still running is left (its hi score is never
  // the player's) before the session ends.
  void Run();

 private:
  Window& window_;
  ShellGame game_;
};

}  // namespace xelto
