/*
 * Reads the claims at the head of a replay and builds the text key by which copies of a game are
 * recognised. ReadClaims demands only the opening line and a positive frame count; the other
 * fields are taken as written or left unchecked, since they are claims and not results.
 */
#include "board/ReplayCodec.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "lib/StrToInt.h"
#include "lib/TextLines.h"

namespace xelto {

namespace {

// Level 12: within a few per cent of the smallest (level 19) at a fifth of its time.
constexpr int kKeepLevel = 12;
// A header is a dozen short lines.
constexpr int kMaxHeaderLines = 64;

}  // namespace

std::string ZstdEncode(std::string_view in) { return ZstdEncode(in, kKeepLevel); }

std::string Hex16(uint64_t v) {
  // Sixteen digits and the terminating null. The zero padding keeps the width fixed: 255 becomes
  // 00000000000000ff.
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// For example "1 ab 3 0 cd 600 1200 1" for rules 1, stage ab, rank 3, seed 0, final cd, 600
// frames, score 1200 and cleared 1.
std::string ReplayClaims::Key() const {
  return std::to_string(rules) + " " + stage + " " + std::to_string(rank) + " " +
         std::to_string(seed) + " " + final + " " + std::to_string(frames) + " " + score + " " +
         cleared + (practice ? " practice" : "");
}

bool ReadClaims(std::string_view text, ReplayClaims& out, std::string* error) {
  out = ReplayClaims{};
  auto fail = [&](const char* why) {
    if (error) *error = why;
    return false;
  };
  TextLines lines(text);
  std::string_view line;
  constexpr std::string_view kMagic = "XELTO-REPLAY ";
  if (!lines.Next(line) || !line.starts_with(kMagic) ||
      !ParseWhole(line.substr(kMagic.size()), out.version)) {
    return fail("not a replay (it must begin with XELTO-REPLAY and its version)");
  }
  bool frames = false;
  // Bounds the work on a text without an input line. A frames line beyond the limit is not seen,
  // and the replay is refused.
  for (int n = 0; n < kMaxHeaderLines; ++n) {
    if (!lines.Next(line) || line == "input") break;
    const size_t sp = line.find(' ');
    const std::string_view key = line.substr(0, sp);
    const std::string_view value = sp == std::string_view::npos ? "" : line.substr(sp + 1);
    if (key == "rules") {
      ParseWhole(value, out.rules);
    } else if (key == "stage") {
      // Cutting the text fields bounds the length of Key, whatever the header holds.
      out.stage = std::string(value.substr(0, 16));
    } else if (key == "rank") {
      ParseWhole(value, out.rank);
    } else if (key == "seed") {
      ParseWhole(value, out.seed);
    } else if (key == "frames") {
      // A repeated line replaces the earlier one, so a valid frames line followed by a bad one is
      // refused.
      frames = ParseWhole(value, out.frames) && out.frames > 0;
    } else if (key == "final") {
      out.final = std::string(value.substr(0, 16));
    } else if (key == "score") {
      out.score = std::string(value.substr(0, 16));
    } else if (key == "cleared") {
      out.cleared = std::string(value.substr(0, 4));
    } else if (key == "practice") {
      out.practice = true;
    }
  }
  if (!frames) return fail("the replay's header has no frames line");
  return true;
}

}  // namespace xelto
