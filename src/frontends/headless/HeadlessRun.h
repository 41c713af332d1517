// A headless run of the whole program, frame by frame: the frame session on the headless devices,
// with the clock of the headless runner. The driver of xelto-sim, the tests, the bot and the
// benchmarks.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "backends/headless/Headless.h"
#include "files/InputScript.h"
#include "session/FrameSession.h"

namespace xelto {

class HeadlessRun {
 public:
  explicit HeadlessRun(SessionSetup setup);
  // `iniPath` is the settings file; data files are read from the working directory.
  explicit HeadlessRun(std::string iniPath);

  // The game's start-up; false on a start-up error (already reported on standard error).
  bool Start();
  // Runs the next frame with this input, the clock reading 16 ms times its number (and standing
  // still inside it). False when the program ended before the frame could run.
  bool Step(const FrameInput& in);
  // The end of the program (the hi score is written back).
  void Finish() { session_->End(); }

  bool Running() const { return session_->Running(); }
  int64_t FramesRun() const { return session_->FramesRun(); }
  GameShell& Shell() { return session_->Shell(); }
  WorldState& World() { return session_->World(); }
  const BackBuffer& Picture() const { return session_->Picture(); }
  std::span<const FrameCall> Calls() const { return session_->Calls(); }
  FrameSession& Session() { return *session_; }
  HeadlessPlatform& Platform() { return *hp_; }

 private:
  std::unique_ptr<HeadlessPlatform> hp_;
  std::unique_ptr<FrameSession> session_;
};

}  // namespace xelto
