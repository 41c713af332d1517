// The browser's keyboard and pads as the window's: a key event's `code` (the key's place on the
// keyboard, "KeyZ", "ArrowLeft", "Numpad7") as the key code the player's controls name keys by
// (its USB HID usage, which SDL's scancodes are too), and a pad of the Gamepad API in the order
// and with the stick the window reads a game controller in.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/Platform.h"

namespace xelto {

// Key codes are below this.
inline constexpr uint16_t kWebKeyCodes = 256;

// The key code of a key's `code`, 0 for a key that has none.
uint16_t KeyCodeOfCode(std::string_view code);

// A pad as the Gamepad API gives it. A pad with the "standard" mapping has its buttons in the
// standard order (0 A, 1 B, 2 X, 3 Y, 4 and 5 the shoulders, 6 and 7 the triggers, 8 Back,
// 9 Start, 10 and 11 the sticks, 12..15 the d-pad up, down, left, right, 16 Guide): they come
// out in a game controller's order (A, B, X, Y, Back, Guide, Start, the sticks, the shoulders,
// the d-pad), the triggers none, and the left stick (axes 0 and 1, -1..1) with the window's dead
// zone and the d-pad move the stick. Any other pad is read raw: button n is button n (up to 32),
// axes 0 and 1 the stick, as the window reads a joystick it does not know.
InputState MapWebPad(bool standard, std::span<const bool> buttons, std::span<const double> axes);

}  // namespace xelto
