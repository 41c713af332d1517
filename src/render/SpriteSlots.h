// The sprite registry's slots: what the game sets for each sprite it shows. The slots are game
// state (WorldState::sprites); the registry (render/Sprites.h) draws them.
#pragma once

#include <cstdint>

namespace xelto {

inline constexpr int32_t kSpriteSlots = 512;
inline constexpr int32_t kShapeEntries = 512;

// One slot of the sprite registry. The level doubles as the ownership mark: 0 = free.
struct SpriteSlot {
  int32_t Shape;
  int32_t X, Y;  // top-left pixel of the drawn rectangle
  int32_t Level;
  uint8_t Visible;
};

}  // namespace xelto
