// The attract mode: after 30 seconds on the title screen with nothing pressed, the window plays a
// demo (the best replay of the player's kept, else the committed demo of the stage clear) in the
// theatre, with its sound, until a press or for 60 seconds; then the title screen is back exactly
// as it was, its rank included, and the hi score untouched.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "practice/Theatre.h"

namespace xelto {

class AttractMode {
 public:
  static constexpr int64_t kIdleFrames = 30 * 60;
  static constexpr int64_t kDemoFrames = 60 * 60;

  // `replays`: the folder of kept replays; `demo`: the committed demo replay's file.
  AttractMode(FrameSession& session, std::filesystem::path replays, std::string demo)
      : s_(session), theatre_(session), replays_(std::move(replays)), demo_(std::move(demo)) {}

  // Before a frame of the player's game, with its input: counts the frames of the title screen
  // with nothing pressed and begins the demo after 30 s (true: the frame is the demo's, the
  // player's game does not run).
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
  bool Begin();

  FrameSession& s_;
  Theatre theatre_;
  std::filesystem::path replays_;
  std::string demo_;
  int64_t idle_ = 0;
  int64_t shown_ = 0;
  bool holding_ = false;  // a press ended the demo and is not let go yet
};

}  // namespace xelto
