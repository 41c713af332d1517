// The browser's keys and pads read as the window reads its own: a key event's code is the key
// code the player's controls name, and a standard pad comes out as the window's game controller.
#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <vector>

#include "backends/web/WebKeys.h"
#include "files/Controls.h"
#include "screens/ShellScreen.h"

namespace xelto {
namespace {

TEST(WebKeys, EachCodeIsTheKeyTheControlsName) {
  // The browser's code and the name the options screen and [options] give the same key.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"KeyA", "A"},
      {"KeyZ", "Z"},
      {"Digit1", "1"},
      {"Digit9", "9"},
      {"Digit0", "0"},
      {"F1", "F1"},
      {"F10", "F10"},
      {"F12", "F12"},
      {"Numpad1", "KP1"},
      {"Numpad9", "KP9"},
      {"Numpad0", "KP0"},
      {"Enter", "RETURN"},
      {"Escape", "ESC"},
      {"Backspace", "BACKSPACE"},
      {"Tab", "TAB"},
      {"Space", "SPACE"},
      {"Minus", "MINUS"},
      {"Equal", "EQUALS"},
      {"BracketLeft", "["},
      {"Semicolon", ";"},
      {"Quote", "'"},
      {"Backquote", "GRAVE"},
      {"Comma", ","},
      {"Slash", "/"},
      {"CapsLock", "CAPSLOCK"},
      {"Pause", "PAUSE"},
      {"Home", "HOME"},
      {"PageDown", "PAGEDOWN"},
      {"ArrowRight", "RIGHT"},
      {"ArrowLeft", "LEFT"},
      {"ArrowDown", "DOWN"},
      {"ArrowUp", "UP"},
      {"NumpadAdd", "KP+"},
      {"NumpadEnter", "KPENTER"},
      {"NumpadDecimal", "KP."},
      {"IntlBackslash", "NONUSBACKSLASH"},
      {"ContextMenu", "MENU"},
      {"ShiftLeft", "LSHIFT"},
      {"ControlRight", "RCTRL"},
      {"AltLeft", "LALT"},
      {"MetaRight", "RSUPER"},
  };
  for (const auto& [code, name] : cases) {
    ASSERT_TRUE(KeyOfName(name)) << name;
    EXPECT_EQ(KeyCodeOfCode(code), *KeyOfName(name)) << code;
    EXPECT_LT(KeyCodeOfCode(code), kWebKeyCodes) << code;
  }
  for (std::string_view code : {"", "Key", "KeyZZ", "keyz", "Digit", "Digit10", "Digit01", "F0",
                                "F13", "F01", "Numpad", "Fn", "Digit1\n", "Unidentified"}) {
    EXPECT_EQ(KeyCodeOfCode(code), 0) << code;
  }
}

TEST(WebKeys, ThePlayersKeysByTheBrowsersCodes) {
  auto press = [](std::initializer_list<std::string_view> codes, const KeyMap& map) {
    std::array<uint8_t, kWebKeyCodes> held{};
    for (std::string_view c : codes) held[KeyCodeOfCode(c)] = 1;
    held[0] = 0;
    return MapKeyboard(held, map);
  };
  EXPECT_EQ(press({"KeyZ"}, {}), (InputState{0, 0, 1u}));
  EXPECT_EQ(press({"Escape"}, {}), (InputState{0, 0, 2u}));
  EXPECT_EQ(press({"Numpad7"}, {}), (InputState{-1, -1, 0}));
  EXPECT_EQ(press({"ArrowLeft", "ArrowRight"}, {}), (InputState{0, 0, 0}));
  // Fire moved to Enter and up to W: Z no longer fires, Enter does; W moves up.
  KeyMap moved;
  moved.keys[static_cast<size_t>(Control::Fire)] = keycode::kEnter;
  moved.keys[static_cast<size_t>(Control::Up)] = *KeyOfName("W");
  EXPECT_EQ(press({"Enter", "KeyW"}, moved), (InputState{0, -1, 1u}));
  EXPECT_EQ(press({"KeyZ"}, moved).buttons, 0u);
}

TEST(WebKeys, StandardPadComesOutAsTheWindowsGameController) {
  const std::vector<double> centre = {0.0, 0.0};
  struct Case {
    std::vector<int> pressed;  // the standard pad's buttons
    InputState expected;       // in a game controller's order
  };
  const Case cases[] = {
      {{0}, {0, 0, 1u << padbutton::kA}},
      {{1}, {0, 0, 1u << padbutton::kB}},
      {{3}, {0, 0, 1u << padbutton::kY}},
      {{8, 9, 16},
       {0, 0, (1u << padbutton::kBack) | (1u << padbutton::kStart) | (1u << padbutton::kGuide)}},
      {{6, 7}, {0, 0, 0}},  // the triggers are no buttons
      {{12, 15}, {1, -1, (1u << padbutton::kUp) | (1u << padbutton::kRight)}},
      {{13, 14}, {-1, 1, (1u << padbutton::kDown) | (1u << padbutton::kLeft)}},
  };
  for (const Case& c : cases) {
    std::array<bool, 17> b{};
    for (int n : c.pressed) b[static_cast<size_t>(n)] = true;
    EXPECT_EQ(MapWebPad(true, b, centre), c.expected) << c.pressed.front();
  }
  // The player's fire and dash buttons then apply as to the window's controller: X fires.
  Options o;
  o.padFire = padbutton::kX;
  std::array<bool, 17> x{};
  x[2] = true;
  EXPECT_EQ(MapPadButtons(MapWebPad(true, x, centre), 0, 1, o).buttons & 1u, 1u);
}

TEST(WebKeys, PadSticksHaveTheWindowsDeadZone) {
  const std::array<bool, 17> none{};
  struct Case {
    double x, y;
    int32_t sx, sy;
  };
  for (const Case c : {Case{0.04, -0.04, 0, 0}, Case{0.06, -0.06, 1, -1}, Case{-1.0, 1.0, -1, 1},
                       Case{7.0, -7.0, 1, -1}, Case{0.0 / 0.0, 1.0 / 0.0, 0, 0}}) {
    const std::vector<double> axes = {c.x, c.y};
    EXPECT_EQ(MapWebPad(true, none, axes), (InputState{c.sx, c.sy, 0})) << c.x << "," << c.y;
    EXPECT_EQ(MapWebPad(false, none, axes), (InputState{c.sx, c.sy, 0})) << c.x << "," << c.y;
  }
  // A pad with one axis or none reads as centred there; the d-pad against the stick cancels.
  EXPECT_EQ(MapWebPad(true, none, std::vector<double>{1.0}), (InputState{1, 0, 0}));
  EXPECT_EQ(MapWebPad(true, none, std::vector<double>{}), InputState{});
  std::array<bool, 17> left{};
  left[14] = true;
  EXPECT_EQ(MapWebPad(true, left, std::vector<double>{1.0, 0.0}).sx, 0);
}

TEST(WebKeys, PadWithoutStandardMappingIsReadRaw) {
  std::array<bool, 40> b{};
  b[3] = b[12] = b[31] = b[35] = true;  // past 32 buttons nothing counts
  EXPECT_EQ(MapWebPad(false, b, std::vector<double>{0, 0}),
            (InputState{0, 0, (1u << 3) | (1u << 12) | (1u << 31)}));
}

}  // namespace
}  // namespace xelto
