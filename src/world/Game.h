// What every behaviour is given: the game state, the stage, and the few services it calls outside
// the object world (sound, music, input).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/Platform.h"
#include "world/World.h"

namespace xelto {

// Provided by the main window: sound effects, the music player and the input component.
class GameServices {
 public:
  virtual ~GameServices() = default;
  virtual void PlaySound(int32_t n) = 0;
  virtual void MusicPlay(MusicTrack track, bool repeat) = 0;
  virtual void MusicStop(int32_t fade) = 0;
  // Polls joystick 0 and the keyboard into a fresh input state.
  virtual InputState Poll() = 0;
};

// What practice may change in the rules. Outside the world, its hash and the trace: normal play
// never sets either, so it plays by the rules alone.
struct PracticeRules {
  bool protectShip = false;     // nothing harms the ship
  bool unlimitedLives = false;  // a lost ship costs no life
  bool operator==(const PracticeRules&) const = default;
};

struct Game {
  WorldState& w;
  const StageScript& stage;
  GameServices& svc;
  InputState input{};  // the state read by the last poll
  PracticeRules practice{};
};

// Sound effect n from its beginning.
inline void PlaySound(Game& g, SoundEffect n) { g.svc.PlaySound(n); }

// The input component's three operations: Poll, then Stick and Button on the polled state.
inline void JoyPoll(Game& g) { g.input = g.svc.Poll(); }
inline int32_t StickX(const Game& g) { return g.input.sx; }
inline int32_t StickY(const Game& g) { return g.input.sy; }
// Buttons 0..31 exist; any other number is never held.
inline bool Held(const Game& g, int32_t n) {
  return n >= 0 && n < 32 && ((g.input.buttons >> n) & 1u) != 0;
}

// The one pseudo-random generator: 0..n-1. The seed is 0 at program start and never set.
inline int32_t Random(WorldState& w, int32_t n) {
  w.seed = w.seed * 134775813u + 1u;
  return static_cast<int32_t>((static_cast<uint64_t>(w.seed) * static_cast<uint32_t>(n)) >> 32);
}

}  // namespace xelto
