// The 60 Hz pacing on a fake clock: the grid of vertical blanks, one blank per frame, and no
// burst after a stall.
#include <gtest/gtest.h>

#include <vector>

#include "backends/sdl/FramePacer.h"

namespace xelto {
namespace {

constexpr int64_t kMs = 1'000'000;

// Time moves only when the pacer sleeps or the test says the frame took a while.
class FakeClock final : public IPacerClock {
 public:
  int64_t Now() override { return now; }
  void SleepUntil(int64_t deadline) override {
    EXPECT_GT(deadline, now) << "slept without need";
    if (deadline > now) now = deadline;
    ++sleeps;
  }
  int64_t now = 5 * kMs;  // not 0: the grid starts wherever the pacer was made
  int32_t sleeps = 0;
};

struct Pacing : ::testing::Test {
  FakeClock clock;
  FramePacer pacer{clock};
  const int64_t start = clock.now;

  int64_t Line(int64_t k) const { return start + k * FramePacer::kSecond / 60; }
  // One frame that takes `work` to compute, then presents; returns when the present showed.
  int64_t Frame(int64_t work, bool waitBlankFirst = false) {
    clock.now += work;
    if (waitBlankFirst) pacer.WaitVBlank();
    pacer.BeforePresent();
    return clock.now;
  }
};

TEST_F(Pacing, PresentsFollowTheGridWithoutDrift) {
  // 6000 frames (100 s) of uneven work all land on the grid: line k at k / 60 s exactly.
  for (int64_t k = 1; k <= 6000; ++k) {
    const int64_t work = (k % 7) * kMs;  // 0..6 ms
    ASSERT_EQ(Frame(work), Line(k)) << k;
  }
  EXPECT_EQ(clock.now - start, 100 * FramePacer::kSecond);
}

TEST_F(Pacing, WaitVBlankThenPresentCostsOneFrame) {
  for (int64_t k = 1; k <= 120; ++k) ASSERT_EQ(Frame(3 * kMs, true), Line(k)) << k;
  EXPECT_EQ(clock.sleeps, 120);  // one sleep per frame: the present did not wait again
}

TEST_F(Pacing, PresentWithoutPrecedingBlankWaitsForItsOwn) {
  pacer.WaitVBlank();
  pacer.BeforePresent();
  EXPECT_EQ(clock.now, Line(1));
  // The blank was used by the present above; the next present needs the next blank.
  pacer.BeforePresent();
  EXPECT_EQ(clock.now, Line(2));
}

TEST_F(Pacing, BlankWaitGoesStaleWhenThePresentComesAfterTheNextBlank) {
  pacer.WaitVBlank();
  clock.now += 20 * kMs;  // the frame missed the next blank after all
  pacer.BeforePresent();
  EXPECT_EQ(clock.now, Line(3));
}

TEST_F(Pacing, LateFrameWaitsForTheNextBlankOfTheGrid) {
  EXPECT_EQ(Frame(0), Line(1));
  EXPECT_EQ(Frame(20 * kMs), Line(3));  // missed line 2, as a missed vertical blank
  EXPECT_EQ(Frame(1 * kMs), Line(4));
}

TEST_F(Pacing, LongStallGoesOnFromTheNextBlankWithoutBurst) {
  EXPECT_EQ(Frame(0), Line(1));
  clock.now += 2 * FramePacer::kSecond + 3 * kMs;  // a dragged window, a debugger
  std::vector<int64_t> shown;
  for (int i = 0; i < 5; ++i) shown.push_back(Frame(kMs));
  // The frames missed in the stall are not made up in a burst: one per blank from the next on.
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], Line(122 + int64_t(i))) << i;
}

TEST_F(Pacing, FrameAtTheInstantOfALineShowsAtOnce) {
  clock.now = Line(5);
  pacer.BeforePresent();
  EXPECT_EQ(clock.now, Line(5));
  EXPECT_EQ(clock.sleeps, 0);
  EXPECT_EQ(pacer.LastLine(), 5);
}

TEST(LineAtOrAfter, SmallestLineNotBeforeTheTime) {
  FakeClock clock;
  clock.now = 0;
  FramePacer p(clock);
  EXPECT_EQ(p.LineAtOrAfter(-5), 0);
  EXPECT_EQ(p.LineAtOrAfter(0), 0);
  EXPECT_EQ(p.LineAtOrAfter(1), 1);
  EXPECT_EQ(p.LineAtOrAfter(16'666'666), 1);
  EXPECT_EQ(p.LineAtOrAfter(16'666'667), 2);
  EXPECT_EQ(p.LineAtOrAfter(FramePacer::kSecond), 60);
  // A week of running stays exact.
  const int64_t week = int64_t{7} * 24 * 3600 * FramePacer::kSecond;
  EXPECT_EQ(p.LineAtOrAfter(week), int64_t{7} * 24 * 3600 * 60);
  EXPECT_EQ(p.LineTime(int64_t{7} * 24 * 3600 * 60), week);
}

TEST(VsyncWatchdog, TrustsSixtyHertzAndCatchesPresentsThatDoNotWait) {
  constexpr int64_t kFrame = FramePacer::kSecond / 60;
  VsyncWatchdog good;
  for (int i = 0; i < 600; ++i) ASSERT_TRUE(good.Presented(i * kFrame));
  // A slow game on a real vsync is still vsync.
  VsyncWatchdog slow;
  for (int i = 0; i < 600; ++i) ASSERT_TRUE(slow.Presented(i * 3 * kFrame));

  VsyncWatchdog bad;
  int64_t t = 0;
  int i = 0;
  for (; i < 600 && bad.Presented(t); ++i) t += i < 100 ? kFrame : 1 * kMs;
  EXPECT_FALSE(bad.Pacing());
  EXPECT_LT(i, 100 + 2 * VsyncWatchdog::kWindow);
  EXPECT_FALSE(bad.Presented(t + kFrame));  // it stays off
}

}  // namespace
}  // namespace xelto
