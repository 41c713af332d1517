#include "practice/Ghost.h"

#include <tuple>

namespace xelto {

namespace {

class NoDisplay final : public IDisplay {
 public:
  bool TestMode(int32_t, int32_t, int32_t) override { return true; }
  bool SwitchFullScreen(int32_t, int32_t, int32_t) override { return true; }
  void WaitVBlank() override {}
  void Present(const BackBuffer&) override {}
  void HideCursor() override {}
};

class NoInput final : public IInputDevice {
 public:
  void Reinit() override {}
  InputState Read() override { return {}; }
};

class NoSound final : public ISoundDevice {
 public:
  bool LoadWave(int32_t, const std::string&) override { return true; }
  void Play(int32_t) override {}
};

class NoMusic final : public IMusicOutput {
 public:
  bool Available() override { return false; }
  bool Load(int32_t, const std::string&, std::string*) override { return false; }
  void Start(int32_t, bool) override {}
  void Stop() override {}
  bool Playing() override { return false; }
  void SetVolume(int32_t) override {}
};

// The ghost's frames are the practice game's: its clock never moves (only seen frames of a
// session with music read it, and the ghost has none).
class StillClock final : public IClock {
 public:
  uint32_t TimeGetTime() override { return 0; }
  uint32_t GetTickCount() override { return 0; }
};

// Keeps the session's last message (a replay out of step) instead of showing it.
class KeptLine final : public IMessageBox {
 public:
  void Warning(std::string_view text) override { last = text; }
  void Error(std::string_view text) override { last = text; }
  std::string last;
};

// Where a game stands in the stage's script.
auto StagePoint(const WorldState& w) {
  return std::tuple(w.eventIndex, w.stageClock, w.stageFrame);
}

bool InGame(const WorldState& w) { return w.state == kStateStart || w.state == kStatePlay; }

}  // namespace

struct Ghost::Machine {
  NoDisplay display;
  NoInput input;
  NoSound sound;
  NoMusic music;
  StillClock clock;
  KeptLine box;
  Platform platform{display, input, sound, music, clock, box};
};

std::optional<std::filesystem::path> BestKeptGame(std::span<const TheatreEntry> entries,
                                                  int32_t rank) {
  const TheatreEntry* best = nullptr;
  // The entries come the most recent first: a later one replaces the best only by scoring more.
  for (const TheatreEntry& e : entries) {
    if (e.practice || !e.refused.empty() || e.rank != rank || e.frames <= 0) continue;
    if (!best || e.score > best->score) best = &e;
  }
  if (!best) return std::nullopt;
  return best->path;
}

Ghost::Ghost(Made) : machine_(std::make_unique<Machine>()) {}
Ghost::~Ghost() = default;

std::unique_ptr<Ghost> Ghost::Start(const Replay& best, std::shared_ptr<const RulesOnly> rules,
                                    const WorldState& practice, std::string* why) {
  if (best.practice) {
    if (why) *why = "a practice game is no ghost";
    return nullptr;
  }
  auto g = std::make_unique<Ghost>(Made{});
  SessionSetup setup;
  setup.rulesOnly = std::move(rules);
  setup.saveHiScore = false;
  setup.playback = best;
  g->session_ = std::make_unique<FrameSession>(g->machine_->platform, std::move(setup));
  if (!g->session_->Start()) {
    if (why) *why = g->machine_->box.last;
    return nullptr;
  }
  if (!g->LineUp(practice, why)) return nullptr;
  return g;
}

bool Ghost::LineUp(const WorldState& practice, std::string* why) {
  const WorldState& w = session_->World();
  const auto target = StagePoint(practice);
  // The stage's script only moves on: once the ghost is past the point it never comes back.
  while (!(InGame(w) && StagePoint(w) == target)) {
    if ((InGame(w) && StagePoint(w) > target) || !session_->RunFrame({})) {
      if (why) {
        *why = session_->Status() != 0 ? machine_->box.last
                                       : "its game never stands where practice starts";
      }
      return false;
    }
    ++lineUp_;
  }
  return true;
}

bool Ghost::Step() {
  if (!session_->Running() || !session_->RunFrame({})) return false;
  ++frames_;
  return session_->Status() == 0;
}

const std::string& Ghost::OutOfStep() const {
  static const std::string kNone;
  return session_->Status() != 0 ? machine_->box.last : kNone;
}

std::optional<SpriteSlot> Ghost::Ship() const {
  const WorldState& w = session_->World();
  const GameObject& ship = w.objects[0];
  if (!InGame(w) || ship.Used == 0 || ship.Spr < 0 || ship.Spr >= kSpriteSlots) return std::nullopt;
  const SpriteSlot& slot = w.sprites[static_cast<size_t>(ship.Spr)];
  if (!slot.Visible || slot.Level == 0) return std::nullopt;
  return slot;
}

const WorldState& Ghost::World() const { return session_->World(); }

}  // namespace xelto
