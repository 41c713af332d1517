// The replay theatre: a kept replay played in the running session, with pause, fast forward,
// frame step and a seek bar, then the game put back exactly as it was (the title screen it left).
// The replay is first run through unseen, its hashes checked, keeping a state every 2 seconds:
// a seek puts the nearest back and runs the frames from there.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "practice/Practice.h"
#include "screens/ShellScreen.h"
#include "session/FrameSession.h"

namespace xelto {

struct TheatreControls {
  bool pause = false;  // pause or go on
  bool step = false;   // one frame, while paused
  bool fast = false;   // fast forward (x4) on or off
  int32_t seek = 0;    // -1 or +1: five seconds back or on
  bool leave = false;  // back to the list
};

enum class TheatreStep { kPlayed, kHeld, kEnded };

class Theatre {
 public:
  static constexpr int64_t kSnapshotEvery = 120;
  static constexpr int64_t kSeekFrames = 300;
  static constexpr int32_t kFast = 4;

  explicit Theatre(FrameSession& session) : s_(session) {}

  // Starts playing `r`. False, nothing changed, with the reason: another stage file, a start
  // that fails, or a replay whose game does not go as recorded.
  bool Begin(Replay r, std::string* error);
  bool Active() const { return active_; }
  // One frame of the display.
  TheatreStep Frame(const TheatreControls& c);
  // The game back as it was before the theatre began.
  void Leave();

  int64_t FrameNo() const { return frame_; }
  int64_t Frames() const { return static_cast<int64_t>(r_.input.size()); }
  bool Paused() const { return paused_; }
  bool Fast() const { return fast_; }
  // The seek bar and the theatre's line, over the bottom of `picture`.
  void DrawBar(BackBuffer& picture, const Surface& font) const;

 private:
  void RunSeen(FrameMode mode);
  void SeekTo(int64_t frame);
  void KeepHiScore() { s_.World().hiScore = before_->hiScore; }

  FrameSession& s_;
  Replay r_;
  std::unique_ptr<WorldState> before_;  // the world when the theatre began
  std::deque<WorldState> snapshots_;    // after frames 0, 120, 240, ...
  int64_t frame_ = 0;                   // frames played
  bool paused_ = false, fast_ = false, active_ = false;
};

// One line of the theatre's list: what the kept replay is, or why it cannot be played.
struct TheatreEntry {
  std::filesystem::path path;
  std::string when;  // "12-18 11:40"
  int32_t score = 0;
  int32_t rank = 0;
  int64_t frames = 0;
  bool cleared = false;
  bool practice = false;
  std::string refused;  // empty: it can be played
};

// The replays in `folder` (its .xrp files), the most recent first; `stage` is the stage file's
// fingerprint: replays of another are listed and refused.
std::vector<TheatreEntry> TheatreEntries(const std::filesystem::path& folder, uint64_t stage);

// An entry's row in the list ("P 12-18 11:40  103900 R3  3:10 CLEAR"), in fixed columns.
std::string TheatreRow(const TheatreEntry& t);

// The list screen, its cursor on entry `cursor`: choosing an entry hands it to `play`, which
// says why it could not play it (empty: it plays, and the list closes).
std::unique_ptr<MenuScreen> MakeTheatreList(const std::vector<TheatreEntry>& entries,
                                            std::function<std::string(const TheatreEntry&)> play,
                                            int32_t cursor = 0);

}  // namespace xelto
