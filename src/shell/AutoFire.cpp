#include "shell/AutoFire.h"

namespace xelto {

InputState AutoFire::Shape(InputState in, int32_t button) {
  if (button < 0 || button >= 32) return in;
  const uint32_t bit = uint32_t{1} << button;
  if ((in.buttons & bit) == 0) {
    heldFrames_ = 0;
    return in;
  }
  // Pressed on the first frame held, let go on the next, and so on.
  if (heldFrames_++ % 2 == 1) in.buttons &= ~bit;
  return in;
}

}  // namespace xelto
