// The art generator's toolkit: the master palette, indexed pictures, a BMP writer and a small
// painter that turns signed distance shapes into shaded, outlined pixel art.
//
// Every picture is drawn in palette indices, so no colour outside the master palette can appear
// and black (index 0) is always the transparent key.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace art {

// ---------------------------------------------------------------------------------------------
// Master palette. Ramps run dark to light and shift hue: shadows go cooler and bluer, highlights
// warmer and yellower. Index 0 is the colour key.
enum Col : uint8_t {
  kClear = 0,
  kLine,  // outline, a near-black that survives the 16-bit conversion
  kS0,
  kS1,
  kS2,
  kS3,
  kS4,  // steel: enemy hulls and armour
  kR0,
  kR1,
  kR2,
  kR3,  // red: enemy accents, alarm text
  kO0,
  kO1,
  kO2,
  kO3,  // orange to gold: fire, engines, gold text
  kG0,
  kG1,
  kG2,  // green: the zigzag enemy's carapace
  kB0,
  kB1,
  kB2,
  kB3,
  kB4,  // blue to cyan: the player's side
  kW,   // white: bullet cores, glints
  kP0,
  kP1,
  kP2,
  kP3,  // magenta to pink: enemy bullets only
  kK1,
  kK2,
  kK3,
  kK4,  // night blues: backgrounds
  kN1,
  kN2,  // dusk purples: nebula, background structures
  kColCount
};

struct Rgb {
  uint8_t r, g, b;
};
extern const std::array<Rgb, kColCount> kPalette;
const char* ColName(uint8_t c);

// Five-step ramps used for shading, index 0 darkest.
using Ramp = std::array<uint8_t, 5>;
inline constexpr Ramp kSteel = {kS0, kS1, kS2, kS3, kS4};
inline constexpr Ramp kRed = {kR0, kR1, kR2, kR3, kO3};
inline constexpr Ramp kGold = {kO0, kO1, kO2, kO3, kS4};
inline constexpr Ramp kGreen = {kB0, kG0, kG1, kG2, kO3};
inline constexpr Ramp kCyan = {kB0, kB1, kB2, kB3, kB4};
inline constexpr Ramp kHull = {kS1, kS2, kS3, kB4, kW};  // the ship's cool white plating
inline constexpr Ramp kPink = {kP0, kP1, kP2, kP3, kW};
inline constexpr Ramp kFire = {kR1, kR2, kO2, kO3, kW};
inline constexpr Ramp kDusk = {kK1, kN1, kK2, kN2, kK3};           // background structures
inline constexpr Ramp kInk = {kLine, kLine, kLine, kLine, kLine};  // sockets, seams

// ---------------------------------------------------------------------------------------------
// An indexed picture.
struct Img {
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  Img() = default;
  Img(int width, int height) : w(width), h(height), px(static_cast<size_t>(width * height), 0) {}
  bool In(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
  uint8_t Get(int x, int y) const { return In(x, y) ? px[static_cast<size_t>(y * w + x)] : 0; }
  void Set(int x, int y, uint8_t c) {
    if (In(x, y)) px[static_cast<size_t>(y * w + x)] = c;
  }
  // Copies src onto this picture at (x0, y0); transparent pixels of src are skipped.
  void Blit(const Img& src, int x0, int y0);
};

// Writes a 24-bit bottom-up Windows BMP; false when the file cannot be written.
bool WriteBmp(const std::string& path, const Img& img);

// ---------------------------------------------------------------------------------------------
// Distance shapes: negative inside, in pixels. Pixel (x, y) is sampled at its centre.
using Sdf = std::function<float(float, float)>;

Sdf Circle(float cx, float cy, float r);
Sdf Ellipse(float cx, float cy, float rx, float ry);
Sdf Box(float cx, float cy, float hw, float hh, float round = 0.f);
Sdf Capsule(float ax, float ay, float bx, float by, float r);
Sdf Poly(std::vector<std::array<float, 2>> pts);
Sdf Union(Sdf a, Sdf b);
Sdf Cut(Sdf a, Sdf b);  // a without b
Sdf Inter(Sdf a, Sdf b);
Sdf MirrorY(Sdf a, float cy);  // the half above cy mirrored below it (symmetric craft)
// The shape turned by deg counter-clockwise on the screen about (cx, cy).
Sdf Rotate(Sdf a, float cx, float cy, float deg);
Sdf Scale(Sdf a, float cx, float cy, float sx, float sy);
Sdf Shift(Sdf a, float dx, float dy);

// How a shape is shaded.
struct Style {
  Ramp ramp = kSteel;
  float bevel = 3.f;  // width of the rounded rim in pixels; large values make domes
  float bias = 0.f;   // lifts (+) or lowers (-) the brightness
  int flat = -1;      // >= 0: one ramp step, no shading
  bool rim = false;   // a one-pixel border in the ramp's darkest step
  bool gloss = true;  // the brightest step where the light hits head on
};

// Paints shapes onto its own picture, then outlines the silhouette.
class Painter {
 public:
  Painter(int w, int h) : img_(w, h) {}
  void Fill(const Sdf& f, const Style& s);
  // Turns the transparent pixels next to the silhouette into the outline colour.
  void Outline(uint8_t c = kLine, bool diagonals = false);
  void Dot(int x, int y, uint8_t c) { img_.Set(x, y, c); }
  Img& Image() { return img_; }

 private:
  Img img_;
};

// Shade step (0..4) for a surface of the given outward normal and tilt under the upper-left light.
int ShadeStep(float nx, float ny, float tilt, float bias);

// A deterministic hash noise in 0..1 and a smooth periodic value noise for tiling pictures.
float Hash(int x, int y, int seed);
float PeriodicNoise(float x, float y, int px, int py, int seed);

// ---------------------------------------------------------------------------------------------
// The 8 x 8 glyphs of the font, characters 32..95: bit x of row y set means a pixel.
const std::array<uint8_t, 7>& Glyph(int c);
// Draws text with the font's shape and a dark drop shadow; colours[row] colours glyph row 0..6.
void DrawText(Img& img, int x, int y, const std::string& text,
              const std::array<uint8_t, 7>& colours);

// ---------------------------------------------------------------------------------------------
// The pictures, one per surface.
Img MakeFont();
Img MakeShip();
Img MakeShots();
Img MakeExplosion();
Img MakeHoming();
Img MakeBackRear();
Img MakeTitle();
Img MakeDiver();
Img MakeBullet();
Img MakeHover();
Img MakeWave();
Img MakeBackFront();
Img MakeSine();
Img MakeZigzag();
Img MakeLooper();
Img MakeBoss();
Img MakeSmoke();
Img MakeMissile();
Img MakeBossBullet();

// The program's icon as a size x size RGBA PNG; false when the file cannot be written.
bool WriteIcon(const std::string& path, int size);

// The boss put together from its sheet at a swing phase p (0..63), as the game places the parts.
Img ComposeBoss(const Img& sheet, int phase);

// Heading of frame k of a sixteen-heading sprite in degrees, counter-clockwise from due right:
// frame k covers directions 4k..4k+3, so it faces their middle.
inline float HeadingDeg(int k) { return 22.5f * static_cast<float>(k) + 8.4375f; }

}  // namespace art
