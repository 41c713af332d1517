/*
 * Counts quiet frames on the title screen, then looks for a replay to show without stopping that
 * screen: once the wait is up, Idle calls Begin every frame, and Begin resumes at the step kept in
 * getting_. When a replay begins, Frame runs it in the theatre until a press, the time limit or
 * its end. Forget clears the search when it succeeds, fails or is broken off.
 */
#include "practice/Attract.h"

#include <algorithm>

#include "shell/Replays.h"

namespace xelto {

namespace {

bool Pressed(const FrameInput& in) { return !in.keys.empty() || in.state != InputState{}; }

}  // namespace

bool AttractMode::Idle(const FrameInput& in) {
  if (s_.World().state != kStateTitle || Pressed(in)) {
    Forget();
    idle_ = 0;
    return false;
  }
  ++idle_;
  // This is frame 1800 - 300 = 1500 of the wait; testing for equality asks for one reading per
  // wait.
  if (idle_ == kIdleFrames - kReadAhead) reading_ = shelf_.Refresh();
  if (idle_ < kIdleFrames) return false;
  return Begin();
}

// The best of the player's kept games that plays, else the demo.
bool AttractMode::Begin() {
  if (getting_ == Getting::kNothing) {
    if (reading_ == 0) reading_ = shelf_.Refresh();
    getting_ = Getting::kList;
  }
  if (getting_ == Getting::kList) {
    if (shelf_.Readings() < reading_) return false;
    std::vector<TheatreEntry> entries = *shelf_.Entries();
    std::erase_if(entries, [](const TheatreEntry& t) { return t.practice || !t.refused.empty(); });
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const TheatreEntry& a, const TheatreEntry& b) { return a.score > b.score; });
    candidates_.clear();
    candidates_.reserve(entries.size() + 1);
    for (const TheatreEntry& t : entries) candidates_.push_back(t.path);
    candidates_.push_back(demo_);
    next_ = 0;
    getting_ = Getting::kReplay;
    shelf_.Load(candidates_[next_++]);
  }
  // No result is taken as still loading, so Begin returns false and looks again next frame.
  while (std::optional<ReplayShelf::Whole> whole = shelf_.TakeLoaded()) {
    std::string why;
    if (whole->ok && theatre_.Begin(std::move(whole->replay), &why, kDemoFrames + 1)) {
      Forget();
      idle_ = 0;
      shown_ = 0;
      return true;
    }
    if (next_ >= candidates_.size()) {
      // Not one plays: the title screen waits another 30 s.
      Forget();
      idle_ = 0;
      return false;
    }
    shelf_.Load(candidates_[next_++]);
  }
  return false;
}

void AttractMode::Forget() {
  if (getting_ == Getting::kReplay) shelf_.DropLoad();
  getting_ = Getting::kNothing;
  reading_ = 0;
  candidates_.clear();
  next_ = 0;
}

bool AttractMode::Frame(const FrameInput& in) {
  if (!theatre_.Active()) return false;
  if (Pressed(in)) {
    Leave();
    holding_ = true;
    return false;
  }
  // shown_ counts 0 to 3599 for played frames; at 3600 the first test ends the demo before the
  // theatre runs another.
  if (shown_++ >= kDemoFrames || theatre_.Frame({}) == TheatreStep::kEnded) {
    Leave();
    return false;
  }
  return true;
}

void AttractMode::HoldBack(FrameInput& in) {
  if (!holding_) return;
  if (in.state == InputState{}) {
    holding_ = false;
    return;
  }
  in.state = {};
}

void AttractMode::Leave() {
  theatre_.Leave();
  Forget();
  idle_ = 0;
}

}  // namespace xelto
