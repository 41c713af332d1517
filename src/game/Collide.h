// Collisions, damage and scoring; screen bounds and the off-screen cull.
#pragma once

#include "lib/Rect.h"
#include "world/Game.h"

namespace xelto {

// The hit box of an object: its sprite's current shape rectangle shrunk by its type's insets.
Rect HitBox(const Game& g, const GameObject& obj);

// An enemy-side object against the ship: harm, or an item collected.
void HitShip(Game& g, GameObject& obj);
// An enemy-side object against every live player-side object of slots 1..32, with the boxes
// of g.shotBoxes where it has them.
void HitByShots(Game& g, GameObject& obj);
// The hit boxes of the live shots now, for the frame update's walk of the enemy side.
void TakeShotBoxes(const Game& g, ShotBoxes& out);

// Deletes an object that has wandered more than four shape sizes beyond the screen.
void Cull(Game& g, GameObject& obj);
// True when the next step X + VX (Y + VY) would put the centre within half a shape of an edge.
bool EdgeHitX(const Game& g, const GameObject& obj);
bool EdgeHitY(const Game& g, const GameObject& obj);

// Width and height of the shape that the object's sprite slot holds now (0 without a slot).
int32_t SpriteWidth(const Game& g, const GameObject& obj);
int32_t SpriteHeight(const Game& g, const GameObject& obj);

}  // namespace xelto
