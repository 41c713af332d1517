// A small world for tests: the game state, a stage, and services that record what the game asks
// of the sound, the music and the input.
#pragma once

#include <string>
#include <vector>

#include "game/Update.h"
#include "world/Game.h"
#include "world/Objects.h"
#include "world/World.h"

namespace xelto::test {

struct RecordingServices final : GameServices {
  std::vector<int32_t> sounds;
  std::vector<std::string> music;  // "play NAME R" / "stop FADE"
  InputState input{};
  int32_t polls = 0;

  void PlaySound(int32_t n) override { sounds.push_back(n); }
  void MusicPlay(MusicTrack track, bool repeat) override {
    music.push_back("play " + std::string(TrackName(track)) + (repeat ? " 1" : " 0"));
  }
  void MusicStop(int32_t fade) override { music.push_back("stop " + std::to_string(fade)); }
  InputState Poll() override {
    ++polls;
    return input;
  }
};

// A world at program start (everything 0) with rank 1, ready for CreateObject and UpdateObjects.
struct World {
  WorldState w{};
  StageScript stage{};
  RecordingServices svc;
  Game g{w, stage, svc};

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
