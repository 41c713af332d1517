/*
 * Translates browser key names into USB HID usages and gamepad readings into InputState.
 * KeyCodeOfCode tries the regular families of names by arithmetic before it searches the table of
 * named keys. MapWebPad renumbers a standard pad's buttons or copies a raw pad's, then merges the
 * stick with the d-pad. Nothing is kept between calls.
 */
#include "backends/web/WebKeys.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "platform/Sticks.h"

namespace xelto {

namespace {

// The keys whose code is not "KeyA".."KeyZ", "Digit0".."Digit9", "F1".."F12" or
// "Numpad0".."Numpad9", and their USB HID usages.
constexpr auto kNamedKeys = std::to_array<std::pair<std::string_view, uint16_t>>({
    {"Enter", 40},
    {"Escape", 41},
    {"Backspace", 42},
    {"Tab", 43},
    {"Space", 44},
    {"Minus", 45},
    {"Equal", 46},
    {"BracketLeft", 47},
    {"BracketRight", 48},
    {"Backslash", 49},
    {"Semicolon", 51},
    {"Quote", 52},
    {"Backquote", 53},
    {"Comma", 54},
    {"Period", 55},
    {"Slash", 56},
    {"CapsLock", 57},
    {"PrintScreen", 70},
    {"ScrollLock", 71},
    {"Pause", 72},
    {"Insert", 73},
    {"Home", 74},
    {"PageUp", 75},
    {"Delete", 76},
    {"End", 77},
    {"PageDown", 78},
    {"ArrowRight", 79},
    {"ArrowLeft", 80},
    {"ArrowDown", 81},
    {"ArrowUp", 82},
    {"NumLock", 83},
    {"NumpadDivide", 84},
    {"NumpadMultiply", 85},
    {"NumpadSubtract", 86},
    {"NumpadAdd", 87},
    {"NumpadEnter", 88},
    {"NumpadDecimal", 99},
    {"IntlBackslash", 100},
    {"ContextMenu", 101},
    {"ControlLeft", 224},
    {"ShiftLeft", 225},
    {"AltLeft", 226},
    {"MetaLeft", 227},
    {"ControlRight", 228},
    {"ShiftRight", 229},
    {"AltRight", 230},
    {"MetaRight", 231},
});
// HID runs the digits 1 to 9 and puts 0 after 9, on the main row (30..38, then 39) and on the
// keypad (89..97, then 98).
constexpr uint16_t kA = 4, k1 = 30, k0 = 39, kF1 = 58, kPad1 = 89, kPad0 = 98;

// A game controller's buttons (A, B, X, Y, Back, Guide, Start, the sticks, the shoulders, then
// the d-pad up, down, left, right) for the standard pad's; the triggers (6, 7) are none.
constexpr int32_t kBack = 4, kGuide = 5, kStart = 6, kLeftStick = 7, kRightStick = 8,
                  kLeftShoulder = 9, kRightShoulder = 10, kDpadUp = 11, kDpadDown = 12,
                  kDpadLeft = 13, kDpadRight = 14;
// The index is the standard pad's button, the value the controller's: Back is 8 there and 4 here.
// -1 drops the button.
constexpr std::array<int32_t, 17> kStandardToController = {
    0,       1,         2,         3,          kLeftShoulder, kRightShoulder,
    -1,      -1,        kBack,     kStart,     kLeftStick,    kRightStick,
    kDpadUp, kDpadDown, kDpadLeft, kDpadRight, kGuide};
constexpr int32_t kDeadZonePercent = 5;
// The buttons are bits of a 32-bit mask, and a shift by 32 or more would be undefined.
constexpr size_t kRawButtons = 32;

// "Prefix" followed by a number from `first` to `last`: the number, else -1.
int32_t Suffix(std::string_view code, std::string_view prefix, int32_t first, int32_t last) {
  // One or two characters must follow the prefix, so "F" alone and "NumpadEnter" are turned away
  // here.
  if (code.size() <= prefix.size() || code.size() > prefix.size() + 2 ||
      code.substr(0, prefix.size()) != prefix) {
    return -1;
  }
  int32_t n = 0;
  for (char c : code.substr(prefix.size())) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  // A leading zero is refused, so "F01" is not F1, while the single "0" of "Digit0" passes.
  if (code.size() == prefix.size() + 2 && code[prefix.size()] == '0') return -1;
  return n >= first && n <= last ? n : -1;
}

// An axis of -1..1 as the window reads one: -32768..32767.
int32_t AxisValue(std::span<const double> axes, size_t i) {
  // A missing axis or a NaN counts as centred; lround has no defined result for a NaN.
  if (i >= axes.size() || !std::isfinite(axes[i])) return 0;
  // Both directions scale by 32767, so -1.0 gives -32767; clamping first bounds whatever the
  // browser reports.
  return static_cast<int32_t>(std::lround(std::clamp(axes[i], -1.0, 1.0) * 32767.0));
}

}  // namespace

uint16_t KeyCodeOfCode(std::string_view code) {
  // "KeyC" gives 4 + 2 = 6.
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z') {
    return static_cast<uint16_t>(kA + (code[3] - 'A'));
  }
  // "Digit7" gives 30 + 7 - 1 = 36; 0 needs its own case because its usage comes after that of 9.
  if (const int32_t i = Suffix(code, "Digit", 0, 9); i >= 0) {
    return static_cast<uint16_t>(i == 0 ? k0 : k1 + i - 1);
  }
  if (const int32_t i = Suffix(code, "Numpad", 0, 9); i >= 0) {
    return static_cast<uint16_t>(i == 0 ? kPad0 : kPad1 + i - 1);
  }
  if (const int32_t i = Suffix(code, "F", 1, 12); i >= 0) return static_cast<uint16_t>(kF1 + i - 1);
  for (const auto& [name, usage] : kNamedKeys) {
    if (code == name) return usage;
  }
  // WebInput::Key relies on 0 meaning no key, so no real key may map to it.
  return 0;
}

InputState MapWebPad(bool standard, std::span<const bool> buttons, std::span<const double> axes) {
  InputState s;
  InputState dpad;
  if (standard) {
    // Stops at the shorter of the two lists, so a pad may report fewer or more than 17 buttons.
    for (size_t n = 0; n < std::min(buttons.size(), kStandardToController.size()); ++n) {
      if (buttons[n] && kStandardToController[n] >= 0) {
        s.buttons |= uint32_t{1} << kStandardToController[n];
      }
    }
    // Looks at the renumbered bits, so it takes controller numbers (d-pad 11..14) and must run
    // after the loop above.
    auto held = [&](int32_t b) { return (s.buttons >> b & 1u) != 0; };
    // Opposite directions held together cancel: 1 - 1 = 0. Right and down are positive.
    dpad.sx = int32_t{held(kDpadRight)} - int32_t{held(kDpadLeft)};
    dpad.sy = int32_t{held(kDpadDown)} - int32_t{held(kDpadUp)};
  } else {
    for (size_t n = 0; n < std::min(buttons.size(), kRawButtons); ++n) {
      if (buttons[n]) s.buttons |= uint32_t{1} << n;
    }
  }
  s.sx = DeadZoneSign(AxisValue(axes, 0), kDeadZonePercent);
  s.sy = DeadZoneSign(AxisValue(axes, 1), kDeadZonePercent);
  // The d-pad's directions join the stick here and also stay set as buttons 11..14; for a raw pad
  // dpad was left untouched.
  return MergeInput(s, dpad);
}

}  // namespace xelto
