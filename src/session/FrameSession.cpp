#include "session/FrameSession.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace xelto {

FrameSession::FrameSession(Platform& devices, SessionSetup setup)
    : devices_(devices), setup_(std::move(setup)), frm_(devices, setup_.settings) {
  keys_.reserve(kReplayMaxKeys);
  if (setup_.playback) playback_ = std::make_unique<ReplayPlayback>(std::move(*setup_.playback));
}

FrameSession::~FrameSession() = default;

bool FrameSession::Start() {
  try {
    if (setup_.rulesOnly) {
      frm_.StartRulesOnly(*setup_.rulesOnly);
    } else {
      frm_.LoadMusic();
      // A failed start-up has shown its message.
      if (!frm_.Start()) return false;
    }
  } catch (const std::exception& e) {
    devices_.box.Error(e.what());
    return false;
  }
  // A replay is somebody's game, not the player's: nothing of it is saved.
  if (!setup_.saveHiScore || playback_) frm_.SetSaveHiScore(false);
  std::string error;
  if (playback_ && !playback_->Prepare(frm_.World(), frm_.StageFingerprint(), &error)) {
    devices_.box.Error(error);
    return false;
  }
  if (setup_.beforeFirstFrame) {
    started_ = true;  // its frames run
    const bool made = setup_.beforeFirstFrame(*this, &error);
    started_ = false;
    if (!made) {
      devices_.box.Error(error);
      return false;
    }
  }
  // The recorder takes the stage's fingerprint, known only once the stage is loaded.
  if (setup_.onReplay) recorder_ = std::make_unique<ReplayRecorder>(frm_.StageFingerprint());
  timer_ = TenMsTimer(devices_.clock.TimeGetTime());
  started_ = true;
  return true;
}

bool FrameSession::Running() const {
  return started_ && !ended_ && frm_.Running() && status_ == 0 && !(playback_ && playback_->Done());
}

bool FrameSession::Pausing(const std::vector<uint16_t>& keys) const {
  const bool escaping = std::find(keys.begin(), keys.end(), kKeyEscape) != keys.end();
  return escaping || World().state == kStatePause;
}

bool FrameSession::RunFrame(const FrameInput& player, FrameMode mode) {
  frm_.ForgetEffects();
  if (!Running()) return false;
  // An unseen frame runs with the input it is given: a practice start's, a rewind's.
  const bool replayed = playback_ && mode != FrameMode::kUnseen;
  const FrameInput& in = replayed ? playback_->Next() : player;
  HandleKeys(in.keys);
  if (!frm_.Running()) {
    std::string error;
    if (replayed && playback_->EndedEarly(&error)) Fail(error);
    return false;
  }
  const bool whole = Step(in, mode);
  if (mode != FrameMode::kUnseen) ++framesRun_;
  std::string error;
  if (whole && replayed && !playback_->Check(frm_.World(), &error)) Fail(error);
  return true;
}

// Keys after the one that ended the program are not handled.
void FrameSession::HandleKeys(const std::vector<uint16_t>& keys) {
  keys_.clear();
  for (uint16_t key : keys) {
    if (keys_.size() < kReplayMaxKeys) keys_.push_back(key);
    frm_.KeyDown(key);
    if (frm_.Terminated()) break;
  }
}

bool FrameSession::Step(const FrameInput& in, FrameMode mode) {
  const bool seen = mode == FrameMode::kSeen;
  const uint32_t due = timer_.Due(devices_.clock.TimeGetTime());
  for (uint32_t n = seen ? due : 0; n > 0; --n) frm_.MusicTimer();
  const bool record = recorder_ && recording_ && seen;
  if (record) recorder_->BeginFrame(frm_.World(), {in.state, keys_});
  const int32_t hiScoreBefore = frm_.World().hiScore;
  try {
    if (mode == FrameMode::kUnseen) {
      frm_.StepUnseen(in.state);
    } else {
      frm_.SetQuiet(mode == FrameMode::kQuiet);
      frm_.Frame(in.state);
      frm_.SetQuiet(false);
    }
  } catch (const std::exception& e) {
    frm_.SetQuiet(false);
    Fault(e.what(), hiScoreBefore);
    return false;
  }
  if (record && recorder_->EndFrame(frm_.World())) setup_.onReplay(recorder_->Completed());
  return true;
}

// A fault inside a frame ends that game: the frame ran half, so it is not the game's. The replay
// ends with the last whole frame (and plays back to it), the hi score stays as that frame left
// it, and the title screen comes back; a replay being played back is stopped there.
void FrameSession::Fault(const char* what, int32_t hiScoreBefore) {
  const std::string reason =
      "the game stopped at an error in frame " + std::to_string(framesRun_ + 1) + ": " + what;
  if (recorder_ && recorder_->Finish()) setup_.onReplay(recorder_->Completed());
  frm_.World().hiScore = hiScoreBefore;
  frm_.AbandonGame();
  if (playback_) {
    Fail(reason);
  } else {
    devices_.box.Error(reason);
  }
}

void FrameSession::Fail(const std::string& error) {
  devices_.box.Error(error);
  status_ = 1;
}

void FrameSession::End() {
  if (ended_) return;
  ended_ = true;
  if (recorder_ && recorder_->Finish()) setup_.onReplay(recorder_->Completed());
  frm_.End();
}

}  // namespace xelto
