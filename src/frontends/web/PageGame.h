// The page's game: the frame session driven by the browser's animation frames. Each animation
// frame runs the game's frames whose time has come (60 a second on any display), each with the
// keys that came since the last one and the input read for it; a hidden page pauses the game
// with the Esc the player would press; a run that ended starts again at the next key, and a
// replay that has been played gives the page back to the player's own game. Plain C++: the page's
// program hands it the browser's devices, the tests headless ones.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "backends/web/AnimationPacer.h"
#include "files/Controls.h"
#include "files/GameFolders.h"
#include "session/FrameSession.h"
#include "shell/PadKeys.h"
#include "shell/Replays.h"

namespace xelto {

class PageGame {
 public:
  struct Hooks {
    // The keys and pads for the coming frame.
    std::function<InputState()> latch;
    // The pad's buttons held at that latch, in a game controller's order (screens/ShellScreen.h's
    // padbutton): its Start and Back stand for the window's keys (shell/PadKeys).
    std::function<uint32_t()> padButtons;
    // The player's files changed (a replay or the hi score): the page writes them to its storage.
    std::function<void()> filesChanged;
  };

  // `folders.settings` is the player's settings file and `folders.replays` where the games
  // played are kept; `saveHiScore` false plays the shipped settings and keeps no hi score.
  PageGame(Platform& devices, GameFolders folders, bool saveHiScore, Hooks hooks);
  ~PageGame();
  PageGame(const PageGame&) = delete;
  PageGame& operator=(const PageGame&) = delete;

  // Starts the player's game, or plays `playback` instead (the game being played ends first).
  // False when the start-up failed (said by the devices' message box); the run has then ended.
  bool Start(std::optional<Replay> playback = std::nullopt);

  // An animation frame at `nowMs` (the page's clock): the frames due run.
  void AnimationFrame(double nowMs);

  enum class KeyAnswer { kIgnored, kUsed, kRestarted };
  // A key went down: its Windows virtual-key code, its key code (0 for none) and whether it is
  // the keyboard's auto-repeat. The key goes to the game with the next frame; after a run that
  // ended it starts another. The player's own pause key pauses and resumes, as the pad's Start;
  // Esc ends a replay being played.
  KeyAnswer KeyDown(uint16_t vk, bool repeat, int32_t code = 0);

  // The page was hidden or lost the focus: the game pauses at its next frame, and the time the
  // page was away is not made up.
  void Hidden();
  // The page is being closed or put away: the hi score is written back now.
  void SaveNow();
  // No frame runs after frame `frames` (for tests and pictures); negative: no limit.
  void StopAfter(int64_t frames) { stopAfter_ = frames; }

  // The held keys (indexed by key code) and a game controller's state as the game's stick and
  // buttons, by the player's controls in the settings file (read at each start), as the window
  // reads them.
  InputState Keyboard(std::span<const uint8_t> held) const { return MapKeyboard(held, keyMap_); }
  InputState Pad(const InputState& pad) const {
    return MapPadButtons(pad, keyMap_.shot, keyMap_.dash, options_);
  }

  bool Ended() const { return ended_; }
  bool Playback() const { return session_ && session_->Playback() != nullptr; }
  int64_t Frames() const { return session_ ? session_->FramesRun() : 0; }
  // The game state, or null before the first start.
  const WorldState* World() const { return session_ ? &session_->World() : nullptr; }

 private:
  // The run has ended: the session ends; a replay's end starts the player's game again.
  void EndRun();
  void ReadControls();
  // The game is paused, or an Esc in `keys` will pause it.
  bool Paused(const std::vector<uint16_t>& keys) const;
  // The pad's Start and Back pressed or let go since the last frame, as the keys they stand for.
  void PadEdges(uint32_t held, std::vector<uint16_t>& keys);

  Platform& devices_;
  GameFolders folders_;
  bool saveHiScore_;
  Hooks hooks_;
  AnimationPacer pacer_;
  std::unique_ptr<FrameSession> session_;
  std::vector<uint16_t> keys_;  // the keys for the next frame, in the order they came
  Options options_;
  PadKeys padKeys_;
  uint32_t padHeld_ = 0;
  KeyMap keyMap_;
  int64_t stopAfter_ = -1;
  bool ended_ = true;
  bool gameOver_ = false;  // a game ended in the last frame
};

}  // namespace xelto
