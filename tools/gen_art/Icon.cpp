// The program's icon: the dashing ship over a night-blue tile, drawn at 32 x 32 in the game's own
// palette and written as RGBA PNG files at the sizes a desktop asks for.
#include <png.h>

#include <algorithm>
#include <cmath>

#include "Art.h"

namespace art {

namespace {

constexpr int kBase = 32;

Img DrawIcon() {
  Painter p(kBase, kBase);
  p.Fill(Box(15.5f, 15.5f, 15.5f, 15.5f, 6.f), {.ramp = kDusk, .bevel = 5.f, .bias = -0.1f});
  for (const auto& [x, y] :
       std::array<std::array<int, 2>, 5>{{{5, 5}, {24, 4}, {27, 25}, {9, 27}, {16, 3}}}) {
    p.Dot(x, y, kB4);
  }
  p.Dot(24, 4, kW);
  Img icon = p.Image();
  const Img sheet = MakeShip();
  Img dash(32, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) dash.Set(x, y, sheet.Get(x, 24 + y));
  icon.Blit(dash, 0, 4);
  return icon;
}

struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;  // premultiplied by alpha, 0..255
};

// The base picture enlarged by a whole factor (each pixel a square, as on the screen), then
// averaged down over the area each output pixel covers.
std::vector<uint8_t> Resample(const Img& img, int size) {
  const int k = (size + img.w - 1) / img.w;
  const int big = img.w * k;
  const float step = static_cast<float>(big) / static_cast<float>(size);
  std::vector<uint8_t> out(static_cast<size_t>(size * size * 4));
  for (int oy = 0; oy < size; ++oy) {
    for (int ox = 0; ox < size; ++ox) {
      Rgba sum;
      float area = 0;
      const float x0 = ox * step, x1 = x0 + step, y0 = oy * step, y1 = y0 + step;
      for (int by = static_cast<int>(y0); by < static_cast<int>(std::ceil(y1)); ++by) {
        for (int bx = static_cast<int>(x0); bx < static_cast<int>(std::ceil(x1)); ++bx) {
          const float w = (std::min(x1, bx + 1.f) - std::max(x0, float(bx))) *
                          (std::min(y1, by + 1.f) - std::max(y0, float(by)));
          const uint8_t c = img.Get(bx / k, by / k);
          area += w;
          if (c == kClear) continue;
          const Rgb& rgb = kPalette[c];
          sum.r += w * rgb.r, sum.g += w * rgb.g, sum.b += w * rgb.b, sum.a += w * 255.f;
        }
      }
      uint8_t* px = &out[static_cast<size_t>((oy * size + ox) * 4)];
      const float a = sum.a / area;
      auto channel = [&](float v) {
        return static_cast<uint8_t>(
            std::lround(a > 0 ? std::clamp(v / sum.a * 255.f, 0.f, 255.f) : 0.f));
      };
      px[0] = channel(sum.r), px[1] = channel(sum.g), px[2] = channel(sum.b);
      px[3] = static_cast<uint8_t>(std::lround(a));
    }
  }
  return out;
}

}  // namespace

bool WriteIcon(const std::string& path, int size) {
  const std::vector<uint8_t> px = Resample(DrawIcon(), size);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size);
  image.height = static_cast<png_uint_32>(size);
  image.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&image, path.c_str(), 0, px.data(), 0, nullptr) != 0;
}

}  // namespace art
