// A headless run of the whole program, frame by frame: the loop of xelto-sim, shared by the
// tests and the tools that play the game without a window.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "backends/headless/Headless.h"
#include "shell/InputScript.h"
#include "shell/GmMain.h"

namespace xelto {

class HeadlessRun {
 public:
  // `iniPath` is the settings file; data files are read from the working directory.
  explicit HeadlessRun(std::string iniPath, ICallLog* log = nullptr);

  // The game's start-up; false on a start-up error (already reported on standard error).
  bool Start();
  // Runs the next frame with this input: the music timer, the keys, then the frame step. False
  // when the program ended before the frame could run.
  bool Step(const FrameInput& in);
  // The end of the program (the hi score is written back).
  void Finish();

  int64_t FramesRun() const { return framesRun_; }
  TFrm_main& Frm() { return *frm_; }
  GmWorld& World() { return frm_->World(); }
  HeadlessPlatform& Platform() { return *hp_; }

 private:
  std::unique_ptr<HeadlessPlatform> hp_;
  std::unique_ptr<TFrm_main> frm_;
  ICallLog* log_;
  int64_t framesRun_ = 0;
  uint32_t lastTimer_ = 0;
};

}  // namespace xelto
