/*
 * Folds the world into one 64-bit number: a single running Fnv passes through the helpers, first
 * for the world's scalars, then for each live object followed by its sprite. The order of the Add
 * calls is part of the result.
 */
#include "world/StateHash.h"

#include "lib/Fingerprint.h"

namespace xelto {

namespace {

void AddWorld(Fnv& f, const WorldState& w) {
  // Widening to int64_t gives the mixed field types one list type and keeps the unsigned seed
  // positive: 0xFFFFFFFF goes in as 4294967295, not -1.
  for (const int64_t v :
       {int64_t{w.state}, int64_t{w.bannerFrames}, int64_t{w.score}, int64_t{w.shipsLeft},
        int64_t{w.rank}, int64_t{w.scrollSpeed}, int64_t{w.shotButton}, int64_t{w.dashButton},
        int64_t{w.eventIndex}, int64_t{w.stageClock}, int64_t{w.stageFrame}, int64_t{w.seed},
        int64_t{w.rearLayerCount}, int64_t{w.stickLatch}, int64_t{w.buttonLatch},
        int64_t{w.frontLayer.X}, int64_t{w.frontLayer.Y}, int64_t{w.rearLayer.X},
        int64_t{w.rearLayer.Y}}) {
    f.Add(v);
  }
  // The state added above already tells a paused world, with this extra value, from an unpaused
  // one.
  if (w.state == kStatePause) f.Add(w.pausedState);
}

void AddObject(Fnv& f, size_t slot, const GameObject& o) {
  f.Add(static_cast<int64_t>(slot));
  // Every field of GameObject in its order but Used (only live objects come here).
  // clang-format off
  for (const int32_t v : {o.Index, o.Parent, o.Kind, o.Spr, o.Shape, o.Anim, o.Mode, o.Latch,
                          o.Work1, o.Work2, o.Work3, o.Work4, o.Work5, o.Work6,
                          o.Cnt, o.Cnt2, o.Cnt3, o.Cnt4, o.Cnt5, o.Cnt6, o.Cnt7,
                          o.FireCnt, o.Flash, o.X, o.Y, o.VX, o.VY, o.Dir, o.Pri, o.HP,
                          int32_t{o.Visible}}) {
    f.Add(v);
  }
  // clang-format on
}

void AddSprite(Fnv& f, const SpriteSlot& spr) {
  f.Add(spr.Shape);
  f.Add(spr.Level);
  f.Add(spr.Visible);
}

}  // namespace

uint64_t StateHash(const WorldState& w) {
  Fnv f;
  AddWorld(f, w);
  for (size_t s = 0; s < w.objects.size(); ++s) {
    const GameObject& o = w.objects[s];
    if (o.Used == 0) continue;
    AddObject(f, s, o);
    // Spr is -1 for an object without a sprite; the range check keeps such a value from indexing
    // the array.
    if (o.Spr >= 0 && o.Spr < kSpriteSlots) AddSprite(f, w.sprites[static_cast<size_t>(o.Spr)]);
  }
  return f.Value();
}

}  // namespace xelto
