// The attract mode: after 30 seconds on the title screen with nothing pressed, the window plays a
// demo (the best replay of the player's kept, else the committed demo of the stage clear) in the
// theatre, with its sound, until a press or for 60 seconds; then the title screen is back exactly
// as it was, its rank included, and the hi score untouched. The replays are known from the
// shelf's reading of their headers, asked for a few seconds ahead, and the one to show is read
// whole on the shelf's thread: the title screen goes on meanwhile, never held by the folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "practice/Theatre.h"

namespace xelto {

class AttractMode {
 public:
  static constexpr int64_t kIdleFrames = 30 * 60;
  static constexpr int64_t kDemoFrames = 60 * 60;
  // The replays are read again this long before the demo is due.
  static constexpr int64_t kReadAhead = 5 * 60;

  // `shelf`: the kept replays; `demo`: the committed demo replay's file.
  AttractMode(FrameSession& session, ReplayShelf& shelf, std::filesystem::path demo)
      : s_(session), theatre_(session), shelf_(shelf), demo_(std::move(demo)) {}

  // Before a frame of the player's game, with its input: counts the frames of the title screen
  // with nothing pressed and begins the demo after 30 s, as soon as it is read (true: the frame
  // is the demo's, the player's game does not run).
  bool Idle(const FrameInput& in);
  bool Active() const { return theatre_.Active(); }
  // A frame of the demo with the player's input: false once it has ended (a press, 60 s or the
  // replay's end) and the title screen is back.
  bool Frame(const FrameInput& in);
  void Leave();
  const Theatre& Playing() const { return theatre_; }
  // The press that ended the demo is not the player's game's: until the stick and the buttons
  // are all let go, the game gets nothing of them (they would start a game on the title screen).
  void HoldBack(FrameInput& in);

 private:
  // How far the demo has come: the list of replays asked for, then each replay in turn, the
  // best first, until one plays.
  enum class Getting { kNothing, kList, kReplay };

  bool Begin();
  void Forget();

  FrameSession& s_;
  Theatre theatre_;
  ReplayShelf& shelf_;
  std::filesystem::path demo_;
  Getting getting_ = Getting::kNothing;
  uint64_t reading_ = 0;  // the shelf's reading asked for
  std::vector<std::filesystem::path> candidates_;
  size_t next_ = 0;  // the next candidate to read
  int64_t idle_ = 0;
  int64_t shown_ = 0;
  bool holding_ = false;  // a press ended the demo and is not let go yet
};

}  // namespace xelto
