/*
 * Turns a monotonic clock into a grid of 60 lines per second and sleeps until the next unused
 * line. WaitVBlank and BeforePresent share blankTaken_, so a frame that calls both within one
 * interval sleeps once. VsyncWatchdog stands apart and only judges the times passed to it.
 */
#include "backends/sdl/FramePacer.h"

#include <time.h>

#include <algorithm>
#include <cerrno>

namespace xelto {

int64_t MonotonicClock::Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * FramePacer::kSecond + ts.tv_nsec;
}

void MonotonicClock::SleepUntil(int64_t deadline) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(deadline / FramePacer::kSecond);
  ts.tv_nsec = static_cast<long>(deadline % FramePacer::kSecond);
  // A signal (SIGINT, SIGTERM) interrupts the sleep; the deadline is absolute, so sleeping again
  // loses nothing.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

FramePacer::FramePacer(IPacerClock& clock) : clock_(clock), anchor_(clock.Now()) {}

int64_t FramePacer::LineAtOrAfter(int64_t t) const {
  const int64_t d = t - anchor_;
  if (d <= 0) return 0;
  // The smallest k with k * kSecond / kRate >= d, in integers.
  return (d * kRate + kSecond - 1) / kSecond;
}

int64_t FramePacer::NextLine() {
  const int64_t now = clock_.Now();
  // last_ + 1 keeps two waits from ending on one line; the other term skips lines missed in a
  // stall.
  const int64_t k = std::max(last_ + 1, LineAtOrAfter(now));
  const int64_t t = LineTime(k);
  if (t > now) clock_.SleepUntil(t);
  last_ = k;
  return k;
}

void FramePacer::WaitVBlank() {
  NextLine();
  blankTaken_ = true;
}

void FramePacer::BeforePresent() {
  const bool sameBlank = blankTaken_ && clock_.Now() < LineTime(last_ + 1);
  blankTaken_ = false;
  if (!sameBlank) NextLine();
}

bool VsyncWatchdog::Presented(int64_t now) {
  if (!pacing_) return false;
  if (count_ < 0 || count_ == kWindow) {
    // The present that closes a window also opens the next, so 30 whole intervals are measured.
    if (count_ == kWindow && now - windowStart_ < kShortestWindow) {
      pacing_ = false;
      return false;
    }
    windowStart_ = now;
    count_ = 0;
  }
  ++count_;
  return true;
}

}  // namespace xelto
