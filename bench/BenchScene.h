// What the benchmarks measure: the recorded rank-3 stage clear played headless, and the busiest
// frame of it, drawn by our registry and layers or as a list of rectangle blits for SDL.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "files/InputScript.h"
#include "frontends/headless/HeadlessRun.h"
#include "render/Pixels.h"
#include "shell/GameShell.h"
#include "world/World.h"

namespace xelto::bench {

// A settings file of its own for the runs (button 0 shoots, 1 dashes, rank 1 offered at the
// title screen), removed again at the end. The game writes its hi score back into it.
class BenchIni {
 public:
  BenchIni();
  ~BenchIni();
  BenchIni(const BenchIni&) = delete;
  BenchIni& operator=(const BenchIni&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The input of the replay, cut to at most `maxFrames` frames (0: all). Throws on a bad file.
std::vector<FrameInput> LoadClear(const std::string& path, int64_t maxFrames);

// A headless game, started; throws when the start-up fails (no assets in the working directory).
std::unique_ptr<HeadlessRun> StartGame(const std::string& iniPath);

// The sprite slots that draw something: visible, level 0..7, a defined shape.
int32_t DrawnSlots(const WorldState& w);

// The frame of the replay with the most drawn slots, among the frames whose state did not change
// inside the step (so that what the world says is what was drawn), with the game's own picture.
struct Busiest {
  int64_t frame = 0;
  int32_t slots = -1;
  WorldState world{};
  BackBuffer picture{};
};
Busiest FindBusiest(HeadlessRun& run, const std::vector<FrameInput>& frames);

// The frame as the game draws it: both layers, sprites, head-up display and the banner of the
// state.
void DrawOurs(const GameAssets& assets, const WorldState& w, BackBuffer& back);

// One rectangle copy: what our drawing does, call by call.
enum class BlitKind {
  Copy,   // the rear layer, which covers the screen: copied whole, black included
  Keyed,  // the front layer, the sprites and the text: black is left out
};
struct Blit {
  int32_t surface;  // 0..18
  Rect src;
  int32_t x, y;
  BlitKind kind;
};
// The blits of DrawOurs in the same order, the wrap copies of the layers included.
std::vector<Blit> FrameBlits(const WorldState& w);

// The bytes the frame's drawing must write into the back buffer: the whole screen once (the
// layers), then every pixel of the sprites and the text that is not the colour key and lands on
// the screen.
size_t BytesWritten(const GameAssets& assets, const std::vector<Blit>& blits);

// The bytes of the frame painted one picture over another: the screen cleared, then every
// opaque pixel of each layer, sprite and glyph. What the drawing wrote before the two layers
// were drawn in one pass, and the yardstick its figures were first given against.
size_t BytesPainted(const GameAssets& assets, const std::vector<Blit>& blits);

}  // namespace xelto::bench
