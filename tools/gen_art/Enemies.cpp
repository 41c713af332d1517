// The stage enemies, their bullets, the boss's missiles and the missile smoke.
#include <cmath>

#include "Art.h"

namespace art {
namespace {

// Paints the small craft, shots and smoke out of distance shapes and packs their frames into
// sheets of equal cells. Craft that turn go through SixteenHeadings, which calls one design
// function per heading and hands it the rotation to apply. The rest pair a Draw function, which
// paints frame k in its own cell, with a Make function that blits the frames from left to right.
// Fills run from back to front, so a later shape covers the roots and edges of earlier ones, and
// Outline comes last, once the silhouette is complete. Frames share no state, since each starts
// with a new Painter.
constexpr float kPi = 3.14159265f;
using Xf = std::function<Sdf(Sdf)>;

// Draws a craft designed facing right around (16, 16), turned to each of the sixteen headings.
Img SixteenHeadings(void (*design)(Painter&, const Xf&)) {
  // Four cells of 32 pixels each way hold the sixteen headings row by row: k = 6 lands in column
  // 2, row 1, at (64, 32).
  Img img(128, 128);
  for (int k = 0; k < 16; ++k) {
    Painter p(32, 32);
    const float deg = HeadingDeg(k);
    // The shape is turned before it is filled, not the finished picture, so the bevel is shaded
    // afresh for each heading. Turning about the cell's centre means a design must stay within 16
    // pixels of (16, 16), less room for the outline, or it is cut off on some headings.
    design(p, [deg](Sdf s) { return Rotate(std::move(s), 16.f, 16.f, deg); });
    p.Outline();
    img.Blit(p.Image(), 32 * (k % 4), 32 * (k / 4));
  }
  return img;
}

// Homing enemy: a red hunter pod with a single gold eye, swept fins and a hot tail.
void HomingDesign(Painter& p, const Xf& t) {
  const float cy = 16.f;
  p.Fill(t(Ellipse(6.5f, cy, 2.6f, 2.f)), {.ramp = kFire, .flat = 2});
  p.Fill(t(Ellipse(6.f, cy, 1.3f, 1.f)), {.ramp = kFire, .flat = 4});
  // The mirror is taken about the craft's own axis and t is applied last. With the two swapped,
  // the fins would be mirrored about the cell's horizontal line and would part from the hull on
  // most headings.
  p.Fill(t(MirrorY(Poly({{15.f, cy - 4.f}, {9.f, cy - 10.f}, {6.5f, cy - 9.5f}, {9.f, cy - 3.f}}),
                   cy)),
         {.ramp = kSteel, .bevel = 1.5f});
  p.Fill(t(Union(Ellipse(16.f, cy, 8.5f, 5.8f),
                 Poly({{20.f, cy - 4.5f}, {29.f, cy}, {20.f, cy + 4.5f}}))),
         {.ramp = kRed, .bevel = 4.f, .bias = 0.05f});
  // The band is 16 pixels tall, more than the hull, and is trimmed by the same ellipse that forms
  // the hull. Change one ellipse and the other must follow.
  p.Fill(t(Inter(Box(11.5f, cy, 1.f, 8.f), Ellipse(16.f, cy, 8.5f, 5.8f))),
         {.ramp = kSteel, .bevel = 1.f});
  p.Fill(t(Circle(20.5f, cy, 3.3f)), {.ramp = kInk, .flat = 0});
  p.Fill(t(Circle(20.5f, cy, 2.4f)), {.ramp = kGold, .bevel = 2.4f, .bias = 0.15f});
}

// Looping enemy: a slim gold interceptor with forward canards and a red canopy.
void LooperDesign(Painter& p, const Xf& t) {
  const float cy = 16.f;
  p.Fill(t(Ellipse(5.5f, cy, 2.5f, 1.6f)), {.ramp = kFire, .flat = 3});
  p.Fill(t(MirrorY(Poly({{19.f, cy - 2.f}, {10.f, cy - 10.5f}, {7.f, cy - 10.f}, {8.f, cy - 2.f}}),
                   cy)),
         {.ramp = kGold, .bevel = 2.f});
  p.Fill(
      t(MirrorY(Poly({{24.f, cy - 1.5f}, {21.f, cy - 5.5f}, {19.5f, cy - 5.f}, {20.f, cy - 1.f}}),
                cy)),
      {.ramp = kGold, .bevel = 1.f});
  // Painted after wings and canards to hide their roots: the wings start 2 pixels from the axis,
  // while the body reaches 2.6.
  p.Fill(
      t(Poly(
          {{7.f, cy - 2.6f}, {22.f, cy - 2.6f}, {29.5f, cy}, {22.f, cy + 2.6f}, {7.f, cy + 2.6f}})),
      {.ramp = kSteel, .bevel = 2.6f, .bias = 0.05f});
  p.Fill(t(Ellipse(18.5f, cy, 3.f, 1.4f)), {.ramp = kRed, .bevel = 2.f, .bias = 0.1f});
}

// Boss missile: steel body, red warhead, four fins and a flame.
void MissileDesign(Painter& p, const Xf& t) {
  const float cy = 16.f;
  // The tail end of this flame is at x = 1.5, which is 14.5 from the pivot, so little room is left
  // to lengthen it before diagonal and straight headings alike touch the cell border.
  p.Fill(t(Ellipse(5.f, cy, 3.5f, 2.f)), {.ramp = kFire, .flat = 2});
  p.Fill(t(Ellipse(5.5f, cy, 2.f, 1.1f)), {.ramp = kFire, .flat = 4});
  p.Fill(
      t(MirrorY(Poly({{13.f, cy - 2.f}, {8.f, cy - 6.5f}, {6.5f, cy - 6.f}, {8.f, cy - 2.f}}), cy)),
      {.ramp = kSteel, .bevel = 1.2f, .bias = -0.1f});
  p.Fill(t(Capsule(9.f, cy, 22.f, cy, 2.6f)), {.ramp = kSteel, .bevel = 2.6f});
  p.Fill(
      t(Poly(
          {{21.f, cy - 2.7f}, {27.f, cy - 1.f}, {28.5f, cy}, {27.f, cy + 1.f}, {21.f, cy + 2.7f}})),
      {.ramp = kRed, .bevel = 2.5f, .bias = 0.05f});
  p.Fill(t(Box(15.f, cy, 0.6f, 2.8f)), {.ramp = kRed, .flat = 2});  // band
}

// Enemy bullet frame k: white core, pink ring of turning segments, dark rim.
Img DrawBullet(int k) {
  Painter p(16, 16);
  // The ring repeats every 90 degrees, so eight steps of 11.25 degrees bring it back to its start
  // and frame 7 runs smoothly into frame 0.
  const float c = 8.f, turn = static_cast<float>(k) * kPi / 16.f;  // 90 degrees over 8 frames
  p.Fill(Circle(c, c, 6.3f), {.ramp = kPink, .flat = 0});
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Measured from the pixel's centre, hence the half, which keeps the ring symmetrical about
      // the corner point (8, 8).
      const float dx = static_cast<float>(x) + 0.5f - c, dy = static_cast<float>(y) + 0.5f - c;
      const float r = std::hypot(dx, dy);
      // Stops short of the disc's radius of 6.3, leaving its dark edge as the rim.
      if (r >= 5.4f) continue;
      float a = std::atan2(dy, dx) - turn;
      // fmod keeps the sign of its input, so 8 pi is added first to make the angle positive; being
      // sixteen quarter turns, it does not shift the pattern. Pixel (12, 8) lies at about 6.3
      // degrees: in frame 0 that is below 45 and gives kP2, in frame 1 it becomes -4.9, wraps to
      // 85.1 and gives kR3.
      a = std::fmod(a + 8 * kPi, kPi / 2);
      p.Dot(x, y, a < kPi / 4 ? kP2 : kR3);
    }
  // One full cosine over eight frames, from 2.9 at frame 0 down to 1.7 at frame 4. Even at its
  // widest, the halo reaches 4.1, so the turning ring stays visible out to 5.4.
  const float pulse = 2.3f + 0.6f * std::cos(static_cast<float>(k) * kPi / 4.f);
  p.Fill(Circle(c, c, pulse + 1.2f), {.ramp = kPink, .flat = 3});
  p.Fill(Circle(c, c, pulse), {.ramp = kPink, .flat = 4});
  p.Outline();
  return p.Image();
}

// Boss bullet frame k: a larger orange-pink star shell with a white core.
Img DrawBossBullet(int k) {
  Painter p(24, 24);
  // Three frames of 20 degrees make 60, the angle between two spikes, so the star loops without a
  // jump.
  const float c = 12.f, turn = static_cast<float>(k) * kPi / 9.f;  // 20 degrees a frame, 6-fold
  Sdf spikes = Circle(c, c, 7.f);
  for (int i = 0; i < 6; ++i) {
    const float a = turn + kPi / 3 * static_cast<float>(i);
    // The sine is subtracted because y runs down, which makes the star turn anticlockwise. A spike
    // reaches 9.5 + 1.6 = 11.1 pixels from the centre of a cell that has 12.
    spikes = Union(spikes, Capsule(c, c, c + 9.5f * std::cos(a), c - 9.5f * std::sin(a), 1.6f));
  }
  p.Fill(spikes, {.ramp = kPink, .flat = 1});
  p.Fill(Circle(c, c, 7.2f), {.ramp = kPink, .flat = 2});
  p.Fill(Circle(c, c, 5.6f), {.ramp = kFire, .flat = 2});
  p.Fill(Circle(c, c, 4.3f + 0.4f * static_cast<float>(k % 2)), {.ramp = kFire, .flat = 3});
  // Grows through 2.8, 3.2 and 3.6, and must stay below the 4.3 of the disc beneath it in frame 2
  // or that disc would vanish.
  p.Fill(Circle(c, c, 2.8f + 0.4f * static_cast<float>(k)), {.ramp = kFire, .flat = 4});
  p.Outline();
  return p.Image();
}

// Missile smoke frame k: a grey puff that thins and breaks apart.
Img DrawSmoke(int k) {
  Painter p(16, 16);
  const float c = 8.f;
  // From frame 1 on, the puff is three circles that drift outwards and shrink while the ramps lose
  // their light end.
  switch (k) {
    case 0:
      p.Fill(Union(Circle(c, c, 4.8f), Circle(c + 2.f, c - 1.5f, 3.2f)),
             {.ramp = kSteel, .bevel = 4.f, .bias = -0.05f});
      break;
    case 1:
      p.Fill(Union(Union(Circle(c - 1.5f, c + 0.5f, 4.4f), Circle(c + 2.5f, c - 1.5f, 3.6f)),
                   Circle(c + 1.5f, c + 3.f, 2.6f)),
             {.ramp = {kS0, kS0, kS1, kS2, kS2}, .bevel = 4.f, .bias = -0.05f});
      break;
    case 2:
      // Here the circles come apart: the first two are about 6.9 pixels between centres, but their
      // radii add up to only 6.
      p.Fill(Union(Union(Circle(c - 3.f, c + 1.f, 3.2f), Circle(c + 3.f, c - 2.5f, 2.8f)),
                   Circle(c + 2.5f, c + 3.5f, 2.f)),
             {.ramp = {kN1, kS0, kS0, kS1, kS1}, .bevel = 3.f, .bias = -0.1f});
      break;
    default:
      p.Fill(Union(Union(Circle(c - 4.f, c + 2.f, 2.f), Circle(c + 4.f, c - 3.f, 1.7f)),
                   Circle(c + 3.f, c + 5.f, 1.2f)),
             {.ramp = kDusk, .flat = 3});
      break;
  }
  p.Outline();
  return p.Image();
}

// Wave enemy frame k: a red pod banking, its two fins narrowing as it rolls.
Img DrawWave(int k) {
  Painter p(24, 32);
  // The last frame, k = 4, is at 1.36 radians, just short of a quarter turn. A sixth frame would
  // make the cosine negative and swap the two fins over.
  const float cy = 16.f, f = std::cos(static_cast<float>(k) * 0.34f);
  // Shrinks from 13.5 at frame 0 to about 2.8 at frame 4, where the pod, painted later, hides most
  // of what is left of the fins.
  const float span = 13.5f * f;
  // Rolling away, the top fin turns out of the light and the lower one into it.
  const float kf = static_cast<float>(k);
  p.Fill(Poly({{9.f, cy - 2.f}, {17.f, cy - span}, {20.5f, cy - span + 1.f}, {17.f, cy - 2.f}}),
         {.ramp = kSteel, .bevel = 1.5f, .bias = -0.06f * kf});
  p.Fill(Poly({{9.f, cy + 2.f}, {17.f, cy + span}, {20.5f, cy + span - 1.f}, {17.f, cy + 2.f}}),
         {.ramp = kSteel, .bevel = 1.5f, .bias = 0.04f * kf});
  p.Fill(Ellipse(19.5f, cy, 2.4f, 2.2f), {.ramp = kFire, .flat = 2});
  p.Fill(Ellipse(12.f, cy, 7.5f, 6.f), {.ramp = kRed, .bevel = 5.f, .bias = 0.05f});
  p.Fill(Circle(7.f, cy, 2.8f), {.ramp = kInk, .flat = 0});
  p.Fill(Circle(7.f, cy, 2.f), {.ramp = kGold, .bevel = 2.f, .bias = 0.1f + 0.08f * kf});
  p.Outline();
  return p.Image();
}

// Zigzag enemy frame k: a green beetle flapping pale wings, fully spread at frame 0.
Img DrawZigzag(int k) {
  Painter p(24, 32);
  // Runs 1, 0.78, 0.56, 0.34, 0.12 over the five frames, so the wings never fold away completely.
  const float cy = 16.f, f = 1.f - 0.22f * static_cast<float>(k);
  // Centre and half height both change by 5.5 * f, so before the tilt the inner edge stays at cy -
  // 0.5 and only the outer one moves, from cy - 15.5 at frame 0 to about cy - 5.8 at frame 4. The
  // tilt sits inside the mirror so that the lower wing leans the opposite way.
  const Sdf wing = MirrorY(
      Rotate(Ellipse(15.f, cy - 2.5f - 5.5f * f, 4.f, 5.5f * f + 2.f), 15.f, cy - 3.f, -18.f * f),
      cy);
  p.Fill(wing, {.ramp = {kS1, kS2, kS3, kS4, kW}, .bevel = 2.f, .bias = -0.1f});
  p.Fill(MirrorY(Capsule(14.f, cy - 4.f, 16.f, cy - 3.f - 10.f * f, 0.5f), cy),
         {.ramp = kSteel, .flat = 1});  // wing vein
  p.Fill(Ellipse(14.f, cy, 8.5f, 5.f), {.ramp = kGreen, .bevel = 4.f, .bias = 0.05f});
  p.Fill(Capsule(11.f, cy, 21.f, cy, 0.5f), {.ramp = kGreen, .flat = 0});  // shell seam
  p.Fill(Circle(5.5f, cy, 3.8f), {.ramp = kGreen, .bevel = 3.f});
  p.Fill(Circle(4.5f, cy - 1.f, 1.5f), {.ramp = kRed, .flat = k % 2 ? 3 : 2});
  p.Fill(Circle(4.5f, cy + 1.5f, 1.2f), {.ramp = kRed, .flat = 2});
  p.Outline();
  return p.Image();
}

// Diving enemy frame k: a steel manta with a red visor; its engines and wingtip lights flicker.
Img DrawDiver(int k) {
  Painter p(48, 32);
  const float cy = 16.f;
  const float flame = k ? 4.5f : 3.f;
  // Painted before the hull, whose rear edge at x = 42 covers the front of both flames, so a
  // longer flame also seems to start at the nozzle.
  p.Fill(MirrorY(Ellipse(44.f, cy - 4.f, flame, 1.8f), cy), {.ramp = kFire, .flat = 2});
  p.Fill(MirrorY(Ellipse(43.5f, cy - 4.f, flame * 0.6f, 0.9f), cy), {.ramp = kFire, .flat = 4});
  // The half outline begins and ends on the axis, so the two mirrored halves join without a gap.
  const Sdf hull = MirrorY(Poly({{3.f, cy},
                                 {14.f, cy - 5.f},
                                 {29.f, cy - 13.5f},
                                 {35.f, cy - 12.f},
                                 {32.f, cy - 6.f},
                                 {42.f, cy - 6.f},
                                 {42.f, cy}}),
                           cy);
  p.Fill(hull, {.ramp = kSteel, .bevel = 3.f, .bias = 0.05f});
  p.Fill(MirrorY(Capsule(16.f, cy - 5.5f, 29.f, cy - 11.f, 0.6f), cy), {.ramp = kSteel, .flat = 1});
  p.Fill(MirrorY(Box(38.f, cy - 4.f, 4.f, 1.6f, 0.6f), cy),
         {.ramp = kSteel, .bevel = 1.5f, .bias = -0.1f});
  p.Fill(Ellipse(15.f, cy, 6.f, 2.6f), {.ramp = kRed, .bevel = 3.f, .bias = 0.1f});
  p.Fill(MirrorY(Circle(31.5f, cy - 11.5f, 1.3f), cy), {.ramp = kRed, .flat = k ? 4 : 2});
  p.Outline();
  return p.Image();
}

// Sine enemy frame k: a brass eel-ship whose red tail fins beat up and down.
Img DrawSine(int k) {
  Painter p(48, 32);
  // Both fins get the same shift, so they are written out separately rather than mirrored: the
  // upper tip goes from cy - 9.5 to cy - 12.5 while the lower one goes from cy + 12.5 to cy + 9.5.
  // The roots stay put.
  const float cy = 16.f, beat = k ? -1.5f : 1.5f;
  p.Fill(Ellipse(42.5f, cy, 4.f + static_cast<float>(k), 2.f), {.ramp = kFire, .flat = k ? 3 : 2});
  p.Fill(Ellipse(42.f, cy, 2.f + static_cast<float>(k), 0.9f), {.ramp = kFire, .flat = 4});
  p.Fill(Poly({{30.f, cy - 3.f},
               {43.f, cy - 11.f + beat},
               {46.f, cy - 10.5f + beat},
               {41.f, cy - 1.f}}),
         {.ramp = kRed, .bevel = 1.5f});
  p.Fill(Poly({{30.f, cy + 3.f},
               {43.f, cy + 11.f + beat},
               {46.f, cy + 10.5f + beat},
               {41.f, cy + 1.f}}),
         {.ramp = kRed, .bevel = 1.5f});
  p.Fill(Union(Ellipse(23.f, cy, 18.f, 5.f), Poly({{8.f, cy - 3.5f}, {2.f, cy}, {8.f, cy + 3.5f}})),
         {.ramp = kGold, .bevel = 4.5f});
  for (int i = 0; i < 3; ++i)  // hull bands
    p.Fill(Inter(Box(18.5f + 7.f * static_cast<float>(i), cy, 0.6f, 6.f),
                 Ellipse(23.f, cy, 18.f, 5.f)),
           {.ramp = kGold, .flat = 0});
  // At x = 22 and 29, midway between bands at 18.5, 25.5 and 32.5. The lit one is the one whose
  // index equals the frame, so the light hops between them.
  for (int i = 0; i < 2; ++i)  // portholes between the bands
    p.Fill(Circle(22.f + 7.f * static_cast<float>(i), cy - 1.f, 1.1f),
           {.ramp = kRed, .flat = k == i ? 3 : 1});
  p.Fill(Ellipse(10.f, cy - 0.5f, 3.5f, 2.f), {.ramp = kRed, .bevel = 2.f, .bias = 0.15f});
  p.Outline();
  return p.Image();
}

}  // namespace

Img MakeHoming() { return SixteenHeadings(HomingDesign); }
Img MakeLooper() { return SixteenHeadings(LooperDesign); }
Img MakeMissile() { return SixteenHeadings(MissileDesign); }

Img MakeBullet() {
  Img img(128, 16);
  // The frame count is tied to the sheet width, 8 * 16 = 128, and to the turn and pulse in
  // DrawBullet, which close their loops after exactly eight frames.
  for (int k = 0; k < 8; ++k) img.Blit(DrawBullet(k), 16 * k, 0);
  return img;
}

Img MakeBossBullet() {
  Img img(72, 24);
  for (int k = 0; k < 3; ++k) img.Blit(DrawBossBullet(k), 24 * k, 0);
  return img;
}

Img MakeSmoke() {
  Img img(64, 16);
  for (int k = 0; k < 4; ++k) img.Blit(DrawSmoke(k), 16 * k, 0);
  return img;
}

Img MakeWave() {
  Img img(120, 32);
  for (int k = 0; k < 5; ++k) img.Blit(DrawWave(k), 24 * k, 0);
  return img;
}

Img MakeZigzag() {
  Img img(120, 32);
  for (int k = 0; k < 5; ++k) img.Blit(DrawZigzag(k), 24 * k, 0);
  return img;
}

Img MakeDiver() {
  Img img(96, 32);
  for (int k = 0; k < 2; ++k) img.Blit(DrawDiver(k), 48 * k, 0);
  return img;
}

Img MakeSine() {
  Img img(96, 32);
  for (int k = 0; k < 2; ++k) img.Blit(DrawSine(k), 48 * k, 0);
  return img;
}

}  // namespace art
