// The hash of the game's state: what a replay checks every 300 frames and after its last.
//
// It covers everything that decides how the game goes on, in this order:
//   - of GmWorld: GmState, GmStateCnt, GmScore, GmLeft, GmRank, GmScrollSpeed, GmBtnShot,
//     GmBtnDash, GmEventIndex, GmEventTime, GmEventFrame, GmRandSeed, FBgCnt, FStickLatch,
//     FButtonLatch, GmBgFront.X, GmBgFront.Y, GmBgBack.X, GmBgBack.Y, and FSavedState while
//     the game is paused (only the pause reads it);
//   - of each live object (Used), in slot order: its slot and every other field of TGmObj;
//   - of the sprite slot a live object owns: Shape, Level and Visible.
// It leaves out what cannot change the game: GmHiScore (a replay plays the same whatever the
// hi score was), GmTestFlg and the debug overlay's counters GmObjCount, GmSprCount, FFps, FFpsCnt,
// FFpsTick, the pacing switches F60fps and F60fps2, the clock GmLastTick, FSavedState outside the
// pause, the objects that are not live, the sprites' X and Y (they follow from their objects) and
// the sprite slots no live object owns.
//
// A change to this list changes the hash of every recorded replay: they would all be refused.
#pragma once

#include <cstdint>

#include "world/GmGlobal.h"

namespace xelto {

uint64_t GmStateHash(const GmWorld& w);

}  // namespace xelto
