// Every number that names a key or a pad button, in one place.
//
// GameKey: the keys the game's own key handler knows, by the numbers its input files and replays
// store (Windows virtual-key codes). keycode: the keys of the keyboard by their place on it (USB
// HID usages, the numbers SDL gives its scancodes), which the shell's screens and the player's key
// map use. padbutton: the game controller's buttons in SDL's order.
#pragma once

#include <cstdint>

namespace xelto {

// The keys the game itself answers: Esc pauses (and quits from the pause), R goes back to the
// title, and any other key (Return among them) resumes a paused game.
enum GameKey : uint16_t {
  kKeyReturn = 13,
  kKeyEscape = 27,
  kKeySpace = 32,
  kKeyR = 82,
};

namespace keycode {
inline constexpr int32_t kA = 4, kZ = 29, k1 = 30, k0 = 39;
inline constexpr int32_t kEnter = 40, kEscape = 41, kBackspace = 42, kTab = 43, kSpace = 44;
inline constexpr int32_t kF1 = 58, kF12 = 69;
inline constexpr int32_t kRight = 79, kLeft = 80, kDown = 81, kUp = 82;
inline constexpr int32_t kPadEnter = 88;
inline constexpr int32_t kLeftCtrl = 224, kLeftShift = 225, kLeftAlt = 226, kLeftSuper = 227;
inline constexpr int32_t kRightCtrl = 228, kRightShift = 229, kRightAlt = 230, kRightSuper = 231;
}  // namespace keycode

namespace padbutton {
inline constexpr int32_t kA = 0, kB = 1, kX = 2, kY = 3, kBack = 4, kGuide = 5, kStart = 6;
inline constexpr int32_t kUp = 11, kDown = 12, kLeft = 13, kRight = 14;
inline constexpr int32_t kCount = 21;
}  // namespace padbutton

}  // namespace xelto
