// The player's side: the ship, its shots, muzzle flash, hit sparks, items, labels, explosion.
#include <cmath>

#include "Art.h"

namespace art {
namespace {

constexpr float kPi = 3.14159265f;

// The ship, facing right, centre (16, 12). dash: longer exhaust and wings swept further back.
Img DrawShip(bool dash) {
  Painter p(32, 24);
  const float cy = 12.f;
  const float sweep = dash ? 1.5f : 0.f;
  // Exhaust first, so the engine block covers its root.
  const float tail = dash ? 0.f : 3.f;  // where the flame ends
  auto flame = [&](float r, float end) {
    return Union(Circle(8.f, cy, r), Poly({{end, cy}, {8.f, cy - r}, {8.f, cy + r}}));
  };
  p.Fill(flame(dash ? 2.6f : 2.2f, tail), {.ramp = kCyan, .flat = 2});
  p.Fill(flame(dash ? 1.7f : 1.3f, tail + 2.f), {.ramp = kCyan, .flat = 3});
  p.Fill(flame(0.8f, tail + 4.f), {.ramp = kCyan, .flat = 4});
  // Wings: swept deltas above and below, with a gun pod at each tip.
  const Sdf wing =
      MirrorY(Poly({{19.f, 9.f}, {10.f - sweep, 2.f}, {6.f - sweep, 2.f}, {8.5f, 9.f}}), cy);
  p.Fill(wing, {.ramp = kCyan, .bevel = 2.f, .bias = 0.05f});
  p.Fill(MirrorY(Capsule(6.5f - sweep, 2.5f, 14.f - sweep, 2.5f, 1.1f), cy),
         {.ramp = kHull, .bevel = 1.2f});
  // Engine block and fuselage.
  p.Fill(Box(9.5f, cy, 2.5f, 3.6f, 1.2f), {.ramp = kSteel, .bevel = 2.f, .bias = 0.1f});
  p.Fill(Box(7.5f, cy, 0.6f, 2.6f), {.ramp = kSteel, .flat = 0});  // nozzle lip
  p.Fill(Poly({{8.5f, cy - 3.f},
               {15.f, cy - 3.6f},
               {24.f, cy - 2.8f},
               {31.f, cy - 0.4f},
               {31.f, cy + 0.4f},
               {24.f, cy + 2.8f},
               {15.f, cy + 3.6f},
               {8.5f, cy + 3.f}}),
         {.ramp = kHull, .bevel = 3.5f, .bias = 0.06f});
  // Intake stripes along the wing roots and the canopy.
  p.Fill(MirrorY(Capsule(11.f - sweep * 0.5f, 7.8f, 16.f, 8.3f, 0.6f), cy),
         {.ramp = kCyan, .flat = 1});
  p.Fill(Box(25.5f, cy, 0.6f, 2.6f), {.ramp = kRed, .flat = 2});  // nose stripe
  p.Fill(Ellipse(19.5f, cy, 4.6f, 2.f), {.ramp = kInk, .flat = 0});
  p.Fill(Ellipse(19.5f, cy, 3.8f, 1.4f),
         {.ramp = {kB0, kB1, kB2, kB3, kB4}, .bevel = 2.f, .bias = -0.05f});
  p.Outline();
  // Glints where the light meets the canopy and the nose.
  p.Dot(18, 11, kW), p.Dot(19, 11, kB4);
  if (dash) {
    p.Dot(4, 12, kW), p.Dot(5, 11, kW);  // the hot core of the long flame
  }
  return p.Image();
}

// The dash afterimage: the dashing ship as a dithered cyan ghost with a solid rim.
Img DrawGhost(const Img& ship) {
  Img g(ship.w, ship.h);
  for (int y = 0; y < ship.h; ++y)
    for (int x = 0; x < ship.w; ++x) {
      if (!ship.Get(x, y)) continue;
      const bool edge =
          !ship.Get(x - 1, y) || !ship.Get(x + 1, y) || !ship.Get(x, y - 1) || !ship.Get(x, y + 1);
      if (edge)
        g.Set(x, y, (x + y < 26) ? kB3 : kB2);
      else if ((x + y) % 2 == 0)
        g.Set(x, y, (y < 12) ? kB4 : kB3);
    }
  return g;
}

// A bolt of light along the x axis: dark-blue rim, cyan body, white core.
void Bolt(Painter& p, float x0, float x1, float y, float r) {
  p.Fill(Capsule(x0, y, x1, y, r), {.ramp = kCyan, .flat = 1});
  p.Fill(Capsule(x0 + 1.f, y, x1, y, r - 0.6f), {.ramp = kCyan, .flat = 3});
  p.Fill(Capsule(x0 + 3.f, y, x1 - 0.5f, y, r - 1.2f), {.ramp = kCyan, .flat = 4});
  p.Fill(Capsule(x0 + 6.f, y, x1 - 1.f, y, std::max(r - 1.7f, 0.5f)), {.ramp = kHull, .flat = 4});
}

// Muzzle flash: a star of light ahead of the nose; the fading frame is smaller and broken up.
Img DrawFlash(bool fading) {
  Painter p(16, 16);
  const float c = 8.f;
  if (!fading) {
    p.Fill(Ellipse(c, c, 7.6f, 2.6f), {.ramp = kCyan, .flat = 2});
    p.Fill(Ellipse(c, c, 2.4f, 6.6f), {.ramp = kCyan, .flat = 2});
    p.Fill(Ellipse(c, c, 6.f, 1.6f), {.ramp = kCyan, .flat = 3});
    p.Fill(Ellipse(c, c, 1.5f, 5.f), {.ramp = kCyan, .flat = 3});
    p.Fill(Circle(c, c, 3.f), {.ramp = kCyan, .flat = 4});
    p.Fill(Circle(c, c, 1.8f), {.ramp = kHull, .flat = 4});
  } else {
    p.Fill(Ellipse(c, c, 5.f, 1.8f), {.ramp = kCyan, .flat = 1});
    p.Fill(Circle(c, c, 2.6f), {.ramp = kCyan, .flat = 2});
    p.Fill(Circle(c, c, 1.5f), {.ramp = kCyan, .flat = 3});
    for (int k = 0; k < 4; ++k) {
      const float a = kPi / 4 + kPi / 2 * static_cast<float>(k);
      p.Fill(Circle(c + 5.5f * std::cos(a), c + 5.5f * std::sin(a), 0.8f),
             {.ramp = kCyan, .flat = 3});
    }
  }
  return p.Image();
}

// Hit spark, frame k of 6: a spark grows into a star and a ring, then scatters and dims.
Img DrawSpark(int k) {
  Painter p(16, 16);
  const float c = 8.f;
  auto rays = [&](float len, float w, uint8_t col, float turn) {
    for (int i = 0; i < 4; ++i) {
      const float a = turn + kPi / 2 * static_cast<float>(i);
      p.Fill(Capsule(c, c, c + len * std::cos(a), c + len * std::sin(a), w),
             {.ramp = {col, col, col, col, col}, .flat = 0});
    }
  };
  switch (k) {
    case 0:
      p.Fill(Circle(c, c, 3.f), {.ramp = kFire, .flat = 3});
      p.Fill(Circle(c, c, 1.8f), {.ramp = kFire, .flat = 4});
      break;
    case 1:
      rays(5.5f, 1.f, kO3, 0.f);
      p.Fill(Circle(c, c, 3.2f), {.ramp = kFire, .flat = 3});
      p.Fill(Circle(c, c, 2.f), {.ramp = kFire, .flat = 4});
      break;
    case 2:
      p.Fill(Cut(Circle(c, c, 6.f), Circle(c, c, 4.6f)), {.ramp = kFire, .flat = 2});
      rays(7.f, 0.9f, kO3, kPi / 4);
      rays(6.5f, 1.f, kW, 0.f);
      p.Fill(Circle(c, c, 2.5f), {.ramp = kFire, .flat = 4});
      break;
    case 3:
      for (int i = 0; i < 8; ++i) {
        const float a = kPi / 8 + kPi / 4 * static_cast<float>(i);
        p.Fill(Capsule(c + 4.5f * std::cos(a), c + 4.5f * std::sin(a), c + 6.5f * std::cos(a),
                       c + 6.5f * std::sin(a), 0.9f),
               {.ramp = kFire, .flat = i % 2 ? 2 : 3});
      }
      p.Fill(Circle(c, c, 1.8f), {.ramp = kFire, .flat = 3});
      break;
    case 4:
      for (int i = 0; i < 6; ++i) {
        const float a = 0.3f + kPi / 3 * static_cast<float>(i);
        p.Fill(Circle(c + 6.f * std::cos(a), c + 6.f * std::sin(a), 1.f),
               {.ramp = kFire, .flat = 2});
      }
      p.Fill(Circle(c, c, 1.f), {.ramp = kFire, .flat = 1});
      break;
    default:
      for (int i = 0; i < 6; ++i) {
        const float a = 0.6f + kPi / 3 * static_cast<float>(i);
        const int x = static_cast<int>(c + 6.8f * std::cos(a)),
                  y = static_cast<int>(c + 6.8f * std::sin(a));
        p.Dot(x, y, i % 2 ? kR2 : kO1);
        if (i % 2 == 0) p.Dot(x + (std::cos(a) > 0 ? 1 : -1), y, kR1);
      }
      break;
  }
  return p.Image();
}

// A power-up capsule with the letter of what it gives.
Img DrawCapsule(const Ramp& ramp, char letter) {
  Painter p(24, 16);
  p.Fill(Box(12.f, 8.f, 10.5f, 6.5f, 5.5f), {.ramp = ramp, .bevel = 5.f, .bias = 0.05f});
  p.Fill(Box(12.f, 8.f, 5.5f, 5.f, 1.5f), {.ramp = ramp, .flat = 0});  // the letter's window
  p.Outline();
  Img& img = p.Image();
  DrawText(img, 8, 4, std::string(1, letter), {kW, kW, kW, kS4, kS4, kS4, kS4});
  img.Set(4, 4, kW);
  return img;
}

// The bonus item: a cut gold gem.
Img DrawGem() {
  Painter p(24, 16);
  const float cx = 12.f;
  p.Fill(Poly({{cx - 9.f, 6.f}, {cx - 5.f, 1.5f}, {cx + 5.f, 1.5f}, {cx + 9.f, 6.f}, {cx, 14.5f}}),
         {.ramp = kGold, .flat = 2});
  p.Fill(Poly({{cx - 5.f, 1.5f}, {cx + 5.f, 1.5f}, {cx + 3.f, 6.f}, {cx - 3.f, 6.f}}),
         {.ramp = kGold, .flat = 3});  // table
  p.Fill(Poly({{cx - 9.f, 6.f}, {cx - 3.f, 6.f}, {cx, 14.5f}}), {.ramp = kGold, .flat = 3});  // lit
  p.Fill(Poly({{cx + 3.f, 6.f}, {cx + 9.f, 6.f}, {cx, 14.5f}}),
         {.ramp = kGold, .flat = 1});  // shade
  p.Fill(Poly({{cx - 5.f, 1.5f}, {cx - 3.f, 1.5f}, {cx - 7.f, 6.f}, {cx - 9.f, 6.f}}),
         {.ramp = kGold, .flat = 4});
  p.Outline();
  Img& img = p.Image();
  img.Set(8, 3, kW), img.Set(9, 3, kW), img.Set(8, 4, kW);
  return img;
}

// Large shot: a plasma lance, hot at the front, trailing two streaks.
Img DrawLance() {
  Painter p(32, 16);
  p.Fill(Capsule(1.f, 5.5f, 12.f, 5.5f, 0.7f), {.ramp = kCyan, .flat = 2});
  p.Fill(Capsule(1.f, 10.5f, 12.f, 10.5f, 0.7f), {.ramp = kCyan, .flat = 2});
  const Sdf body =
      Union(Ellipse(18.f, 8.f, 11.f, 5.f), Poly({{22.f, 3.4f}, {31.5f, 8.f}, {22.f, 12.6f}}));
  p.Fill(body, {.ramp = kCyan, .flat = 1});
  p.Fill(Scale(body, 20.f, 8.f, 0.85f, 0.75f), {.ramp = kCyan, .flat = 2});
  p.Fill(Scale(body, 22.f, 8.f, 0.7f, 0.52f), {.ramp = kCyan, .flat = 3});
  p.Fill(Scale(body, 24.f, 8.f, 0.55f, 0.3f), {.ramp = kCyan, .flat = 4});
  p.Fill(Capsule(17.f, 8.f, 27.f, 8.f, 0.6f), {.ramp = kHull, .flat = 4});
  return p.Image();
}

// Explosion frame k of 8: a fireball that swells fast, cools, and breaks into smoke and sparks.
Img DrawExplosion(int k) {
  Img img(48, 48);
  constexpr std::array<float, 8> radius = {7, 13, 17, 19, 20, 21, 21.5f, 22};
  constexpr std::array<float, 8> heat = {1.5f, 1.3f, 1.05f, 0.85f, 0.62f, 0.42f, 0.25f, 0.12f};
  constexpr std::array<float, 8> erode = {0, 0, 0, 0.05f, 0.18f, 0.34f, 0.5f, 0.66f};
  const float c = 24.f, t = static_cast<float>(k);
  // Seven lumps around the centre give the cloud a billowing edge; they drift outwards.
  struct Lump {
    float angle, dist, size;
  };
  constexpr std::array<Lump, 7> lumps = {{{0.3f, 0.45f, 0.55f},
                                          {1.2f, 0.5f, 0.5f},
                                          {2.1f, 0.4f, 0.6f},
                                          {3.0f, 0.5f, 0.5f},
                                          {3.9f, 0.45f, 0.55f},
                                          {4.8f, 0.5f, 0.5f},
                                          {5.6f, 0.42f, 0.5f}}};
  const float R = radius[static_cast<size_t>(k)];
  auto field = [&](float x, float y) {
    float f = 1.f - std::hypot(x - c, y - c) / (R * 0.7f);
    for (const auto& l : lumps) {
      const float d = l.dist * R * (1.f + 0.05f * t);
      const float lx = c + d * std::cos(l.angle + 0.05f * t),
                  ly = c + d * std::sin(l.angle + 0.05f * t);
      f = std::max(f, 1.f - std::hypot(x - lx, y - ly) / (l.size * R));
    }
    return f;
  };
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) {
      const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
      const float f = field(px, py);
      if (f <= 0) continue;
      // Holes open up from the rim inwards as the cloud thins.
      const float n = PeriodicNoise(px / 4.f, py / 4.f, 64, 64, 7 + k);
      if (n < erode[static_cast<size_t>(k)] * (1.3f - f)) continue;
      // Hottest at the centre; the lumps only shape the edge and add a little texture.
      const float radial = 1.f - std::hypot(px - c, py - c) / (R * 1.1f);
      const float h =
          (radial * 1.15f + f * 0.25f) * heat[static_cast<size_t>(k)] + (n - 0.5f) * 0.22f;
      uint8_t col;
      if (h > 0.95f)
        col = kW;
      else if (h > 0.72f)
        col = kO3;
      else if (h > 0.5f)
        col = kO2;
      else if (h > 0.32f)
        col = kR3;
      else if (h > 0.2f)
        col = kR2;
      else if (k < 4)
        col = kR1;
      else {
        // Smoke, lit from the upper left.
        const float lit = (c - px) + (c - py) + (n - 0.5f) * 10.f;
        col = lit > 6.f ? kS2 : lit > -6.f ? kS1 : kS0;
        if (k >= 6 && h < 0.05f) col = kN1;
      }
      img.Set(x, y, col);
    }
  // Sparks fly out of the breaking cloud.
  if (k >= 3) {
    for (int i = 0; i < 7; ++i) {
      const float a = 0.7f + 0.9f * static_cast<float>(i);
      const float d = R * 0.9f + 1.6f * (t - 3.f) + static_cast<float>(i % 3);
      if (d > 22.f) continue;
      const int sx = static_cast<int>(c + d * std::cos(a)),
                sy = static_cast<int>(c + d * std::sin(a));
      const int back = std::cos(a) > 0 ? -1 : 1;  // the spark's tail points to the centre
      img.Set(sx, sy, k < 6 ? kW : kO3);
      img.Set(sx + back, sy, k < 6 ? kO3 : kO2);
      if (k < 5) img.Set(sx, sy + (std::sin(a) > 0 ? -1 : 1), kO2);
    }
  }
  Painter p(48, 48);
  p.Image() = img;
  p.Outline();
  return p.Image();
}

}  // namespace

Img MakeShip() {
  Img img(32, 72);
  const Img dash = DrawShip(true);
  img.Blit(DrawShip(false), 0, 0);
  img.Blit(dash, 0, 24);
  img.Blit(DrawGhost(dash), 0, 48);
  return img;
}

Img MakeShots() {
  Img img(256, 32);
  img.Blit(DrawFlash(false), 0, 0);
  img.Blit(DrawFlash(true), 16, 0);
  {
    // Medium shot: twin bolts. Its upper half, rows 0..7, is the small shot by itself.
    Painter p(16, 16);
    Bolt(p, 1.5f, 14.f, 3.5f, 2.2f);
    Bolt(p, 1.5f, 14.f, 12.5f, 2.2f);
    img.Blit(p.Image(), 32, 0);
  }
  for (int k = 0; k < 6; ++k) img.Blit(DrawSpark(k), 48 + 16 * k, 0);
  img.Blit(DrawCapsule(kRed, 'P'), 144, 0);
  img.Blit(DrawCapsule(kCyan, 'V'), 168, 0);
  img.Blit(DrawCapsule(kGreen, 'W'), 192, 0);
  img.Blit(DrawGem(), 216, 0);
  // Labels naming what was picked up, and the points of a turned-back bullet.
  const std::array<std::pair<const char*, std::array<uint8_t, 7>>, 5> labels = {{
      {"POW", {kR3, kR3, kR2, kR2, kR2, kR1, kR1}},
      {"VOL", {kB4, kB4, kB3, kB3, kB3, kB2, kB2}},
      {"WAY", {kO3, kG2, kG2, kG2, kG2, kG1, kG1}},
      {"BNS", {kO3, kO3, kO3, kO2, kO2, kO2, kO1}},
      {"100", {kW, kW, kP3, kP3, kP3, kP2, kP2}},
  }};
  for (size_t k = 0; k < labels.size(); ++k)
    DrawText(img, 24 * static_cast<int>(k), 20, labels[k].first, labels[k].second);
  img.Blit(DrawLance(), 120, 16);
  return img;
}

Img MakeExplosion() {
  Img img(192, 96);
  for (int k = 0; k < 8; ++k) img.Blit(DrawExplosion(k), 48 * (k % 4), 48 * (k / 4));
  return img;
}

}  // namespace art
