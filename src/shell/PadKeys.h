// The pad's buttons that stand for the window's keys, so that the pad plays the whole game:
// Start pauses (as Esc) and, in the pause screen, resumes (as any other key); Back in the pause
// screen goes to the title (as R) once it is let go; Start pressed while Back is held there quits
// (as Esc in the pause screen). The keyboard's own pause key, where the player bound one, is a
// Start.
#pragma once

#include <cstdint>
#include <optional>

namespace xelto {

// The key the pause screen's "any other key" resumes on, as a Windows virtual-key code (Enter).
inline constexpr uint16_t kKeyReturn = 13;

class PadKeys {
 public:
  // `paused`: the game shows its pause screen. The virtual-key code the press stands for.
  std::optional<uint16_t> StartPressed(bool paused);
  std::optional<uint16_t> BackPressed(bool paused);
  std::optional<uint16_t> BackReleased(bool paused);

 private:
  bool backHeld_ = false;
  bool startWithBack_ = false;
};

}  // namespace xelto
