// Windows BMP files into a surface: the usual uncompressed forms that paint programs write,
// converted to the display's RGB565. Anything else is refused with a reason, and the surface is
// left black.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <string>

#include "lib/Bytes.h"
#include "lib/FileIo.h"
#include "render/Pixels.h"

namespace xelto {

namespace {

constexpr int64_t kMaxBmpSide = 16384;
constexpr size_t kFileHeaderBytes = 14;

enum : uint32_t {
  kBiRgb = 0,
  kBiRle8 = 1,
  kBiRle4 = 2,
  kBiBitfields = 3,
  kBiJpeg = 4,
  kBiPng = 5,
  kBiAlphaBitfields = 6
};

// One colour channel of a 16- or 32-bit pixel, scaled to 8 bits by its mask.
struct Channel {
  uint32_t mask = 0;
  int32_t shift = 0;
  uint32_t max = 0;  // the mask shifted down: all ones

  uint8_t Get(uint32_t pixel) const {
    if (max == 0) return 0;
    const uint64_t v = (pixel & mask) >> shift;
    return static_cast<uint8_t>((v * 255 + max / 2) / max);
  }
};

bool MakeChannel(uint32_t mask, Channel* ch) {
  *ch = {};
  if (mask == 0) return true;  // a channel the file leaves out reads as 0
  const int32_t shift = std::countr_zero(mask);
  const uint32_t bits = mask >> shift;
  if ((bits & (bits + 1)) != 0) return false;  // the bits of a mask must be contiguous
  *ch = {mask, shift, bits};
  return true;
}

struct BmpLayout {
  int64_t width = 0, height = 0;  // height positive; top_down says which way the rows go
  bool top_down = false;
  uint32_t bpp = 0;
  size_t pixel_offset = 0;
  size_t stride = 0;
  std::array<uint16_t, 256> palette{};
  std::array<Channel, 3> rgb{};  // 16 and 32 bits per pixel
};

std::string Num(int64_t v) { return std::to_string(v); }
std::string Hex(uint32_t v) {
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "0x%08X", v);
  return text.data();
}

// Reads the palette of a 1-, 4- or 8-bit file. Some writers store fewer entries than the depth
// allows and say so only through the pixel data offset; indices beyond the stored entries are
// black.
void ReadPalette(std::span<const uint8_t> b, size_t at, size_t entry_bytes, uint64_t declared,
                 BmpLayout* lay) {
  const uint64_t room = lay->pixel_offset > at ? (lay->pixel_offset - at) / entry_bytes : 0;
  const uint64_t count = std::min({declared, room, uint64_t{1} << lay->bpp});
  for (size_t i = 0; i < count; ++i) {
    const size_t e = at + i * entry_bytes;
    lay->palette[i] = Rgb565(b[e + 2], b[e + 1], b[e]);
  }
}

bool CheckCompression(uint32_t compression, uint32_t bpp, std::string* why) {
  switch (compression) {
    case kBiRgb: return true;
    case kBiBitfields:
    case kBiAlphaBitfields:
      if (bpp == 16 || bpp == 32) return true;
      *why = "bit masks need 16 or 32 bits per pixel, not " + Num(bpp);
      return false;
    case kBiRle8:
    case kBiRle4: *why = "RLE-compressed bitmaps are not supported"; return false;
    case kBiJpeg:
    case kBiPng: *why = "bitmaps holding JPEG or PNG data are not supported"; return false;
    default: *why = "unknown compression " + Num(compression); return false;
  }
}

bool ParseBmp(std::span<const uint8_t> b, BmpLayout* lay, std::string* why) {
  if (b.size() < kFileHeaderBytes + 4) {
    *why = b.empty() ? "empty file" : "too short for a BMP file";
    return false;
  }
  if (b[0] != 'B' || b[1] != 'M') {
    *why = "not a BMP file (no \"BM\" at the start)";
    return false;
  }
  const uint32_t header = Le32(b, 14);
  const bool core = header == 12;
  if (!core && header != 40 && header != 52 && header != 56 && header != 108 && header != 124) {
    *why = "unsupported BMP header size " + Num(header);
    return false;
  }
  if (b.size() < kFileHeaderBytes + header) {
    *why = "file ends inside the BMP header";
    return false;
  }
  uint32_t compression = kBiRgb;
  uint64_t colours_used = 0;
  if (core) {
    lay->width = Le16(b, 18);
    lay->height = Le16(b, 20);
    lay->bpp = Le16(b, 24);
  } else {
    lay->width = static_cast<int32_t>(Le32(b, 18));
    lay->height = static_cast<int32_t>(Le32(b, 22));
    lay->bpp = Le16(b, 28);
    compression = Le32(b, 30);
    colours_used = Le32(b, 46);
  }
  lay->top_down = lay->height < 0;
  if (lay->top_down) lay->height = -lay->height;  // 64-bit, so INT32_MIN is safe here
  if (lay->width <= 0 || lay->height <= 0) {
    *why = "bad size " + Num(lay->width) + " x " + Num(lay->height);
    return false;
  }
  if (lay->width > kMaxBmpSide || lay->height > kMaxBmpSide) {
    *why = "too large: " + Num(lay->width) + " x " + Num(lay->height) + " (at most " +
           Num(kMaxBmpSide) + " on a side)";
    return false;
  }
  const uint32_t bpp = lay->bpp;
  const bool depth_ok =
      core ? (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24)
           : (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32);
  if (!depth_ok) {
    *why = "unsupported depth of " + Num(bpp) + " bits per pixel";
    return false;
  }
  if (!CheckCompression(compression, bpp, why)) return false;

  // Bit masks follow a 40-byte header; the longer headers hold them inside.
  size_t headers_end = kFileHeaderBytes + header;
  const bool masked = compression == kBiBitfields || compression == kBiAlphaBitfields;
  if (masked && header == 40) headers_end += compression == kBiAlphaBitfields ? 16 : 12;
  if (b.size() < headers_end) {
    *why = "file ends inside the bit masks";
    return false;
  }
  std::array<uint32_t, 3> masks = bpp == 16 ? std::array<uint32_t, 3>{0x7C00, 0x03E0, 0x001F}
                                            : std::array<uint32_t, 3>{0xFF0000, 0xFF00, 0xFF};
  if (masked) masks = {Le32(b, 54), Le32(b, 58), Le32(b, 62)};
  for (size_t i = 0; i < 3; ++i) {
    if (!MakeChannel(masks[i], &lay->rgb[i])) {
      *why = "bit mask " + Hex(masks[i]) + " is not one block of bits";
      return false;
    }
  }

  const uint64_t offset = Le32(b, 10);
  lay->stride = static_cast<size_t>((static_cast<uint64_t>(lay->width) * bpp + 31) / 32 * 4);
  const uint64_t pixel_bytes =
      static_cast<uint64_t>(lay->stride) * static_cast<uint64_t>(lay->height);
  if (offset < headers_end) {
    *why = "pixel data offset " + Num(static_cast<int64_t>(offset)) + " lies inside the headers";
    return false;
  }
  if (offset > b.size() || pixel_bytes > b.size() - offset) {
    *why = "truncated: " + Num(static_cast<int64_t>(pixel_bytes)) + " bytes of pixels at offset " +
           Num(static_cast<int64_t>(offset)) + ", but the file has " +
           Num(static_cast<int64_t>(b.size())) + " bytes";
    return false;
  }
  lay->pixel_offset = static_cast<size_t>(offset);
  if (bpp <= 8) {
    const uint64_t declared = (core || colours_used == 0) ? (uint64_t{1} << bpp) : colours_used;
    ReadPalette(b, headers_end, core ? 3 : 4, declared, lay);
  }
  return true;
}

uint16_t PixelAt(std::span<const uint8_t> row, const BmpLayout& lay, size_t x) {
  switch (lay.bpp) {
    case 1:
    case 4:
    case 8: {
      const size_t bit = x * lay.bpp;
      const uint32_t shift = 8 - lay.bpp - static_cast<uint32_t>(bit % 8);
      return lay.palette[(row[bit / 8] >> shift) & ((1u << lay.bpp) - 1)];
    }
    case 24: return Rgb565(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    default: {
      const uint32_t v = lay.bpp == 16 ? Le16(row, 2 * x) : Le32(row, 4 * x);
      return Rgb565(lay.rgb[0].Get(v), lay.rgb[1].Get(v), lay.rgb[2].Get(v));
    }
  }
}

}  // namespace

bool Surface::LoadBmpBytes(std::span<const uint8_t> bytes, std::string* error) {
  std::fill(px_.begin(), px_.end(), uint16_t{0});
  spans_stale_ = true;
  ++version_;
  BmpLayout lay;
  std::string why;
  if (!ParseBmp(bytes, &lay, &why)) {
    if (error) *error = why;
    return false;
  }
  // Only the part that fits the surface is converted; the rest of the surface stays black.
  const int64_t rows = std::min<int64_t>(lay.height, h_);
  const auto cols = static_cast<size_t>(std::min<int64_t>(lay.width, w_));
  for (int64_t y = 0; y < rows; ++y) {
    const int64_t file_row = lay.top_down ? y : lay.height - 1 - y;
    const auto row =
        bytes.subspan(lay.pixel_offset + static_cast<size_t>(file_row) * lay.stride, lay.stride);
    uint16_t* out = px_.data() + static_cast<size_t>(y) * static_cast<size_t>(w_);
    for (size_t x = 0; x < cols; ++x) out[x] = PixelAt(row, lay, x);
  }
  BuildSpans();  // now, so that the first frame that draws the picture allocates nothing
  return true;
}

bool Surface::LoadBmp(const std::string& path, std::string* error) {
  std::fill(px_.begin(), px_.end(), uint16_t{0});
  spans_stale_ = true;
  ++version_;
  std::string why;
  const auto bytes = ReadFileOf(FileKind::kBitmap, path, &why);
  if (!bytes) {
    if (error) *error = path + ": " + why;
    return false;
  }
  if (!LoadBmpBytes({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()}, &why)) {
    if (error) *error = path + ": " + why;
    return false;
  }
  return true;
}

}  // namespace xelto
