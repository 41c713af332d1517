// Where a practice game may start, and how its first state is made.
//
// The start points come from the stage itself: its beginning, a checkpoint at every change of the
// scroll speed before the boss appears (the stage's sections), and the boss, within the first ten
// minutes of play. A start point's state
// is made by one fixed procedure, so that the same choice always gives the same game: a game is
// started at the chosen rank, and its frames are run (unseen, with nothing pressed, the ship
// protected and its lives never running out) until the stage's script has carried out the
// point's event, the clock is past the point's time and the ship is under the player's control.
// Then the practice's lives and weapon are put in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/FrameSession.h"
#include "world/World.h"

namespace xelto {

struct StartPoint {
  std::string name;    // "STAGE", "CHECKPOINT 1", ..., "BOSS"
  int32_t clock = 0;   // the stage clock whose events have been carried out at the start
  int32_t event = -1;  // the stage's event that makes the point (none for the beginning)
  bool operator==(const StartPoint&) const = default;
};

// The stage's start points, in order: the beginning first, the boss last (when it has one). A
// point more than ten minutes of play into the stage is none.
std::vector<StartPoint> StartPoints(const StageScript& stage);

// The ship's weapon at the start: the main shot (1 small, 2 medium, 3 large), the volleys on
// the screen at once (2..4) and the shots of a volley (1..3). A new ship has 1, 2 and 1.
struct WeaponChoice {
  int32_t kind = 1, volleys = 2, shots = 1;
  bool operator==(const WeaponChoice&) const = default;
};

inline constexpr int32_t kUnlimitedLives = 0;

struct PracticeChoice {
  int32_t start = 0;  // index into StartPoints
  int32_t rank = 1;   // 1..99
  int32_t lives = 3;  // the ships left, 1..9, or kUnlimitedLives
  WeaponChoice weapon{};
  bool operator==(const PracticeChoice&) const = default;
};

// `text` of the command line's --practice: "stage", "boss" or a checkpoint's number 1..N.
// nullopt when it names no start point of `points`.
std::optional<int32_t> StartPointOf(std::string_view text, const std::vector<StartPoint>& points);

// A choice within its bounds, or the reason it is not.
std::optional<std::string> CheckChoice(const PracticeChoice& c,
                                       const std::vector<StartPoint>& points);

// Makes the start state of `c` in `session`: a game started and played by the procedure above.
// The practice rules (protection, unlimited lives) are left as the choice asks. False with the
// reason when the game did not reach the point (the stage's script never gets there).
bool MakeStartState(FrameSession& session, const PracticeChoice& c, std::string* error);

}  // namespace xelto
