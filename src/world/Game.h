// What every behaviour is given: the game state, the stage, the frame's input, and the list the
// frame leaves its sounds and music in. A frame takes its input as a value and hands its effects
// up as data: the rules never call out of the world.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "lib/Rect.h"
#include "platform/Platform.h"
#include "world/World.h"

namespace xelto {

// What practice may change in the rules. Outside the world, its hash and the trace: normal play
// never sets either, so it plays by the rules alone.
struct PracticeRules {
  bool protectShip = false;     // nothing harms the ship
  bool unlimitedLives = false;  // a lost ship costs no life
  bool operator==(const PracticeRules&) const = default;
};

// One sound or music request of a frame, in the order the rules made them: the shell plays them
// once the frame's rules have run (and the trace shows them as its E lines).
struct Effect {
  enum class Kind : uint8_t { kSound, kPlay, kStop };
  Kind kind = Kind::kSound;
  int32_t value = 0;    // kSound: the sound effect; kPlay: the MusicTrack; kStop: the fade
  bool repeat = false;  // kPlay: the track repeats
  bool operator==(const Effect&) const = default;
};

// The hit boxes of the live shots (slots 1..32), taken once a frame when the update reaches the
// enemy side: nothing there moves a shot or changes its sprite, so every enemy is tested against
// the same boxes as if each were taken again. `taken` has bit s for each slot s whose box is in
// the edges' arrays at s, kept apart so that a box is tested against all of them four at a time.
struct ShotBoxes {
  static constexpr size_t kSlots = 36;  // slots 0..32, rounded up to whole groups of four
  std::array<int32_t, kSlots> left{}, top{}, right{}, bottom{};
  uint64_t taken = 0;
  uint64_t afterimages = 0;  // the slots of `taken` that hold a dash afterimage
  // The ship's box, the same way: a hit or a pick-up on the enemy side moves neither it nor its
  // sprite (a lost ship waits until its own update).
  Rect ship{};
  bool shipTaken = false;
};

struct Game {
  WorldState& w;
  const StageScript& stage;
  InputState input{};           // the player's input in this frame
  std::vector<Effect> effects;  // this frame's sounds and music, in order
  PracticeRules practice{};
  // While the frame update walks the enemy side; none elsewhere (each box is taken afresh).
  const ShotBoxes* shotBoxes = nullptr;
};

// Sound effect n from its beginning.
inline void PlaySound(Game& g, SoundEffect n) {
  g.effects.push_back({Effect::Kind::kSound, n, false});
}
// The music player plays a track from its beginning, repeating or once.
inline void PlayMusic(Game& g, MusicTrack track, bool repeat) {
  g.effects.push_back({Effect::Kind::kPlay, track, repeat});
}
// The music stops at once (fade 0) or fades out over `fade` steps.
inline void StopMusic(Game& g, int32_t fade) {
  g.effects.push_back({Effect::Kind::kStop, fade, false});
}

// The stick and the buttons in this frame.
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
