#include "practice/Practice.h"

#include <ctime>

namespace xelto {

namespace {

std::string UtcDate() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

}  // namespace

PracticeChoice ChoiceOf(const Replay& r) {
  PracticeChoice c;
  c.rank = r.rank;
  if (const auto& p = r.practice) {
    c.start = p->start;
    c.lives = p->lives;
    c.weapon = {p->weapon, p->volleys, p->shots};
  }
  return c;
}

std::function<bool(FrameSession&, std::string*)> PracticePlaybackStart(const Replay& r) {
  if (!r.practice) return {};
  return [choice = ChoiceOf(r)](FrameSession& s, std::string* error) {
    if (MakeStartState(s, choice, error)) return true;
    if (error) *error = "the practice replay's start: " + *error;
    return false;
  };
}

bool PracticeSession::Begin(const PracticeChoice& choice, std::string* error) {
  WorldState& w = s_.World();
  const int32_t hiScore = w.hiScore, rank = w.rank;
  const uint32_t seed = w.seed;
  s_.SetRecording(false);
  if (!MakeStartState(s_, choice, error)) {
    // Back to the title screen the game was on, with the rank it offered.
    s_.Shell().Practice() = {};
    w.state = kStateTitle;
    w.hiScore = hiScore;
    w.rank = rank;
    s_.SetRecording(true);
    return false;
  }
  w.hiScore = hiScore;
  choice_ = choice;
  seed_ = seed;
  date_ = UtcDate();
  loads_ = 0;
  hiScore_ = hiScore;
  titleRank_ = rank;
  rewind_.Reset(w);
  slots_ = {};
  last_ = {};
  heldKeys_.clear();
  slowDown_ = 1;
  ticks_ = 0;
  rewinds_ = 0;
  active_ = true;
  return true;
}

Replay PracticeSession::Record() const {
  const WorldState& w = s_.World();
  Replay r;
  r.seed = seed_;
  r.rank = choice_.rank;
  r.shot = w.shotButton;
  r.dash = w.dashButton;
  r.stage = s_.Shell().StageFingerprint();
  r.date = date_;
  r.frames = rewind_.Frames();
  r.score = w.score;
  r.cleared = rewind_.Cleared();
  r.final = rewind_.LastHash();
  r.input = rewind_.History();
  r.hashes = rewind_.Hashes();
  r.practice = ReplayPractice{choice_.start,
                              choice_.lives,
                              choice_.weapon.kind,
                              choice_.weapon.volleys,
                              choice_.weapon.shots,
                              rewinds_,
                              loads_};
  return r;
}

void PracticeSession::Leave() {
  if (!active_) return;
  // A game of no frames, or one longer than a replay holds, leaves no replay.
  if (keep_ && rewind_.Frames() > 0 && rewind_.Frames() <= kReplayMaxFrames) keep_(Record());
  active_ = false;
  s_.Shell().Practice() = {};
  s_.Shell().SetQuiet(false);
  s_.World().hiScore = hiScore_;
  // The title screen offers the rank it offered before.
  s_.World().rank = titleRank_;
  s_.SetRecording(true);
  slots_ = {};
}

PracticeStep PracticeSession::Frame(const FrameInput& in, const PracticeControls& controls) {
  if (!active_) return PracticeStep::kLeft;
  if (controls.slower) slowDown_ = slowDown_ >= 4 ? 1 : slowDown_ * 2;
  if (controls.save >= 0 && controls.save < kSlots) {
    slots_[static_cast<size_t>(controls.save)] = Slot{s_.World(), rewind_};
  }
  if (SlotFilled(controls.load)) {
    const Slot& slot = *slots_[static_cast<size_t>(controls.load)];
    s_.World() = slot.world;
    rewind_ = slot.history;
    ++loads_;
  }
  // The keys of frames in which the game does not run go to the next frame that runs.
  heldKeys_.insert(heldKeys_.end(), in.keys.begin(), in.keys.end());
  if (controls.rewind) return StepBack() ? PracticeStep::kRewound : PracticeStep::kHeld;
  if (++ticks_ % slowDown_ != 0) return PracticeStep::kHeld;
  FrameInput played{in.state, std::move(heldKeys_)};
  heldKeys_.clear();
  if (played.keys.size() > kReplayMaxKeys) played.keys.resize(kReplayMaxKeys);
  if (!s_.RunFrame(played)) return PracticeStep::kEnded;
  KeepHiScore();
  last_ = played;
  rewind_.Record(played, s_.World());
  if (s_.World().state == kStateTitle) {
    Leave();
    return PracticeStep::kLeft;
  }
  return PracticeStep::kPlayed;
}

// The head-up display raises the hi score with the score in the frame it draws; between frames
// the world holds the player's own again, so that an end of the program in any way (a signal, a
// lost display) saves that one.
void PracticeSession::KeepHiScore() { s_.World().hiScore = hiScore_; }

void PracticeSession::RerunUnseen(const FrameInput& in) { s_.RunFrame(in, FrameMode::kUnseen); }

// One frame back: the state before the last frame is made again from the history, and the frame
// before that runs once more, drawn, so that the picture shown is the one the game showed then.
bool PracticeSession::StepBack() {
  const int64_t target = rewind_.Frames() - 1;
  if (target < 1 || target - 1 < rewind_.Earliest()) return false;
  const FrameInput in = rewind_.Input(target);
  s_.Shell().SetQuiet(true);
  rewind_.GoBack(target - 1, s_.World(), [this](const FrameInput& f) { RerunUnseen(f); });
  s_.RunFrame(in, FrameMode::kQuiet);
  KeepHiScore();
  rewind_.Record(in, s_.World());
  last_ = in;
  ++rewinds_;
  return true;
}

}  // namespace xelto
