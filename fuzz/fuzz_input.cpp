// The headless input file on any text: a file that parses gives frames whose written form parses
// back to the same frames.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "files/InputScript.h"

namespace {}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<xelto::FrameInput> frames;
  std::string error;
  if (!xelto::ParseInputScript(text, frames, &error)) {
    FUZZ_CHECK(error.rfind("line ", 0) == 0);
    return 0;
  }
  std::string again;
  for (const xelto::FrameInput& f : frames) {
    FUZZ_CHECK(f.state.sx >= -1 && f.state.sx <= 1 && f.state.sy >= -1 && f.state.sy <= 1);
    again += xelto::FormatFrameInput(f);
    again += '\n';
  }
  std::vector<xelto::FrameInput> back;
  FUZZ_CHECK(xelto::ParseInputScript(again, back, &error));
  FUZZ_CHECK(back == frames);
  return 0;
}
