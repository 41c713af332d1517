// The enemy-side behaviours: bullets, spawners and formations, the stage enemies and the boss.
#pragma once

#include <array>
#include <cstdint>

#include "world/GmGame.h"

namespace xelto {

void GmEnemyBullet(GmGame& g, TGmObj& obj);     // type 14
void GmBossBullet(GmGame& g, TGmObj& obj);      // type 32
void GmEnemySpawner(GmGame& g, TGmObj& obj);    // type 18
void GmEnemyFormation(GmGame& g, TGmObj& obj);  // type 8
void GmEnemyWave(GmGame& g, TGmObj& obj);       // type 3

void GmEnemyHoming(GmGame& g, TGmObj& obj);  // type 13
void GmEnemyHover(GmGame& g, TGmObj& obj);   // type 15
void GmEnemyDive(GmGame& g, TGmObj& obj);    // type 16
void GmEnemyZigzag(GmGame& g, TGmObj& obj);  // type 17
void GmEnemySine(GmGame& g, TGmObj& obj);    // type 19
void GmEnemyLoop(GmGame& g, TGmObj& obj);    // type 20

void GmBoss(GmGame& g, TGmObj& obj);           // type 29
void GmBossPart(GmGame& g, TGmObj& obj);       // types 21..28
void GmBossMissile(GmGame& g, TGmObj& obj);    // type 30
void GmMissileSmoke(GmGame& g, TGmObj& obj);   // type 31

// One step of turning direction d toward direction a, the shorter way round.
int32_t GmSteerStep(int32_t d, int32_t a);

}  // namespace xelto
