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

}  // namespace xelto
