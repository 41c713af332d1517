/*
 * Steps two per-frame counters, StepTimer and StepCycle, through tables of cases. Each case sets a
 * start value, calls the function once per frame and compares the whole sequence of results, so a
 * step that comes one frame early or late fails as surely as a wrong final value. Both functions
 * change the caller's variable in place, which carries the state from one call to the next.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <vector>

#include "lib/StepTimer.h"

namespace xelto {
namespace {

TEST(StepTimer, FiresOnTheFrameTheCountPassesItsLimitAndStartsAgain) {
  struct Case {
    const char* what;
    int32_t start, limit;
    std::vector<int32_t> fires;  // the frames 1..12 on which it fires
    int32_t after;               // the count after frame 12
  };
  const Case cases[] = {
      {"every fifth frame", 0, 4, {5, 10}, 2},
      {"limit 0: every frame", 0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0},
      {"a negative limit: every frame", 0, -3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0},
      {"part way through", 3, 4, {2, 7, 12}, 0},
      {"already past its limit: at once", 9, 4, {1, 6, 11}, 1},
      {"a negative count first climbs to 0", -3, 2, {6, 9, 12}, 0},
      {"the highest count wraps to the lowest and waits", INT32_MAX, 4, {}, INT32_MIN + 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t count = c.start;
    std::vector<int32_t> fires;
    for (int32_t frame = 1; frame <= 12; ++frame) {
      // The count must exceed the limit, not just reach it: from 3 with limit 4, frame 1 gives 4
      // and nothing, frame 2 gives 5 and fires, then every fifth frame does.
      if (StepTimer(count, c.limit)) {
        fires.push_back(frame);
        EXPECT_EQ(count, 0) << "a timer that fired starts again from 0";
      }
    }
    EXPECT_EQ(fires, c.fires);
    EXPECT_EQ(count, c.after);
  }
}

TEST(StepCycle, RunsRoundFromZeroToTheLastValue) {
  struct Case {
    const char* what;
    int32_t start, last;
    std::vector<int32_t> values;
  };
  const Case cases[] = {
      {"0..3", 0, 3, {1, 2, 3, 0, 1, 2, 3, 0}},
      {"a single value", 0, 0, {0, 0, 0}},
      {"a hand-set value past the end goes back to 0", 7, 3, {0, 1, 2}},
      {"the highest value wraps to the lowest", INT32_MAX, 3, {INT32_MIN, INT32_MIN + 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int32_t v = c.start;
    std::vector<int32_t> values;
    for (size_t k = 0; k < c.values.size(); ++k) {
      // From 7 with last value 3 the step gives 8, past the end, so 0.
      StepCycle(v, c.last);
      values.push_back(v);
    }
    EXPECT_EQ(values, c.values);
  }
}

}  // namespace
}  // namespace xelto
