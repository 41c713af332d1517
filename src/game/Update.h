// The frame update of the object world: the stage event step, then every live object in rising
// slot order through the behaviour of its type, its sprite, enemy fire, the collisions and the
// cull. It sits above every behaviour, so that no behaviour includes what calls it.
#pragma once

#include "world/Game.h"

namespace xelto {

// One frame of the object world: the stage event step, then every live slot in rising order.
void UpdateObjects(Game& g);

// The stage event step (first step of UpdateObjects).
void StageStep(Game& g);

// Shared enemy fire, run for every live enemy-side object each frame.
void EnemyFire(Game& g, GameObject& obj);
// True when the centre lies outside the screen: an enemy there neither fires nor counts.
bool OutOfField(const GameObject& obj);

}  // namespace xelto
