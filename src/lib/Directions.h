// Small routines shared across the game: the 64 directions and aiming.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace xelto {

// Directions 0..63, counter-clockwise on the screen from due right; vectors of length about 32.
extern const std::array<int32_t, 64> DirX;
extern const std::array<int32_t, 64> DirY;

inline int32_t DirXAt(int32_t d) { return DirX[static_cast<size_t>(d) & 63]; }
inline int32_t DirYAt(int32_t d) { return DirY[static_cast<size_t>(d) & 63]; }

// Direction 0..63 of the vector from (fx, fy) to (tx, ty), by the ratio of the two distances.
int32_t DirectionTo(int32_t fx, int32_t fy, int32_t tx, int32_t ty);

// The unit step that moves a toward b: +1 when a < b, -1 when a > b, 0 when equal.
int32_t StepToward(int32_t a, int32_t b);

}  // namespace xelto
