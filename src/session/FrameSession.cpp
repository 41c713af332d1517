/*
 * Carries one game from start-up through its frames to its end. RunFrame picks the player's or the
 * replay's input, hands over the keys, then steps the game between the recorder's two looks at the
 * world. The game reports its sound and music calls back through ICallLog, and they stay in calls_
 * until the next RunFrame. An exception in a step is shown and play goes on, while a replay that
 * fails its check sets status_ and stops further frames.
 */
#include "session/FrameSession.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace xelto {

// Members are initialised in the order the class declares them: input_ must stay ahead of game_,
// which is built with it, and setup_ and game_ ahead of frm_.
FrameSession::FrameSession(Platform& devices, SessionSetup setup)
    : devices_(devices),
      setup_(std::move(setup)),
      input_(devices.input),
      game_{devices.display, input_, devices.sound, devices.music, devices.clock, devices.box},
      frm_(game_, setup_.settings) {
  frm_.SetCallLog(this);
  calls_.reserve(64);
  keys_.reserve(kReplayMaxKeys);
  // The replay is moved out of setup_, so later code tests playback_ instead.
  if (setup_.playback) playback_ = std::make_unique<ReplayPlayback>(std::move(*setup_.playback));
}

FrameSession::~FrameSession() = default;

bool FrameSession::Start() {
  try {
    frm_.LoadMusic();
    // A failed start-up has shown its message.
    if (!frm_.Start()) return false;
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
  // started_ is raised only for this call, since RunFrame refuses to run without it; lowering it
  // again leaves a failed start not running.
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
  // Counting begins here, so the time spent loading is not owed to the music as ticks.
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
  calls_.clear();
  if (!Running()) return false;
  // An unseen frame runs with the input it is given: a practice start's, a rewind's.
  const bool replayed = playback_ && mode != FrameMode::kUnseen;
  // Next is reached only after Running has found the replay not done, and an unseen frame takes
  // nothing from it.
  const FrameInput& in = replayed ? playback_->Next() : player;
  HandleKeys(in.keys);
  if (!frm_.Running()) {
    std::string error;
    if (replayed && playback_->EndedEarly(&error)) Fail(error);
    return false;
  }
  Step(in, mode);
  if (mode != FrameMode::kUnseen) ++framesRun_;
  std::string error;
  // The frame that fails the check still returns true, as it did run; Running is false from then
  // on.
  if (replayed && !playback_->Check(frm_.World(), &error)) Fail(error);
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

void FrameSession::Step(const FrameInput& in, FrameMode mode) {
  input_.state = in.state;
  const bool seen = mode == FrameMode::kSeen;
  // The timer is asked in every mode, though only a seen frame uses the answer, so ticks that fall
  // due in quiet or unseen frames are dropped rather than played in a burst later.
  const uint32_t due = timer_.Due(devices_.clock.TimeGetTime());
  for (uint32_t n = seen ? due : 0; n > 0; --n) frm_.MusicTimer();
  // Decided once, so that BeginFrame and EndFrame stay paired within the frame. A recorder exists
  // only when onReplay is set, which is why the call below needs no test.
  const bool record = recorder_ && recording_ && seen;
  if (record) recorder_->BeginFrame(frm_.World(), {in.state, keys_});
  // An error inside a frame step is reported and the game goes on.
  try {
    if (mode == FrameMode::kUnseen) {
      frm_.StepUnseen();
    } else {
      frm_.SetQuiet(mode == FrameMode::kQuiet);
      frm_.Frame();
      frm_.SetQuiet(false);
    }
    if (record && recorder_->EndFrame(frm_.World())) setup_.onReplay(recorder_->Completed());
  } catch (const std::exception& e) {
    devices_.box.Error(e.what());
  }
}

void FrameSession::Fail(const std::string& error) {
  devices_.box.Error(error);
  status_ = 1;
}

void FrameSession::End() {
  if (ended_) return;
  // Set before the work, so a call that comes back in while the game is ending returns at once.
  ended_ = true;
  if (recorder_ && recorder_->Finish()) setup_.onReplay(recorder_->Completed());
  frm_.End();
}

void FrameSession::Sound(int32_t n) { calls_.push_back({FrameCall::Kind::Sound, n, {}, false}); }

void FrameSession::MusicPlay(std::string_view name, bool repeat) {
  // The name is copied because the view need not outlive this call.
  calls_.push_back({FrameCall::Kind::Play, 0, std::string(name), repeat});
}

void FrameSession::MusicStop(int32_t fade) {
  calls_.push_back({FrameCall::Kind::Stop, fade, {}, false});
}

}  // namespace xelto
