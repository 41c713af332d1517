// The player's ship and the short-lived player-side objects.
#pragma once

#include <cstdint>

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

// What a kind keeps in its words, by name: a view of references into one object, made where a
// behaviour starts and gone when it ends. The ship's own words, and the picture timer of the
// muzzle flash, the explosion and the spark, are named on GameObject.

// The dash afterimage.
struct DashImageWords {
  int32_t& age;  // updates so far: it is shown for 16 and gone on the 17th
  static DashImageWords Of(GameObject& o) { return {.age = o.Cnt}; }
};

// The power-up item; its sort is its Anim.
struct ItemWords {
  int32_t& turnTimer;  // frames since its heading last turned; it turns every third frame
  int32_t& heading;    // the direction it takes at its next turn, one step counter-clockwise
  int32_t& sortTimer;  // frames since its sort last changed; it changes every 121st frame
  static ItemWords Of(GameObject& o) {
    return {.turnTimer = o.Cnt, .heading = o.Cnt2, .sortTimer = o.Cnt3};
  }
};

}  // namespace xelto
