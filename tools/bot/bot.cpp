// Finds an input file that plays the stage through to its clear, by searching ahead from save
// states: the whole game state is one plain struct, so trying a move and taking it back is a copy.
//
// The bot plays in short segments. For each segment it tries a set of candidate moves (a stick
// direction and a way of firing, sometimes a dash), looks a little further ahead with each, and
// keeps the best move that loses no ship. When every move of a segment loses a ship, it goes back
// a few segments and searches those again with other candidates.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "files/InputScript.h"
#include "frontends/headless/HeadlessRun.h"
#include "frontends/headless/Trace.h"

namespace {

using namespace xelto;

constexpr int kSegment = 16;    // frames a move is held
constexpr int kLookahead = 72;  // frames looked ahead to judge it
constexpr uint32_t kShot = 1, kDash = 2;

struct Move {
  int32_t sx, sy;
  bool tap;  // press and release on alternate frames (fires faster than holding)
  bool dash;
};

InputState InputOf(const Move& m, int frame) {
  uint32_t b = 0;
  if (!m.tap || (frame % 2 == 0)) b |= kShot;
  if (m.dash) b |= kDash;
  return {m.sx, m.sy, b};
}

struct Checkpoint {
  WorldState world;
  size_t inputs;
};

class Bot {
 public:
  Bot(const std::string& ini, int rank, uint32_t seed) : run_(ini), rng_(seed), rank_(rank) {}

  bool Run(int maxFrames) {
    if (!run_.Start()) return false;
    run_.Shell().SetDrawing(false);
    // Title screen: step the rank up from the settings' 1, then start with the shot button.
    for (int r = 1; r < rank_; ++r) {
      Push({{1, 0, 0}, {}});
      Push({});
    }
    Push({{0, 0, kShot}, {}});
    if (World().rank != rank_) {
      std::fprintf(stderr, "rank is %d, wanted %d\n", World().rank, rank_);
      return false;
    }
    std::vector<Checkpoint> history;
    int failuresHere = 0;
    while (static_cast<int>(inputs_.size()) < maxFrames) {
      if (World().state == kStateClear || World().state == kStateOver) break;
      history.push_back({World(), inputs_.size()});
      const int tries = 24 + 40 * failuresHere;
      Move best{};
      double bestValue = -1e18;
      bool found = false;
      for (int t = 0; t < tries; ++t) {
        const Move m = RandomMove(t);
        const double v = Evaluate(m);
        if (v > bestValue) {
          bestValue = v;
          best = m;
          found = v > -1e9;
        }
      }
      if (!found) {
        // Every move loses a ship: go back and search the way here again.
        ++failuresHere;
        const size_t back = std::min<size_t>(history.size(), 1 + failuresHere);
        for (size_t k = 0; k < back; ++k) history.pop_back();
        if (history.empty()) return false;
        Restore(history.back());
        history.pop_back();
        if (failuresHere > 12) {
          std::fprintf(stderr, "stuck at frame %zu\n", inputs_.size());
          return false;
        }
        continue;
      }
      failuresHere = 0;
      for (int f = 0; f < kSegment; ++f) Push({InputOf(best, f), {}});
      if (inputs_.size() % 960 < kSegment) {
        std::fprintf(stderr, "frame %zu state %d score %d left %d evt %d\n", inputs_.size(),
                     World().state, World().score, World().shipsLeft, World().stageClock);
      }
    }
    if (World().state != kStateClear) return false;
    // Let the banners run out into the title screen with nothing pressed.
    while (World().state != kStateTitle) Push({});
    return true;
  }

  const std::vector<FrameInput>& Inputs() const { return inputs_; }
  WorldState& World() { return run_.World(); }

 private:
  void Push(const FrameInput& in) {
    run_.Step(in);
    inputs_.push_back(in);
    if (trace_) trace_->Frame(static_cast<int64_t>(inputs_.size()), World(), run_.Calls());
  }

 public:
  void SetTrace(TraceWriter* t) { trace_ = t; }

 private:
  TraceWriter* trace_ = nullptr;

  void Restore(const Checkpoint& c) {
    World() = c.world;
    inputs_.resize(c.inputs);
  }

  Move RandomMove(int t) {
    std::uniform_int_distribution<int> axis(-1, 1);
    Move m{axis(rng_), axis(rng_), (rng_() % 3) != 0, false};
    if (t == 0) m = {0, 0, true, false};
    if (rng_() % 10 == 0 && (m.sx != 0 || m.sy != 0)) m.dash = true;
    return m;
  }

  // How good a move looks: minus infinity when a ship is lost within the look-ahead, otherwise
  // the points made, the damage done to the boss and a preference for lining up with targets.
  double Evaluate(const Move& m) {
    const WorldState saved = World();
    const int32_t left = saved.shipsLeft;
    const int32_t score = saved.score;
    const int32_t bossHp = BossHp();
    double value = 0;
    for (int f = 0; f < kSegment + kLookahead; ++f) {
      run_.Step({InputOf(m, f), {}});
      if (World().shipsLeft < left || World().state == kStateOver) {
        value = -1e18;
        break;
      }
      if (World().state == kStateClear) {
        value += 1e7;
        break;
      }
    }
    if (value > -1e9) {
      value += World().score - score;
      value += 40.0 * (bossHp - BossHp());
      value += Alignment();
      value += std::uniform_real_distribution<double>(0, 1)(rng_);
    }
    World() = saved;
    return value;
  }

  int32_t BossHp() {
    for (const GameObject& o : World().objects) {
      if (o.Used && o.Kind == kKindBossCore) return o.HP;
    }
    return 128;
  }

  // Being level with a target and some way left of it makes the shots land.
  double Alignment() {
    const GameObject& ship = World().objects[0];
    if (!ship.Used) return 0;
    double best = 0;
    for (const GameObject& o : World().objects) {
      if (!o.Used || o.Index < kEnemySideFirst || o.HP <= 0 || o.Kind == kKindBullet ||
          o.Kind == kKindBossBullet) {
        continue;
      }
      const int32_t dy = std::abs(o.Y - ship.Y) / 32;
      const int32_t dx = (o.X - ship.X) / 32;
      if (dx < 0 || o.X / 32 > 320) continue;
      const double weight = (o.Kind == kKindBossCore) ? 300.0 : 60.0;
      best = std::max(best, weight / (1.0 + dy));
    }
    // Keep well clear of the right edge, where enemies come in.
    return best - std::max(0, ship.X / 32 - 200);
  }

  HeadlessRun run_;
  std::mt19937 rng_;
  int rank_;
  std::vector<FrameInput> inputs_;
};

}  // namespace

int main(int argc, char** argv) {
  int rank = 1, maxFrames = 30000;
  uint32_t seed = 1;
  std::string out = "clear.txt", ini = "Xelto.ini";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--rank")
      rank = std::atoi(argv[i + 1]);
    else if (a == "--out")
      out = argv[i + 1];
    else if (a == "--ini")
      ini = argv[i + 1];
    else if (a == "--seed")
      seed = static_cast<uint32_t>(std::atoi(argv[i + 1]));
    else if (a == "--max-frames")
      maxFrames = std::atoi(argv[i + 1]);
  }
  Bot bot(ini, rank, seed);
  std::FILE* tf =
      std::getenv("XELTO_BOT_TRACE") ? std::fopen(std::getenv("XELTO_BOT_TRACE"), "wb") : nullptr;
  TraceWriter trace(tf);
  if (tf) bot.SetTrace(&trace);
  if (!bot.Run(maxFrames)) {
    std::fprintf(stderr, "no clear found\n");
    return 1;
  }
  std::FILE* f = std::fopen(out.c_str(), "wb");
  if (!f) return 1;
  std::fprintf(
      f, "# Stage 1 cleared at rank %d from start-up (settings: gamelv=1), found by xelto-bot\n",
      rank);
  std::fprintf(f, "# score %d, %zu frames to the title screen\n", bot.World().score,
               bot.Inputs().size());
  for (const FrameInput& in : bot.Inputs()) std::fprintf(f, "%s\n", FormatFrameInput(in).c_str());
  std::fclose(f);
  std::fprintf(stderr, "cleared: score %d, %zu frames\n", bot.World().score, bot.Inputs().size());
  return 0;
}
