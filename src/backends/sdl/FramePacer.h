// Frame pacing at 60 frames per second, as a 60 Hz display's vertical blank gives it: a fixed grid
// of instants k / 60 s after the start, each present taking the next instant of the grid that is
// still to come. The grid never drifts, a late frame waits for the next instant (as a frame that
// misses a vertical blank does), and after a long stall the game goes on from the next instant
// instead of running the missed frames in a burst.
#pragma once

#include <cstdint>

namespace xelto {

// Nanoseconds on a monotonic clock, and an absolute sleep on it.
class IPacerClock {
 public:
  virtual ~IPacerClock() = default;
  virtual int64_t Now() = 0;
  virtual void SleepUntil(int64_t deadline) = 0;
};

// CLOCK_MONOTONIC with clock_nanosleep(TIMER_ABSTIME): sleeps to the deadline without spinning.
class MonotonicClock final : public IPacerClock {
 public:
  int64_t Now() override;
  void SleepUntil(int64_t deadline) override;
};

class FramePacer {
 public:
  static constexpr int64_t kSecond = 1'000'000'000;
  static constexpr int64_t kRate = 60;

  explicit FramePacer(IPacerClock& clock);

  // Returns at the next vertical blank. The present that follows in the same interval shows the
  // picture in that blank without waiting for another one.
  void WaitVBlank();
  // Waits for the vertical blank that shows this frame's picture.
  void BeforePresent();

  // The instant of grid line k, and the first line at or after `t`.
  int64_t LineTime(int64_t k) const { return anchor_ + k * kSecond / kRate; }
  int64_t LineAtOrAfter(int64_t t) const;
  // The grid line the last wait ended on.
  int64_t LastLine() const { return last_; }

 private:
  int64_t NextLine();

  IPacerClock& clock_;
  int64_t anchor_;
  int64_t last_ = 0;         // line 0 is the start: the first frame shows at line 1
  bool blankTaken_ = false;  // WaitVBlank ran since the last present
};

// Tells whether the display's own vertical-blank wait really paces presents: some drivers accept
// vsync and return at once (a minimised window, a compositor that drops frames). Fed the time of
// every present; a run of presents that came much faster than 60 per second says it does not.
class VsyncWatchdog {
 public:
  static constexpr int32_t kWindow = 30;
  // 30 presents at 60 Hz take 500 ms; under 360 ms (above 83 per second) is no vsync.
  static constexpr int64_t kShortestWindow = 360'000'000;

  // Returns false once the presents have been seen running too fast; stays false from then on.
  bool Presented(int64_t now);
  bool Pacing() const { return pacing_; }

 private:
  int64_t windowStart_ = 0;
  int32_t count_ = -1;  // the first present only starts the first window
  bool pacing_ = true;
};

}  // namespace xelto
