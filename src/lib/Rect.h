// A rectangle of whole pixels.
#pragma once

#include <cstdint>

namespace xelto {

// Left, top, right, bottom; right and bottom exclusive.
struct Rect {
  int32_t left, top, right, bottom;
  constexpr int32_t Width() const { return right - left; }
  constexpr int32_t Height() const { return bottom - top; }
};

// True when a and b overlap by more than mx pixels across and my down.
inline bool RectHit(const Rect& a, const Rect& b, int32_t mx, int32_t my) {
  return a.left < b.right - mx && b.left < a.right - mx && a.top < b.bottom - my &&
         b.top < a.bottom - my;
}

}  // namespace xelto
