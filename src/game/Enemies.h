// The enemy-side behaviours: bullets, spawners and formations, the stage enemies and the boss.
#pragma once

#include <array>
#include <cstdint>

#include "world/Game.h"

namespace xelto {

void EnemyBullet(Game& g, GameObject& obj);     // kKindBullet
void BossBullet(Game& g, GameObject& obj);      // kKindBossBullet
void EnemySpawner(Game& g, GameObject& obj);    // kKindSpawner
void EnemyFormation(Game& g, GameObject& obj);  // kKindFormation
void WaveEnemy(Game& g, GameObject& obj);       // kKindWave

void HomingEnemy(Game& g, GameObject& obj);  // kKindHoming
void HoverEnemy(Game& g, GameObject& obj);   // kKindHover
void DiveEnemy(Game& g, GameObject& obj);    // kKindDive
void ZigzagEnemy(Game& g, GameObject& obj);  // kKindZigzag
void SineEnemy(Game& g, GameObject& obj);    // kKindSine
void LoopEnemy(Game& g, GameObject& obj);    // kKindLoop

void BossCore(Game& g, GameObject& obj);      // kKindBossCore
void BossPart(Game& g, GameObject& obj);      // kKindArmUpper .. kKindShieldLower3
void BossMissile(Game& g, GameObject& obj);   // kKindMissile
void MissileSmoke(Game& g, GameObject& obj);  // kKindSmoke

// The phases of the enemies that have them, kept in their Mode word; every object starts in the
// first.
// The formation: releasing its five members, then only waiting for their ends.
enum FormationMode : int32_t { kFormationReleasing, kFormationReleased };
// The hovering enemy: entering from the right, swinging up and down in place, leaving left.
enum HoverMode : int32_t { kHoverEnter, kHoverSwing, kHoverLeave };
// The diving enemy: flying level until it passes x 240, then on the course it took there.
enum DiveMode : int32_t { kDiveLevel, kDiveAimed };
// The looping enemy: flying straight, one full turn in place, turning on to face the ship.
enum LoopMode : int32_t { kLoopStraight, kLoopSpin, kLoopFaceShip };

// One step of turning direction d toward direction a, the shorter way round.
int32_t SteerStep(int32_t d, int32_t a);

}  // namespace xelto
