/*
 * Condenses the world into one 64-bit number by feeding its values to a running hash in a fixed
 * order: world scalars first, then the live objects by ascending slot, each followed by its sprite
 * entry if it has one. Free slots are skipped, so values left over from deleted objects do not
 * affect the result.
 */
#include "world/StateHash.h"

#include "lib/Fingerprint.h"

namespace xelto {

namespace {

void AddWorld(Fnv& f, const GmWorld& w) {
  for (const int64_t v :
       {int64_t{w.GmState}, int64_t{w.GmStateCnt}, int64_t{w.GmScore}, int64_t{w.GmLeft},
        int64_t{w.GmRank}, int64_t{w.GmScrollSpeed}, int64_t{w.GmBtnShot}, int64_t{w.GmBtnDash},
        int64_t{w.GmEventIndex}, int64_t{w.GmEventTime}, int64_t{w.GmEventFrame},
        int64_t{w.GmRandSeed}, int64_t{w.FBgCnt}, int64_t{w.FStickLatch}, int64_t{w.FButtonLatch},
        int64_t{w.GmBgFront.X}, int64_t{w.GmBgFront.Y}, int64_t{w.GmBgBack.X},
        int64_t{w.GmBgBack.Y}}) {
    f.Add(v);
  }
  // The saved state counts only during a pause; otherwise a stale value here cannot make two
  // worlds differ.
  if (w.GmState == kStatePause) f.Add(w.FSavedState);
}

void AddObject(Fnv& f, size_t slot, const TGmObj& o) {
  f.Add(static_cast<int64_t>(slot));
  // Every field of TGmObj in its order but Used (only live objects come here).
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

void AddSprite(Fnv& f, const TDDDDSprReg& spr) {
  f.Add(spr.Shape);
  f.Add(spr.Level);
  f.Add(spr.Visible);
}

}  // namespace

uint64_t GmStateHash(const GmWorld& w) {
  Fnv f;
  AddWorld(f, w);
  for (size_t s = 0; s < w.GmObjs.size(); ++s) {
    const TGmObj& o = w.GmObjs[s];
    if (o.Used == 0) continue;
    AddObject(f, s, o);
    // Spr may be -1, which must not become an index; AddObject has already hashed the number
    // itself.
    if (o.Spr >= 0 && o.Spr < kSpriteSlots) AddSprite(f, w.GmSprites[static_cast<size_t>(o.Spr)]);
  }
  return f.Value();
}

}  // namespace xelto
