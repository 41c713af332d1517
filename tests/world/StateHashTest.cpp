// The state hash against every field of the world: each field that decides how the game goes on
// changes it, each field left out on purpose does not, and the lists below name every field of
// WorldState, GameObject, SpriteSlot and LayerScroll (a field added to one of them and not listed
// here fails the count).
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
  // Declared without a body: FieldCount names it only inside a requires expression, which is never
  // evaluated, so no definition is needed. T is deduced from the member being initialized.
  template <typename T>
  operator T() const;
};

// Counts by recursion at compile time. Given holds the initializers accepted so far and starts
// empty; each step tries one more. For a struct of two fields, one and two AnyField fit, three do
// not, and the answer is 2. T must be an aggregate.
template <typename T, typename... Given>
consteval size_t FieldCount() {
  // T depends on the template, so one initializer too many makes this condition false instead of
  // stopping the build.
  if constexpr (requires { T{Given{}..., AnyField{}}; }) {
    return FieldCount<T, Given..., AnyField>();
  } else {
    // Reached when one more initializer no longer fits, so the length of Given is the number of
    // fields.
    return sizeof...(Given);
  }
}

constexpr size_t kLive = 7;    // a live object with a sprite
constexpr size_t kDead = 8;    // a slot not in use, its sprite slot still marked
// Differs from kLive, so a sprite looked up by the object's index instead of through Spr would
// come from slot 7, not slot 9.
constexpr size_t kSprite = 9;  // the live object's sprite
constexpr size_t kLoose = 11;  // a sprite slot no live object owns

// A world in play with one live object that owns a sprite, beside a slot and a sprite slot that
// are not in use.
WorldState Fixture() {
  // The empty braces give every field a defined start value. Those not set below, objectsTaken and
  // spritesTaken among them, are therefore the same in each fixture.
  WorldState w{};
  // The first pausedState row expects an unchanged hash, which is meant for play only; the second
  // row switches to kStatePause itself.
  w.state = kStatePlay;
  w.rank = 3;
  w.dashButton = 1;
  w.seed = 12345;
  w.pausedState = kStatePlay;
  // A reference into the array, so the assignment below fills slot 7 itself. Its values go by
  // position: a field added in the middle of GameObject shifts those after it.
  GameObject& o = w.objects[kLive];
  // clang-format off
  //         Index                         Parent Used Kind Spr                            Shape Anim Mode Latch
  o = GameObject{static_cast<int32_t>(kLive),  2,     1,   13,  static_cast<int32_t>(kSprite), 24,   1,   2,   1,
  //         Work1..6           Cnt..Cnt7                   FireCnt Flash X     Y     VX   VY  Dir Pri HP Visible
             5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,     3,    3200, 4800, -64, 32, 40, 4,  4, 1};
  // clang-format on
  w.objects[kDead] = o;
  // The slot keeps the live object's position, counters and HP, so it is Used that takes it out of
  // play. The "an object come" row only has to set Used to 1 to get a complete object.
  w.objects[kDead].Used = 0;
  // The copy still pointed to sprite slot 9, which belongs to the live object. Now slot 11 is
  // referred to by an object not in use and by no live one.
  w.objects[kDead].Spr = static_cast<int32_t>(kLoose);
  w.sprites[kSprite] = {25, 92, 142, 4, 1};
  w.sprites[kLoose] = {49, 10, 20, 3, 1};
  return w;
}

// The verdict a row expects: kIn means the hash must differ after the change, kOut that it must
// stay the same.
enum Hashed : bool { kOut = false, kIn = true };

// One experiment on the fixture. A field may have several rows when its effect depends on the
// state or the slot.
struct Row {
  const char* field;  // the field of the struct the row is about
  // FieldsNamed counts distinct values of this text, so rows about the same field must spell it
  // alike.
  const char* what;
  // Null when the field is only named here and tested by another table. A plain function pointer,
  // so the lambdas in the tables cannot capture anything.
  void (*change)(WorldState&);
  Hashed hashed;
};

// The member pointer is a template argument, so each field gets its own function with the
// signature Row::change needs. The field must accept ++; structs and arrays have lambdas or null
// instead.
template <auto Field>
void Bump(WorldState& w) {
  ++(w.*Field);
}
template <auto Field>
void BumpLive(WorldState& w) {
  // Spr, for example, goes from 9 to 10, and the object then refers to another sprite slot.
  ++(w.objects[kLive].*Field);
}
template <auto Field>
void BumpDead(WorldState& w) {
  // Used stays 0 here, so the changed field still belongs to a slot out of play.
  ++(w.objects[kDead].*Field);
}
template <auto Field>
void BumpSprite(WorldState& w) {
  // Slot 9 counts because object 7 has Spr 9; the rows for a slot without a live owner change
  // kLoose instead.
  ++(w.sprites[kSprite].*Field);
}

// clang-format off
const Row kWorld[] = {
  {"state",       "",                         Bump<&WorldState::state>,       kIn},
  {"bannerFrames",    "",                         Bump<&WorldState::bannerFrames>,    kIn},
  {"score",       "",                         Bump<&WorldState::score>,       kIn},
  {"hiScore",     "a replay plays the same whatever the hi score", Bump<&WorldState::hiScore>, kOut},
  {"shipsLeft",        "",                         Bump<&WorldState::shipsLeft>,        kIn},
  {"rank",        "",                         Bump<&WorldState::rank>,        kIn},
  {"scrollSpeed", "",                         Bump<&WorldState::scrollSpeed>, kIn},
  {"shotButton",     "",                         Bump<&WorldState::shotButton>,     kIn},
  {"dashButton",     "",                         Bump<&WorldState::dashButton>,     kIn},
  {"debugOverlay",     "the debug overlay",        Bump<&WorldState::debugOverlay>,     kOut},
  {"objectCount",    "the overlay's counter",    Bump<&WorldState::objectCount>,    kOut},
  {"spriteCount",    "the overlay's counter",    Bump<&WorldState::spriteCount>,    kOut},
  {"eventIndex",  "",                         Bump<&WorldState::eventIndex>,  kIn},
  {"stageClock",   "",                         Bump<&WorldState::stageClock>,   kIn},
  {"stageFrame",  "",                         Bump<&WorldState::stageFrame>,  kIn},
  {"seed",    "",                         Bump<&WorldState::seed>,    kIn},
  {"rearLayerCount",        "",                         Bump<&WorldState::rearLayerCount>,        kIn},
  {"pausedState",   "in play, where nothing reads it", Bump<&WorldState::pausedState>, kOut},
  {"pausedState",   "while paused",
   [](WorldState& w) { w.state = kStatePause; ++w.pausedState; },                kIn},
  {"stickLatch",   "",                         Bump<&WorldState::stickLatch>,   kIn},
  {"buttonLatch",  "",                         Bump<&WorldState::buttonLatch>,  kIn},
  {"pace16ms",        "a pacing switch",          Bump<&WorldState::pace16ms>,        kOut},
  {"waitVBlank",       "a pacing switch",          Bump<&WorldState::waitVBlank>,       kOut},
  {"lastPaceTick",    "the clock",                Bump<&WorldState::lastPaceTick>,    kOut},
  {"fps",          "the overlay's frame rate", Bump<&WorldState::fps>,          kOut},
  {"fpsFrames",       "the overlay's frame rate", Bump<&WorldState::fpsFrames>,       kOut},
  {"fpsTick",      "the overlay's frame rate", Bump<&WorldState::fpsTick>,      kOut},
  {"frontLayer",     "X", [](WorldState& w) { ++w.frontLayer.X; },                   kIn},
  {"frontLayer",     "Y", [](WorldState& w) { ++w.frontLayer.Y; },                   kIn},
  {"rearLayer",      "X", [](WorldState& w) { ++w.rearLayer.X; },                    kIn},
  {"rearLayer",      "Y", [](WorldState& w) { ++w.rearLayer.Y; },                    kIn},
  {"objects",        "the rows below",           nullptr,                       kIn},
  {"sprites",     "the rows below",           nullptr,                       kIn},
  {"objectsTaken",    "Used again, in bits: the live records are hashed",
   [](WorldState& w) { w.objectsTaken[7] ^= 1u << 5; },                              kOut},
  {"spritesTaken",    "the sprites' levels again, in bits",
   [](WorldState& w) { w.spritesTaken[7] ^= 1u << 5; },                              kOut},
};

// Used has two rows, one taking an object away and one adding one. Flash and X come again at the
// end for the dead slot: the same field is in for a live object and out for a dead one.
const Row kObject[] = {
  {"Index",   "", BumpLive<&GameObject::Index>,   kIn},
  {"Parent",  "", BumpLive<&GameObject::Parent>,  kIn},
  {"Used",    "the object gone",
   [](WorldState& w) { w.objects[kLive].Used = 0; },                 kIn},
  {"Used",    "an object come",
   [](WorldState& w) { w.objects[kDead].Used = 1; },                 kIn},
  {"Kind",    "", BumpLive<&GameObject::Kind>,    kIn},
  {"Spr",     "", BumpLive<&GameObject::Spr>,     kIn},
  {"Shape",   "", BumpLive<&GameObject::Shape>,   kIn},
  {"Anim",    "", BumpLive<&GameObject::Anim>,    kIn},
  {"Mode",    "", BumpLive<&GameObject::Mode>,    kIn},
  {"Latch",   "", BumpLive<&GameObject::Latch>,   kIn},
  {"Work1",   "", BumpLive<&GameObject::Work1>,   kIn},
  {"Work2",   "", BumpLive<&GameObject::Work2>,   kIn},
  {"Work3",   "", BumpLive<&GameObject::Work3>,   kIn},
  {"Work4",   "", BumpLive<&GameObject::Work4>,   kIn},
  {"Work5",   "", BumpLive<&GameObject::Work5>,   kIn},
  {"Work6",   "", BumpLive<&GameObject::Work6>,   kIn},
  {"Cnt",     "", BumpLive<&GameObject::Cnt>,     kIn},
  {"Cnt2",    "", BumpLive<&GameObject::Cnt2>,    kIn},
  {"Cnt3",    "", BumpLive<&GameObject::Cnt3>,    kIn},
  {"Cnt4",    "", BumpLive<&GameObject::Cnt4>,    kIn},
  {"Cnt5",    "", BumpLive<&GameObject::Cnt5>,    kIn},
  {"Cnt6",    "", BumpLive<&GameObject::Cnt6>,    kIn},
  {"Cnt7",    "", BumpLive<&GameObject::Cnt7>,    kIn},
  {"FireCnt", "", BumpLive<&GameObject::FireCnt>, kIn},
  {"Flash",   "", BumpLive<&GameObject::Flash>,   kIn},
  {"X",       "", BumpLive<&GameObject::X>,       kIn},
  {"Y",       "", BumpLive<&GameObject::Y>,       kIn},
  {"VX",      "", BumpLive<&GameObject::VX>,      kIn},
  {"VY",      "", BumpLive<&GameObject::VY>,      kIn},
  {"Dir",     "", BumpLive<&GameObject::Dir>,     kIn},
  {"Pri",     "", BumpLive<&GameObject::Pri>,     kIn},
  {"HP",      "", BumpLive<&GameObject::HP>,      kIn},
  {"Visible", "", BumpLive<&GameObject::Visible>, kIn},
  {"Flash",   "of an object not in use", BumpDead<&GameObject::Flash>, kOut},
  {"X",       "of an object not in use", BumpDead<&GameObject::X>,     kOut},
};

// The first five rows change the owned slot 9, the last two the loose slot 11, so Level and Shape
// are tested both ways.
const Row kSpriteRows[] = {
  {"Shape",   "",                              BumpSprite<&SpriteSlot::Shape>,   kIn},
  {"X",       "follows from the object",       BumpSprite<&SpriteSlot::X>,       kOut},
  {"Y",       "follows from the object",       BumpSprite<&SpriteSlot::Y>,       kOut},
  {"Level",   "",                              BumpSprite<&SpriteSlot::Level>,   kIn},
  {"Visible", "",                              BumpSprite<&SpriteSlot::Visible>, kIn},
  {"Level",   "of a slot no live object owns",
   [](WorldState& w) { ++w.sprites[kLoose].Level; },                              kOut},
  {"Shape",   "of a slot no live object owns",
   [](WorldState& w) { ++w.sprites[kLoose].Shape; },                              kOut},
};
// clang-format on

template <size_t N>
size_t FieldsNamed(const Row (&rows)[N]) {
  // The set drops repeats: pausedState has two rows in kWorld but counts as one field.
  std::set<std::string> names;
  for (const Row& r : rows) names.insert(r.field);
  return names.size();
}

TEST(StateHash, TheListsNameEveryField) {
  // The rows with a null change count too; without them objects and sprites would be missing from
  // the total.
  EXPECT_EQ(FieldsNamed(kWorld), FieldCount<WorldState>());
  EXPECT_EQ(FieldsNamed(kObject), FieldCount<GameObject>());
  EXPECT_EQ(FieldsNamed(kSpriteRows), FieldCount<SpriteSlot>());
  // LayerScroll has no table of its own. A third field would fail here and needs a row for
  // frontLayer and one for rearLayer.
  EXPECT_EQ(FieldCount<LayerScroll>(), 2u);  // X and Y, both rows of kWorld
}

TEST(StateHash, EachFieldInChangesItAndEachFieldOutDoesNot) {
  const WorldState base = Fixture();
  const uint64_t h = StateHash(base);
  // Two worlds built separately must agree, so a hash that took in addresses, for instance, could
  // not pass.
  EXPECT_EQ(StateHash(Fixture()), h) << "the hash depends on nothing but the world";
  auto check = [&](const char* type, const Row& r) {
    if (!r.change) return;
    // Each row starts from a fresh copy, so changes do not add up and the order of the rows does
    // not matter.
    WorldState w = base;
    r.change(w);
    // Compares two truths: for score, changed and kIn are both true; for hiScore both are false.
    // EXPECT lets the remaining rows run after a failure.
    EXPECT_EQ(StateHash(w) != h, r.hashed == kIn)
        << type << "::" << r.field << (*r.what ? " (" : "") << r.what << (*r.what ? ")" : "")
        << (r.hashed == kIn ? " changed nothing" : " is not to be hashed");
  };
  for (const Row& r : kWorld) check("WorldState", r);
  for (const Row& r : kObject) check("GameObject", r);
  for (const Row& r : kSpriteRows) check("SpriteSlot", r);
}

}  // namespace
}  // namespace xelto
