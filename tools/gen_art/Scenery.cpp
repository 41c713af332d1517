// The two background layers and the title logo.
#include <cmath>
#include <utility>

#include "Art.h"

namespace art {
namespace {

constexpr float kW320 = 320.f;

// The shape repeated every 320 pixels, so a layer wraps around without a seam.
Sdf Wrap(Sdf f) {
  return [f = std::move(f)](float x, float y) {
    return std::min({f(x, y), f(x - kW320, y), f(x + kW320, y)});
  };
}

// A 4 x 4 ordered dither threshold in -0.5..0.5, for banded gradients in the style of the era.
float Bayer(int x, int y) {
  constexpr std::array<int, 16> m = {0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5};
  return (static_cast<float>(m[static_cast<size_t>((y & 3) * 4 + (x & 3))]) + 0.5f) / 16.f - 0.5f;
}

// Dark structural steel for the front layer: calm night blues, never brighter than S1.
constexpr Ramp kGirder = {kK1, kK2, kS0, kK3, kS1};

// Sets a pixel with wrap-around in both directions.
void SetWrapped(Img& img, int x, int y, uint8_t c) {
  img.Set(((x % img.w) + img.w) % img.w, ((y % img.h) + img.h) % img.h, c);
}

// One letter of the logo in a 28 x 44 box with its top left at (0, 0).
Sdf Letter(char c) {
  switch (c) {
    case 'X':
      return Union(Poly({{0.f, 0.f}, {9.f, 0.f}, {28.f, 44.f}, {19.f, 44.f}}),
                   Poly({{19.f, 0.f}, {28.f, 0.f}, {9.f, 44.f}, {0.f, 44.f}}));
    case 'E':
      return Union(Union(Box(4.5f, 22.f, 4.5f, 22.f), Box(14.f, 4.f, 14.f, 4.f)),
                   Union(Box(12.f, 22.f, 11.f, 4.f), Box(14.f, 40.f, 14.f, 4.f)));
    case 'L': return Union(Box(4.5f, 22.f, 4.5f, 22.f), Box(14.f, 40.f, 14.f, 4.f));
    case 'T': return Union(Box(14.f, 4.5f, 14.f, 4.5f), Box(14.f, 22.f, 4.5f, 22.f));
    default:  // 'O'
      return Cut(Box(14.f, 22.f, 14.f, 22.f, 9.f), Box(14.f, 22.f, 5.f, 13.f, 3.f));
  }
}

}  // namespace

Img MakeBackRear() {
  Img img(320, 240);
  // A faint nebula: two octaves of noise that repeat with the picture, cut into dithered bands.
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      float n = 0.5f * PeriodicNoise(fx / 40.f, fy / 40.f, 8, 6, 3) +
                0.3f * PeriodicNoise(fx / 20.f, fy / 20.f, 16, 12, 4) +
                0.2f * PeriodicNoise(fx / 10.f, fy / 10.f, 32, 24, 5);
      // Brighter along a diagonal band so the cloud has a shape rather than a haze.
      n += 0.12f * std::sin((fx / kW320 + fy / 240.f) * 2.f * 3.14159265f);
      n += Bayer(x, y) * 0.06f;
      uint8_t c = kClear;
      if (n > 0.8f)
        c = kN2;
      else if (n > 0.71f)
        c = kK2;
      else if (n > 0.63f)
        c = kN1;
      else if (n > 0.55f)
        c = kK1;
      img.Set(x, y, c);
    }
  // A far planet, lit from the upper left, barely brighter than the nebula.
  {
    Painter planet(320, 240);
    planet.Fill(Circle(250.f, 62.f, 17.f),
                {.ramp = {kK1, kK1, kK2, kN1, kN2}, .bevel = 17.f, .bias = -0.1f});
    planet.Fill(Inter(Circle(250.f, 62.f, 17.f), Capsule(228.f, 58.f, 272.f, 50.f, 1.2f)),
                {.ramp = kDusk, .flat = 0});  // a cloud belt in shadow
    img.Blit(planet.Image(), 0, 0);
  }
  // Stars: many faint points, a few brighter ones with a cross of light; none of them coloured
  // like a bullet.
  for (int i = 0; i < 240; ++i) {
    const int x = static_cast<int>(Hash(i, 1, 11) * 320.f),
              y = static_cast<int>(Hash(i, 2, 11) * 240.f);
    const float b = Hash(i, 3, 11);
    SetWrapped(img, x, y, b > 0.85f ? kS2 : b > 0.5f ? kK4 : kK3);
  }
  for (int i = 0; i < 9; ++i) {
    const int x = static_cast<int>(Hash(i, 4, 12) * 320.f),
              y = static_cast<int>(Hash(i, 5, 12) * 240.f);
    SetWrapped(img, x, y, kS3);
    for (int d : {-1, 1}) {
      SetWrapped(img, x + d, y, kK4);
      SetWrapped(img, x, y + d, kK4);
    }
  }
  return img;
}

namespace {

// Draws a wrapped shape in structural steel.
void Steel(Painter& p, const Sdf& f, float bevel = 2.f, float bias = 0.f) {
  p.Fill(Wrap(f), {.ramp = kGirder, .bevel = bevel, .bias = bias});
}
void Seam(Painter& p, const Sdf& f) { p.Fill(Wrap(f), {.ramp = kGirder, .flat = 0}); }
void Window(Painter& p, float x, float y) {
  p.Fill(Wrap(Box(x, y, 1.f, 1.5f)), {.ramp = kDusk, .flat = 4});
}

// The station's ceiling: hull plate, truss girder and the machinery hanging from it.
void DrawCeiling(Painter& p) {
  Steel(p, Box(160.f, 4.f, 170.f, 5.f), 3.f);
  for (int i = 0; i < 8; ++i) Seam(p, Box(40.f * static_cast<float>(i) + 12.f, 4.f, 0.5f, 4.f));
  Steel(p, Box(160.f, 11.f, 170.f, 1.5f), 1.5f);
  Steel(p, Box(160.f, 24.f, 170.f, 2.5f), 2.f);
  for (int i = 0; i < 10; ++i) {
    const float x = 32.f * static_cast<float>(i);
    Steel(p, Capsule(x, 12.f, x + 16.f, 22.f, 1.2f), 1.2f);
    Steel(p, Capsule(x + 16.f, 22.f, x + 32.f, 12.f, 1.2f), 1.2f);
  }
  // A crew module with an antenna under it.
  Steel(p, Capsule(46.f, 50.f, 46.f, 60.f, 0.8f), 1.f);
  Steel(p, Box(46.f, 38.f, 12.f, 13.f, 4.f), 5.f);
  Seam(p, Box(46.f, 44.f, 9.f, 0.6f));
  // NOLINTNEXTLINE(clang-analyzer-security.FloatLoopCounter): whole pixels, exact in float
  for (float x = 39.f; x < 55.f; x += 5.f) Window(p, x, 36.f);
  // A fuel tank slung on two hangers.
  Steel(p, Box(100.f, 28.f, 1.f, 3.f), 1.f);
  Steel(p, Box(120.f, 28.f, 1.f, 3.f), 1.f);
  Steel(p, Capsule(92.f, 36.f, 128.f, 36.f, 6.f), 6.f);
  Seam(p, Box(110.f, 36.f, 0.6f, 5.5f));
  // Pipes dropping into a valve box.
  Steel(p, Capsule(164.f, 26.f, 164.f, 42.f, 2.f), 2.f);
  Steel(p, Capsule(171.f, 26.f, 171.f, 38.f, 1.5f), 1.5f);
  Steel(p, Box(167.f, 44.f, 6.f, 3.f, 1.f), 2.f);
  // The big hangar module with a bracing strut and a vent grille.
  Steel(p, Poly({{186.f, 26.f}, {196.f, 26.f}, {196.f, 44.f}}), 2.f);
  Steel(p, Box(214.f, 42.f, 16.f, 17.f, 3.f), 5.f);
  Steel(p, Box(214.f, 58.f, 9.f, 3.f, 1.5f), 2.f, -0.1f);
  for (int i = 0; i < 4; ++i) Seam(p, Box(206.f + 5.f * static_cast<float>(i), 46.f, 0.6f, 5.f));
  Window(p, 206.f, 34.f), Window(p, 212.f, 34.f), Window(p, 222.f, 34.f);
  // A floodlight housing on a short pylon.
  Steel(p, Box(276.f, 32.f, 2.f, 6.f), 1.5f);
  Steel(p, Poly({{268.f, 37.f}, {284.f, 37.f}, {289.f, 45.f}, {263.f, 45.f}}), 2.f);
  p.Fill(Wrap(Box(276.f, 45.5f, 11.f, 0.8f)), {.ramp = kDusk, .flat = 4});
}

// The floor: an asteroid crust carrying the station's deck and buildings.
void DrawFloor(Painter& p) {
  for (int y = 200; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      const float top = 228.f - 7.f * PeriodicNoise(fx / 16.f, 0.5f, 20, 2, 21) -
                        4.f * PeriodicNoise(fx / 5.f, 0.5f, 64, 2, 22);
      if (fy < top) continue;
      const float n = PeriodicNoise(fx / 6.4f, fy / 6.f, 50, 40, 23) + Bayer(x, y) * 0.15f;
      p.Dot(x, y, fy < top + 1.5f ? kK3 : n > 0.62f ? kN2 : n > 0.38f ? kN1 : kK1);
    }
  Steel(p, Box(160.f, 214.f, 170.f, 2.5f), 2.f);
  for (int i = 0; i < 20; ++i)
    Steel(p, Box(16.f * static_cast<float>(i) + 8.f, 222.f, 1.5f, 6.f), 1.5f);
  // Control tower.
  Steel(p, Box(20.f, 200.f, 7.f, 12.f, 2.f), 4.f);
  Steel(p, Box(20.f, 187.f, 10.f, 3.f, 1.5f), 2.f);
  Window(p, 16.f, 198.f), Window(p, 24.f, 198.f), Window(p, 16.f, 205.f);
  // Dome and a pipeline on trestles.
  Steel(p, Cut(Ellipse(92.f, 211.f, 14.f, 12.f), Box(92.f, 220.f, 20.f, 8.f)), 8.f);
  Seam(p, Box(92.f, 202.f, 6.f, 0.5f));
  // NOLINTNEXTLINE(clang-analyzer-security.FloatLoopCounter): whole pixels, exact in float
  for (float x = 124.f; x <= 156.f; x += 16.f) Steel(p, Box(x, 208.f, 1.f, 4.f), 1.f);
  Steel(p, Capsule(116.f, 204.f, 164.f, 204.f, 2.5f), 2.5f);
  // Mast with a beacon.
  Steel(p, Box(180.f, 196.f, 5.f, 16.f, 1.5f), 3.f);
  Steel(p, Capsule(180.f, 180.f, 180.f, 168.f, 1.f), 1.f);
  Steel(p, Capsule(174.f, 172.f, 186.f, 172.f, 0.9f), 1.f);
  Seam(p, Box(180.f, 196.f, 3.f, 0.5f));
  // Hangar with a dish on the roof, and a storage tank.
  Steel(p, Box(250.f, 204.f, 16.f, 8.f, 2.f), 4.f);
  // NOLINTNEXTLINE(clang-analyzer-security.FloatLoopCounter): whole pixels, exact in float
  for (float x = 240.f; x < 262.f; x += 6.f) Window(p, x, 203.f);
  Steel(p, Capsule(258.f, 195.f, 258.f, 190.f, 1.f), 1.f);
  Steel(p, Cut(Ellipse(258.f, 186.f, 7.f, 4.f), Ellipse(258.f, 183.f, 6.f, 3.f)), 3.f);
  Steel(p, Capsule(300.f, 196.f, 300.f, 206.f, 6.f), 6.f);
}

}  // namespace

Img MakeBackFront() {
  Painter p(320, 240);
  DrawCeiling(p);
  DrawFloor(p);
  p.Outline();
  // Beacon lights: a dim gold point or two, far calmer than any bullet.
  Img& img = p.Image();
  img.Set(180, 167, kO0), img.Set(46, 61, kO0), img.Set(214, 62, kO0);
  return img;
}

Img MakeTitle() {
  Img img(168, 80);
  const std::string name = "XELTO";
  Sdf logo = [](float, float) { return 1e9f; };
  for (size_t i = 0; i < name.size(); ++i)
    logo = Union(logo, Shift(Letter(name[i]), 8.f + 31.f * static_cast<float>(i), 6.f));
  // A forward slant: the top of every letter leans right.
  const Sdf slanted = [logo](float x, float y) { return logo(x + (y - 28.f) * 0.2f, y); };
  // Drop shadow first, then the chrome: sky blue above a dark horizon, warm gold below.
  Painter p(168, 80);
  p.Fill(Shift(slanted, 3.f, 3.f), {.ramp = kCyan, .flat = 0});
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 168; ++x) {
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      const float d = slanted(px, py);
      if (d >= 0) continue;
      const float t = (py - 6.f) / 44.f + Bayer(x, y) * 0.05f;
      uint8_t c = t < 0.14f   ? kW
                  : t < 0.3f  ? kB4
                  : t < 0.42f ? kB3
                  : t < 0.5f  ? kB2
                  : t < 0.54f ? kB0
                  : t < 0.62f ? kO1
                  : t < 0.76f ? kO2
                  : t < 0.9f  ? kO3
                              : kS4;
      if (d > -1.2f) {
        // Bevelled rim: lit on the upper left, dark on the lower right.
        const float gx = slanted(px + 0.6f, py) - slanted(px - 0.6f, py);
        const float gy = slanted(px, py + 0.6f) - slanted(px, py - 0.6f);
        if (gx + gy < -0.2f)
          c = kW;
        else if (gx + gy > 0.2f)
          c = t < 0.5f ? kB1 : kO0;
      }
      p.Dot(x, y, c);
    }
  p.Outline();
  p.Outline(kB0);  // a second, deep blue rim so the logo stands off the black screen
  img = p.Image();
  // An underline streak of light and a glint on the X.
  for (int x = 10; x < 158; ++x) {
    const int dist = std::abs(x - 84);
    img.Set(x, 62, dist < 40 ? kB4 : dist < 60 ? kB3 : kB2);
    if (dist < 66) img.Set(x, 63, dist < 30 ? kB3 : kB1);
    if (dist < 50) img.Set(x, 61, kB1);
  }
  auto glint = [&img](int gx, int gy) {
    img.Set(gx, gy, kW);
    for (int d = 1; d <= 4; ++d) {
      const uint8_t c = d < 3 ? kB4 : kB3;
      img.Set(gx + d, gy, c), img.Set(gx - d, gy, c), img.Set(gx, gy + d, c),
          img.Set(gx, gy - d, c);
    }
    img.Set(gx + 1, gy + 1, kB4), img.Set(gx - 1, gy - 1, kB4), img.Set(gx + 1, gy - 1, kB4),
        img.Set(gx - 1, gy + 1, kB4);
  };
  glint(16, 8);
  glint(150, 48);
  return img;
}

}  // namespace art
