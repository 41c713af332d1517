/*
 * Drives a frame session on headless devices with a clock set by hand before each frame, so game
 * time follows the frame count, not real time.
 */
#include "frontends/headless/HeadlessRun.h"

#include <utility>

namespace xelto {

HeadlessRun::HeadlessRun(SessionSetup setup)
    : hp_(std::make_unique<HeadlessPlatform>()),
      session_(std::make_unique<FrameSession>(hp_->platform, std::move(setup))) {}

HeadlessRun::HeadlessRun(std::string iniPath) : HeadlessRun(SessionSetup{std::move(iniPath)}) {}

bool HeadlessRun::Start() { return session_->Start(); }

bool HeadlessRun::Step(const FrameInput& in) {
  // FramesRun() is still 0 before the first frame, so that one reads 16.
  hp_->clock.now = static_cast<uint32_t>(16 * (session_->FramesRun() + 1));
  return session_->RunFrame(in);
}

}  // namespace xelto
