// The page's pacing: 60 frames a second from animation frames at any display rate, no burst
// after a hidden tab or a stall.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "backends/web/AnimationPacer.h"

namespace xelto {
namespace {

struct Paced {
  int64_t frames = 0;
  int32_t most = 0;   // the most frames one animation frame ran
  int64_t empty = 0;  // animation frames that ran none
};

// `seconds` of animation frames at `hz`, each up to `jitterMs` early or late (a fixed pattern).
Paced Animate(AnimationPacer& pacer, double hz, double seconds, double jitterMs,
              double startMs = 0) {
  Paced p;
  const int64_t ticks = std::llround(hz * seconds);
  for (int64_t i = 0; i < ticks; ++i) {
    const double wobble = jitterMs * std::sin(static_cast<double>(i) * 2.39996);
    const int32_t due = pacer.Due(startMs + static_cast<double>(i) * 1000.0 / hz + wobble);
    p.frames += due;
    p.most = std::max(p.most, due);
    p.empty += due == 0;
  }
  return p;
}

TEST(AnimationPacer, SixtyFramesASecondAtEveryDisplayRate) {
  struct Case {
    double hz;
    int32_t most;  // frames one animation frame may run
  };
  for (const Case c :
       {Case{60, 1}, Case{75, 1}, Case{120, 1}, Case{144, 1}, Case{50, 2}, Case{30, 2}}) {
    for (const double jitter : {0.0, 1.5}) {
      AnimationPacer pacer;
      const Paced p = Animate(pacer, c.hz, 20.0, jitter);
      SCOPED_TRACE(testing::Message() << c.hz << " Hz, jitter " << jitter << " ms");
      EXPECT_NEAR(static_cast<double>(p.frames), 1200.0, 2.0);
      EXPECT_LE(p.most, c.most);
      // At 60 Hz every animation frame runs exactly one frame: no frame is ever skipped.
      if (c.hz == 60) {
        EXPECT_EQ(p.empty, 0);
      }
    }
  }
}

TEST(AnimationPacer, NoBurstAfterAHiddenTabOrAStall) {
  for (const double gapMs : {100.0, 5000.0, 600000.0}) {
    AnimationPacer pacer;
    Animate(pacer, 60, 1.0, 0.0);
    // The page comes back after the gap: one frame, then the usual pace.
    const double back = 1000.0 + gapMs;
    EXPECT_EQ(pacer.Due(back), 1) << gapMs;
    const Paced after = Animate(pacer, 60, 1.0, 0.0, back + 1000.0 / 60);
    EXPECT_EQ(after.most, 1) << gapMs;
    EXPECT_NEAR(static_cast<double>(after.frames), 60.0, 1.0) << gapMs;
  }
  // Reset (the page was hidden) starts afresh whatever the clock says.
  AnimationPacer pacer;
  Animate(pacer, 60, 1.0, 0.0);
  pacer.Reset();
  EXPECT_EQ(pacer.Due(0.5), 1);
  EXPECT_EQ(pacer.Due(0.5 + 1000.0 / 60), 1);
}

TEST(AnimationPacer, ClockThatStandsStillOrGoesBackRunsNothing) {
  AnimationPacer pacer;
  EXPECT_EQ(pacer.Due(1000.0), 1);
  EXPECT_EQ(pacer.Due(1000.0), 0);
  EXPECT_EQ(pacer.Due(900.0), 0);
  EXPECT_EQ(pacer.Due(900.0 + 1000.0 / 60), 1);
}

}  // namespace
}  // namespace xelto
