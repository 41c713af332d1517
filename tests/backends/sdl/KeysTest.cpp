// The keyboard: virtual-key codes for the window, the key map for the stick and buttons, and the
// joystick's dead zone and merge.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "backends/sdl/SdlInput.h"
#include "backends/sdl/SdlKeys.h"
#include "files/Controls.h"

namespace xelto {
namespace {

// Tables of inputs and expected results drive the input functions: key symbols to key codes, held
// keys or pad state to an InputState, a raw axis to a sign, and two states to one. An InputState
// in braces reads sx, sy, buttons, with up and left negative and bit n of buttons standing for
// button n. Keys builds the scancode-indexed snapshots that MapKeyboard reads. The tests share no
// state, so they can run in any order.
TEST(VirtualKeyOf, GivesTheWindowsCodes) {
  struct Case {
    SDL_Keycode sym;
    uint16_t vk;
  };
  // SDL's own values do not serve as codes: SDLK_a is 97, which here is the code of keypad 1,
  // while A must give 65. Several keys may share a code, as both Enter keys give 13, so a code
  // does not lead back to one key.
  const std::vector<Case> cases = {
      {SDLK_a, 65},          {SDLK_r, 82},
      {SDLK_z, 90},          {SDLK_0, 48},
      {SDLK_9, 57},          {SDLK_ESCAPE, 27},
      {SDLK_SPACE, 32},      {SDLK_RETURN, 13},
      {SDLK_KP_ENTER, 13},   {SDLK_BACKSPACE, 8},
      {SDLK_TAB, 9},         {SDLK_LEFT, 37},
      {SDLK_UP, 38},         {SDLK_RIGHT, 39},
      {SDLK_DOWN, 40},       {SDLK_F1, 112},
      {SDLK_F5, 116},        {SDLK_F12, 123},
      {SDLK_KP_0, 96},       {SDLK_KP_1, 97},
      {SDLK_KP_5, 101},      {SDLK_KP_9, 105},
      {SDLK_LSHIFT, 16},     {SDLK_RSHIFT, 16},
      {SDLK_LCTRL, 17},      {SDLK_RCTRL, 17},
      {SDLK_LALT, 18},       {SDLK_RALT, 18},
      {SDLK_INSERT, 45},     {SDLK_DELETE, 46},
      {SDLK_HOME, 36},       {SDLK_END, 35},
      {SDLK_PAGEUP, 33},     {SDLK_PAGEDOWN, 34},
      {SDLK_SEMICOLON, 186}, {SDLK_EQUALS, 187},
      {SDLK_COMMA, 188},     {SDLK_MINUS, 189},
      {SDLK_PERIOD, 190},    {SDLK_SLASH, 191},
      {SDLK_BACKQUOTE, 192}, {SDLK_LEFTBRACKET, 219},
      {SDLK_BACKSLASH, 220}, {SDLK_RIGHTBRACKET, 221},
      {SDLK_QUOTE, 222},
  };
  for (const Case& c : cases) {
    const auto vk = VirtualKeyOf(c.sym);
    // Reading an empty optional is undefined, so a missing code has to end the test before the
    // next line.
    ASSERT_TRUE(vk.has_value()) << SDL_GetKeyName(c.sym);
    EXPECT_EQ(*vk, c.vk) << SDL_GetKeyName(c.sym);
  }
}

TEST(VirtualKeyOf, PassesNothingForKeysWithoutACode) {
  // F13 directly follows F12, the last function key with a code here, so it checks where that
  // range ends.
  for (SDL_Keycode sym : {SDLK_UNKNOWN, SDLK_F13, SDLK_MUTE, SDLK_VOLUMEUP, SDLK_AUDIOPLAY,
                          SDLK_MODE, SDLK_KP_EQUALS}) {
    EXPECT_FALSE(VirtualKeyOf(sym).has_value()) << SDL_GetKeyName(sym);
  }
}

// A keyboard state with only these keys held.
std::array<uint8_t, SDL_NUM_SCANCODES> Keys(const std::vector<SDL_Scancode>& held) {
  // The braces zero the whole array; without them the keys not listed would hold indeterminate
  // values.
  std::array<uint8_t, SDL_NUM_SCANCODES> k{};
  for (SDL_Scancode s : held) k[static_cast<size_t>(s)] = 1;
  return k;
}

TEST(MapKeyboard, EveryButtonKey) {
  struct Case {
    SDL_Scancode key;
    int32_t button;
  };
  // The digit row gives buttons 6 to 14 for 1 to 9, and 0 comes last with 15.
  const std::vector<Case> cases = {
      {SDL_SCANCODE_Z, 0},  {SDL_SCANCODE_SPACE, 0}, {SDL_SCANCODE_X, 1},  {SDL_SCANCODE_ESCAPE, 1},
      {SDL_SCANCODE_C, 2},  {SDL_SCANCODE_A, 3},     {SDL_SCANCODE_S, 4},  {SDL_SCANCODE_D, 5},
      {SDL_SCANCODE_1, 6},  {SDL_SCANCODE_2, 7},     {SDL_SCANCODE_3, 8},  {SDL_SCANCODE_4, 9},
      {SDL_SCANCODE_5, 10}, {SDL_SCANCODE_6, 11},    {SDL_SCANCODE_7, 12}, {SDL_SCANCODE_8, 13},
      {SDL_SCANCODE_9, 14}, {SDL_SCANCODE_0, 15},
  };
  for (const Case& c : cases) {
    const InputState s = MapKeyboard(Keys({c.key}));
    // Comparing the whole state also catches a button key that moves the stick or sets a second
    // bit. D, button 5, must give exactly 32.
    EXPECT_EQ(s, (InputState{0, 0, uint32_t{1} << c.button})) << SDL_GetScancodeName(c.key);
  }
  // Keys outside the map press nothing; both keys of one button give that button once.
  EXPECT_EQ(MapKeyboard(Keys({SDL_SCANCODE_Q, SDL_SCANCODE_R, SDL_SCANCODE_RETURN,
                              SDL_SCANCODE_KP_5, SDL_SCANCODE_KP_0})),
            InputState{});
  // Z and Space both set bit 0 and X sets bit 1, giving 3; adding the values instead would give 4.
  EXPECT_EQ(MapKeyboard(Keys({SDL_SCANCODE_Z, SDL_SCANCODE_SPACE, SDL_SCANCODE_X})).buttons, 3u);
}

TEST(MapKeyboard, StickFromCursorKeysAndNumericPad) {
  struct Case {
    std::vector<SDL_Scancode> keys;
    int32_t sx, sy;
  };
  // Each axis is settled by itself: keypad 7 with Right cancels sideways but keeps -1 upward.
  // Left, keypad 4 and keypad 7 would sum to -3, yet must give -1.
  const std::vector<Case> cases = {
      {{SDL_SCANCODE_UP}, 0, -1},
      {{SDL_SCANCODE_KP_8}, 0, -1},
      {{SDL_SCANCODE_DOWN}, 0, 1},
      {{SDL_SCANCODE_KP_2}, 0, 1},
      {{SDL_SCANCODE_LEFT}, -1, 0},
      {{SDL_SCANCODE_KP_4}, -1, 0},
      {{SDL_SCANCODE_RIGHT}, 1, 0},
      {{SDL_SCANCODE_KP_6}, 1, 0},
      {{SDL_SCANCODE_KP_7}, -1, -1},
      {{SDL_SCANCODE_KP_9}, 1, -1},
      {{SDL_SCANCODE_KP_1}, -1, 1},
      {{SDL_SCANCODE_KP_3}, 1, 1},
      {{SDL_SCANCODE_UP, SDL_SCANCODE_RIGHT}, 1, -1},
      // Opposite directions cancel, however they are pushed.
      {{SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT}, 0, 0},
      {{SDL_SCANCODE_UP, SDL_SCANCODE_KP_2}, 0, 0},
      {{SDL_SCANCODE_KP_7, SDL_SCANCODE_KP_3}, 0, 0},
      {{SDL_SCANCODE_KP_7, SDL_SCANCODE_RIGHT}, 0, -1},
      // Two keys for one direction are still full deflection, not more.
      {{SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4, SDL_SCANCODE_KP_7}, -1, -1},
      {{SDL_SCANCODE_KP_5}, 0, 0},
  };
  for (const Case& c : cases) {
    const InputState s = MapKeyboard(Keys(c.keys));
    // The message names just the first key, so a row's key list must not be empty.
    EXPECT_EQ(s.sx, c.sx) << SDL_GetScancodeName(c.keys.front());
    EXPECT_EQ(s.sy, c.sy) << SDL_GetScancodeName(c.keys.front());
    EXPECT_EQ(s.buttons, 0u);
  }
}

TEST(MapKeyboard, ShortStateReadsAsReleased) {
  // SDL may hand a shorter array than the scancodes the map names.
  const std::array<uint8_t, 4> keys{1, 1, 1, 1};
  // Mapped scancodes lie past index 3, so each lookup needs a check against the array's length.
  EXPECT_EQ(MapKeyboard(keys), InputState{});
}

TEST(DeadZoneSign, FivePerCentOfFullDeflection) {
  struct Case {
    int32_t axis, sign;
  };
  // 5 % of 32767 is 1638.
  const std::vector<Case> cases = {
      {0, 0},     {1638, 0},    {-1638, 0}, {1639, 1},  {-1639, -1},
      {32767, 1}, {-32768, -1}, {200, 0},   {20000, 1}, {-20000, -1},
  };
  // The limit itself still counts as centred: 1638 gives 0 and 1639 gives 1.
  for (const Case& c : cases) EXPECT_EQ(DeadZoneSign(c.axis), c.sign) << c.axis;
  // The second argument is the dead zone in per cent; half of 32767 is about 16383, between 10000
  // and 17000.
  EXPECT_EQ(DeadZoneSign(10000, 50), 0);
  EXPECT_EQ(DeadZoneSign(17000, 50), 1);
  EXPECT_EQ(DeadZoneSign(1, 0), 1);
}

TEST(MergeInput, ButtonsAddAndOppositeDirectionsCancel) {
  // Buttons combine bit by bit: 5 and 3 share bit 0 and give 7, where a sum would give 8.
  EXPECT_EQ(MergeInput({1, 0, 0x5}, {-1, 1, 0x3}), (InputState{0, 1, 0x7}));
  EXPECT_EQ(MergeInput({1, -1, 0}, {1, -1, 0}), (InputState{1, -1, 0}));
  // Button 31 is the top bit, and merging with an empty state must keep it.
  EXPECT_EQ(MergeInput({0, 0, 0x80000000u}, {}), (InputState{0, 0, 0x80000000u}));
}

TEST(MapController, ButtonsInSdlOrderAndStickFromAxisOrPad) {
  bool held[SDL_CONTROLLER_BUTTON_MAX] = {};
  held[SDL_CONTROLLER_BUTTON_A] = true;
  held[SDL_CONTROLLER_BUTTON_Y] = true;
  InputState s = MapController(held, 0, 0);
  // A is button 0 and Y button 3 in SDL's order, so the bits are 1 + 8 = 9.
  EXPECT_EQ(s, (InputState{0, 0, 0x9u}));

  EXPECT_EQ(MapController({}, 1000, -1000), InputState{});  // inside the dead zone
  EXPECT_EQ(MapController({}, 30000, -30000), (InputState{1, -1, 0}));

  // A fresh array keeps A and Y from the first case out of this one.
  bool pad[SDL_CONTROLLER_BUTTON_MAX] = {};
  pad[SDL_CONTROLLER_BUTTON_DPAD_LEFT] = true;
  pad[SDL_CONTROLLER_BUTTON_DPAD_DOWN] = true;
  s = MapController(pad, 0, 0);
  // The stick alone is compared, since the d-pad's directions are also buttons to SDL.
  EXPECT_EQ(s.sx, -1);
  EXPECT_EQ(s.sy, 1);
  // The d-pad against the stick cancels, as opposite keys do.
  s = MapController(pad, 30000, 0);
  // The pad's -1 meets +1 from the axis, as 30000 is well past the dead zone.
  EXPECT_EQ(s.sx, 0);
}

}  // namespace
}  // namespace xelto
