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

// What a kind keeps in its words, by name: a view of references into one object, made where a
// behaviour starts and gone when it ends. The words that the releasers, the formation and the
// kinds with only a picture timer keep are named on GameObject.

// The wave enemy, a formation's member.
struct WaveWords {
  int32_t& phaseTimer;    // frames since its sine phase (its Dir) last stepped, every third frame
  int32_t& pictureTimer;  // frames since its last picture; a new one every fifth frame
  int32_t& pictureStep;   // where it stands in its table of pictures
  static WaveWords Of(GameObject& o) {
    return {.phaseTimer = o.Cnt, .pictureTimer = o.Cnt2, .pictureStep = o.Cnt3};
  }
};

// The homing enemy.
struct HomingWords {
  int32_t& turnTimer;  // frames since its last turn toward the ship; it turns on the fifth
  int32_t& age;        // frames since it appeared; it stops turning at 600
  static HomingWords Of(GameObject& o) { return {.turnTimer = o.Cnt, .age = o.Cnt3}; }
};

// The hovering large enemy.
struct HoverWords {
  int32_t& swingTimer;    // frames since its swing phase (its Dir) last stepped, every fifth frame
  int32_t& pictureTimer;  // frames since its core's last picture; a new one every third frame
  int32_t& pictureStep;   // where it stands in its table of pictures
  int32_t& swingTime;     // frames swung so far; it leaves after 600
  static HoverWords Of(GameObject& o) {
    return {
        .swingTimer = o.Cnt2, .pictureTimer = o.Cnt3, .pictureStep = o.Cnt4, .swingTime = o.Cnt5};
  }
};

// The zigzag enemy.
struct ZigzagWords {
  int32_t& courseTimer;   // frames since it last changed course; it changes every 61st frame
  int32_t& course;        // which of its courses it takes next, the last one kept for good
  int32_t& pictureTimer;  // frames since its blades' last picture; a new one every fifth frame
  int32_t& pictureStep;   // where it stands in its table of pictures
  static ZigzagWords Of(GameObject& o) {
    return {.courseTimer = o.Cnt, .course = o.Cnt2, .pictureTimer = o.Cnt3, .pictureStep = o.Cnt4};
  }
};

// The sine enemy.
struct SineWords {
  int32_t& pictureTimer;  // frames since its last picture; a new one every third frame
  int32_t& phaseTimer;    // frames since its sine phase (its Dir) last stepped, every second frame
  static SineWords Of(GameObject& o) { return {.pictureTimer = o.Cnt, .phaseTimer = o.Cnt2}; }
};

// The looping enemy.
struct LoopWords {
  int32_t& legTimer;        // frames flown straight since the last loop; in the spin, its frames
  int32_t& notedHeading;    // the direction of the ship, noted when the spin ends
  int32_t& straightFrames;  // all its frames flown straight; no loop starts from the 600th on
  static LoopWords Of(GameObject& o) {
    return {.legTimer = o.Cnt, .notedHeading = o.Cnt2, .straightFrames = o.Cnt3};
  }
};

// The boss core. One word serves two ends in the death sequence, so it has two names here.
struct BossCoreWords {
  int32_t& stepTimer;     // frames since the circle's last step, one every third frame; in the
                          // death sequence since the last burst, then the end's three frames
  int32_t& phaseTimer;    // frames of its phase so far: the circle, the chase, missiles, the pause
  int32_t& bursts;        // in the death sequence, the bursts so far (the phase timer's word)
  int32_t& missileTimer;  // frames since its last missile
  int32_t& aimTimer;      // frames since its last aimed bullet
  static BossCoreWords Of(GameObject& o) {
    return {
        .stepTimer = o.Cnt,
        .phaseTimer = o.Cnt2,
        .bursts = o.Cnt2,
        .missileTimer = o.Cnt3,
        .aimTimer = o.Cnt7,
    };
  }
};

// The boss's arms and shields; the arms keep their spread timer in FireCnt.
struct BossPartWords {
  int32_t& swingPhase;  // 0..63: where on its swing it stands, which sets its place by the core
  int32_t& swingTimer;  // frames since the swing last stepped, every second frame
  static BossPartWords Of(GameObject& o) { return {.swingPhase = o.Cnt, .swingTimer = o.Cnt2}; }
};

// The boss's homing missile.
struct MissileWords {
  int32_t& turnTimer;   // frames since its last turn toward the ship; it turns on the third
  int32_t& age;         // frames since it was launched; it stops turning at 120
  int32_t& smokeTimer;  // frames since its last puff of smoke; a new one every third frame
  static MissileWords Of(GameObject& o) {
    return {.turnTimer = o.Cnt, .age = o.Cnt3, .smokeTimer = o.Cnt4};
  }
};

}  // namespace xelto
