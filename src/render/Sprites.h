// The sprite registry's drawing and the scrolling background layers. The slots themselves are
// game state (WorldState::sprites); these classes hold the shape entries and pictures.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "render/Pixels.h"
#include "render/SpriteSlots.h"

namespace xelto {

class SpriteRegistry {
 public:
  static constexpr int32_t kLevels = 8;  // priorities 0..7

  // Shape entry n draws rectangle `rect` of `surface`; entries never defined draw nothing.
  void Define(int32_t shape, const Surface* surface, Rect rect);
  int32_t ShapeWidth(int32_t shape) const;  // 0 for an empty entry or a number outside 0..511
  int32_t ShapeHeight(int32_t shape) const;

  // Draws every visible slot: levels 0..7 in rising order, and within a level the lower slot
  // number in front. Slots with a shape outside 0..511 or an empty entry draw nothing.
  void DrawAll(BackBuffer& back, std::span<const SpriteSlot, kSpriteSlots> slots) const;
  // The same, visiting only the slots whose bit is set in `owned` (bit k % 64 of word k / 64):
  // for a caller that knows which slots are owned (level not 0), as the game does, since a free
  // slot is never visible.
  void DrawAll(BackBuffer& back, std::span<const SpriteSlot, kSpriteSlots> slots,
               std::span<const uint64_t, kSpriteSlots / 64> owned) const;
  // One slot's shape at half strength (Surface::DrawKeyedHalf), whatever its level; nothing
  // for a slot that is hidden or has no shape.
  void DrawHalf(BackBuffer& back, const SpriteSlot& slot) const;

 private:
  struct Entry {
    const Surface* surface = nullptr;
    Rect rect{};
  };
  // Draws the slots that `walkDown` hands its callable, from the top slot down.
  template <typename Walk>
  void DrawGathered(BackBuffer& back, std::span<const SpriteSlot, kSpriteSlots> slots,
                    Walk&& walkDown) const;
  std::array<Entry, kShapeEntries> entries_{};
};

// A layer of one 320 x 240 picture that repeats without a seam in both directions.
class BgLayer {
 public:
  void SetPicture(const Surface* surface, Rect rect);
  // Screen pixel (x, y) shows picture pixel ((x + sx) mod 320, (y + sy) mod 240); black pixels
  // are left out.
  void Draw(BackBuffer& back, int32_t sx, int32_t sy) const;
  // The rear layer on black with the front one over it, as Draw would leave them, each screen
  // pixel written once.
  static void DrawPair(BackBuffer& back, const BgLayer& rear, int32_t rearX, int32_t rearY,
                       const BgLayer& front, int32_t frontX, int32_t frontY);

 private:
  // The picture as it wraps, when it fills a whole screen.
  std::optional<WrappedPicture> Wrapped(int32_t sx, int32_t sy) const;
  // This layer's picture and the rear one's, numbered into one palette when they have at most
  // 16 colours between them (nullptr otherwise); made again when either picture changed.
  const IndexedLayers* IndexedOver(const BgLayer& rear) const;

  const Surface* surface_ = nullptr;
  Rect rect_{0, 0, kBackW, kBackH};
  struct IndexedFor {
    const Surface* front;
    const Surface* rear;
    Rect frontRect, rearRect;
    uint64_t frontVersion, rearVersion;
    std::optional<IndexedLayers> layers;
  };
  mutable std::optional<IndexedFor> indexed_;
};

}  // namespace xelto
