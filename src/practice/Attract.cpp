#include "practice/Attract.h"

#include <algorithm>

#include "shell/Replays.h"

namespace xelto {

namespace {

bool Pressed(const FrameInput& in) { return !in.keys.empty() || in.state != InputState{}; }

}  // namespace

bool AttractMode::Idle(const FrameInput& in) {
  if (s_.World().state != kStateTitle || Pressed(in)) {
    idle_ = 0;
    return false;
  }
  if (++idle_ < kIdleFrames) return false;
  idle_ = 0;
  return Begin();
}

// The best of the player's kept games that plays, else the demo.
bool AttractMode::Begin() {
  std::vector<TheatreEntry> entries = TheatreEntries(replays_, s_.Shell().StageFingerprint());
  std::erase_if(entries, [](const TheatreEntry& t) { return t.practice || !t.refused.empty(); });
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TheatreEntry& a, const TheatreEntry& b) { return a.score > b.score; });
  std::vector<std::string> files;
  for (const TheatreEntry& t : entries) files.push_back(t.path.string());
  files.push_back(demo_);
  for (const std::string& file : files) {
    Replay r;
    std::string why;
    if (LoadReplay(file, r, &why) && theatre_.Begin(std::move(r), &why)) {
      shown_ = 0;
      return true;
    }
  }
  return false;
}

bool AttractMode::Frame(const FrameInput& in) {
  if (!theatre_.Active()) return false;
  if (Pressed(in)) {
    Leave();
    holding_ = true;
    return false;
  }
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
  idle_ = 0;
}

}  // namespace xelto
