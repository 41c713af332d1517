// The hash of the game's state: what a replay checks every 300 frames and after its last.
//
// It covers everything that decides how the game goes on, in this order:
//   - of WorldState: state, bannerFrames, score, shipsLeft, rank, scrollSpeed, shotButton,
//     dashButton, eventIndex, stageClock, stageFrame, seed, rearLayerCount, stickLatch,
//     buttonLatch, frontLayer.X, frontLayer.Y, rearLayer.X, rearLayer.Y, and pausedState while
//     the game is paused (only the pause reads it);
//   - of each live object (Used), in slot order: its slot and every other field of GameObject;
//   - of the sprite slot a live object owns: Shape, Level and Visible.
// It leaves out what cannot change the game: hiScore (a replay plays the same whatever the
// hi score was), debugOverlay and the debug overlay's counters objectCount, spriteCount, fps,
// fpsFrames, fpsTick, the pacing switches pace16ms and waitVBlank, the clock lastPaceTick,
// pausedState outside the pause, the objects that are not live, the sprites' X and Y (they follow
// from their objects) and the sprite slots no live object owns.
//
// A change to this list changes the hash of every recorded replay: they would all be refused.
#pragma once

#include <cstdint>

#include "world/World.h"

namespace xelto {

uint64_t StateHash(const WorldState& w);

}  // namespace xelto
