// The study overlays of practice, drawn by the shell over a copy of the game's picture (never
// into the game's own): the hit boxes the collision code uses, the input of the frame, the rank
// and the stage clock, and a line that says what practice is doing.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Platform.h"
#include "render/Pixels.h"
#include "world/World.h"

namespace xelto {

struct StudyOverlays {
  bool hitBoxes = false;
  bool input = false;
  bool rankAndClock = false;
};

// The colours of the hit boxes: the ship, the player's shots, enemies, enemy bullets, items.
inline constexpr uint16_t kBoxShip = Rgb565(80, 255, 80);
inline constexpr uint16_t kBoxShot = Rgb565(80, 220, 255);
inline constexpr uint16_t kBoxEnemy = Rgb565(255, 64, 64);
inline constexpr uint16_t kBoxBullet = Rgb565(255, 160, 0);
inline constexpr uint16_t kBoxItem = Rgb565(255, 255, 64);

// What the practice line and the input overlay show.
struct StudyStatus {
  InputState input{};    // the last frame's
  int64_t frame = 0;     // the frames of the practice game
  int32_t slowDown = 1;  // 1, 2 or 4
  std::string notice;    // the last save or load, a rewind ("<<")
};

// Draws the overlays that are on, and the practice line ("PRACTICE", the speed, the notice),
// over `picture`.
void DrawStudyOverlays(BackBuffer& picture, WorldState& world, const StageScript& stage,
                       const Surface& font, const StudyOverlays& on, const StudyStatus& status);

}  // namespace xelto
