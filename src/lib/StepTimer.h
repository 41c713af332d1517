// The counters the behaviours keep in their objects' words: a step timer that fires every so many
// frames, and a counter that runs round a fixed range. Both count with the wrap-around of the
// game's 32-bit integers, so a hand-set word never overflows into undefined behaviour.
#pragma once

#include <cstdint>

#include "lib/Wrap.h"

namespace xelto {

// One frame of a step timer: counts c up by one and returns true on the frame the count passes
// limit, when c starts again from 0. A timer that starts at 0 so fires every limit + 1 frames;
// one already past its limit fires on its next frame.
[[nodiscard]] constexpr bool StepTimer(int32_t& c, int32_t limit) {
  c = WrapAdd(c, 1);
  if (c <= limit) return false;
  c = 0;
  return true;
}

// The next value of a counter that runs 0, 1, .., last and round to 0 again.
constexpr void StepCycle(int32_t& c, int32_t last) { static_cast<void>(StepTimer(c, last)); }

}  // namespace xelto
