// A replay's input, frame by frame, kept as runs of equal frames: a game left paused for hours is
// one run, not a million lines in memory. Frames count from 0 here (frame k of a replay is index
// k - 1); reading in order is O(1) a frame with a Cursor, any frame O(log runs).
#pragma once

#include <cstdint>
#include <vector>

#include "files/InputScript.h"

namespace xelto {

class ReplayInput {
 public:
  struct Run {
    FrameInput input;
    int64_t count = 0;
    bool operator==(const Run&) const = default;
  };

  ReplayInput() = default;
  // NOLINTNEXTLINE(google-explicit-constructor): a list of frames is an input
  ReplayInput(const std::vector<FrameInput>& frames);
  ReplayInput(std::initializer_list<FrameInput> frames) : ReplayInput(std::vector(frames)) {}

  int64_t size() const { return ends_.empty() ? 0 : ends_.back(); }
  bool empty() const { return ends_.empty(); }
  const std::vector<Run>& Runs() const { return runs_; }

  // `count` more frames of `in` (nothing for a count below 1).
  void Append(const FrameInput& in, int64_t count = 1);
  // The input of frame index k, 0 <= k < size().
  const FrameInput& operator[](int64_t k) const;
  // Frame index k becomes `in` (an edit: a test's tampering, a frame kept differently).
  void Set(int64_t k, const FrameInput& in);
  // Cut to n frames, or grown to n with frames of nothing pressed.
  void resize(int64_t n);
  void clear() {
    runs_.clear();
    ends_.clear();
  }

  // Runs are kept merged, so equal inputs are equal runs.
  bool operator==(const ReplayInput& o) const { return runs_ == o.runs_; }

  // Reads the frames in order.
  class Cursor {
   public:
    explicit Cursor(const ReplayInput& in) : in_(&in) {}
    bool Done() const { return run_ >= in_->runs_.size(); }
    const FrameInput& Next();
    int64_t Frame() const { return frame_; }  // frames handed out so far

   private:
    const ReplayInput* in_;
    size_t run_ = 0;
    int64_t inRun_ = 0;
    int64_t frame_ = 0;
  };

 private:
  size_t RunOf(int64_t k) const;
  void Rebuild(std::vector<Run> runs);

  std::vector<Run> runs_;
  std::vector<int64_t> ends_;  // frames up to and including each run
};

}  // namespace xelto
