// The frames of the game in the window until it ends: the player's game, or a practice game with
// its tools (rewind, save states, slow motion) and study overlays.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "files/WindowOptions.h"
#include "frontends/window/Window.h"
#include "practice/Attract.h"
#include "practice/Overlays.h"
#include "practice/Practice.h"
#include "practice/ReplayShelf.h"
#include "practice/Theatre.h"
#include "session/FrameSession.h"

namespace xelto {

class WindowGame {
 public:
  // The committed demo the attract mode plays when no game of the player's is kept.
  static constexpr const char* kDemoFile = "data/demo.xrp";

  // `keeper` gets each practice game's replay; the theatre lists the replays in `replays`.
  WindowGame(Window& window, FrameSession& session, std::function<void(const Replay&)> keeper,
             std::filesystem::path replays);

  // Starts the practice game the command line asks for (--practice, --rank). False, said on
  // standard error, when the stage has no such start point or the game cannot get there.
  bool StartPractice(const WindowOptions& options);
  // Plays until the game ends. A practice game still running is left (its hi score is never
  // the player's) before the session ends.
  void Run();

 private:
  // On the title screen F2 and the pad's Y open the practice menu, F3 and the pad's X the
  // replay theatre's list.
  void OpenScreensOnKeys();
  std::unique_ptr<ShellScreen> TheatreList();
  void TheatreFrame(FrameInput& in);
  // False, with the reason in `error` (else said on standard error).
  bool BeginPractice(const PracticeChoice& choice, std::string* error = nullptr);
  void PracticeFrame(FrameInput& in, const ShellKeys& keys);
  void Notice(std::string text);

  Window& window_;
  FrameSession& session_;
  PracticeSession practice_;
  Theatre theatre_;
  // The replays, read on a thread of their own from the start, for the list and attract mode.
  ReplayShelf shelf_;
  AttractMode attract_;
  std::filesystem::path lastPlayed_;  // the replay the theatre's list was left for
  StudyOverlays overlays_;
  std::string notice_;
  int32_t noticeFrames_ = 0;
};

}  // namespace xelto
