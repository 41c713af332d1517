#include "lib/Directions.h"

#include "lib/Wrap.h"

namespace xelto {

// trunc(32 cos(2 pi i / 64)) and -trunc(32 sin(2 pi i / 64)): screen y grows downwards, so
// direction 16 (up) has a negative y.
// clang-format off
const std::array<int32_t, 64> DirX = {
   32,  31,  31,  30,  29,  28,  26,  24,  22,  20,  17,  15,  12,   9,   6,   3,
    0,  -3,  -6,  -9, -12, -15, -17, -20, -22, -24, -26, -28, -29, -30, -31, -31,
  -32, -31, -31, -30, -29, -28, -26, -24, -22, -20, -17, -15, -12,  -9,  -6,  -3,
    0,   3,   6,   9,  12,  15,  17,  20,  22,  24,  26,  28,  29,  30,  31,  31};
const std::array<int32_t, 64> DirY = {
    0,  -3,  -6,  -9, -12, -15, -17, -20, -22, -24, -26, -28, -29, -30, -31, -31,
  -32, -31, -31, -30, -29, -28, -26, -24, -22, -20, -17, -15, -12,  -9,  -6,  -3,
    0,   3,   6,   9,  12,  15,  17,  20,  22,  24,  26,  28,  29,  30,  31,  31,
   32,  31,  31,  30,  29,  28,  26,  24,  22,  20,  17,  15,  12,   9,   6,   3};
// clang-format on

int32_t DirectionTo(int32_t fx, int32_t fy, int32_t tx, int32_t ty) {
  const int32_t dx = WrapSub(tx, fx);
  const int32_t dy = WrapSub(ty, fy);
  // Each quadrant counts steps away from the x axis; straight right and the zero vector fall in
  // the lower right quadrant, whose base 64 wraps to 0.
  int32_t base = 0, step = 1;
  if (dx >= 0 && dy < 0) {
    base = 0, step = 1;
  } else if (dx >= 0) {
    base = 64, step = -1;
  } else if (dy < 0) {
    base = 32, step = -1;
  } else {
    base = 32, step = 1;
  }
  const int32_t ax = WrapAbs(dx), ay = WrapAbs(dy);
  // n steps while the vector lies at or beyond the boundary ay/(ax+ay) = (i+1)/17.
  int32_t n = 0;
  for (int32_t i = 0; i < 16; ++i) {
    if (WrapSub(WrapMul(16 - i, ay), WrapMul(i + 1, ax)) < 0) break;
    n = i + 1;
  }
  int32_t d = base + step * n;
  if (d > 63) d -= 64;
  return d;
}

int32_t StepToward(int32_t a, int32_t b) {
  if (b < a) return -1;
  if (b > a) return 1;
  return 0;
}

bool RectHit(const Rect& a, const Rect& b, int32_t mx, int32_t my) {
  return a.left < b.right - mx && b.left < a.right - mx && a.top < b.bottom - my &&
         b.top < a.bottom - my;
}

}  // namespace xelto
