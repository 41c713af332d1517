// Shared game globals and constant tables: the object record and array, the object type table,
// the stage event table and every piece of mutable game state.
//
// All mutable state lives in WorldState, a plain struct that copies as a whole: a copy is a save
// state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "render/SpriteSlots.h"

namespace xelto {

inline constexpr int32_t kScreenW = 320;
inline constexpr int32_t kScreenH = 240;

// Object slots: 0 the ship, 1..32 the player side, 33..511 the enemy side.
inline constexpr int32_t kObjSlots = 512;
inline constexpr int32_t kPlayerSideFirst = 1;
inline constexpr int32_t kPlayerSideLast = 32;
inline constexpr int32_t kEnemySideFirst = 33;
inline constexpr int32_t kMaxEvents = 512;

// One game object: 32 words, in this order. Positions and velocities are in 1/32 pixel.
//
// Each kind makes its own use of the counters. The uses that several files or several kinds share
// are named below the words; a kind's other words are named by its view beside its behaviour
// (game/Ship.h, game/Enemies.h). The names are functions, not fields: the record keeps its 32
// words in their order, so the state hash, the trace and every file see it as before.
struct GameObject {
  int32_t Index;   // own slot number
  int32_t Parent;  // related slot (creator, formation, core); a spawner's release interval
  uint8_t Used;    // 1 = live
  int32_t Kind;    // object type 0..32
  int32_t Spr;     // owned sprite slot, -1 = none
  int32_t Shape;   // base shape from the type table
  int32_t Anim;    // shape offset (animation frame); an item's sort
  int32_t Mode;    // behaviour phase
  int32_t Latch;   // the ship's dash latch
  int32_t Work1, Work2, Work3, Work4, Work5, Work6;  // spare, cleared at creation
  int32_t Cnt, Cnt2, Cnt3, Cnt4, Cnt5, Cnt6, Cnt7;   // counters, each kind's own
  int32_t FireCnt;  // enemy fire counter; the boss arms' spread timer
  int32_t Flash;    // blink timer: sprite hidden while odd
  int32_t X, Y;     // centre
  int32_t VX, VY;   // velocity
  int32_t Dir;      // direction 0..63; a spawner's type; a label's number
  int32_t Pri;      // sprite priority 1..7, 0 once deleted
  int32_t HP;       // hit points: -1 indestructible, 0 not a target
  uint8_t Visible;  // 1 = may be shown

  // The ship (slot 0). Its shots still flying, the shot meter: a volley adds its shots and the end
  // of each takes one off. While the ship waits off the screen it counts the wait on from there.
  int32_t& ShotMeter() { return Cnt; }
  int32_t ShotMeter() const { return Cnt; }
  // Frames until the held shot button fires again.
  int32_t& FireCooldown() { return Cnt2; }
  int32_t FireCooldown() const { return Cnt2; }
  // Whole volleys allowed on the screen at once: 2 for a new ship, up to 4 with items.
  int32_t& Volleys() { return Cnt3; }
  int32_t Volleys() const { return Cnt3; }
  // Frames of the dash still to come.
  int32_t& DashFrames() { return Cnt4; }
  int32_t DashFrames() const { return Cnt4; }
  // Frames since the dash's last afterimage; one is left every third frame.
  int32_t& DashImageTimer() { return Cnt5; }
  int32_t DashImageTimer() const { return Cnt5; }
  // The main weapon: 1 small, 2 medium, 3 large shots.
  int32_t& Weapon() { return Cnt6; }
  int32_t Weapon() const { return Cnt6; }
  // Shots in a volley: the main shot, then a side shot upwards, then one downwards.
  int32_t& ShotsPerVolley() { return Cnt7; }
  int32_t ShotsPerVolley() const { return Cnt7; }

  // The spawner and the formation: the frames since their last release, and the releases so far.
  int32_t& ReleaseTimer() { return Cnt; }
  int32_t ReleaseTimer() const { return Cnt; }
  int32_t& Released() { return Cnt2; }
  int32_t Released() const { return Cnt2; }
  // The formation: its members that the player shot down, and those that ended otherwise.
  int32_t& MembersDown() { return Cnt3; }
  int32_t MembersDown() const { return Cnt3; }
  int32_t& MembersLost() { return Cnt4; }
  int32_t MembersLost() const { return Cnt4; }

  // The kinds that keep nothing but the pace of their pictures (the muzzle flash, the explosion,
  // the spark, both bullets, the diving enemy, the missile's smoke): the frames since the last.
  int32_t& PictureTimer() { return Cnt; }
  int32_t PictureTimer() const { return Cnt; }
};

// The names add no data: the record stays plain words that copy as a whole.
static_assert(std::is_trivially_copyable_v<GameObject> && std::is_standard_layout_v<GameObject>);

// The object types, each named once: the rows of kObjectTypes, the Kind of a GameObject, the type
// of a stage event below 1000.
enum ObjectKind : int32_t {
  kKindNone,          //  0 never created
  kKindShip,          //  1 the player's ship
  kKindShotMedium,    //  2 ship's shot: medium, and the side shots
  kKindWave,          //  3 wave enemy, a formation's member
  kKindMuzzleFlash,   //  4
  kKindExplosion,     //  5
  kKindSpark,         //  6 hit spark
  kKindItem,          //  7 power-up item
  kKindFormation,     //  8 releases five wave enemies
  kKindDashImage,     //  9 dash afterimage
  kKindShotLarge,     // 10 ship's shot: large
  kKindShotSmall,     // 11 ship's shot: small
  kKindLabel,         // 12 pick-up label
  kKindHoming,        // 13 homing enemy
  kKindBullet,        // 14 enemy bullet
  kKindHover,         // 15 hovering large enemy
  kKindDive,          // 16 diving enemy
  kKindZigzag,        // 17 zigzag enemy
  kKindSpawner,       // 18 releases enemies of one type
  kKindSine,          // 19 sine enemy
  kKindLoop,          // 20 looping enemy
  kKindArmUpper,      // 21 boss arm, upper
  kKindArmLower,      // 22 boss arm, lower
  kKindShieldUpper1,  // 23 boss shields, from the inside out
  kKindShieldLower1,  // 24
  kKindShieldUpper2,  // 25
  kKindShieldLower2,  // 26
  kKindShieldUpper3,  // 27
  kKindShieldLower3,  // 28
  kKindBossCore,      // 29
  kKindMissile,       // 30 boss missile
  kKindSmoke,         // 31 missile smoke puff
  kKindBossBullet,    // 32 boss-arm bullet
  kTypeCount
};

// The sound effects (the sound channels 0..3).
enum SoundEffect : int32_t {
  kSoundExplosion,  // 0 a kill, a lost ship, the boss's bursts
  kSoundShot,       // 1 a volley of the ship
  kSoundPowerUp,    // 2 an item collected
  kSoundTick,       // 3 the rank stepped, a bullet turned back
  kSoundCount
};

// The music tracks, by the names the music player knows them by.
enum MusicTrack : int32_t { kTrackStage, kTrackBoss, kTrackClear, kTrackCount };
inline constexpr std::array<const char*, kTrackCount> kTrackNames = {"odn201", "odn202", "odn203"};
// cppcheck-suppress CastIntegerToAddressAtReturn ; a name from the table, not an integer
constexpr const char* TrackName(MusicTrack t) { return kTrackNames[static_cast<size_t>(t)]; }

// One row of the object type table.
struct ObjectType {
  int32_t BaseShape;     // shape at creation
  int32_t HitPoints;     // -1 indestructible, 0 not a target; damage dealt by player-side types
  int32_t Priority;      // sprite level 1..7
  int32_t Contact;       // touching the ship: 0 nothing, 1 harmful, 2 item
  int32_t InsetX;        // hit box shrunk by this at left and right
  int32_t InsetY;        // hit box shrunk by this at top and bottom
  int32_t Score;         // points (times the rank for a kill)
  int32_t Side;          // 0 neutral, 1 enemy bullet, 2 enemy
  int32_t FirePattern;   // 0 none, 1 aimed, 2 three-way, 3 five-way
  int32_t FireInterval;  // fires when FireCnt exceeds FireInterval * 10 / rank
  int32_t NoCull;        // 1 = never removed for being off the screen
  int32_t DirUse;        // what its Dir holds (DirUse): the stage loader checks it
  int32_t ParentUse;     // what its Parent names (ParentUse)
};

// What a type's Dir word holds.
enum DirUse : int32_t {
  kDirFree = 0,     // nothing read through it
  kDirHeading = 1,  // a direction 0..63: it steers, aims or picks a picture with it
  kDirType = 2,     // the type it releases, 1..32 (the spawner)
};

// What a type's Parent word names.
enum ParentUse : int32_t {
  kParentNone = 0,       // nothing (or a number of its own: a spawner's interval)
  kParentShip = 1,       // the ship whose shot meter counts it, told of its end
  kParentFormation = 2,  // the formation told of its end
  kParentCore = 3,       // the boss core it follows
};

// clang-format off
inline constexpr std::array<ObjectType, kTypeCount> kObjectTypes = {{
  //Shape  HP  Pri Cont InX InY  Score Side Fire Intv NoCull Dir Parent
  {   0,    0,  0,  0,   0,  0,     0,  0,   0,   0,  0,     0,  0 },  //  0 none (never created)
  {   0,    0,  4,  0,   8, 10,     0,  0,   0,   0,  0,     0,  0 },  //  1 the player's ship
  {   5,    2,  3,  0,   0,  0,     0,  0,   0,   0,  0,     1,  1 },  //  2 ship's shot: medium, and the side shots
  {  60,    2,  4,  1,   8,  8,   100,  2,   1,  60,  0,     1,  2 },  //  3 wave enemy (formation member)
  {   3,    0,  3,  0,   0,  0,     0,  0,   0,   0,  0,     0,  0 },  //  4 muzzle flash
  {  16,    0,  6,  0,   0,  0,     0,  0,   0,   0,  0,     1,  0 },  //  5 explosion
  {   6,    0,  5,  0,   0,  0,     0,  0,   0,   0,  0,     0,  0 },  //  6 hit spark
  {  12,    0,  3,  2,   0,  0,   500,  0,   0,   0,  0,     0,  0 },  //  7 power-up item
  {   0,    0,  3,  0,   0,  0,     0,  0,   0,   0,  0,     0,  0 },  //  8 formation (releases five wave enemies)
  {   2,    4,  3,  0,   0,  0,     0,  0,   0,   0,  0,     0,  0 },  //  9 dash afterimage
  {  40,    3,  3,  0,   0,  0,     0,  0,   0,   0,  0,     1,  1 },  // 10 ship's shot: large
  {  41,    1,  3,  0,   0,  0,     0,  0,   0,   0,  0,     1,  1 },  // 11 ship's shot: small
  {  42,    0,  7,  0,   0,  0,     0,  0,   0,   0,  0,     1,  0 },  // 12 pick-up label
  {  24,    4,  4,  1,   8,  8,   100,  2,   2,  20,  0,     1,  0 },  // 13 homing enemy
  {  49,    1,  3,  1,   4,  4,     0,  1,   0,   0,  0,     1,  0 },  // 14 enemy bullet
  {  57,   48,  4,  1,  16, 16,  1000,  2,   3,  20,  0,     1,  0 },  // 15 hovering large enemy
  {  47,    2,  4,  1,   8,  8,   100,  2,   1,  20,  0,     0,  0 },  // 16 diving enemy
  {  67,    2,  4,  1,   8,  8,   200,  2,   1,  20,  0,     0,  0 },  // 17 zigzag enemy
  {   0,    0,  3,  0,   0,  0,     0,  0,   1,  20,  0,     2,  0 },  // 18 spawner
  {  65,    2,  4,  1,   8,  8,   400,  2,   1,  20,  0,     1,  0 },  // 19 sine enemy
  {  72,    2,  4,  1,   8,  8,   400,  2,   1,  20,  0,     1,  0 },  // 20 looping enemy
  {  88,   96,  4,  1,   8,  8,  1000,  2,   0,   0,  1,     0,  3 },  // 21 boss arm, upper
  {  92,   96,  4,  1,   8,  8,  1000,  2,   0,   0,  1,     0,  3 },  // 22 boss arm, lower
  {  89,   -1,  4,  1,   8,  8,  1000,  2,   0,   0,  1,     0,  3 },  // 23 boss shield, upper
  {  93,   -1,  4,  1,   8,  8,  1000,  2,   0,   0,  1,     0,  3 },  // 24 boss shield, lower
  {  90,   -1,  4,  1,   8,  8,  1000,  2,   0,   0,  1,     0,  3 },  // 25 boss shield, upper
  {  94,   -1,  4,  1,   8,  8,  1000,  2,   0,   0,  1,     0,  3 },  // 26 boss shield, lower
  {  91,   -1,  4,  1,   8,  8,  1000,  2,   0,   0,  1,     0,  3 },  // 27 boss shield, upper
  {  95,   -1,  4,  1,   8,  8,  1000,  2,   0,   0,  1,     0,  3 },  // 28 boss shield, lower
  {  96,  128,  3,  1,   8,  8, 10000,  2,   0,   0,  1,     1,  0 },  // 29 boss core
  { 101,    2,  2,  1,   8,  8,   400,  2,   0,   0,  0,     1,  0 },  // 30 boss missile
  {  97,    0,  1,  0,   0,  0,     0,  2,   0,   0,  0,     0,  0 },  // 31 missile smoke puff
  { 117,    1,  3,  1,   4,  4,     0,  1,   0,   0,  0,     1,  0 },  // 32 boss-arm bullet
}};
// clang-format on

// The row of a type number, or row 0 for a number outside the table (which has no behaviour,
// no priority and no fire pattern).
constexpr const ObjectType& TypeOf(int32_t kind) {
  return kObjectTypes[kind >= 0 && kind < kTypeCount ? static_cast<size_t>(kind) : 0];
}

// The stage's commands: an event of one of these types changes the stage instead of creating an
// object; a type of 1003 or more does nothing.
enum StageCommand : int32_t {
  kCmdFirst = 1000,
  kCmdScroll = 1000,     // the front layer's scroll speed becomes X
  kCmdFadeMusic = 1001,  // the music fades out
  kCmdBossMusic = 1002,  // the boss's track
};

// A stage event: one line of the stage file.
struct StageEvent {
  int32_t Time;    // stage clock value (one step = 16 frames)
  int32_t Kind;    // type to create (ObjectKind), or a command (StageCommand)
  int32_t X, Y;    // centre in pixels; command 1000: the new scroll speed in X
  int32_t Dir;     // the new object's Dir
  int32_t Parent;  // the new object's Parent
  int32_t VX;      // the new object's VX
};

struct StageScript {
  std::array<StageEvent, kMaxEvents> events{};
  int32_t eventCount = 0;
};

// Scroll position of a background layer, in pixels.
struct LayerScroll {
  int32_t X, Y;
};

// Every piece of mutable game state. Plain data, all zero at program start.
// One bit a slot, bit s % 64 of word s / 64: which object or sprite slots are taken.
using SlotBits = std::array<uint64_t, kObjSlots / 64>;
static_assert(kSpriteSlots == kObjSlots);

struct WorldState {
  std::array<GameObject, kObjSlots> objects;
  std::array<SpriteSlot, kSpriteSlots> sprites;
  // The object records that are live (Used) and the sprite slots that are owned (Level not 0),
  // kept by the creation and the deletion of objects, so that a new object finds the first free
  // slot of its pool, and the collisions the live shots, without visiting every record.
  SlotBits objectsTaken, spritesTaken;
  LayerScroll frontLayer, rearLayer;

  int32_t state;  // 0 title, 1 stage start, 2 playing, 3 game over, 4 stage clear, 5 pause
  int32_t bannerFrames;
  int32_t score, hiScore, shipsLeft, rank;
  int32_t scrollSpeed;
  int32_t shotButton, dashButton;
  uint8_t debugOverlay;
  int32_t objectCount, spriteCount;
  int32_t eventIndex, stageClock, stageFrame;
  uint32_t seed;

  // Fields of the main window that affect play or what is shown.
  int32_t rearLayerCount;
  int32_t pausedState;
  uint8_t stickLatch, buttonLatch;
  uint8_t pace16ms, waitVBlank;
  uint32_t lastPaceTick;
  int32_t fps, fpsFrames;
  uint32_t fpsTick;
};

// The game states (WorldState::state).
enum GameState : int32_t {
  kStateTitle,  // 0 the title screen
  kStateStart,  // 1 the start banner
  kStatePlay,   // 2 play
  kStateOver,   // 3 the game over banner
  kStateClear,  // 4 the stage clear banner
  kStatePause,  // 5 the pause screen
};

}  // namespace xelto
