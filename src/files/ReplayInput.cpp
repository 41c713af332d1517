/*
 * Keeps two vectors in step, the runs and the frame totals at their ends, so that a binary search
 * over the totals finds a frame's run. Runs enter through Append alone, which merges equal
 * neighbours and drops empty ones; Set and a shortening resize build a loose list of runs and send
 * it through Append again.
 */
#include "files/ReplayInput.h"

#include <algorithm>
#include <utility>

namespace xelto {

ReplayInput::ReplayInput(const std::vector<FrameInput>& frames) {
  for (const FrameInput& in : frames) Append(in);
}

void ReplayInput::Append(const FrameInput& in, int64_t count) {
  if (count < 1) return;
  if (!runs_.empty() && runs_.back().input == in) {
    runs_.back().count += count;
    ends_.back() += count;
    return;
  }
  const int64_t before = size();
  runs_.push_back({in, count});
  ends_.push_back(before + count);
}

size_t ReplayInput::RunOf(int64_t k) const {
  // The first total above k: with totals 3 and 5, frame 3 is the second run's first. For k at
  // size() this is one past the last run.
  return static_cast<size_t>(std::upper_bound(ends_.begin(), ends_.end(), k) - ends_.begin());
}

const FrameInput& ReplayInput::operator[](int64_t k) const { return runs_[RunOf(k)].input; }

// NOLINTNEXTLINE(performance-unnecessary-value-param): a sink, moved in; never runs_ being cleared
void ReplayInput::Rebuild(std::vector<Run> runs) {
  clear();
  for (Run& r : runs) Append(r.input, r.count);
}

void ReplayInput::Set(int64_t k, const FrameInput& in) {
  if (k < 0 || k >= size() || (*this)[k] == in) return;
  const size_t at = RunOf(k);
  const int64_t first = ends_[at] - runs_[at].count;
  std::vector<Run> runs(runs_.begin(), runs_.begin() + static_cast<std::ptrdiff_t>(at));
  // Changing frame 4 in a run over frames 3 to 7 gives counts 1, 1 and 3. At either end of a run
  // one count is 0, and Append skips it.
  runs.push_back({runs_[at].input, k - first});
  runs.push_back({in, 1});
  runs.push_back({runs_[at].input, ends_[at] - k - 1});
  runs.insert(runs.end(), runs_.begin() + static_cast<std::ptrdiff_t>(at) + 1, runs_.end());
  Rebuild(std::move(runs));
}

void ReplayInput::resize(int64_t n) {
  if (n >= size()) {
    Append(FrameInput{}, n - size());
    return;
  }
  if (n <= 0) {
    clear();
    return;
  }
  const size_t at = RunOf(n - 1);
  std::vector<Run> runs(runs_.begin(), runs_.begin() + static_cast<std::ptrdiff_t>(at) + 1);
  // With totals 3 and 8, cutting to 5 takes 3 frames off the second run.
  runs.back().count -= ends_[at] - n;
  Rebuild(std::move(runs));
}

const FrameInput& ReplayInput::Cursor::Next() {
  const Run& r = in_->runs_[run_];
  ++frame_;
  if (++inRun_ >= r.count) {
    ++run_;
    inRun_ = 0;
  }
  return r.input;
}

}  // namespace xelto
