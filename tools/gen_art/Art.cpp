// The toolkit: palette, BMP writing, distance shapes, shading and outlining.
#include "Art.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <utility>

namespace art {

// Entries must stay in the order of Col, because a pixel's value indexes this table directly.
// Leaving one out would still compile: later colours would move down one place and the last would
// become black.
const std::array<Rgb, kColCount> kPalette = {{
    {0x00, 0x00, 0x00},                                                              // kClear
    {0x14, 0x0C, 0x1C},                                                              // kLine
    {0x2E, 0x2A, 0x44}, {0x4E, 0x4C, 0x6C}, {0x7A, 0x7A, 0x96},                      // kS0..kS2
    {0xAE, 0xB0, 0xC0}, {0xE6, 0xE6, 0xDC},                                          // kS3, kS4
    {0x4C, 0x14, 0x30}, {0x8E, 0x1E, 0x38}, {0xD2, 0x3C, 0x3C}, {0xF4, 0x7A, 0x4A},  // kR0..kR3
    {0x6C, 0x34, 0x18}, {0xB0, 0x60, 0x1C}, {0xE8, 0xA0, 0x30}, {0xF8, 0xD8, 0x60},  // kO0..kO3
    {0x18, 0x3C, 0x3C}, {0x2C, 0x70, 0x48}, {0x5C, 0xA8, 0x44},                      // kG0..kG2
    {0x1A, 0x24, 0x58}, {0x28, 0x50, 0xA0}, {0x38, 0x90, 0xE0},                      // kB0..kB2
    {0x70, 0xD4, 0xF4}, {0xD0, 0xFA, 0xFF},                                          // kB3, kB4
    {0xFF, 0xFF, 0xFF},                                                              // kW
    {0x5A, 0x10, 0x48}, {0xB0, 0x1C, 0x84}, {0xF0, 0x38, 0xA8}, {0xFF, 0x90, 0xD8},  // kP0..kP3
    {0x12, 0x14, 0x30}, {0x1E, 0x20, 0x46}, {0x2E, 0x32, 0x66}, {0x4C, 0x54, 0x90},  // kK1..kK4
    {0x26, 0x1A, 0x44}, {0x3C, 0x2A, 0x62},                                          // kN1, kN2
}};

const char* ColName(uint8_t c) {
  static const std::array<const char*, kColCount> names = {
      "clear", "line", "S0", "S1", "S2", "S3", "S4", "R0", "R1", "R2", "R3", "O0",
      "O1",    "O2",   "O3", "G0", "G1", "G2", "B0", "B1", "B2", "B3", "B4", "W",
      "P0",    "P1",   "P2", "P3", "K1", "K2", "K3", "K4", "N1", "N2"};
  // The table above follows Col's order too. The test keeps an index past the palette from reading
  // beyond it.
  return c < kColCount ? names[c] : "?";
}

void Img::Blit(const Img& src, int x0, int y0) {
  // Clipping is left to Set, so x0 and y0 may be negative or push src partly off this picture.
  for (int y = 0; y < src.h; ++y)
    for (int x = 0; x < src.w; ++x)
      if (uint8_t c = src.Get(x, y)) Set(x0 + x, y0 + y, c);
}

bool WriteBmp(const std::string& path, const Img& img) {
  // BMP rows are padded to a multiple of four bytes: a width of 111 needs 333 bytes and takes 336.
  const uint32_t row = static_cast<uint32_t>((img.w * 3 + 3) & ~3);
  const uint32_t data = row * static_cast<uint32_t>(img.h);
  // The zero fill supplies the row padding and the header fields not set below, such as
  // compression 0 for plain pixels.
  std::vector<uint8_t> out(54 + data, 0);
  // Writes the bytes low end first, as BMP requires, whatever the byte order of the machine.
  auto put32 = [&out](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
      out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
  };
  out[0] = 'B', out[1] = 'M';
  put32(2, static_cast<uint32_t>(out.size()));
  // Pixels start at 54, after the 14-byte file header and the 40-byte info header.
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(img.w));
  put32(22, static_cast<uint32_t>(img.h));  // positive: rows bottom-up
  out[26] = 1;
  out[28] = 24;
  put32(34, data);
  put32(38, 2835), put32(42, 2835);  // 72 dpi
  for (int y = 0; y < img.h; ++y) {
    // Picture row 0 goes into the last row of the file, to match the positive height.
    size_t at = 54 + static_cast<size_t>(img.h - 1 - y) * row;
    for (int x = 0; x < img.w; ++x) {
      const Rgb& c = kPalette[img.Get(x, y)];
      out[at++] = c.b, out[at++] = c.g, out[at++] = c.r;
    }
  }
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(f);
}

// ---------------------------------------------------------------------------------------------
Sdf Circle(float cx, float cy, float r) {
  return [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; };
}

Sdf Ellipse(float cx, float cy, float rx, float ry) {
  // Scaled circle distance: exact enough for shading at these sizes.
  return [=](float x, float y) {
    const float u = (x - cx) / rx, v = (y - cy) / ry;
    return (std::sqrt(u * u + v * v) - 1.f) * std::min(rx, ry);
  };
}

Sdf Box(float cx, float cy, float hw, float hh, float round) {
  return [=](float x, float y) {
    // The box is shrunk by round and the final subtraction grows it back, so rounding keeps the
    // size: hw 13 with round 3.5 gives 9.5 + 3.5.
    const float qx = std::fabs(x - cx) - hw + round, qy = std::fabs(y - cy) - hh + round;
    return std::hypot(std::max(qx, 0.f), std::max(qy, 0.f)) + std::min(std::max(qx, qy), 0.f) -
           round;
  };
}

Sdf Capsule(float ax, float ay, float bx, float by, float r) {
  return [=](float x, float y) {
    const float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    const float len2 = dx * dx + dy * dy;
    // t picks the nearest point of the segment, and clamping it makes the round ends. When both
    // ends coincide, t is 0 and the shape is a circle.
    const float t = len2 > 0 ? std::clamp((px * dx + py * dy) / len2, 0.f, 1.f) : 0.f;
    return std::hypot(px - dx * t, py - dy * t) - r;
  };
}

Sdf Poly(std::vector<std::array<float, 2>> v) {
  return [v = std::move(v)](float x, float y) {
    const size_t n = v.size();
    // d holds the squared distance to the nearest edge until the return. With no points the loop
    // is skipped and the large positive result paints nothing.
    float d = 1e9f, s = 1.f;
    // j trails i by one, starting at the last point, so the first edge closes the outline.
    for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
      const float ex = v[j][0] - v[i][0], ey = v[j][1] - v[i][1];
      const float wx = x - v[i][0], wy = y - v[i][1];
      // Neighbouring points must differ, since an edge of zero length would divide by zero here.
      const float t = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.f, 1.f);
      const float bx = wx - ex * t, by = wy - ey * t;
      d = std::min(d, bx * bx + by * by);
      // Each edge crossed by a horizontal ray from the point flips the sign, so an odd count means
      // inside, for either winding. Using >= at one end and < at the other counts a shared corner
      // once.
      const bool c1 = y >= v[i][1], c2 = y<v[j][1], c3 = ex * wy> ey * wx;
      if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
  };
}

Sdf Union(Sdf a, Sdf b) {
  return
      [a = std::move(a), b = std::move(b)](float x, float y) { return std::min(a(x, y), b(x, y)); };
}
Sdf Cut(Sdf a, Sdf b) {
  return [a = std::move(a), b = std::move(b)](float x, float y) {
    // Negating b turns it inside out, so the maximum is negative only inside a and outside b.
    return std::max(a(x, y), -b(x, y));
  };
}
Sdf Inter(Sdf a, Sdf b) {
  return
      [a = std::move(a), b = std::move(b)](float x, float y) { return std::max(a(x, y), b(x, y)); };
}
Sdf MirrorY(Sdf a, float cy) {
  // Whatever a has below cy is ignored: with cy 54, y 60 samples y 48. Fill takes its slopes from
  // the mirrored result, so the lower half is still lit from the upper left.
  return [=, a = std::move(a)](float x, float y) { return a(x, y > cy ? 2 * cy - y : y); };
}
Sdf Rotate(Sdf a, float cx, float cy, float deg) {
  const float r = deg * 3.14159265f / 180.f, c = std::cos(r), s = std::sin(r);
  // Screen y grows downwards, so a counter-clockwise turn on the screen maps design point q to
  // (qx c + qy s, -qx s + qy c); evaluating takes the inverse.
  return [=, a = std::move(a)](float x, float y) {
    const float dx = x - cx, dy = y - cy;
    return a(cx + dx * c - dy * s, cy + dx * s + dy * c);
  };
}
Sdf Scale(Sdf a, float cx, float cy, float sx, float sy) {
  return [=, a = std::move(a)](float x, float y) {
    // Sampling in a's own coordinates gives unscaled distances. The smaller factor brings them
    // back to pixels without overstating them when sx and sy differ. Neither may be zero.
    return a(cx + (x - cx) / sx, cy + (y - cy) / sy) * std::min(std::fabs(sx), std::fabs(sy));
  };
}
Sdf Shift(Sdf a, float dx, float dy) {
  return [=, a = std::move(a)](float x, float y) { return a(x - dx, y - dy); };
}

// ---------------------------------------------------------------------------------------------
int ShadeStep(float nx, float ny, float tilt, float bias) {
  // Light from the upper left and in front of the screen.
  constexpr float lx = -0.539f, ly = -0.539f, lz = 0.647f;
  // tilt is the sideways part of a unit normal and nz the part facing the viewer. A flat face has
  // v = 0.647 and gets step 2; at tilt 1, facing the light gives about 0.76, step 3, and facing
  // away gives step 0.
  const float nz = std::sqrt(std::max(0.f, 1.f - tilt * tilt));
  const float v = nx * tilt * lx + ny * tilt * ly + nz * lz + bias;
  if (v < -0.15f) return 0;
  if (v < 0.36f) return 1;
  if (v < 0.74f) return 2;
  if (v < 0.93f) return 3;
  return 4;
}

void Painter::Fill(const Sdf& f, const Style& s) {
  for (int y = 0; y < img_.h; ++y)
    for (int x = 0; x < img_.w; ++x) {
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      const float d = f(px, py);
      // Pixels outside keep what they had, so later fills paint over earlier ones.
      if (d >= 0) continue;
      uint8_t c;
      // flat is tested first, so a flat style ignores rim, bevel, bias and gloss.
      if (s.flat >= 0) {
        c = s.ramp[static_cast<size_t>(s.flat)];
      } else if (s.rim && d > -1.f) {
        c = s.ramp[0];
      } else {
        constexpr float h = 0.6f;
        // The differences across the pixel point the way the distance grows, which is outward from
        // the shape.
        float gx = f(px + h, py) - f(px - h, py), gy = f(px, py + h) - f(px, py - h);
        const float gl = std::hypot(gx, gy);
        // The slope can vanish, as at a circle's centre, and must not be divided by then.
        if (gl > 1e-6f) gx /= gl, gy /= gl;
        // The surface leans fully at the edge and lies flat from bevel pixels inward: with bevel
        // 3, a depth of 1.5 gives tilt 0.5.
        const float tilt = 1.f - std::clamp(-d / std::max(s.bevel, 0.01f), 0.f, 1.f);
        int step = ShadeStep(gx, gy, tilt, s.bias);
        if (!s.gloss) step = std::min(step, 3);
        c = s.ramp[static_cast<size_t>(step)];
      }
      img_.Set(x, y, c);
    }
}

void Painter::Outline(uint8_t c, bool diagonals) {
  const Img src = img_;
  for (int y = 0; y < img_.h; ++y)
    for (int x = 0; x < img_.w; ++x) {
      if (src.Get(x, y)) continue;
      bool near = false;
      for (int dy = -1; dy <= 1 && !near; ++dy)
        for (int dx = -1; dx <= 1 && !near; ++dx) {
          if (!diagonals && dx && dy) continue;
          const uint8_t n = src.Get(x + dx, y + dy);
          // Pixels already in the outline colour do not count, so shapes painted in it gain no
          // further border.
          near = n != 0 && n != c;
        }
      if (near) img_.Set(x, y, c);
    }
}

// ---------------------------------------------------------------------------------------------
float Hash(int x, int y, int seed) {
  // Unsigned arithmetic wraps, so negative coordinates and overflow are well defined.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // Dividing 24 bits by 2^24 is exact in a float and stays below 1.
  return static_cast<float>(h & 0xFFFFFF) / 16777216.f;
}

float PeriodicNoise(float x, float y, int px, int py, int seed) {
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - static_cast<float>(x0), fy = y - static_cast<float>(y0);
  // Wraps lattice points into the period, negative ones too: with px 8, both -1 and 7 read column
  // 7. px and py must be positive.
  auto at = [&](int i, int j) { return Hash(((i % px) + px) % px, ((j % py) + py) % py, seed); };
  // Smoothing the fractions levels the slope at lattice points, so cell borders show no creases.
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  const float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return a + (b - a) * sy;
}

void DrawText(Img& img, int x, int y, const std::string& text,
              const std::array<uint8_t, 7>& colours) {
  for (size_t i = 0; i < text.size(); ++i) {
    const int c = static_cast<unsigned char>(text[i]);
    // Characters without a glyph, lower case included, still take up their 8-pixel cell because
    // left depends on i.
    if (c < 32 || c > 95) continue;
    const auto& g = Glyph(c);
    const int left = x + 8 * static_cast<int>(i);
    auto on = [&g](int gx, int gy) {
      // Anything outside the 7 x 7 glyph reads as empty, so the shadow test may look at -1, and
      // colours is never indexed with 7.
      return gx >= 0 && gx < 7 && gy >= 0 && gy < 7 && ((g[static_cast<size_t>(gy)] >> gx) & 1);
    };
    // The eighth row and column hold only shadow, which therefore stays inside the character's own
    // cell.
    for (int gy = 0; gy < 8; ++gy)
      for (int gx = 0; gx < 8; ++gx) {
        if (on(gx, gy))
          img.Set(left + gx, y + gy, colours[static_cast<size_t>(gy)]);
        else if (on(gx - 1, gy) || on(gx, gy - 1) || on(gx - 1, gy - 1))
          img.Set(left + gx, y + gy, kLine);  // drop shadow to the lower right
      }
  }
}

}  // namespace art
