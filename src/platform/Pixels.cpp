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
  runs_stale_ = true;
}

void Surface::BuildRuns() const {
  run_index_.assign(static_cast<size_t>(h_) + 1, 0);
  runs_.clear();
  for (int32_t y = 0; y < h_; ++y) {
    run_index_[static_cast<size_t>(y)] = static_cast<uint32_t>(runs_.size());
    const uint16_t* row = px_.data() + static_cast<size_t>(y) * static_cast<size_t>(w_);
    int32_t x = 0;
    while (x < w_) {
      while (x < w_ && row[x] == 0) ++x;
      const int32_t start = x;
      while (x < w_ && row[x] != 0) ++x;
      if (x > start) {
        runs_.emplace_back(static_cast<uint16_t>(start), static_cast<uint16_t>(x - start));
      }
    }
  }
  run_index_[static_cast<size_t>(h_)] = static_cast<uint32_t>(runs_.size());
  runs_stale_ = false;
}

void Surface::DrawKeyed(BackBuffer& back, Rect src, int32_t x, int32_t y) const {
  if (runs_stale_) BuildRuns();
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

  const auto l = static_cast<uint16_t>(left), r = static_cast<uint16_t>(right);
  const auto* first_run = runs_.data();
  for (int64_t sy = top; sy < bottom; ++sy) {
    const auto* begin = first_run + run_index_[static_cast<size_t>(sy)];
    const auto* end = first_run + run_index_[static_cast<size_t>(sy) + 1];
    // The first run that reaches past the left edge; runs are in rising order and do not touch.
    const auto* run = (l == 0) ? begin : std::partition_point(begin, end, [l](const auto& rn) {
      return rn.first + rn.second <= l;
    });
    const uint16_t* src_row = px_.data() + static_cast<size_t>(sy) * static_cast<size_t>(w_);
    uint16_t* dst_left =
        back.px.data() + static_cast<size_t>(dy + (sy - top)) * kBackW + static_cast<size_t>(dx);
    for (; run != end && run->first < r; ++run) {
      const uint16_t a = std::max(run->first, l);
      const uint16_t b = std::min(static_cast<uint16_t>(run->first + run->second), r);
      std::memcpy(dst_left + (a - l), src_row + a, static_cast<size_t>(b - a) * sizeof(uint16_t));
    }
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
