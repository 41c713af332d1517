// The page's game: the shell's game (play/ShellGame: the options screen, practice, the theatre,
// the attract mode) driven by the browser's animation frames. Each animation frame runs the
// game's frames whose time has come (60 a second on any display), each with the keys that came
// since the last one and the input read for it; a hidden page pauses the game with the Esc the
// player would press and keeps what a closed page would lose (the hi score, the game so far as
// its replay); a run that ended starts again at the next key; a replay handed to the page plays
// in the theatre. Plain C++: the page's program hands it the browser's devices, the tests
// headless ones.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "backends/web/AnimationPacer.h"
#include "files/Controls.h"
#include "files/GameFolders.h"
#include "play/ShellGame.h"
#include "screens/OptionsScreen.h"
#include "session/FrameSession.h"
#include "session/ScreenHost.h"
#include "shell/PadKeys.h"
#include "shell/Replays.h"

namespace xelto {

class PageGame {
 public:
  struct Hooks {
    // The keys and pads for the coming frame.
    std::function<InputState()> latch;
    // The pad's buttons held at that latch, in a game controller's order (platform/KeyCodes.h's
    // padbutton): its Start and Back stand for the window's keys (shell/PadKeys), and its
    // presses move the shell's screens.
    std::function<uint32_t()> padButtons;
    // The pad's left stick at that latch, -32768..32767 on each axis: it moves the screens.
    std::function<std::pair<int32_t, int32_t>()> padStick;
    // Backspace, or the pad's left shoulder, is held: practice rewinds.
    std::function<bool()> rewindHeld;
    // The player's files changed (a replay, the hi score, the options): the page writes them to
    // its storage.
    std::function<void()> filesChanged;
    // A game the player played has ended (never a watched replay, nor the game so far of a page
    // that may close): its replay, already kept with the others. Practice games come here too,
    // marked as such, for the page to say why they are not sent.
    std::function<void(const Replay&)> gameEnded;
    // The music's and the effects' levels (0..10), set at each start and by the options screen.
    std::function<void(int32_t music, int32_t effects)> levels;
    // What else the options screen changes on the page (the scale, full screen).
    OptionsDevices options;
  };

  // `folders.settings` is the player's settings file and `folders.replays` where the games
  // played are kept; `saveHiScore` false plays the shipped settings and keeps no hi score.
  PageGame(Platform& devices, GameFolders folders, bool saveHiScore, Hooks hooks);
  ~PageGame();
  PageGame(const PageGame&) = delete;
  PageGame& operator=(const PageGame&) = delete;

  // Starts the player's game (the one being played ends first). False when the start-up failed
  // (said by the devices' message box); the run has then ended.
  bool Start();

  // An animation frame at `nowMs` (the page's clock): the frames due run.
  void AnimationFrame(double nowMs);

  // The modifiers held with a key.
  static constexpr uint32_t kShift = 1, kCtrl = 2, kAlt = 4, kMeta = 8;
  enum class KeyAnswer { kIgnored, kUsed, kRestarted };
  // A key went down: its Windows virtual-key code, its key code (0 for none), whether it is the
  // keyboard's auto-repeat and the modifiers held. kUsed when the game takes it (the page then
  // keeps it from the browser): an open screen takes every key but the browser's own shortcuts,
  // the game the keys it plays with; a key with Ctrl, Alt or Meta is the browser's unless
  // practice saves or loads a state with it. After a run that ended a key starts another. The
  // player's own pause key pauses and resumes, as the pad's Start.
  KeyAnswer KeyDown(uint16_t vk, bool repeat, int32_t code = 0, uint32_t modifiers = 0);
  // A key (a key code) came up. A key pressed for a screen of the shell is no key of the game's
  // until then: Esc, which closes a screen, is also a dash, and dash starts a game on the title.
  void KeyUp(int32_t code) { std::erase(swallowed_, code); }

  // The page was hidden or lost the focus: the game pauses at its next frame, and the time the
  // page was away is not made up.
  void Hidden();
  // The page may be closed now: the hi score is written back, and the game being played is kept
  // as a replay of what it has played so far (replaced by the next such replay or by the game's
  // own at its end). A practice game likewise, its hi score never the player's.
  void SaveNow();
  // No frame runs after frame `frames` (for tests and pictures); negative: no limit.
  void StopAfter(int64_t frames) { stopAfter_ = frames; }

  // Plays `r` in the theatre (a replay dropped onto the page or named by its address): the game
  // being played ends first (kept as every game is), then the replay is run through unseen and
  // checked (its hashes, its final state, its score and clear as its header claims them) and
  // played with the theatre's keys; at its end the title screen is back. False with the reason.
  bool Watch(Replay r, std::string* error);
  // The last replay handed to Watch: none, playing, played to its end (then with the hash of the
  // game state after its last frame, the replay's `final`), left before its end, or refused.
  enum class Watched { kNone, kPlaying, kDone, kLeft, kRefused };
  Watched WatchState() const { return watched_; }
  uint64_t WatchedFinal() const { return watchedFinal_; }
  // Runs when a replay handed to Watch has played to its end.
  void OnWatched(std::function<void(uint64_t finalHash)> done) { onWatched_ = std::move(done); }

  // The held keys (indexed by key code) and a game controller's state as the game's stick and
  // buttons, by the player's controls in the settings file (read at each start), as the window
  // reads them.
  InputState Keyboard(std::span<const uint8_t> held) const;
  // A pad button that closed a screen reads as let go until it is.
  InputState Pad(InputState pad) {
    pad.buttons = heldBack_.PadButtons(pad.buttons);
    return MapPadButtons(pad, keyMap_.shot, keyMap_.dash, options_);
  }
  const Options& CurrentOptions() const { return options_; }

  bool Ended() const { return ended_; }
  bool ScreenOpen() const { return screens_ && screens_->Active(); }
  bool Practising() const { return shell_ && shell_->Practising(); }
  bool Watching() const { return shell_ && shell_->Watching(); }
  // The theatre's frame and frames while a replay plays there.
  const Theatre* Playing() const { return shell_ ? &shell_->Playing() : nullptr; }
  int64_t Frames() const { return session_ ? session_->FramesRun() : 0; }
  // The stage file's fingerprint (the replays of another are refused), 0 before the first start.
  uint64_t StageFingerprint() const { return session_ ? session_->Shell().StageFingerprint() : 0; }
  // The game state, or null before the first start.
  const WorldState* World() const { return session_ ? &session_->World() : nullptr; }

 private:
  // The run has ended: the session ends.
  void EndRun();
  void ReadControls();
  std::unique_ptr<ShellScreen> MakeOptionsScreen();
  // The game is paused, or an Esc in `keys` will pause it.
  bool Paused(const std::vector<uint16_t>& keys) const;
  // The pad's buttons pressed or let go since the last frame: for an open screen its moves,
  // else the keys Start and Back stand for, or the screen a button opens.
  void PadEdges(uint32_t held, std::vector<uint16_t>& keys);
  // A press to the open screens as it comes, so that the presses after the one that closed the
  // last screen are the game's.
  void ToScreen(const ScreenEvent& press);
  // Keeps `r` as the game so far, in place of the last one kept.
  void KeepSoFar(const Replay& r);
  void KeepReplay(const Replay& r);

  Platform& devices_;
  GameFolders folders_;
  bool saveHiScore_;
  Hooks hooks_;
  ShellDisplay shown_;
  Platform game_;  // the devices as the game sees them: its pictures through the shell's display
  std::unique_ptr<ScreenHost> screens_;  // a run's, with the openers of its shell's screens
  AnimationPacer pacer_;
  std::unique_ptr<FrameSession> session_;
  std::unique_ptr<ShellGame> shell_;
  std::vector<uint16_t> keys_;      // the keys for the next frame, in the order they came
  std::vector<int32_t> swallowed_;  // keys pressed for a screen, not let go yet
  PressesHeldBack heldBack_;        // the pad's buttons that closed a screen, not let go yet
  Options options_, saved_;
  PadKeys padKeys_;
  StickMoves stick_;
  uint32_t padHeld_ = 0;
  int32_t slot_ = 0;  // the save slot the modifiers of the last key chose
  KeyMap keyMap_;
  std::filesystem::path soFar_;  // the replay kept of the game so far
  Watched watched_ = Watched::kNone;
  uint64_t watchedFinal_ = 0;
  std::function<void(uint64_t)> onWatched_;
  int64_t stopAfter_ = -1;
  bool ended_ = true;
  bool filesChanged_ = false;  // a replay was kept in the last frame
};

}  // namespace xelto
