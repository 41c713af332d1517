// Collisions, damage and scoring; screen bounds and the off-screen cull.
#pragma once

#include "lib/Rect.h"
#include "world/GmGame.h"

namespace xelto {

// The hit box of an object: its sprite's current shape rectangle shrunk by its type's insets.
Rect GmHitBox(const GmGame& g, const TGmObj& obj);

// An enemy-side object against the ship: harm, or an item collected.
void GmHitPlayer(GmGame& g, TGmObj& obj);
// An enemy-side object against every live player-side object of slots 1..32, with the boxes
// of g.shotBoxes where it has them.
void GmHitByShots(GmGame& g, TGmObj& obj);
// The hit boxes of the live shots now, for the frame update's walk of the enemy side.
void GmTakeShotBoxes(const GmGame& g, GmShotBoxes& out);

// Deletes an object that has wandered more than four shape sizes beyond the screen.
void GmObjCull(GmGame& g, TGmObj& obj);
// True when the next step X + VX (Y + VY) would put the centre within half a shape of an edge.
bool GmEdgeHitX(const GmGame& g, const TGmObj& obj);
bool GmEdgeHitY(const GmGame& g, const TGmObj& obj);
// True when the centre lies outside the screen.
bool GmOutOfField(const TGmObj& obj);

// Width and height of the shape that the object's sprite slot holds now (0 without a slot).
int32_t GmSprWidth(const GmGame& g, const TGmObj& obj);
int32_t GmSprHeight(const GmGame& g, const TGmObj& obj);

}  // namespace xelto
