/*
 * Draws the study aids straight into the picture it is given, reading the world as it stands at
 * the call. Hit boxes go first, so the input display and the text lines lie over them. The
 * practice line is drawn even with every overlay off. Boxes and filled cells reach the picture
 * through Pixel, which does the clipping for them.
 */
#include "practice/Overlays.h"

#include <algorithm>
#include <cstdio>

#include "game/Collide.h"
#include "render/FontText.h"
#include "world/Game.h"

namespace xelto {

namespace {

constexpr int32_t kBandPlain = 0;
constexpr int32_t kBandAccent = 2;

// What HitBox needs of the services: nothing is called.
struct NoServices final : GameServices {
  void PlaySound(int32_t) override {}
  void MusicPlay(MusicTrack, bool) override {}
  void MusicStop(int32_t) override {}
  InputState Poll() override { return {}; }
};

// Coordinates outside the picture are dropped, so callers may pass boxes that are partly or wholly
// off it.
void Pixel(BackBuffer& b, int32_t x, int32_t y, uint16_t c) {
  if (x >= 0 && x < kBackW && y >= 0 && y < kBackH) b.px[static_cast<size_t>(y * kBackW + x)] = c;
}

// The outline of a box whose right and bottom edges lie just outside it, as RectHit counts.
void Outline(BackBuffer& b, const Rect& r, uint16_t c) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  // A box from left 10 to right 14 covers columns 10 to 13. Clamping the loops to one pixel beyond
  // the picture bounds the work for a huge box, while the edges keep their true places and Pixel
  // drops those out of view.
  const int32_t x0 = std::max(r.left, -1), x1 = std::min(r.right - 1, kBackW);
  const int32_t y0 = std::max(r.top, -1), y1 = std::min(r.bottom - 1, kBackH);
  for (int32_t x = x0; x <= x1; ++x) {
    Pixel(b, x, r.top, c);
    Pixel(b, x, r.bottom - 1, c);
  }
  for (int32_t y = y0; y <= y1; ++y) {
    Pixel(b, r.left, y, c);
    Pixel(b, r.right - 1, y, c);
  }
}

void Fill(BackBuffer& b, int32_t x, int32_t y, int32_t w, int32_t h, uint16_t c) {
  for (int32_t yy = y; yy < y + h; ++yy) {
    for (int32_t xx = x; xx < x + w; ++xx) Pixel(b, xx, yy, c);
  }
}

void HitBoxes(BackBuffer& b, WorldState& w, const StageScript& stage) {
  NoServices none;
  const Game g{w, stage, none};
  for (int32_t s = 0; s < kObjSlots; ++s) {
    const GameObject& o = w.objects[static_cast<size_t>(s)];
    if (o.Used == 0) continue;
    const ObjectType& t = TypeOf(o.Kind);
    // Zero stands for no box and is never drawn; the tests below run in order, so an object with
    // Contact 2 gets the item colour even if its Side is 1.
    uint16_t colour = 0;
    if (s == 0) {
      colour = kBoxShip;
    } else if (s <= kPlayerSideLast) {
      if (t.HitPoints != 0) colour = kBoxShot;  // only what deals damage (or turns bullets) hits
    } else if (t.Contact == 2) {
      colour = kBoxItem;
    } else if (t.Side == 1) {
      colour = kBoxBullet;
    } else if (t.Contact == 1 || o.HP != 0) {
      colour = kBoxEnemy;
    }
    if (colour != 0) Outline(b, HitBox(g, o), colour);
  }
}

// The stick as a 3 x 3 grid of cells and the two buttons, at the bottom left.
void Input(BackBuffer& b, const WorldState& w, const InputState& in, const Surface& font) {
  constexpr int32_t x0 = 4, y0 = 206, cell = 7;
  const uint16_t off = Rgb565(60, 60, 60), on = Rgb565(255, 255, 255);
  for (int32_t dy = -1; dy <= 1; ++dy) {
    for (int32_t dx = -1; dx <= 1; ++dx) {
      // One cell lights for a stick within -1..1 on both axes; the centre cell means at rest.
      // Cells are 7 pixels wide at a step of 8, so the columns start at x 4, 12 and 20.
      const bool lit = in.sx == dx && in.sy == dy;
      Fill(b, x0 + (dx + 1) * (cell + 1), y0 + (dy + 1) * (cell + 1), cell, cell, lit ? on : off);
    }
  }
  // The range test comes before the shift because shifting a 32-bit value by a negative count or
  // by 32 or more is undefined; a button number out of range shows as not held.
  auto held = [&in](int32_t n) { return n >= 0 && n < 32 && ((in.buttons >> n) & 1u) != 0; };
  Fill(b, x0 + 30, y0 + 8, 10, cell, held(w.shotButton) ? Rgb565(255, 80, 80) : off);
  Fill(b, x0 + 44, y0 + 8, 10, cell, held(w.dashButton) ? Rgb565(80, 160, 255) : off);
  DrawFontText(b, 4, 25, "S D", kBandPlain, font, false);
}

}  // namespace

void DrawStudyOverlays(BackBuffer& picture, WorldState& world, const StageScript& stage,
                       const Surface& font, const StudyOverlays& on, const StudyStatus& status) {
  if (on.hitBoxes) HitBoxes(picture, world, stage);
  if (on.input) Input(picture, world, status.input, font);
  char buf[48];
  if (on.rankAndClock) {
    std::snprintf(buf, sizeof buf, "RANK %d CLOCK %d", world.rank, world.stageClock);
    DrawFontText(picture, 0, 3, buf, kBandPlain, font, false);
    std::snprintf(buf, sizeof buf, "FRAME %lld", static_cast<long long>(status.frame));
    DrawFontText(picture, 0, 4, buf, kBandPlain, font, false);
  }
  const char* speed = status.slowDown == 2 ? " 1/2" : status.slowDown == 4 ? " 1/4" : "";
  // The buffer holds 47 characters and the end mark, and snprintf cuts the rest: after "PRACTICE
  // 1/2 " (13 characters) 34 remain for the notice.
  std::snprintf(buf, sizeof buf, "PRACTICE%s %s", speed, status.notice.c_str());
  DrawFontText(picture, 0, 29, buf, kBandAccent, font, false);
}

}  // namespace xelto
