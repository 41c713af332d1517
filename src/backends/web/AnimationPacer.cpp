/*
 * Counts the game frames due per animation frame, carrying the remainder in owed_.
 */
#include "backends/web/AnimationPacer.h"

namespace xelto {

int32_t AnimationPacer::Due(double nowMs) {
  if (!started_) {
    started_ = true;
    last_ = nowMs;
    owed_ = 0.0;
    return 1;
  }
  const double gap = nowMs - last_;
  last_ = nowMs;
  if (gap <= 0.0) return 0;
  owed_ += gap;
  if (owed_ > kStallMs) owed_ = kFrameMs;
  int32_t due = 0;
  // At 75 Hz, 13.3 owed runs none; 26.7 runs one and leaves 10.
  while (owed_ >= kFrameMs - kSlackMs) {
    owed_ -= kFrameMs;
    ++due;
  }
  return due;
}

}  // namespace xelto
