// The headless run's input file: one line per frame, "SX SY BUTTONS [KEY ...]".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

namespace xelto {

struct FrameInput {
  InputState state{};
  std::vector<uint16_t> keys;  // virtual-key codes for the window's key handler, in order
  bool operator==(const FrameInput&) const = default;
};

// Parses the text of an input file. Lines beginning with '#' are comments and are not counted; a
// blank line is a frame with nothing pressed. On a malformed line returns false with `error`
// naming the line.
bool ParseInputScript(std::string_view text, std::vector<FrameInput>& frames, std::string* error);
bool LoadInputScript(const std::string& path, std::vector<FrameInput>& frames, std::string* error);

// One frame as a line of the input file (without the line end).
std::string FormatFrameInput(const FrameInput& in);

}  // namespace xelto
