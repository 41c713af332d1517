// The practice menu (F2 on the title screen, the pad's Y): the start point, the rank, the lives
// and the ship's weapon; "START PRACTICE" starts the game chosen.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "practice/StartPoints.h"
#include "screens/ShellScreen.h"

namespace xelto {

// The menu's GHOST line, where the shell offers one: what it shows for a choice ("ON", "OFF",
// "NONE" when there is no kept game of the rank to run beside) and the switch.
struct GhostItem {
  std::function<std::string(const PracticeChoice&)> value;
  std::function<void()> flip;
};

// `play` gets the choice when the player starts it and says why it could not start (empty: it
// started, and the menu closes). `onStart`: the cursor on "START PRACTICE" (after a practice
// game ended, so that fire plays the same again).
std::unique_ptr<MenuScreen> MakePracticeMenu(std::vector<StartPoint> points, PracticeChoice first,
                                             std::function<std::string(const PracticeChoice&)> play,
                                             bool onStart = false, GhostItem ghost = {});

}  // namespace xelto
