// Builds BMP files in memory for the loader's tests, so every fixture is visible in the test.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace xelto::test {

struct BmpParams {
  int32_t width = 1, height = 1;  // negative height: rows stored top-down
  uint16_t bpp = 24;
  uint32_t compression = 0;
  uint32_t header = 40;             // 12 (core), 40, 108 or 124
  std::vector<uint32_t> palette;    // 0xRRGGBB entries
  uint32_t colours_used = 0;        // the header's count; 0 = the depth's maximum
  std::array<uint32_t, 3> masks{};  // red, green, blue for bit-field files

  // Chained setters keep each fixture on one line.
  BmpParams Size(int32_t w, int32_t h) const {
    auto p = *this;
    p.width = w, p.height = h;
    return p;
  }
  BmpParams Bpp(uint16_t b) const {
    auto p = *this;
    p.bpp = b;
    return p;
  }
  BmpParams Compression(uint32_t c) const {
    auto p = *this;
    p.compression = c;
    return p;
  }
  BmpParams Header(uint32_t h) const {
    auto p = *this;
    p.header = h;
    return p;
  }
  BmpParams Palette(std::vector<uint32_t> pal, uint32_t used = 0) const {
    auto p = *this;
    p.palette = std::move(pal), p.colours_used = used;
    return p;
  }
  BmpParams Masks(uint32_t r, uint32_t g, uint32_t b) const {
    auto p = *this;
    p.compression = 3, p.masks = {r, g, b};
    return p;
  }
};

inline void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// `value(x, y)` gives the stored value of picture pixel (x, y), y counted from the top: a
// palette index, a raw 16- or 32-bit word, or 0xRRGGBB for 24 bits.
inline std::vector<uint8_t> MakeBmp(const BmpParams& p,
                                    const std::function<uint32_t(int32_t, int32_t)>& value) {
  const bool core = p.header == 12;
  const bool masks_after = p.header == 40 && p.compression == 3;
  const size_t entry = core ? 3 : 4;
  const size_t headers = 14 + p.header + (masks_after ? 12 : 0) + p.palette.size() * entry;
  const int32_t rows = p.height < 0 ? -p.height : p.height;
  const size_t stride = (static_cast<size_t>(p.width) * p.bpp + 31) / 32 * 4;
  std::vector<uint8_t> b(headers + stride * static_cast<size_t>(rows), 0);
  b[0] = 'B', b[1] = 'M';
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  Put32(b, 10, static_cast<uint32_t>(headers));
  Put32(b, 14, p.header);
  if (core) {
    Put16(b, 18, static_cast<uint32_t>(p.width));
    Put16(b, 20, static_cast<uint32_t>(p.height));
    Put16(b, 22, 1);
    Put16(b, 24, p.bpp);
  } else {
    Put32(b, 18, static_cast<uint32_t>(p.width));
    Put32(b, 22, static_cast<uint32_t>(p.height));
    Put16(b, 26, 1);
    Put16(b, 28, p.bpp);
    Put32(b, 30, p.compression);
    Put32(b, 34, static_cast<uint32_t>(stride * static_cast<size_t>(rows)));
    Put32(b, 46, p.colours_used);
    if (p.compression == 3) {
      for (size_t i = 0; i < 3; ++i) Put32(b, 54 + 4 * i, p.masks[i]);
    }
  }
  size_t at = 14 + p.header + (masks_after ? 12 : 0);
  for (uint32_t c : p.palette) {
    b[at] = static_cast<uint8_t>(c), b[at + 1] = static_cast<uint8_t>(c >> 8);
    b[at + 2] = static_cast<uint8_t>(c >> 16);
    at += entry;
  }
  for (int32_t y = 0; y < rows; ++y) {
    const int32_t file_row = p.height < 0 ? y : rows - 1 - y;
    const size_t row = headers + stride * static_cast<size_t>(file_row);
    // Padding gets a loud value: a loader that ignores it shows stray colours.
    const size_t used = (static_cast<size_t>(p.width) * p.bpp + 7) / 8;
    for (size_t i = used; i < stride; ++i) b[row + i] = 0xA5;
    for (int32_t x = 0; x < p.width; ++x) {
      const uint32_t v = value(x, y);
      const auto ux = static_cast<size_t>(x);
      switch (p.bpp) {
        case 1:
        case 4:
        case 8: {
          const size_t bit = ux * p.bpp;
          b[row + bit / 8] |= static_cast<uint8_t>(v << (8 - p.bpp - bit % 8));
          break;
        }
        case 16: Put16(b, row + 2 * ux, v); break;
        case 24:
          b[row + 3 * ux] = static_cast<uint8_t>(v);
          b[row + 3 * ux + 1] = static_cast<uint8_t>(v >> 8);
          b[row + 3 * ux + 2] = static_cast<uint8_t>(v >> 16);
          break;
        default: Put32(b, row + 4 * ux, v);
      }
    }
  }
  return b;
}

}  // namespace xelto::test
