// The enemy-side behaviours: bullets, spawners and formations, the stage enemies and the boss.
#pragma once

#include <array>
#include <cstdint>

#include "world/GmGame.h"

namespace xelto {

void GmEnemyBullet(GmGame& g, TGmObj& obj);     // kKindBullet
void GmBossBullet(GmGame& g, TGmObj& obj);      // kKindBossBullet
void GmEnemySpawner(GmGame& g, TGmObj& obj);    // kKindSpawner
void GmEnemyFormation(GmGame& g, TGmObj& obj);  // kKindFormation
void GmEnemyWave(GmGame& g, TGmObj& obj);       // kKindWave

void GmEnemyHoming(GmGame& g, TGmObj& obj);  // kKindHoming
void GmEnemyHover(GmGame& g, TGmObj& obj);   // kKindHover
void GmEnemyDive(GmGame& g, TGmObj& obj);    // kKindDive
void GmEnemyZigzag(GmGame& g, TGmObj& obj);  // kKindZigzag
void GmEnemySine(GmGame& g, TGmObj& obj);    // kKindSine
void GmEnemyLoop(GmGame& g, TGmObj& obj);    // kKindLoop

void GmBoss(GmGame& g, TGmObj& obj);          // kKindBossCore
void GmBossPart(GmGame& g, TGmObj& obj);      // kKindArmUpper .. kKindShieldLower3
void GmBossMissile(GmGame& g, TGmObj& obj);   // kKindMissile
void GmMissileSmoke(GmGame& g, TGmObj& obj);  // kKindSmoke

// The phases of the enemies that have them, kept in their Mode word; every object starts in the
// first.
// The formation: releasing its five members, then only waiting for their ends.
enum GmFormationMode : int32_t { kFormationReleasing, kFormationReleased };
// The hovering enemy: entering from the right, swinging up and down in place, leaving left.
enum GmHoverMode : int32_t { kHoverEnter, kHoverSwing, kHoverLeave };
// The diving enemy: flying level until it passes x 240, then on the course it took there.
enum GmDiveMode : int32_t { kDiveLevel, kDiveAimed };
// The looping enemy: flying straight, one full turn in place, turning on to face the ship.
enum GmLoopMode : int32_t { kLoopStraight, kLoopSpin, kLoopFaceShip };

// One step of turning direction d toward direction a, the shorter way round.
int32_t GmSteerStep(int32_t d, int32_t a);

}  // namespace xelto
