/*
 * Replays recorded input through a headless game, keeps the frame with the most sprites on it, and
 * gives that frame in two forms: drawn straight into a back buffer, or listed as rectangle copies.
 * Both forms take the layers first, then the sprites, then the text from one shared list, so a
 * change to the order or the content of one must be made in the other. The byte counts are worked
 * out from the copy list and the surfaces' pixels, without drawing anything.
 */
#include "BenchScene.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "render/FontText.h"
#include "world/Shapes.h"

namespace xelto::bench {

namespace {

// The surfaces the game draws the layers and the text from.
constexpr int32_t kFontSurface = 0;
constexpr int32_t kRearSurface = 5;
constexpr int32_t kFrontSurface = 11;
constexpr int32_t kLevels = SpriteRegistry::kLevels;

struct Text {
  int32_t col, row;
  std::string text;
  int32_t band;  // 0 plain, 1 alarm, 2 accent
};

// The head-up display and the banner, as the frame step writes them.
std::vector<Text> FrameTexts(const WorldState& w) {
  char score[16], hi[16], left[16];
  // Padding to nine characters keeps the last digit in a fixed column: a score of 1200 gets five
  // spaces before it and, from column 1, ends at column 9.
  std::snprintf(score, sizeof score, "%9d", w.score);
  std::snprintf(hi, sizeof hi, "%9d", w.hiScore);
  std::snprintf(left, sizeof left, "%2d", w.shipsLeft);
  std::vector<Text> t = {{5, 0, "SCORE", 2}, {1, 1, score, 0},   {16, 0, "HI SCORE", 2},
                         {15, 1, hi, 0},     {32, 0, "LEFT", 2}, {34, 1, left, 0}};
  if (w.state == kStateStart) t.push_back({14, 13, "STAGE1 START", 2});
  if (w.state == kStateOver) t.push_back({15, 13, "GAME  OVER", 1});
  if (w.state == kStateClear) t.push_back({14, 13, "STAGE1 CLEAR", 2});
  return t;
}

// Level and Shape are used as array indexes in FrameBlits, so the range checks must come before
// that use. Counting and listing share this test and so agree on what is drawn.
bool Drawn(const SpriteSlot& s) {
  return s.Visible && s.Level >= 0 && s.Level < kLevels && s.Shape >= 0 && s.Shape < kShapeCount;
}

// The two copies across and two down that cover the screen, as a layer is drawn.
void LayerBlits(int32_t surface, const LayerScroll& scroll, BlitKind kind, std::vector<Blit>& out) {
  // The remainder of a negative number is negative in C++, hence the second step: X = -1 gives -1,
  // then kBackW - 1. With an offset of 0 the loop below makes one copy on that axis, as the next
  // would start just off the screen.
  const int32_t ox = (scroll.X % kBackW + kBackW) % kBackW;
  const int32_t oy = (scroll.Y % kBackH + kBackH) % kBackH;
  for (int32_t y = -oy; y < kBackH; y += kBackH) {
    for (int32_t x = -ox; x < kBackW; x += kBackW) {
      out.push_back({surface, {0, 0, kBackW, kBackH}, x, y, kind});
    }
  }
}

void TextBlits(const Text& t, std::vector<Blit>& out) {
  for (size_t i = 0; i < t.text.size(); ++i) {
    const auto c = static_cast<uint8_t>(t.text[i]);
    // A skipped character still takes up its cell, because the position comes from i. A space
    // passes the test and gets a blit like the others.
    if (c < 32 || c > 95) continue;
    const int32_t g = c - 32;
    // Each band is two rows of 32 glyphs, 16 pixels high. 'S' is 83, so g = 51, left = 8 * 19 =
    // 152 and top = 8; in band 2 top becomes 40.
    const int32_t left = 8 * (g % 32), top = 8 * (g / 32) + 16 * t.band;
    out.push_back({kFontSurface,
                   {left, top, left + 8, top + 8},
                   8 * (t.col + static_cast<int32_t>(i)),
                   8 * t.row,
                   BlitKind::Keyed});
  }
}

}  // namespace

BenchIni::BenchIni() {
  // mkstemp writes the unique name over the X's, so this must be a writable array. It also creates
  // the file, which is then reopened by name for writing.
  char name[] = "/tmp/xelto-bench-XXXXXX";
  const int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("cannot create a settings file in /tmp");
  close(fd);
  path_ = name;
  std::ofstream(path_) << "[button]\nshot=0\ndash=1\n[env]\nhis=0\ngamelv=1\n";
}

BenchIni::~BenchIni() { std::remove(path_.c_str()); }

std::vector<FrameInput> LoadClear(const std::string& path, int64_t maxFrames) {
  std::vector<FrameInput> frames;
  std::string error;
  if (!LoadInputScript(path, frames, &error)) throw std::runtime_error(error);
  // Without the size test a short recording would be lengthened with default frames by the resize.
  if (maxFrames > 0 && static_cast<int64_t>(frames.size()) > maxFrames) {
    frames.resize(static_cast<size_t>(maxFrames));
  }
  return frames;
}

std::unique_ptr<HeadlessRun> StartGame(const std::string& iniPath) {
  auto run = std::make_unique<HeadlessRun>(iniPath);
  if (!run->Start()) {
    throw std::runtime_error("the game did not start (run from the game folder): " +
                             run->Shell().StartupError());
  }
  return run;
}

int32_t DrawnSlots(const WorldState& w) {
  return static_cast<int32_t>(std::count_if(w.sprites.begin(), w.sprites.end(), Drawn));
}

Busiest FindBusiest(HeadlessRun& run, const std::vector<FrameInput>& frames) {
  Busiest best;
  for (size_t k = 0; k < frames.size(); ++k) {
    // Copied before the step, since the step may change the state.
    const int32_t before = run.World().state;
    if (!run.Step(frames[k])) break;
    const WorldState& w = run.World();
    if (w.state != before || w.state < kStateStart || w.state > kStateClear) continue;
    const int32_t n = DrawnSlots(w);
    // The strict comparison keeps the earliest of equal frames. As slots starts at -1, even a
    // frame with no drawn slot is taken when it is the first to qualify.
    if (n > best.slots) {
      // Frames count from 1, so k = 0 is frame 1. World and picture are copied because the run
      // goes on stepping after this.
      best.frame = static_cast<int64_t>(k) + 1;
      best.slots = n;
      best.world = w;
      best.picture = run.Shell().Back();
    }
  }
  if (best.slots < 0) throw std::runtime_error("the replay never reached the playfield");
  return best;
}

void DrawOurs(const GameAssets& assets, const WorldState& w, BackBuffer& back) {
  BgLayer::DrawPair(back, assets.rearLayer, w.rearLayer.X, w.rearLayer.Y, assets.frontLayer,
                    w.frontLayer.X, w.frontLayer.Y);
  assets.sprites.DrawAll(back, w.sprites);
  const Surface& font = assets.surfaces[kFontSurface];
  for (const Text& t : FrameTexts(w)) DrawFontText(back, t.col, t.row, t.text, t.band, font, false);
}

std::vector<Blit> FrameBlits(const WorldState& w) {
  std::vector<Blit> out;
  LayerBlits(kRearSurface, w.rearLayer, BlitKind::Copy, out);
  LayerBlits(kFrontSurface, w.frontLayer, BlitKind::Keyed, out);
  // Gathered from the top slot down, each level drawn in gathering order: the lower slot in
  // front among equal levels.
  std::array<std::vector<int32_t>, kLevels> lists;
  for (int32_t i = kSpriteSlots - 1; i >= 0; --i) {
    const SpriteSlot& s = w.sprites[static_cast<size_t>(i)];
    if (Drawn(s)) lists[static_cast<size_t>(s.Level)].push_back(i);
  }
  // Say slots 2 and 7 are on level 3 and slot 9 on level 4: the order is 7, 2, 9, so 2 covers 7
  // and 9 covers both.
  for (const auto& list : lists) {
    for (int32_t i : list) {
      const SpriteSlot& s = w.sprites[static_cast<size_t>(i)];
      const ShapeDef& shape = kShapes[static_cast<size_t>(s.Shape)];
      out.push_back({shape.surface, shape.rect, s.X, s.Y, BlitKind::Keyed});
    }
  }
  for (const Text& t : FrameTexts(w)) TextBlits(t, out);
  return out;
}

namespace {

// The pixels of the blits that are not the colour key and land on the screen, the layers' too
// or not.
size_t OpaquePixels(const GameAssets& assets, const std::vector<Blit>& blits, bool layers) {
  size_t pixels = 0;
  for (const Blit& b : blits) {
    if (!layers && (b.surface == kRearSurface || b.surface == kFrontSurface)) continue;
    const Surface& s = assets.surfaces[static_cast<size_t>(b.surface)];
    // The source is clipped to the surface, but the target row is still measured from the
    // unclipped top. With src.top = -2 and b.y = 10, the first row read is 0 and lands on 12.
    for (int32_t sy = std::max(b.src.top, 0); sy < std::min(b.src.bottom, s.Height()); ++sy) {
      const int32_t y = b.y + (sy - b.src.top);
      if (y < 0 || y >= kBackH) continue;
      for (int32_t sx = std::max(b.src.left, 0); sx < std::min(b.src.right, s.Width()); ++sx) {
        const int32_t x = b.x + (sx - b.src.left);
        // Pixels are counted per blit, so one screen position covered by two sprites counts twice.
        if (x >= 0 && x < kBackW && s.At(sx, sy) != 0) ++pixels;
      }
    }
  }
  return pixels;
}

constexpr size_t kScreenPixels = static_cast<size_t>(kBackW) * kBackH;

}  // namespace

size_t BytesWritten(const GameAssets& assets, const std::vector<Blit>& blits) {
  // The layers are left out of the second term because the full screen already stands for them.
  // Each pixel is two bytes, so 100 opaque sprite pixels add 200.
  return (kScreenPixels + OpaquePixels(assets, blits, false)) * sizeof(uint16_t);
}

size_t BytesPainted(const GameAssets& assets, const std::vector<Blit>& blits) {
  // Here the full screen stands for the clearing, and the layers are counted on top of it.
  return (kScreenPixels + OpaquePixels(assets, blits, true)) * sizeof(uint16_t);
}

}  // namespace xelto::bench
