// The frames of the game in the window until it ends: the shell's game (play/ShellGame) with the
// window's events, keys and display.
#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>

#include "files/WindowOptions.h"
#include "frontends/window/Window.h"
#include "frontends/window/WindowOnline.h"
#include "play/ShellGame.h"
#include "session/FrameSession.h"

namespace xelto {

class WindowGame {
 public:
  // `keeper` gets each practice game's replay; the theatre lists the replays in `replays`.
  // `online`: the board's side of the game, null for a replay played back.
  WindowGame(Window& window, FrameSession& session, std::function<void(const Replay&)> keeper,
             std::filesystem::path replays, WindowOnline* online = nullptr)
      : window_(window),
        session_(session),
        online_(online),
        game_(session, window.Screens(), window.Shown(), std::move(keeper), std::move(replays)) {
    game_.AutoFireFrom([&window] { return window.AutoFireOn(); });
    if (online_) {
      game_.OfferOnlineList(online_->List());
      game_.OfferDailyKey();
      game_.OnBoardReplayEnded([](uint64_t hash) {
        std::fprintf(stderr, "xelto: online: the board's replay played to its end, state %016llx\n",
                     static_cast<unsigned long long>(hash));
      });
    }
  }

  // Starts the practice game the command line asks for (--practice, --rank). False, said on
  // standard error, when the stage has no such start point or the game cannot get there.
  bool StartPractice(const WindowOptions& options);
  // Plays until the game ends. A practice game still running is left (its hi score is never
  // the player's) before the session ends.
  void Run();

 private:
  // F4 on the title screen asks for the daily game.
  void TakeDailyKey(FrameInput& in);

  Window& window_;
  FrameSession& session_;
  WindowOnline* online_;
  ShellGame game_;
};

}  // namespace xelto
