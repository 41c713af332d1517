// The frames of the game in the window until it ends: the player's game, or a practice game with
// its tools (rewind, save states, slow motion) and study overlays, the replay theatre, the demo.
// Over the pictures on their way to the window (never into the game's own) it draws what the
// shell says: the title's line of keys, the pause's panel over the frozen picture, the key
// strips of practice and the theatre.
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
#include "practice/Theatre.h"
#include "session/FrameSession.h"
#include "shell/AutoFire.h"

namespace xelto {

class WindowGame {
 public:
  // The committed demo the attract mode plays when no game of the player's is kept.
  static constexpr const char* kDemoFile = "data/demo.xrp";

  // `keeper` gets each practice game's replay; the theatre lists the replays in `replays`.
  WindowGame(Window& window, FrameSession& session, std::function<void(const Replay&)> keeper,
             std::filesystem::path replays)
      : window_(window),
        session_(session),
        practice_(session),
        theatre_(session),
        attract_(session, replays, kDemoFile),
        replays_(std::move(replays)) {
    practice_.SetKeeper(std::move(keeper));
    practice_.SetInputShaper([this](const InputState& in) { return Shaped(in); });
    OpenScreensOnKeys();
    window_.Shown().SetOverlay([this](BackBuffer& picture) { DrawShell(picture); });
  }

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
  std::unique_ptr<ShellScreen> PracticeMenu(bool onStart);
  std::unique_ptr<ShellScreen> TheatreList();
  void TheatreFrame(FrameInput& in);
  // False, with the reason in `error` (else said on standard error).
  bool BeginPractice(const PracticeChoice& choice, std::string* error = nullptr);
  void PracticeFrame(FrameInput& in, const ShellKeys& keys);
  void Notice(std::string text);
  // The player's input as the game is to get it (auto-fire).
  InputState Shaped(const InputState& in);
  // Before a frame of the player's game: the picture the pause is to show, dimmed, when this
  // frame's keys pause the game.
  void KeepPicture(const FrameInput& in);
  // The key strip shown for its first seconds, again, or hidden.
  void ShowStrip();
  void DrawShell(BackBuffer& picture) const;
  void DrawPause(BackBuffer& picture) const;
  void DrawStrip(BackBuffer& picture, uint8_t strip, int32_t bottomY) const;

  Window& window_;
  FrameSession& session_;
  PracticeSession practice_;
  Theatre theatre_;
  AttractMode attract_;
  std::filesystem::path replays_;
  std::filesystem::path lastPlayed_;  // the replay the theatre's list was left for
  StudyOverlays overlays_;
  std::string notice_;
  int32_t noticeFrames_ = 0;
  std::unique_ptr<BackBuffer> beforePause_ = std::make_unique<BackBuffer>();
  bool stripShown_ = false;
  int32_t stripFrames_ = 0;  // left before the strip goes by itself; -1: it stays
  bool demoShown_ = false;
};

}  // namespace xelto
