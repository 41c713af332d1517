#include "board/ReplayCodec.h"

#include <zstd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "lib/StrToInt.h"
#include "lib/TextLines.h"

namespace xelto {

namespace {

// A frame that asks for a window over 16 MB is refused rather than given the memory.
constexpr int kMaxWindowLog = 24;
// Level 12: within a few per cent of the smallest (level 19) at a fifth of its time.
constexpr int kKeepLevel = 12;
// A header is a dozen short lines.
constexpr int kMaxHeaderLines = 64;

using DCtx = std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)>;

}  // namespace

std::optional<std::string> ZstdDecode(std::string_view in, size_t maxBytes, std::string* error,
                                      bool* tooLarge) {
  if (tooLarge) *tooLarge = false;
  DCtx ctx(ZSTD_createDCtx(), &ZSTD_freeDCtx);
  if (!ctx || ZSTD_isError(ZSTD_DCtx_setParameter(ctx.get(), ZSTD_d_windowLogMax, kMaxWindowLog))) {
    if (error) *error = "out of memory";
    return std::nullopt;
  }
  std::string out;
  ZSTD_inBuffer src{in.data(), in.size(), 0};
  size_t last = 1;  // what the decoder still wants: 0 once a frame is whole and flushed
  while (src.pos < src.size || last != 0) {
    // Room for the next piece, never past one byte over the limit (which says it is too large).
    const size_t room = std::min<size_t>(ZSTD_DStreamOutSize(), maxBytes + 1 - out.size());
    const size_t at = out.size();
    out.resize(at + room);
    ZSTD_outBuffer dst{out.data() + at, room, 0};
    last = ZSTD_decompressStream(ctx.get(), &dst, &src);
    out.resize(at + dst.pos);
    if (ZSTD_isError(last)) {
      if (error) *error = std::string("zstd: ") + ZSTD_getErrorName(last);
      return std::nullopt;
    }
    if (out.size() > maxBytes) {
      if (tooLarge) *tooLarge = true;
      if (error) *error = "larger than " + std::to_string(maxBytes) + " bytes once decoded";
      return std::nullopt;
    }
    // All the input taken and the room not filled, yet the frame not whole: it is cut short.
    if (src.pos == src.size && last != 0 && dst.pos < room) break;
  }
  if (last != 0) {
    if (error) *error = "the zstd data is cut short";
    return std::nullopt;
  }
  return out;
}

std::string ZstdEncode(std::string_view in) {
  std::string out(ZSTD_compressBound(in.size()), '\0');
  const size_t n = ZSTD_compress(out.data(), out.size(), in.data(), in.size(), kKeepLevel);
  out.resize(ZSTD_isError(n) ? 0 : n);
  return out;
}

std::string Hex16(uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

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
  for (int n = 0; n < kMaxHeaderLines; ++n) {
    if (!lines.Next(line) || line == "input") break;
    const size_t sp = line.find(' ');
    const std::string_view key = line.substr(0, sp);
    const std::string_view value = sp == std::string_view::npos ? "" : line.substr(sp + 1);
    if (key == "rules") {
      ParseWhole(value, out.rules);
    } else if (key == "stage") {
      out.stage = std::string(value.substr(0, 16));
    } else if (key == "rank") {
      ParseWhole(value, out.rank);
    } else if (key == "seed") {
      ParseWhole(value, out.seed);
    } else if (key == "frames") {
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
