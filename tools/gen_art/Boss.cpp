// The two big machines: the hovering gunship and the boss, whose nine pieces are drawn in the
// boss's own coordinates so that they meet when the game puts them together.
#include <cmath>

#include "Art.h"

namespace art {
namespace {

constexpr float kPi = 3.14159265f;

struct Layer {
  Sdf f;
  Style s;
};
using Recipe = std::vector<Layer>;

// ---------------------------------------------------------------------------------------------
// Hovering gunship frame k (shown 0, 1, 2, 1): the core pulses and the engines flare.
Img DrawHover(int k) {
  Painter p(111, 108);
  const float cy = 54.f, kf = static_cast<float>(k);
  const float fl = 2.f + 1.5f * kf;  // flame length beyond the nozzle
  auto flame = [&](float r, float len) {
    return MirrorY(
        Union(Circle(103.5f, cy - 27.f, r),
              Poly({{103.5f, cy - 27.f - r}, {104.f + len, cy - 27.f}, {103.5f, cy - 27.f + r}})),
        cy);
  };
  p.Fill(flame(3.5f, fl), {.ramp = kFire, .flat = 2});
  p.Fill(flame(2.3f, fl - 1.5f), {.ramp = kFire, .flat = 3});
  p.Fill(flame(1.2f, fl - 3.f), {.ramp = kFire, .flat = 4});
  // Red tail fins above and below.
  p.Fill(MirrorY(Poly({{56.f, cy - 30.f}, {74.f, cy - 50.f}, {90.f, cy - 50.f}, {86.f, cy - 30.f}}),
                 cy),
         {.ramp = kRed, .bevel = 3.f});
  p.Fill(MirrorY(Capsule(76.f, cy - 46.f, 86.f, cy - 46.f, 1.f), cy), {.ramp = kRed, .flat = 1});
  // Engine pods.
  p.Fill(MirrorY(Box(88.f, cy - 27.f, 13.f, 8.f, 3.5f), cy), {.ramp = kSteel, .bevel = 4.f});
  p.Fill(MirrorY(Box(100.f, cy - 27.f, 2.f, 6.f, 1.f), cy), {.ramp = kSteel, .flat = 0});
  // Main hull.
  const Sdf hull = MirrorY(Poly({{5.f, cy},
                                 {14.f, cy - 14.f},
                                 {36.f, cy - 30.f},
                                 {68.f, cy - 35.f},
                                 {94.f, cy - 22.f},
                                 {104.f, cy - 8.f},
                                 {104.f, cy}}),
                           cy);
  p.Fill(hull, {.ramp = kSteel, .bevel = 6.f, .bias = -0.02f});
  // Armour plates with dark seams.
  const Sdf plate = MirrorY(Poly({{20.f, cy - 15.f},
                                  {40.f, cy - 27.f},
                                  {66.f, cy - 31.f},
                                  {88.f, cy - 20.f},
                                  {70.f, cy - 13.f},
                                  {38.f, cy - 9.f}}),
                            cy);
  p.Fill(plate, {.ramp = kSteel, .bevel = 2.5f, .bias = 0.08f, .rim = true});
  p.Fill(MirrorY(Poly({{72.f, cy - 10.f},
                       {92.f, cy - 18.f},
                       {100.f, cy - 6.f},
                       {100.f, cy - 2.f},
                       {74.f, cy - 3.f}}),
                 cy),
         {.ramp = kSteel, .bevel = 2.f, .bias = -0.05f, .rim = true});
  for (int i = 0; i < 3; ++i) {  // cooling vents
    const float x = 80.f + 5.f * static_cast<float>(i);
    p.Fill(MirrorY(Box(x, cy - 7.f, 1.f, 3.f), cy), {.ramp = kInk, .flat = 0});
  }
  // Twin cannons on the cheeks.
  p.Fill(MirrorY(Capsule(3.f, cy - 19.f, 30.f, cy - 19.f, 3.5f), cy),
         {.ramp = kSteel, .bevel = 3.5f, .bias = 0.05f});
  p.Fill(MirrorY(Box(6.f, cy - 19.f, 2.f, 4.5f, 1.f), cy),
         {.ramp = kSteel, .bevel = 2.f, .bias = -0.1f});
  p.Fill(MirrorY(Circle(3.5f, cy - 19.f, 1.6f), cy), {.ramp = kInk, .flat = 0});
  p.Fill(MirrorY(Box(28.f, cy - 19.f, 4.f, 5.f, 1.5f), cy), {.ramp = kGold, .bevel = 2.f});
  // The core in its socket.
  p.Fill(Circle(44.f, cy, 15.f), {.ramp = kInk, .flat = 0});
  p.Fill(Cut(Circle(44.f, cy, 14.f), Circle(44.f, cy, 11.5f)), {.ramp = kGold, .bevel = 2.5f});
  p.Fill(Circle(44.f, cy, 10.5f), {.ramp = kRed, .bevel = 10.f, .bias = -0.18f + 0.16f * kf});
  p.Fill(Circle(44.f, cy, 4.f + kf), {.ramp = kFire, .flat = k == 2 ? 3 : 2});
  p.Outline();
  Img& img = p.Image();
  img.Set(39, 48, kW), img.Set(40, 48, kW), img.Set(39, 49, kW);
  // Rivets along the plates.
  for (int i = 0; i < 5; ++i) {
    const int x = 30 + 12 * i;
    img.Set(x, 54 - 14 - (i < 3 ? i * 2 : 4) + 2, kS4);
    img.Set(x, 54 + 14 + (i < 3 ? i * 2 : 4) - 2, kS3);
  }
  return img;
}

// ---------------------------------------------------------------------------------------------
// The boss. Coordinates are relative to the core's centre, x to the right, y down; the machine
// faces left. Each upper part is a recipe; the lower ones are its mirror image about y = 0.5
// (pixel row r mirrors row -r), shaded again so the light still comes from the upper left.

// Where a part's picture lies around the core at mid-swing: centre offset and size.
struct Place {
  int shape, ox, oy, w, h;
};
constexpr std::array<Place, 8> kPlaces = {{
    {88, -76, -44, 72, 72},
    {89, -36, -38, 43, 67},
    {90, -2, -23, 33, 46},
    {91, -10, -47, 59, 54},
    {92, -76, 45, 72, 72},
    {93, -36, 39, 43, 67},
    {94, -2, 24, 33, 46},
    {95, -10, 48, 59, 54},
}};

// The arm: a heavy cannon on a ball joint, with claws around the muzzle.
Recipe ArmRecipe() {
  const float y = -44.f;
  return {
      {Capsule(-109.f, y, -84.f, y, 4.f), {.ramp = kSteel, .bevel = 4.f}},  // barrel
      {Box(-106.f, y, 2.f, 5.5f, 1.f),
       {.ramp = kSteel, .bevel = 2.f, .bias = 0.05f}},        // muzzle ring
      {Circle(-109.5f, y, 2.f), {.ramp = kFire, .flat = 3}},  // gun glow
      {Poly({{-100.f, y - 8.f}, {-94.f, y - 24.f}, {-84.f, y - 26.f}, {-86.f, y - 10.f}}),
       {.ramp = kRed, .bevel = 2.5f}},  // upper claw
      {Poly({{-100.f, y + 8.f}, {-94.f, y + 22.f}, {-84.f, y + 24.f}, {-86.f, y + 10.f}}),
       {.ramp = kRed, .bevel = 2.5f}},  // lower claw
      {Capsule(-90.f, y, -62.f, y, 12.f),
       {.ramp = kSteel, .bevel = 6.f, .bias = 0.02f}},                                 // housing
      {Box(-80.f, y, 1.f, 11.f), {.ramp = kInk, .flat = 0}},                           // seam
      {Capsule(-88.f, y - 6.f, -70.f, y - 6.f, 2.2f), {.ramp = kGold, .bevel = 2.f}},  // rail
      {Circle(-52.f, y, 11.f), {.ramp = kSteel, .bevel = 6.f, .bias = -0.06f}},        // joint
      {Circle(-52.f, y, 5.5f), {.ramp = kGold, .bevel = 5.f}},
      {Circle(-52.f, y, 2.f), {.ramp = kInk, .flat = 0}},
  };
}

// The jaw: a thick armour block with teeth along its lower edge.
Recipe JawRecipe() {
  Recipe r = {
      {Poly({{-56.f, -7.f},
             {-52.f, -36.f},
             {-38.f, -64.f},
             {-24.f, -68.f},
             {-21.f, -50.f},
             {-16.f, -38.f},
             {-16.f, -7.f}}),
       {.ramp = kSteel, .bevel = 5.f}},
      {Poly({{-50.f, -14.f},
             {-46.f, -36.f},
             {-36.f, -56.f},
             {-28.f, -58.f},
             {-24.f, -36.f},
             {-24.f, -14.f}}),
       {.ramp = kRed, .bevel = 3.f, .rim = true}},
      {Capsule(-48.f, -12.f, -20.f, -12.f, 1.2f), {.ramp = kGold, .bevel = 1.5f}},
      {Capsule(-46.f, -30.f, -26.f, -30.f, 0.6f), {.ramp = kRed, .flat = 0}},  // plate seams
      {Capsule(-40.f, -46.f, -27.f, -46.f, 0.6f), {.ramp = kRed, .flat = 0}},
      {Box(-36.f, -22.f, 6.f, 3.f, 1.f), {.ramp = kSteel, .bevel = 2.f, .bias = -0.1f}},  // vent
      {Capsule(-40.f, -22.f, -32.f, -22.f, 0.5f), {.ramp = kInk, .flat = 0}},
  };
  for (int i = 0; i < 3; ++i)  // rivets down the rear edge
    r.push_back(
        {Circle(-19.5f, -34.f + 9.f * static_cast<float>(i), 1.f), {.ramp = kSteel, .flat = 4}});
  for (int i = 0; i < 4; ++i) {  // teeth
    const float x = -52.f + 8.f * static_cast<float>(i);
    r.push_back({Poly({{x, -8.f}, {x + 6.f, -8.f}, {x + 3.5f, -4.5f}}),
                 {.ramp = kSteel, .bevel = 2.f, .bias = 0.1f}});
  }
  return r;
}

// The lid: armour arching over the top of the core with a neck rising to the fin.
Recipe LidRecipe() {
  const Sdf ring = Cut(Circle(0.f, 0.f, 16.f), Circle(0.f, 0.f, 12.f));
  const Sdf upper = Poly({{-30.f, -8.f}, {-8.f, -30.f}, {30.f, -30.f}, {30.f, 2.f}, {14.f, -8.f}});
  return {
      {Box(-2.f, -29.f, 11.f, 15.f, 3.f), {.ramp = kSteel, .bevel = 4.f, .bias = -0.04f}},  // neck
      {Capsule(-9.f, -40.f, 5.f, -40.f, 1.f), {.ramp = kInk, .flat = 0}},
      {Capsule(-9.f, -34.f, 5.f, -34.f, 1.f), {.ramp = kInk, .flat = 0}},
      {Capsule(-9.f, -28.f, 5.f, -28.f, 1.f), {.ramp = kInk, .flat = 0}},
      {Inter(ring, upper), {.ramp = kGold, .bevel = 3.f}},
      {Inter(Cut(Circle(0.f, 0.f, 12.5f), Circle(0.f, 0.f, 11.f)), upper),
       {.ramp = kInk, .flat = 0}},
  };
}

// The fin: a great swept plate behind the core, rising to the top of the machine.
Recipe FinRecipe() {
  return {
      {Poly({{-36.f, -22.f}, {-14.f, -66.f}, {6.f, -72.f}, {16.f, -60.f}, {18.f, -22.f}}),
       {.ramp = kRed, .bevel = 4.f, .bias = -0.04f}},
      {Poly({{-26.f, -24.f}, {-10.f, -58.f}, {4.f, -62.f}, {10.f, -52.f}, {10.f, -24.f}}),
       {.ramp = kSteel, .bevel = 3.f, .rim = true}},
      {Capsule(-16.f, -30.f, 2.f, -54.f, 1.f), {.ramp = kSteel, .flat = 1}},
      {Capsule(-6.f, -28.f, 6.f, -46.f, 1.f), {.ramp = kSteel, .flat = 1}},
  };
}

// Paints a recipe into a part picture placed at (left, top) of the boss's coordinates. flip
// mirrors about y = flip / 2 (flip 1 for the lower parts, 2 for the odd-height lower jaw).
Img PaintPart(const Recipe& r, int left, int top, int w, int h, int flip) {
  Painter p(w, h);
  const float fl = static_cast<float>(flip);
  const float l = static_cast<float>(left), t = static_cast<float>(top);
  // One pixel of room at the border for the outline.
  const Sdf room = Box(static_cast<float>(w) / 2, static_cast<float>(h) / 2,
                       static_cast<float>(w) / 2 - 1.f, static_cast<float>(h) / 2 - 1.f);
  for (const auto& layer : r) {
    const Sdf f = layer.f;
    Sdf local = flip ? Sdf([f, l, t, fl](float x, float y) { return f(x + l, fl - (y + t)); })
                     : Sdf([f, l, t](float x, float y) { return f(x + l, y + t); });
    p.Fill(Inter(local, room), layer.s);
  }
  p.Outline();
  return p.Image();
}

// The core: a red eye in a dark socket, kept inside radius 13 so the three columns it shares
// with the lower jaw's picture stay empty.
Img PaintCore() {
  Painter p(32, 32);
  p.Fill(Circle(16.f, 16.f, 12.5f), {.ramp = kInk, .flat = 0});
  p.Fill(Cut(Circle(16.f, 16.f, 12.f), Circle(16.f, 16.f, 10.f)),
         {.ramp = kSteel, .bevel = 2.f, .bias = -0.1f});
  p.Fill(Circle(16.f, 16.f, 9.f), {.ramp = kRed, .bevel = 9.f, .bias = 0.05f});
  p.Fill(Ellipse(15.f, 16.f, 2.5f, 5.f), {.ramp = kFire, .flat = 3});
  p.Fill(Ellipse(15.f, 16.f, 1.2f, 3.f), {.ramp = kFire, .flat = 4});
  p.Outline();
  Img& img = p.Image();
  img.Set(11, 10, kW), img.Set(12, 10, kW), img.Set(11, 11, kW);
  return img;
}

}  // namespace

Img MakeHover() {
  Img img(222, 216);
  for (int k = 0; k < 3; ++k) img.Blit(DrawHover(k), 111 * (k % 2), 108 * (k / 2));
  return img;
}

Img MakeBoss() {
  Img sheet(208, 144);
  const std::array<Recipe, 4> recipes = {ArmRecipe(), JawRecipe(), LidRecipe(), FinRecipe()};
  // Sheet position of each part, in the order of kPlaces.
  constexpr std::array<std::array<int, 2>, 8> at = {
      {{0, 0}, {72, 0}, {115, 0}, {148, 0}, {0, 72}, {72, 67}, {115, 46}, {148, 54}}};
  for (size_t i = 0; i < kPlaces.size(); ++i) {
    const Place& pl = kPlaces[i];
    const int left = pl.ox - pl.w / 2, top = pl.oy - pl.h / 2;
    const int flip = i < 4 ? 0 : (pl.h % 2 ? 2 : 1);
    sheet.Blit(PaintPart(recipes[i % 4], left, top, pl.w, pl.h, flip), at[i][0], at[i][1]);
  }
  sheet.Blit(PaintCore(), 112, 112);
  return sheet;
}

Img ComposeBoss(const Img& sheet, int phase) {
  Img out(160, 190);
  const int cx = 128, cy = 95;
  const int dx = static_cast<int>(std::lround(32.0 * std::cos(phase * 5.625 * kPi / 180.0)));
  struct Put {
    int sx, sy, w, h, ox, oy;
  };
  // The core first (priority 3), then the parts from the last created to the first: with equal
  // priority the lower slot is drawn over the higher.
  const std::array<Put, 9> order = {{
      {112, 112, 32, 32, 0, 0},
      {148, 54, 59, 54, -(dx / 16 + 10), 48},
      {148, 0, 59, 54, -(dx / 16 + 10), -47},
      {115, 46, 33, 46, -2, dx / 16 + 24},
      {115, 0, 33, 46, -2, -(dx / 16 + 23)},
      {72, 67, 43, 67, -36, dx / 12 + 39},
      {72, 0, 43, 67, -36, -(dx / 12 + 38)},
      {0, 72, 72, 72, -76, dx / 3 + 45},
      {0, 0, 72, 72, -76, -(dx / 3 + 44)},
  }};
  for (const Put& p : order) {
    Img part(p.w, p.h);
    for (int y = 0; y < p.h; ++y)
      for (int x = 0; x < p.w; ++x) part.Set(x, y, sheet.Get(p.sx + x, p.sy + y));
    out.Blit(part, cx + p.ox - p.w / 2, cy + p.oy - p.h / 2);
  }
  return out;
}

}  // namespace art
