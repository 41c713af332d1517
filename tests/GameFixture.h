// A small world for tests: the game state, a stage, the input the rules read and the sounds and
// music they leave behind.
#pragma once

#include <string>
#include <vector>

#include "game/Update.h"
#include "world/Game.h"
#include "world/Objects.h"
#include "world/World.h"

namespace xelto::test {

// A world at program start (everything 0) with rank 1, ready for CreateObject and UpdateObjects.
struct World {
  WorldState w{};
  StageScript stage{};
  Game g{w, stage, {}, {}, {}};

  explicit World(int32_t rank = 1) {
    w.rank = rank;
    w.shotButton = 0;
    w.dashButton = 1;
  }
  GameObject& obj(int32_t slot) { return w.objects[static_cast<size_t>(slot)]; }
  // Creates an object and returns its record (the slot must be created).
  GameObject& create(uint8_t pool, int32_t kind, int32_t x, int32_t y, int32_t parent = 0,
                     int32_t dir = 0, int32_t vx = 0) {
    const int32_t slot = CreateObject(g, pool, kind, x, y, parent, dir, vx);
    return obj(slot < 0 ? 0 : slot);
  }
  // The sound effects and the music requests the rules left behind, in order ("play NAME R",
  // "stop FADE").
  std::vector<int32_t> sounds() const {
    std::vector<int32_t> out;
    for (const Effect& e : g.effects) {
      if (e.kind == Effect::Kind::kSound) out.push_back(e.value);
    }
    return out;
  }
  std::vector<std::string> music() const {
    std::vector<std::string> out;
    for (const Effect& e : g.effects) {
      if (e.kind == Effect::Kind::kPlay) {
        out.push_back("play " + std::string(TrackName(static_cast<MusicTrack>(e.value))) +
                      (e.repeat ? " 1" : " 0"));
      } else if (e.kind == Effect::Kind::kStop) {
        out.push_back("stop " + std::to_string(e.value));
      }
    }
    return out;
  }
  int32_t liveCount() const {
    int32_t n = 0;
    for (const auto& o : w.objects) n += o.Used;
    return n;
  }
  int32_t liveOfKind(int32_t kind) const {
    int32_t n = 0;
    for (const auto& o : w.objects) n += (o.Used && o.Kind == kind) ? 1 : 0;
    return n;
  }
};

}  // namespace xelto::test
