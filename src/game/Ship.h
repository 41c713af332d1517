// The player's ship and the short-lived player-side objects.
#pragma once

#include "world/Game.h"

namespace xelto {

void PlayerShip(Game& g, GameObject& obj);   // type 1
void PlayerShot(Game& g, GameObject& obj);   // types 2, 10, 11
void DashImage(Game& g, GameObject& obj);    // type 9
void MuzzleFlash(Game& g, GameObject& obj);  // type 4
void PowerItem(Game& g, GameObject& obj);    // type 7
void Explosion(Game& g, GameObject& obj);    // type 5
void Spark(Game& g, GameObject& obj);        // type 6
void PickupLabel(Game& g, GameObject& obj);  // type 12

}  // namespace xelto
