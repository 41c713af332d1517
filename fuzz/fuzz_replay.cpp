// The replay reader on any text: a replay that parses (of any version it reads) is written back,
// in the version this game writes, to text that parses to the same replay (its practice line and
// title's latch included), and writing that again gives the same text; its header alone reads as
// the whole replay's does.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "files/ReplayFormat.h"

namespace {

bool Same(const xelto::Replay& a, const xelto::Replay& b) {
  return a.rules == b.rules && a.title == b.title && a.practice == b.practice && a.seed == b.seed &&
         a.rank == b.rank && a.shot == b.shot && a.dash == b.dash && a.stage == b.stage &&
         a.date == b.date && a.frames == b.frames && a.score == b.score && a.cleared == b.cleared &&
         a.final == b.final && a.input == b.input && a.hashes == b.hashes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  xelto::Replay r;
  std::string error;
  if (!xelto::ParseReplay(text, r, &error)) {
    FUZZ_CHECK(!error.empty());
    return 0;
  }
  xelto::Replay head;
  FUZZ_CHECK(xelto::ParseReplayHeader(text, head, &error));
  FUZZ_CHECK(head.version == r.version && head.rules == r.rules && head.title == r.title &&
             head.frames == r.frames && head.score == r.score && head.practice == r.practice &&
             head.stage == r.stage && head.date == r.date && head.input.empty() &&
             head.hashes.empty());
  const std::string written = xelto::FormatReplay(r);
  xelto::Replay again;
  FUZZ_CHECK(xelto::ParseReplay(written, again, &error));
  FUZZ_CHECK(Same(r, again));
  FUZZ_CHECK(again.version == xelto::kReplayVersion);
  FUZZ_CHECK(xelto::FormatReplay(again) == written);
  return 0;
}
