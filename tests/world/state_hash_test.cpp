// The state hash against every field of the world: each field that decides how the game goes on
// changes it, each field left out on purpose does not, and the lists below name every field of
// GmWorld, TGmObj, TDDDDSprReg and GmBgScroll (a field added to one of them and not listed here
// fails the count).
#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string>

#include "world/StateHash.h"

namespace xelto {
namespace {

// The number of fields of an aggregate: the most initializers it takes, each able to become
// anything.
struct AnyField {
  // The target type is deduced from whichever member is being initialized. There is no body
  // because the conversion is only checked for validity in a requires expression and never carried
  // out.
  template <typename T>
  operator T() const;
};

// Call it with T alone; Given grows by one AnyField with each recursion. GmBgScroll accepts one,
// then two, and refuses three, which gives 2. Being consteval, the count is settled while
// compiling.
template <typename T, typename... Given>
consteval size_t FieldCount() {
  // Asks only whether the initialization would be valid. An excess initializer leads to the else
  // branch rather than to a compile error, which is what ends the recursion.
  if constexpr (requires { T{Given{}..., AnyField{}}; }) {
    return FieldCount<T, Given..., AnyField>();
  } else {
    // The refused initializer is not part of Given, so nothing has to be subtracted.
    return sizeof...(Given);
  }
}

constexpr size_t kLive = 7;    // a live object with a sprite
constexpr size_t kDead = 8;    // a slot not in use, its sprite slot still marked
// Not the same number as kLive: the link from object to sprite goes through Spr, and equal indices
// would hide a mix-up of the two.
constexpr size_t kSprite = 9;  // the live object's sprite
// Must differ from kSprite, or the rows that expect a change here to leave the hash alone would
// touch the live object's sprite.
constexpr size_t kLoose = 11;  // a sprite slot no live object owns

// A world in play with one live object that owns a sprite, beside a slot and a sprite slot that
// are not in use.
GmWorld Fixture() {
  // Fields not assigned below keep the value the empty braces give them, so two calls build equal
  // worlds. GmObjTaken and GmSprTaken are not filled in to match the slots.
  GmWorld w{};
  // Play is the state in which FSavedState is expected to be left out; with kStatePause here its
  // first row would contradict its second.
  w.GmState = kStatePlay;
  w.GmRank = 3;
  w.GmBtnDash = 1;
  w.GmRandSeed = 12345;
  w.FSavedState = kStatePlay;
  // Writing through this reference changes the world's slot 7. The initializer below has 32 values
  // in the order of TGmObj's fields, so a new field needs its value at the right place.
  TGmObj& o = w.GmObjs[kLive];
  // clang-format off
  //         Index                         Parent Used Kind Spr                            Shape Anim Mode Latch
  o = TGmObj{static_cast<int32_t>(kLive),  2,     1,   13,  static_cast<int32_t>(kSprite), 24,   1,   2,   1,
  //         Work1..6           Cnt..Cnt7                   FireCnt Flash X     Y     VX   VY  Dir Pri HP Visible
             5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,     3,    3200, 4800, -64, 32, 40, 4,  4, 1};
  // clang-format on
  w.GmObjs[kDead] = o;
  // Done after the copy, which brought Used 1 along. The remaining values stay, so a hash that
  // read dead slots would notice the changes made by BumpDead.
  w.GmObjs[kDead].Used = 0;
  // Moves the dead object off sprite slot 9, so that the live object is the sole one to refer to
  // it.
  w.GmObjs[kDead].Spr = static_cast<int32_t>(kLoose);
  w.GmSprites[kSprite] = {25, 92, 142, 4, 1};
  // Filled with values although no live object refers to it: the hash has to pass it over for want
  // of an owner, not because it is blank.
  w.GmSprites[kLoose] = {49, 10, 20, 3, 1};
  return w;
}

// Unscoped, so the tables can write kIn and kOut without a prefix.
enum Hashed : bool { kOut = false, kIn = true };

// A field, a way to change it and the expected effect. The tables below are lists of these, run
// one by one against the same base world.
struct Row {
  const char* field;  // the field of the struct the row is about
  // Goes in brackets after the field name in a failure message; when empty, the brackets are left
  // out too.
  const char* what;
  // Gets a copy of the fixture and may change more than the named field, as the paused FSavedState
  // row does with GmState.
  void (*change)(GmWorld&);
  Hashed hashed;
};

// Turns a member pointer into a plain function at compile time, so a table row can hold it without
// a capture. It works for fields that ++ accepts.
template <auto Field>
void Bump(GmWorld& w) {
  ++(w.*Field);
}
template <auto Field>
void BumpLive(GmWorld& w) {
  // The object is in use, so the tables expect each field changed this way to alter the hash.
  ++(w.GmObjs[kLive].*Field);
}
template <auto Field>
void BumpDead(GmWorld& w) {
  // Flash goes from 3 to 4 and X from 3200 to 3201, in a slot whose Used is 0.
  ++(w.GmObjs[kDead].*Field);
}
template <auto Field>
void BumpSprite(GmWorld& w) {
  // The slot belongs to the live object through its Spr. X and Y are expected to have no effect
  // even so, unlike Shape, Level and Visible.
  ++(w.GmSprites[kSprite].*Field);
}

// clang-format off
const Row kWorld[] = {
  {"GmState",       "",                         Bump<&GmWorld::GmState>,       kIn},
  {"GmStateCnt",    "",                         Bump<&GmWorld::GmStateCnt>,    kIn},
  {"GmScore",       "",                         Bump<&GmWorld::GmScore>,       kIn},
  {"GmHiScore",     "a replay plays the same whatever the hi score", Bump<&GmWorld::GmHiScore>, kOut},
  {"GmLeft",        "",                         Bump<&GmWorld::GmLeft>,        kIn},
  {"GmRank",        "",                         Bump<&GmWorld::GmRank>,        kIn},
  {"GmScrollSpeed", "",                         Bump<&GmWorld::GmScrollSpeed>, kIn},
  {"GmBtnShot",     "",                         Bump<&GmWorld::GmBtnShot>,     kIn},
  {"GmBtnDash",     "",                         Bump<&GmWorld::GmBtnDash>,     kIn},
  {"GmTestFlg",     "the debug overlay",        Bump<&GmWorld::GmTestFlg>,     kOut},
  {"GmObjCount",    "the overlay's counter",    Bump<&GmWorld::GmObjCount>,    kOut},
  {"GmSprCount",    "the overlay's counter",    Bump<&GmWorld::GmSprCount>,    kOut},
  {"GmEventIndex",  "",                         Bump<&GmWorld::GmEventIndex>,  kIn},
  {"GmEventTime",   "",                         Bump<&GmWorld::GmEventTime>,   kIn},
  {"GmEventFrame",  "",                         Bump<&GmWorld::GmEventFrame>,  kIn},
  {"GmRandSeed",    "",                         Bump<&GmWorld::GmRandSeed>,    kIn},
  {"FBgCnt",        "",                         Bump<&GmWorld::FBgCnt>,        kIn},
  {"FSavedState",   "in play, where nothing reads it", Bump<&GmWorld::FSavedState>, kOut},
  {"FSavedState",   "while paused",
   [](GmWorld& w) { w.GmState = kStatePause; ++w.FSavedState; },                kIn},
  {"FStickLatch",   "",                         Bump<&GmWorld::FStickLatch>,   kIn},
  {"FButtonLatch",  "",                         Bump<&GmWorld::FButtonLatch>,  kIn},
  {"F60fps",        "a pacing switch",          Bump<&GmWorld::F60fps>,        kOut},
  {"F60fps2",       "a pacing switch",          Bump<&GmWorld::F60fps2>,       kOut},
  {"GmLastTick",    "the clock",                Bump<&GmWorld::GmLastTick>,    kOut},
  {"FFps",          "the overlay's frame rate", Bump<&GmWorld::FFps>,          kOut},
  {"FFpsCnt",       "the overlay's frame rate", Bump<&GmWorld::FFpsCnt>,       kOut},
  {"FFpsTick",      "the overlay's frame rate", Bump<&GmWorld::FFpsTick>,      kOut},
  {"GmBgFront",     "X", [](GmWorld& w) { ++w.GmBgFront.X; },                   kIn},
  {"GmBgFront",     "Y", [](GmWorld& w) { ++w.GmBgFront.Y; },                   kIn},
  {"GmBgBack",      "X", [](GmWorld& w) { ++w.GmBgBack.X; },                    kIn},
  {"GmBgBack",      "Y", [](GmWorld& w) { ++w.GmBgBack.Y; },                    kIn},
  {"GmObjs",        "the rows below",           nullptr,                       kIn},
  {"GmSprites",     "the rows below",           nullptr,                       kIn},
  {"GmObjTaken",    "Used again, in bits: the live records are hashed",
   [](GmWorld& w) { w.GmObjTaken[7] ^= 1u << 5; },                              kOut},
  {"GmSprTaken",    "the sprites' levels again, in bits",
   [](GmWorld& w) { w.GmSprTaken[7] ^= 1u << 5; },                              kOut},
};

// 35 rows for 32 fields, as Used, Flash and X have two each. Used is set outright instead of
// bumped, so its rows switch between in use and not in use.
const Row kObject[] = {
  {"Index",   "", BumpLive<&TGmObj::Index>,   kIn},
  {"Parent",  "", BumpLive<&TGmObj::Parent>,  kIn},
  {"Used",    "the object gone",
   [](GmWorld& w) { w.GmObjs[kLive].Used = 0; },                 kIn},
  {"Used",    "an object come",
   [](GmWorld& w) { w.GmObjs[kDead].Used = 1; },                 kIn},
  {"Kind",    "", BumpLive<&TGmObj::Kind>,    kIn},
  {"Spr",     "", BumpLive<&TGmObj::Spr>,     kIn},
  {"Shape",   "", BumpLive<&TGmObj::Shape>,   kIn},
  {"Anim",    "", BumpLive<&TGmObj::Anim>,    kIn},
  {"Mode",    "", BumpLive<&TGmObj::Mode>,    kIn},
  {"Latch",   "", BumpLive<&TGmObj::Latch>,   kIn},
  {"Work1",   "", BumpLive<&TGmObj::Work1>,   kIn},
  {"Work2",   "", BumpLive<&TGmObj::Work2>,   kIn},
  {"Work3",   "", BumpLive<&TGmObj::Work3>,   kIn},
  {"Work4",   "", BumpLive<&TGmObj::Work4>,   kIn},
  {"Work5",   "", BumpLive<&TGmObj::Work5>,   kIn},
  {"Work6",   "", BumpLive<&TGmObj::Work6>,   kIn},
  {"Cnt",     "", BumpLive<&TGmObj::Cnt>,     kIn},
  {"Cnt2",    "", BumpLive<&TGmObj::Cnt2>,    kIn},
  {"Cnt3",    "", BumpLive<&TGmObj::Cnt3>,    kIn},
  {"Cnt4",    "", BumpLive<&TGmObj::Cnt4>,    kIn},
  {"Cnt5",    "", BumpLive<&TGmObj::Cnt5>,    kIn},
  {"Cnt6",    "", BumpLive<&TGmObj::Cnt6>,    kIn},
  {"Cnt7",    "", BumpLive<&TGmObj::Cnt7>,    kIn},
  {"FireCnt", "", BumpLive<&TGmObj::FireCnt>, kIn},
  {"Flash",   "", BumpLive<&TGmObj::Flash>,   kIn},
  {"X",       "", BumpLive<&TGmObj::X>,       kIn},
  {"Y",       "", BumpLive<&TGmObj::Y>,       kIn},
  {"VX",      "", BumpLive<&TGmObj::VX>,      kIn},
  {"VY",      "", BumpLive<&TGmObj::VY>,      kIn},
  {"Dir",     "", BumpLive<&TGmObj::Dir>,     kIn},
  {"Pri",     "", BumpLive<&TGmObj::Pri>,     kIn},
  {"HP",      "", BumpLive<&TGmObj::HP>,      kIn},
  {"Visible", "", BumpLive<&TGmObj::Visible>, kIn},
  {"Flash",   "of an object not in use", BumpDead<&TGmObj::Flash>, kOut},
  {"X",       "of an object not in use", BumpDead<&TGmObj::X>,     kOut},
};

// Ownership decides for Level and Shape: the same step alters the hash in slot 9 and must not in
// slot 11.
const Row kSpriteRows[] = {
  {"Shape",   "",                              BumpSprite<&TDDDDSprReg::Shape>,   kIn},
  {"X",       "follows from the object",       BumpSprite<&TDDDDSprReg::X>,       kOut},
  {"Y",       "follows from the object",       BumpSprite<&TDDDDSprReg::Y>,       kOut},
  {"Level",   "",                              BumpSprite<&TDDDDSprReg::Level>,   kIn},
  {"Visible", "",                              BumpSprite<&TDDDDSprReg::Visible>, kIn},
  {"Level",   "of a slot no live object owns",
   [](GmWorld& w) { ++w.GmSprites[kLoose].Level; },                              kOut},
  {"Shape",   "of a slot no live object owns",
   [](GmWorld& w) { ++w.GmSprites[kLoose].Shape; },                              kOut},
};
// clang-format on

template <size_t N>
size_t FieldsNamed(const Row (&rows)[N]) {
  // Counts names, not rows, so a second row for a known field leaves the result as it is.
  std::set<std::string> names;
  for (const Row& r : rows) names.insert(r.field);
  return names.size();
}

TEST(StateHash, TheListsNameEveryField) {
  // GmObjs and GmSprites take part through their rows with a null change, each as one field of
  // GmWorld.
  EXPECT_EQ(FieldsNamed(kWorld), FieldCount<GmWorld>());
  EXPECT_EQ(FieldsNamed(kObject), FieldCount<TGmObj>());
  EXPECT_EQ(FieldsNamed(kSpriteRows), FieldCount<TDDDDSprReg>());
  // Checked by number because the two layers' X and Y are tested by lambdas in kWorld, not by a
  // table for GmBgScroll.
  EXPECT_EQ(FieldCount<GmBgScroll>(), 2u);  // X and Y, both rows of kWorld
}

TEST(StateHash, EachFieldInChangesItAndEachFieldOutDoesNot) {
  const GmWorld base = Fixture();
  const uint64_t h = GmStateHash(base);
  // Guards the comparisons below: if equal worlds could hash differently, a changed hash would
  // prove nothing about a field.
  EXPECT_EQ(GmStateHash(Fixture()), h) << "the hash depends on nothing but the world";
  auto check = [&](const char* type, const Row& r) {
    // GmObjs and GmSprites have nothing to run here; kObject and kSpriteRows change their
    // contents.
    if (!r.change) return;
    // The base stays as it was, so h remains the right value to compare with for every row.
    GmWorld w = base;
    r.change(w);
    // Both sides are bool. A kIn row fails if the hash stayed at h, a kOut row if it moved, and
    // the message names the row either way.
    EXPECT_EQ(GmStateHash(w) != h, r.hashed == kIn)
        << type << "::" << r.field << (*r.what ? " (" : "") << r.what << (*r.what ? ")" : "")
        << (r.hashed == kIn ? " changed nothing" : " is not to be hashed");
  };
  for (const Row& r : kWorld) check("GmWorld", r);
  for (const Row& r : kObject) check("TGmObj", r);
  for (const Row& r : kSpriteRows) check("TDDDDSprReg", r);
}

}  // namespace
}  // namespace xelto
