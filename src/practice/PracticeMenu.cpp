/*
 * Builds the menu around one shared copy of the player's choice, which the lines' callbacks read
 * and change in place. Each step keeps its number within the bounds that CheckChoice accepts. The
 * last line hands the choice to `play`, whose answer decides whether the menu closes.
 */
#include "practice/PracticeMenu.h"

#include <algorithm>
#include <array>
#include <string>

namespace xelto {

namespace {

// Indexed by the weapon's kind, which runs from 1 to 3; the empty name fills the place of 0.
constexpr std::array<const char*, 4> kShotNames = {"", "SMALL", "MEDIUM", "LARGE"};

// Steps `value` by `step` within lo..hi, round from one end to the other.
void StepRound(int32_t& value, int32_t step, int32_t lo, int32_t hi) {
  value += step;
  // An overshoot is not carried over: in 1..99, 99 stepped by 1 is 100 and becomes 1, and 1
  // stepped by -1 is 0 and becomes 99.
  if (value > hi) value = lo;
  if (value < lo) value = hi;
}

}  // namespace

std::unique_ptr<MenuScreen> MakePracticeMenu(std::vector<StartPoint> points, PracticeChoice first,
                                             std::function<std::string(const PracticeChoice&)> play,
                                             bool onStart, GhostItem ghost) {
  auto menu = std::make_unique<MenuScreen>("PRACTICE", "FIRE START   ESC BACK");
  // The choice lives as long as the menu's items.
  auto c = std::make_shared<PracticeChoice>(first);
  // The list must hold at least one point, as the one from StartPoints always does.
  c->start = std::clamp(c->start, 0, static_cast<int32_t>(points.size()) - 1);
  const int32_t last = static_cast<int32_t>(points.size()) - 1;
  MenuScreen* self = menu.get();
  menu->Add({"START AT",
             [c, points = std::move(points)] { return points[static_cast<size_t>(c->start)].name; },
             [c, last](int32_t s) { StepRound(c->start, s, 0, last); }, nullptr});
  menu->Add({"RANK", [c] { return std::to_string(c->rank); },
             [c](int32_t s) { StepRound(c->rank, s, 1, 99); }, nullptr});
  // Lives: 1..9, then unlimited (0) after 9 and before 1.
  menu->Add({"LIVES",
             [c] {
               return c->lives == kUnlimitedLives ? std::string("UNLIMITED")
                                                  : std::to_string(c->lives);
             },
             [c](int32_t s) {
               // Unlimited counts as 10 while stepping: one step up from it gives 11 and so 1, one
               // step down gives 9.
               int32_t v = c->lives == kUnlimitedLives ? 10 : c->lives;
               StepRound(v, s, 1, 10);
               c->lives = v == 10 ? kUnlimitedLives : v;
             },
             nullptr});
  menu->Add({"SHOT", [c] { return std::string(kShotNames[static_cast<size_t>(c->weapon.kind)]); },
             [c](int32_t s) { StepRound(c->weapon.kind, s, 1, 3); }, nullptr});
  menu->Add({"VOLLEYS", [c] { return std::to_string(c->weapon.volleys); },
             [c](int32_t s) { StepRound(c->weapon.volleys, s, 2, 4); }, nullptr});
  menu->Add({"SHOTS A VOLLEY", [c] { return std::to_string(c->weapon.shots); },
             [c](int32_t s) { StepRound(c->weapon.shots, s, 1, 3); }, nullptr});
  if (ghost.value && ghost.flip) {
    menu->Add({"GHOST", [c, value = std::move(ghost.value)] { return value(*c); },
               [flip = std::move(ghost.flip)](int32_t) { flip(); }, nullptr,
               "YOUR BEST KEPT GAME OF THE RANK"});
  }
  // The plain pointer stays good because the callback belongs to the menu it points to, and
  // handing on the unique_ptr does not move the menu.
  menu->Add({"START PRACTICE", nullptr, nullptr, [c, self, play = std::move(play)] {
               const std::string why = play(*c);
               if (why.empty()) {
                 self->Close();
               } else {
                 self->Say(why);
               }
             }});
  // Up from the first item goes round to the last.
  if (onStart) menu->Handle({ScreenMove::Up, 0, -1});
  return menu;
}

}  // namespace xelto
