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

// `play` gets the choice when the player starts it and says why it could not start (empty: it
// started, and the menu closes).
std::unique_ptr<MenuScreen> MakePracticeMenu(
    std::vector<StartPoint> points, PracticeChoice first,
    std::function<std::string(const PracticeChoice&)> play);

}  // namespace xelto
