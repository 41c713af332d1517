#include "practice/StartPoints.h"

#include <algorithm>

#include "lib/StrToInt.h"

namespace xelto {

namespace {

constexpr int32_t kScrollCommand = 1000;
constexpr int32_t kBossCore = 29;
constexpr int32_t kShipControl = 2;  // the ship's phase once its entry is over
constexpr int32_t kClockFrames = 16;
// The ship starts with a new ship's protection (it blinks for 3 s).
constexpr int32_t kNewShipProtection = 180;
// Beyond the frames the clock needs: the start banner, the ship's wait and entry, and room.
constexpr int64_t kSpareFrames = 2000;
// A start point is at most ten minutes of play into the stage (ours are under three): making one
// runs every frame before it, and a stage edited to have its boss a year in would hold the
// window for hours.
constexpr int64_t kMostStartFrames = 10 * 60 * 60;

bool WithinReach(int32_t clock) {
  return int64_t{clock} * kClockFrames + kSpareFrames <= kMostStartFrames;
}

bool ShipControlled(const WorldState& w) {
  const GameObject& ship = w.objects[0];
  return ship.Used != 0 && ship.Kind == kKindShip && ship.Mode >= kShipControl;
}

}  // namespace

std::vector<StartPoint> StartPoints(const StageScript& stage) {
  const int32_t count = std::clamp(stage.eventCount, 0, kMaxEvents);
  int32_t boss = -1;
  for (int32_t i = 0; i < count && boss < 0; ++i) {
    if (stage.events[static_cast<size_t>(i)].Kind == kBossCore) boss = i;
  }
  auto event = [&stage](int32_t i) -> const StageEvent& {
    return stage.events[static_cast<size_t>(i)];
  };
  std::vector<StartPoint> points{{"STAGE", 0, -1}};
  for (int32_t i = 0; i < count; ++i) {
    const StageEvent& e = event(i);
    if (e.Kind != kScrollCommand || e.Time <= points.back().clock || !WithinReach(e.Time)) continue;
    if (boss >= 0 && e.Time >= event(boss).Time) continue;
    points.push_back({"CHECKPOINT " + std::to_string(points.size()), e.Time, i});
  }
  if (boss >= 0 && event(boss).Time > 0 && WithinReach(event(boss).Time))
    points.push_back({"BOSS", event(boss).Time, boss});
  return points;
}

std::optional<int32_t> StartPointOf(std::string_view text, const std::vector<StartPoint>& points) {
  if (text == "stage") return 0;
  if (text == "boss") {
    if (points.size() > 1 && points.back().name == "BOSS")
      return static_cast<int32_t>(points.size() - 1);
    return std::nullopt;
  }
  const auto n = ToInt32(std::string(text));
  const int32_t checkpoints = static_cast<int32_t>(points.size()) - 1 -
                              (points.size() > 1 && points.back().name == "BOSS" ? 1 : 0);
  if (!n || *n < 1 || *n > checkpoints) return std::nullopt;
  return *n;
}

std::optional<std::string> CheckChoice(const PracticeChoice& c,
                                       const std::vector<StartPoint>& points) {
  if (c.start < 0 || c.start >= static_cast<int32_t>(points.size())) return "no such start point";
  if (c.rank < 1 || c.rank > 99) return "the rank must be 1..99";
  if (c.lives != kUnlimitedLives && (c.lives < 1 || c.lives > 9))
    return "the lives must be 1..9 or unlimited";
  const WeaponChoice& w = c.weapon;
  if (w.kind < 1 || w.kind > 3 || w.volleys < 2 || w.volleys > 4 || w.shots < 1 || w.shots > 3) {
    return "the weapon must be a shot 1..3, volleys 2..4 and shots 1..3";
  }
  return std::nullopt;
}

bool MakeStartState(FrameSession& session, const PracticeChoice& c, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  GameShell& frm = session.Shell();
  const std::vector<StartPoint> points = StartPoints(frm.Stage());
  if (const auto wrong = CheckChoice(c, points)) return fail(*wrong);
  const StartPoint& point = points[static_cast<size_t>(c.start)];
  const int32_t clock = point.clock;
  WorldState& w = session.World();
  w.rank = c.rank;
  frm.StartGame();
  // The title's latches as its button leaves them, whatever the title screen had seen.
  w.stickLatch = 1;
  w.buttonLatch = 1;
  frm.Practice() = {.protectShip = true, .unlimitedLives = true};
  const int64_t most = int64_t{clock} * kClockFrames + kSpareFrames;
  const FrameInput nothing{};
  auto reached = [&] {
    return w.eventIndex > point.event && w.stageClock > clock && ShipControlled(w);
  };
  for (int64_t frame = 0; !reached(); ++frame) {
    if (frame >= most || !session.RunFrame(nothing, FrameMode::kUnseen) ||
        (w.state != kStateStart && w.state != kStatePlay)) {
      frm.Practice() = {};
      return fail("the stage never reaches " + point.name);
    }
  }
  frm.Practice() = {.protectShip = false, .unlimitedLives = c.lives == kUnlimitedLives};
  if (c.lives != kUnlimitedLives) w.shipsLeft = c.lives;
  GameObject& ship = w.objects[0];
  ship.Flash = kNewShipProtection;
  ship.Weapon() = c.weapon.kind;
  ship.Volleys() = c.weapon.volleys;
  ship.ShotsPerVolley() = c.weapon.shots;
  return true;
}

}  // namespace xelto
