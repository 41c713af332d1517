// The player's ship and the short-lived player-side objects.
#pragma once

#include "world/GmGame.h"

namespace xelto {

void GmMyShip(GmGame& g, TGmObj& obj);       // type 1
void GmMyShot(GmGame& g, TGmObj& obj);       // types 2, 10, 11
void GmDashImage(GmGame& g, TGmObj& obj);    // type 9
void GmMuzzleFlash(GmGame& g, TGmObj& obj);  // type 4
void GmPowerItem(GmGame& g, TGmObj& obj);    // type 7
void GmExplosion(GmGame& g, TGmObj& obj);    // type 5
void GmSpark(GmGame& g, TGmObj& obj);        // type 6
void GmPickupLabel(GmGame& g, TGmObj& obj);  // type 12

}  // namespace xelto
