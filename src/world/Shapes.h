// The sprite shapes: which surface and which rectangle each shape number draws.
#pragma once

#include <array>
#include <cstdint>

#include "lib/Rect.h"
#include "world/World.h"

namespace xelto {

inline constexpr int32_t kShapeCount = 120;  // shapes 0..119; entries 120..511 stay empty

struct ShapeDef {
  int32_t surface;
  Rect rect;
};

// Builds the table row by row from the layout of the pictures.
consteval std::array<ShapeDef, kShapeCount> MakeShapes() {
  std::array<ShapeDef, kShapeCount> t{};
  auto put = [&t](int32_t n, int32_t surface, int32_t left, int32_t top, int32_t w, int32_t h) {
    t[static_cast<size_t>(n)] = {surface, {left, top, left + w, top + h}};
  };
  // clang-format off
  for (int32_t k = 0; k < 3; ++k) put(0 + k, 1, 0, 24 * k, 32, 24);           // ship
  for (int32_t k = 0; k < 9; ++k) put(3 + k, 2, 16 * k, 0, 16, 16);           // flash, shot, sparks
  for (int32_t k = 0; k < 4; ++k) put(12 + k, 2, 144 + 24 * k, 0, 24, 16);    // items
  for (int32_t k = 0; k < 8; ++k) put(16 + k, 3, 48 * (k % 4), 48 * (k / 4), 48, 48);  // explosion
  for (int32_t k = 0; k < 16; ++k) put(24 + k, 4, 32 * (k % 4), 32 * (k / 4), 32, 32); // homing
  put(40, 2, 120, 16, 32, 16);                                                // large shot
  put(41, 2, 32, 0, 16, 8);                                                   // small shot
  for (int32_t k = 0; k < 5; ++k) put(42 + k, 2, 24 * k, 16, 24, 16);         // labels
  for (int32_t k = 0; k < 2; ++k) put(47 + k, 7, 48 * k, 0, 48, 32);          // diving
  for (int32_t k = 0; k < 8; ++k) put(49 + k, 8, 16 * k, 0, 16, 16);          // enemy bullet
  for (int32_t k = 0; k < 3; ++k) put(57 + k, 9, 111 * (k % 2), 108 * (k / 2), 111, 108);  // hover
  for (int32_t k = 0; k < 5; ++k) put(60 + k, 10, 24 * k, 0, 24, 32);         // wave
  for (int32_t k = 0; k < 2; ++k) put(65 + k, 12, 48 * k, 0, 48, 32);         // sine
  for (int32_t k = 0; k < 5; ++k) put(67 + k, 13, 24 * k, 0, 24, 32);         // zigzag
  for (int32_t k = 0; k < 16; ++k) put(72 + k, 14, 32 * (k % 4), 32 * (k / 4), 32, 32); // looping
  for (int32_t j = 0; j < 2; ++j) {                                           // boss parts
    put(88 + 4 * j, 15, 0, 72 * j, 72, 72);
    put(89 + 4 * j, 15, 72, 67 * j, 43, 67);
    put(90 + 4 * j, 15, 115, 46 * j, 33, 46);
    put(91 + 4 * j, 15, 148, 54 * j, 59, 54);
  }
  put(96, 15, 112, 112, 32, 32);                                              // boss core
  for (int32_t k = 0; k < 4; ++k) put(97 + k, 16, 16 * k, 0, 16, 16);         // smoke
  for (int32_t k = 0; k < 16; ++k) put(101 + k, 17, 32 * (k % 4), 32 * (k / 4), 32, 32); // missile
  for (int32_t k = 0; k < 3; ++k) put(117 + k, 18, 24 * k, 0, 24, 24);        // boss bullet
  // clang-format on
  return t;
}

inline constexpr std::array<ShapeDef, kShapeCount> kShapes = MakeShapes();

// Width and height of a shape in pixels; 0 for the empty entries 120..511 and anything outside.
constexpr int32_t ShapeWidth(int32_t shape) {
  return (shape >= 0 && shape < kShapeCount) ? kShapes[static_cast<size_t>(shape)].rect.Width() : 0;
}
constexpr int32_t ShapeHeight(int32_t shape) {
  return (shape >= 0 && shape < kShapeCount) ? kShapes[static_cast<size_t>(shape)].rect.Height()
                                             : 0;
}

// The surfaces in index order: file and size.
struct SurfaceDef {
  const char* file;
  int32_t width, height;
};
inline constexpr int32_t kSurfaceCount = 19;
inline constexpr std::array<SurfaceDef, kSurfaceCount> kSurfaceFiles = {{
    {"bmp/font8x8-01.bmp", 256, 48},  //  0 the 8 x 8 font, three colour bands
    {"bmp/myship.bmp", 32, 72},       //  1 the ship, three frames
    {"bmp/myshot.bmp", 256, 32},      //  2 shots, muzzle flash, sparks, items, labels
    {"bmp/bomb01.bmp", 192, 96},      //  3 explosion, eight frames
    {"bmp/enemy002.bmp", 128, 128},   //  4 homing enemy, sixteen headings
    {"bmp/back001.bmp", 320, 240},    //  5 rear background layer
    {"bmp/Title.bmp", 168, 80},       //  6 title picture
    {"bmp/enemy003.bmp", 96, 32},     //  7 diving enemy, two frames
    {"bmp/eneshot1.bmp", 128, 16},    //  8 enemy bullet, eight frames
    {"bmp/enemy004.bmp", 222, 216},   //  9 large hovering enemy, three frames
    {"bmp/enemy001.bmp", 120, 32},    // 10 wave enemy, five frames
    {"bmp/back002.bmp", 320, 240},    // 11 front background layer
    {"bmp/enemy006.bmp", 96, 32},     // 12 sine enemy, two frames
    {"bmp/enemy007.bmp", 120, 32},    // 13 zigzag enemy, five frames
    {"bmp/enemy008.bmp", 128, 128},   // 14 looping enemy, sixteen headings
    {"bmp/enemy005.bmp", 208, 144},   // 15 boss: eight parts and the core
    {"bmp/enemy009.bmp", 64, 16},     // 16 missile smoke, four frames
    {"bmp/enemy010.bmp", 128, 128},   // 17 boss missile, sixteen headings
    {"bmp/enemy011.bmp", 72, 24},     // 18 boss bullet, three frames
}};

// The sound effects' files, by SoundEffect; the music tracks are kTrackNames, each read from its
// name and ".mid".
inline constexpr std::array<const char*, kSoundCount> kSoundFiles = {
    "wav/bom1.wav", "wav/shot.wav", "wav/powitem.wav", "wav/hit01.wav"};
inline constexpr const char* kStageFile = "data/stage01.dat";

}  // namespace xelto
