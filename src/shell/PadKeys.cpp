#include "shell/PadKeys.h"

#include "shell/GameShell.h"

namespace xelto {

std::optional<uint16_t> PadKeys::StartPressed(bool paused) {
  if (!paused) return kKeyEscape;
  if (backHeld_) {
    startWithBack_ = true;
    return kKeyEscape;
  }
  return kKeyReturn;
}

std::optional<uint16_t> PadKeys::BackPressed(bool) {
  backHeld_ = true;
  startWithBack_ = false;
  return std::nullopt;
}

// Back goes to the title only when it is let go, so that holding it while pressing Start quits
// instead of going there first.
std::optional<uint16_t> PadKeys::BackReleased(bool paused) {
  const bool wasHeld = backHeld_;
  backHeld_ = false;
  if (!wasHeld || startWithBack_ || !paused) return std::nullopt;
  return kKeyR;
}

}  // namespace xelto
