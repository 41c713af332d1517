/*
 * Draws the sprite slots in level order and the two scrolling backgrounds under the rules of
 * Pixels.h. Shape entries and layers hold borrowed surface pointers, so a surface must outlive its
 * use here. Both DrawAll forms hand DrawGathered a walk over the slots; it sorts what is drawable
 * into one list per level and then draws the lists. DrawPair writes both backgrounds in one pass
 * when each picture fills a screen, and otherwise clears the buffer and draws them in turn.
 */
#include "render/Sprites.h"

#include <bit>
#include <utility>

namespace xelto {

namespace {

bool InRange(int32_t v, int32_t count) { return v >= 0 && v < count; }

}  // namespace

void SpriteRegistry::Define(int32_t shape, const Surface* surface, Rect rect) {
  if (!InRange(shape, kShapeEntries)) return;
  // A null surface makes the entry empty again, since the readers test that pointer before they
  // use the rectangle.
  entries_[static_cast<size_t>(shape)] = {surface, rect};
}

int32_t SpriteRegistry::ShapeWidth(int32_t shape) const {
  if (!InRange(shape, kShapeEntries)) return 0;
  const Entry& e = entries_[static_cast<size_t>(shape)];
  return e.surface ? e.rect.Width() : 0;
}

int32_t SpriteRegistry::ShapeHeight(int32_t shape) const {
  if (!InRange(shape, kShapeEntries)) return 0;
  const Entry& e = entries_[static_cast<size_t>(shape)];
  return e.surface ? e.rect.Height() : 0;
}

void SpriteRegistry::DrawAll(BackBuffer& back,
                             std::span<const SpriteSlot, kSpriteSlots> slots) const {
  DrawGathered(back, slots, [](auto&& gather) {
    for (int32_t i = kSpriteSlots - 1; i >= 0; --i) gather(i);
  });
}

void SpriteRegistry::DrawAll(BackBuffer& back, std::span<const SpriteSlot, kSpriteSlots> slots,
                             std::span<const uint64_t, kSpriteSlots / 64> owned) const {
  DrawGathered(back, slots, [owned](auto&& gather) {
    // Words and bits are both taken from the top, which keeps the falling slot order that
    // DrawGathered needs. Bit 3 of word 1 is slot 67. The loop ends at zero, so countl_zero is at
    // most 63 and the bit never negative.
    for (size_t word = owned.size(); word-- > 0;) {
      for (uint64_t left = owned[word]; left != 0;) {
        const int32_t bit = 63 - std::countl_zero(left);
        left &= ~(uint64_t{1} << bit);
        gather(static_cast<int32_t>(word * 64) + bit);
      }
    }
  });
}

void SpriteRegistry::DrawHalf(BackBuffer& back, const SpriteSlot& slot) const {
  if (!slot.Visible || !InRange(slot.Shape, kShapeEntries)) return;
  const Entry& e = entries_[static_cast<size_t>(slot.Shape)];
  if (e.surface) e.surface->DrawKeyedHalf(back, e.rect, slot.X, slot.Y);
}

template <typename Walk>
void SpriteRegistry::DrawGathered(BackBuffer& back, std::span<const SpriteSlot, kSpriteSlots> slots,
                                  Walk&& walkDown) const {
  // Gathering from the top slot down and drawing each level's list in order puts the lower slot
  // in front among equals; higher levels are drawn later and cover lower ones.
  std::array<std::array<uint16_t, kSpriteSlots>, kLevels> lists;
  // Only the counts start at zero; the lists stay unset, and just their first counts[level] places
  // are read. A list has room for every slot, so it cannot overflow while a walk gives each slot
  // at most once.
  std::array<int32_t, kLevels> counts{};
  walkDown([&](int32_t i) {
    const SpriteSlot& s = slots[static_cast<size_t>(i)];
    // What passes these tests is used unchecked in the drawing loop below. Level 0 passes too, so
    // a visible slot there is drawn if the walk reaches it.
    if (!s.Visible || !InRange(s.Level, kLevels) || !InRange(s.Shape, kShapeEntries)) return;
    if (!entries_[static_cast<size_t>(s.Shape)].surface) return;
    const auto level = static_cast<size_t>(s.Level);
    // With slots 9 and 5 on one level, 9 is listed first and 5 is drawn over it.
    lists[level][static_cast<size_t>(counts[level]++)] = static_cast<uint16_t>(i);
  });
  for (size_t level = 0; level < kLevels; ++level) {
    for (int32_t k = 0; k < counts[level]; ++k) {
      const SpriteSlot& s = slots[lists[level][static_cast<size_t>(k)]];
      const Entry& e = entries_[static_cast<size_t>(s.Shape)];
      e.surface->DrawKeyed(back, e.rect, s.X, s.Y);
    }
  }
}

void BgLayer::SetPicture(const Surface* surface, Rect rect) {
  surface_ = surface;
  rect_ = rect;
}

namespace {

// The picture's column and row at the screen's top left corner. The remainder of INT32_MIN is
// small, so this never overflows.
std::pair<int32_t, int32_t> Origin(int32_t sx, int32_t sy) {
  // The inner remainder keeps the sign of its operand, so a screen is added and the remainder
  // taken again: sx = -10 gives -10, then 310, while 320 gives 0.
  return {(sx % kBackW + kBackW) % kBackW, (sy % kBackH + kBackH) % kBackH};
}

}  // namespace

void BgLayer::Draw(BackBuffer& back, int32_t sx, int32_t sy) const {
  if (!surface_) return;
  const auto [ox, oy] = Origin(sx, sy);
  // At most two copies across and two down cover the screen.
  for (int32_t y = -oy; y < kBackH; y += kBackH) {
    // With ox = 310 the copies start at x = -310 and x = 10; with ox = 0 one copy is enough.
    for (int32_t x = -ox; x < kBackW; x += kBackW) surface_->DrawKeyed(back, rect_, x, y);
  }
}

std::optional<WrappedPicture> BgLayer::Wrapped(int32_t sx, int32_t sy) const {
  // The result carries bare pointers into the surface, without DrawKeyed's clipping, so the
  // rectangle must lie wholly inside it.
  if (!surface_ || rect_.Width() != kBackW || rect_.Height() != kBackH || rect_.left < 0 ||
      rect_.top < 0 || rect_.right > surface_->Width() || rect_.bottom > surface_->Height()) {
    return std::nullopt;
  }
  const auto [ox, oy] = Origin(sx, sy);
  return WrappedPicture{surface_->Row(rect_.top) + rect_.left,
                        static_cast<size_t>(surface_->Width()),
                        ox,
                        oy,
                        surface_->OpaqueSpans().data() + rect_.top,
                        rect_.left};
}

// Call this only after Wrapped has succeeded for both layers: the surfaces and both optionals are
// used unchecked. The pointer returned is good until this layer's numbering is next made again.
const IndexedLayers* BgLayer::IndexedOver(const BgLayer& rear) const {
  const auto same = [](Rect a, Rect b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
  };
  const IndexedFor* c = indexed_ ? &*indexed_ : nullptr;
  if (c == nullptr || c->front != surface_ || c->rear != rear.surface_ ||
      !same(c->frontRect, rect_) || !same(c->rearRect, rear.rect_) ||
      c->frontVersion != surface_->Version() || c->rearVersion != rear.surface_->Version()) {
    // Numbering starts at each picture's own corner, so scrolling is no part of the key and does
    // not force a new one. A pair with too many colours is remembered as well, which saves
    // counting them again each frame.
    const auto top = Wrapped(0, 0), bottom = rear.Wrapped(0, 0);
    indexed_ = IndexedFor{surface_,
                          rear.surface_,
                          rect_,
                          rear.rect_,
                          surface_->Version(),
                          rear.surface_->Version(),
                          IndexLayers(*top, *bottom)};
  }
  return indexed_->layers ? &*indexed_->layers : nullptr;
}

void BgLayer::DrawPair(BackBuffer& back, const BgLayer& rear, int32_t rearX, int32_t rearY,
                       const BgLayer& front, int32_t frontX, int32_t frontY) {
  const auto bottom = rear.Wrapped(rearX, rearY), top = front.Wrapped(frontX, frontY);
  if (bottom && top) {
    DrawLayers(back, *bottom, *top, front.IndexedOver(rear));
    return;
  }
  // A layer without a whole screen of picture: drawn one after the other.
  back.Fill(0);
  // Draw leaves black pixels out, so without the fill the last frame would show through them. The
  // rear goes first so that the front covers it.
  rear.Draw(back, rearX, rearY);
  front.Draw(back, frontX, frontY);
}

}  // namespace xelto
