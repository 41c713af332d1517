#include "platform/Pixels.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace xelto {

namespace {

// The largest side a surface may have; run starts and lengths are kept in 16 bits.
constexpr int32_t kMaxSurfaceSide = 16384;

int32_t ClampSide(int32_t side) { return std::clamp(side, int32_t{0}, kMaxSurfaceSide); }

}  // namespace

Surface::Surface(int32_t width, int32_t height)
    : w_(ClampSide(width)),
      h_(ClampSide(height)),
      px_(static_cast<size_t>(w_) * static_cast<size_t>(h_), 0) {}

void Surface::Set(int32_t x, int32_t y, uint16_t p) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  px_[static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)] = p;
  spans_stale_ = true;
}

void Surface::BuildSpans() const {
  spans_.assign(static_cast<size_t>(h_), {0, 0});
  for (int32_t y = 0; y < h_; ++y) {
    const uint16_t* row = px_.data() + static_cast<size_t>(y) * static_cast<size_t>(w_);
    int32_t lo = 0, hi = w_;
    while (lo < hi && row[lo] == 0) ++lo;
    while (hi > lo && row[hi - 1] == 0) --hi;
    spans_[static_cast<size_t>(y)] = {static_cast<uint16_t>(lo), static_cast<uint16_t>(hi)};
  }
  spans_stale_ = false;
}

namespace {

// Every pixel of the row is chosen between source and destination, which the compiler turns into
// vector compares and blends: far cheaper than a copy call per opaque run, since the pictures are
// full of short runs. Writing a destination pixel back unchanged is harmless.
// Built once per vector width; the loader picks the widest the processor has.
__attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
void DrawRowKeyed(uint16_t* __restrict dst, const uint16_t* __restrict src, size_t n) {
  for (size_t i = 0; i < n; ++i) dst[i] = src[i] != 0 ? src[i] : dst[i];
}

}  // namespace

void Surface::DrawKeyed(BackBuffer& back, Rect src, int32_t x, int32_t y) const {
  if (spans_stale_) BuildSpans();
  // 64-bit throughout: positions far off the screen must not overflow while being clipped.
  int64_t left = src.left, top = src.top, right = src.right, bottom = src.bottom;
  int64_t dx = x, dy = y;
  // The part of the rectangle outside the surface has no pixels; cutting it moves the
  // destination with it, so that every pixel still lands where the whole rectangle puts it.
  if (left < 0) dx -= left, left = 0;
  if (top < 0) dy -= top, top = 0;
  right = std::min<int64_t>(right, w_);
  bottom = std::min<int64_t>(bottom, h_);
  if (dx < 0) left -= dx, dx = 0;
  if (dy < 0) top -= dy, dy = 0;
  right = std::min<int64_t>(right, left + (kBackW - dx));
  bottom = std::min<int64_t>(bottom, top + (kBackH - dy));
  if (left >= right || top >= bottom) return;

  for (int64_t sy = top; sy < bottom; ++sy) {
    const auto [lo, hi] = spans_[static_cast<size_t>(sy)];
    const int64_t a = std::max<int64_t>(lo, left), b = std::min<int64_t>(hi, right);
    if (a >= b) continue;
    const uint16_t* src_row = px_.data() + static_cast<size_t>(sy) * static_cast<size_t>(w_);
    uint16_t* dst_row = back.px.data() + static_cast<size_t>(dy + (sy - top)) * kBackW;
    DrawRowKeyed(dst_row + (dx + (a - left)), src_row + a, static_cast<size_t>(b - a));
  }
}

bool WritePng(const BackBuffer& back, const std::string& path, std::string* error) {
  std::vector<uint8_t> rgb(static_cast<size_t>(kBackW) * kBackH * 3);
  for (size_t i = 0; i < back.px.size(); ++i) {
    const Rgb888 c = ExpandRgb565(back.px[i]);
    rgb[3 * i] = c.r, rgb[3 * i + 1] = c.g, rgb[3 * i + 2] = c.b;
  }
  // libpng's simplified interface catches its own errors inside, so no longjmp crosses our
  // frames and the vector above is always freed.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kBackW;
  image.height = kBackH;
  image.format = PNG_FORMAT_RGB;
  const int ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), kBackW * 3, nullptr);
  if (!ok) {
    if (error) *error = path + ": cannot write PNG: " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace xelto
