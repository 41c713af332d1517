#include "files/Zstd.h"

#include <zstd.h>

#include <algorithm>
#include <memory>

namespace xelto {

namespace {

// A frame that asks for a window over 16 MB is refused rather than given the memory.
constexpr int kMaxWindowLog = 24;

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

std::string ZstdEncode(std::string_view in, int level) {
  std::string out(ZSTD_compressBound(in.size()), '\0');
  const size_t n = ZSTD_compress(out.data(), out.size(), in.data(), in.size(), level);
  out.resize(ZSTD_isError(n) ? 0 : n);
  return out;
}

}  // namespace xelto
