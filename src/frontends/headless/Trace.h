// The headless run's trace: after each frame an F line, the frame's sound and music calls, the live
// objects and the sprite slots in use.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "session/FrameSession.h"
#include "world/World.h"

namespace xelto {

class TraceWriter {
 public:
  // Writes to `out` (not owned); nullptr writes nothing.
  explicit TraceWriter(std::FILE* out) : out_(out) {}

  // Writes frame `frame`'s lines: the world after it and the calls the game made in it.
  void Frame(int64_t frame, const WorldState& w, std::span<const FrameCall> calls);
  void End(int64_t framesRun);

 private:
  void Num(int64_t v);
  void Call(const FrameCall& c);
  void Flush();

  std::FILE* out_;
  std::string line_;
};

}  // namespace xelto
