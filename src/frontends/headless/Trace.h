// The headless run's trace: after each frame an F line, the frame's sound and music calls, the live
// objects and the sprite slots in use.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/Platform.h"
#include "world/GmGlobal.h"

namespace xelto {

class TraceWriter final : public ICallLog {
 public:
  // Writes to `out` (not owned); nullptr collects nothing.
  explicit TraceWriter(std::FILE* out) : out_(out) {}

  // ICallLog: collected during a frame, written after its F line.
  void Sound(int32_t n) override;
  void MusicPlay(std::string_view name, bool repeat) override;
  void MusicStop(int32_t fade) override;

  // Writes frame `frame`'s lines and forgets the collected calls.
  void Frame(int64_t frame, const GmWorld& w);
  // Drops the calls collected for a frame that did not run.
  void DropCalls() { calls_.clear(); }
  void End(int64_t framesRun);

 private:
  void Num(int64_t v);
  void Flush();

  std::FILE* out_;
  std::string calls_;
  std::string line_;
};

}  // namespace xelto
