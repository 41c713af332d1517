// The stick as every input back end reads it: an axis's dead zone, and two sources held at once.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>

#include "platform/Platform.h"

namespace xelto {

// The sign of a joystick axis (-32768..32767), 0 inside the dead zone of `percent` of full
// deflection.
inline int32_t DeadZoneSign(int32_t axis, int32_t percent = 5) {
  const int32_t zone = 32767 * std::clamp(percent, int32_t{0}, int32_t{100}) / 100;
  if (axis > zone) return 1;
  if (axis < -zone) return -1;
  return 0;
}

// Two sources held at once: buttons add up, and so do the stick's signs, clamped to -1..+1, so a
// joystick pushed right while the left key is held reads 0, as two opposite keys do.
inline InputState MergeInput(const InputState& a, const InputState& b) {
  auto clampSign = [](int32_t v) { return std::clamp(v, int32_t{-1}, int32_t{1}); };
  return {clampSign(a.sx + b.sx), clampSign(a.sy + b.sy), a.buttons | b.buttons};
}

// How the held keys (indexed by key code) and a pad's state in a game controller's order are read
// as the game's stick and buttons: the player's controls, kept above the back ends, which read
// their devices through it. Without a keyboard map the keyboard gives nothing; without a pad map
// a pad is read as it is.
class InputMaps {
 public:
  using KeyboardMap = std::function<InputState(std::span<const uint8_t>)>;
  using PadMap = std::function<InputState(const InputState&)>;
  void SetMaps(KeyboardMap keyboard, PadMap pad) {
    keyboard_ = std::move(keyboard);
    pad_ = std::move(pad);
  }

 protected:
  InputState Keyboard(std::span<const uint8_t> held) const {
    return keyboard_ ? keyboard_(held) : InputState{};
  }
  InputState Pad(const InputState& pad) const { return pad_ ? pad_(pad) : pad; }

 private:
  KeyboardMap keyboard_;
  PadMap pad_;
};

}  // namespace xelto
