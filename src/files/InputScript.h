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
// blank line is a frame with nothing pressed. On a malformed line, or one longer than 4 KB,
// returns false with `error` naming the line; the whole text is checked before any frame is
// kept, so a refused file costs no more memory than its text.
bool ParseInputScript(std::string_view text, std::vector<FrameInput>& frames, std::string* error);
// Reads and parses the file (a plain file within the limit of an input file).
bool LoadInputScript(const std::string& path, std::vector<FrameInput>& frames, std::string* error);

// One line "SX SY BUTTONS [KEY ...]" (no line end); a blank line is a frame with nothing
// pressed. False with the reason in `why`.
bool ParseFrameInput(std::string_view line, FrameInput& in, std::string* why);

// One frame as a line of the input file (without the line end).
std::string FormatFrameInput(const FrameInput& in);

}  // namespace xelto
