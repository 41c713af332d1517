#include "frontends/headless/HeadlessRun.h"

#include <exception>

namespace xelto {

HeadlessRun::HeadlessRun(std::string iniPath, ICallLog* log)
    : hp_(std::make_unique<HeadlessPlatform>()),
      frm_(std::make_unique<TFrm_main>(hp_->platform, std::move(iniPath))),
      log_(log) {
  frm_->SetCallLog(log_);
}

bool HeadlessRun::Start() {
  frm_->FormCreate();
  return frm_->DDDD1Init();
}

bool HeadlessRun::Step(const FrameInput& in) {
  const int64_t k = framesRun_ + 1;
  // The clock reads 16 ms times the number of the frame being run, and stands still inside it.
  hp_->clock.now = static_cast<uint32_t>(16 * k);
  while (hp_->clock.now - lastTimer_ >= 10) {  // the music player's 10 ms timer
    lastTimer_ += 10;
    frm_->MusicTimer();
  }
  hp_->input.state = in.state;
  for (uint16_t key : in.keys) {
    frm_->FormKeyDown(key);
    if (frm_->Terminated()) break;
  }
  if (!frm_->Running()) return false;
  // As in the window: an error inside a frame step is reported and the loop goes on.
  try {
    frm_->AppIdle();
  } catch (const std::exception& e) {
    hp_->box.Error(e.what());
  }
  ++framesRun_;
  return true;
}

void HeadlessRun::Finish() { frm_->FormDestroy(); }

}  // namespace xelto
