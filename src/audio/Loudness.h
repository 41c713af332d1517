// The player's levels of the music and of the effects (0..10, options screen) as one loudness
// curve: each step down from 10 takes the same number of decibels off, so that a level sounds
// equally loud for both and a step is an equal change everywhere on the scale; 0 is silence.
// Level 10 is the game's own level (factor 1), so the default sounds as it always has.
#pragma once

#include <cmath>
#include <cstdint>

namespace xelto {

inline constexpr int32_t kLoudestLevel = 10;
// Decibels a step: level 1 is 27 dB under level 10, quiet but still heard over the other.
inline constexpr int32_t kLevelStepDb = 3;

// The factor on the samples' amplitude at `level` (clamped to 0..10).
inline double LevelGain(int32_t level) {
  if (level <= 0) return 0.0;
  if (level >= kLoudestLevel) return 1.0;
  return std::pow(10.0, -static_cast<double>(kLevelStepDb * (kLoudestLevel - level)) / 20.0);
}

}  // namespace xelto
