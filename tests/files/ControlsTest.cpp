// The player's controls and options: [options] read (bad values kept at their defaults with a line
// that names the file, key and value), written back only where they changed, the key map with
// rebound keys, the pad's rebound buttons, the keys that cannot be bound, and the options screen
// binding a key as the player presses it; its Online page, where the board's address and the
// name are typed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/Controls.h"
#include "screens/OnlineScreen.h"
#include "screens/OptionsScreen.h"

namespace xelto {
namespace {

constexpr int32_t kK = 14, kW = 26, kX = 27, kP = 19;

TEST(Options, ReadFromTheSectionBadValuesKeepTheirDefaults) {
  const IniFile ini = IniFile::FromText(
      "Xelto.ini",
      "[options]\nmusic=3\neffects=11\nscale=9\nfullscreen=on\nkey_fire=k\nkey_up=W\n"
      "key_dash=F12\nkey_left=nosuchkey\nkey_pause=P\npad_fire=X\npad_dash=START\n");
  std::vector<std::string> warnings;
  const Options o = ReadOptions(ini, &warnings);
  EXPECT_EQ(o.music, 3);
  EXPECT_EQ(o.effects, kMostLevel);
  EXPECT_EQ(o.scale, std::nullopt);
  EXPECT_EQ(o.fullScreen, true);
  EXPECT_EQ(o.keys[size_t(Control::Fire)], kK);
  EXPECT_EQ(o.keys[size_t(Control::Up)], kW);
  EXPECT_EQ(o.keys[size_t(Control::Pause)], kP);
  EXPECT_EQ(o.keys[size_t(Control::Dash)], 0);
  EXPECT_EQ(o.keys[size_t(Control::Left)], 0);
  EXPECT_EQ(o.padFire, 2);
  EXPECT_EQ(o.padDash, -1);
  const std::vector<std::string> expected = {
      "Xelto.ini [options] effects: '11' is not a whole number 0..10; the default is used",
      "Xelto.ini [options] scale: '9' is not a whole number 1..8; [disp] scale is used",
      "Xelto.ini [options] key_left: 'nosuchkey' is not the name of a key; the default key is used",
      "Xelto.ini [options] key_dash: 'F12' belongs to the window; the default key is used",
      "Xelto.ini [options] pad_dash: 'START' is not a pad button for it; the default button is "
      "used",
  };
  EXPECT_EQ(warnings, expected);
  // No section at all: everything as the game has always been.
  EXPECT_EQ(ReadOptions(IniFile::FromText("x.ini", "[env]\nhis=5\n"), nullptr), Options{});
}

// Controls bound to one key are kept so, with one line for them all; the default fire and dash
// keys follow [button].
TEST(Options, ControlsThatShareAKeyAreSaidOnce) {
  const struct {
    const char* text;
    const char* said;  // "" for nothing
  } cases[] = {
      {"[options]\nkey_fire=K\nkey_dash=L\n", ""},
      {"[options]\nkey_fire=X\n", "key_fire and key_dash share X"},
      {"[options]\nkey_up=Z\nkey_down=Z\nkey_pause=S\nkey_dash=S\n",
       "key_up, key_down and key_fire share Z; key_dash and key_pause share S"},
      {"[button]\nshot=3\n[options]\nkey_left=A\n", "key_left and key_fire share A"},
      {"[button]\nshot=3\n[options]\nkey_left=Z\n", ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> warnings;
    ReadOptions(IniFile::FromText("Xelto.ini", c.text), &warnings);
    const std::vector<std::string> expected =
        *c.said ? std::vector<std::string>{std::string("Xelto.ini [options]: ") + c.said +
                                           "; a shared key gives all of its controls at once"}
                : std::vector<std::string>{};
    EXPECT_EQ(warnings, expected) << c.text;
  }
}

TEST(Options, OnlyWhatChangedIsWrittenAndReadsBackTheSame) {
  Options before;
  EXPECT_TRUE(ChangedOptions(before, before).empty());
  Options now = before;
  now.effects = 0;
  now.keys[size_t(Control::Fire)] = kK;
  now.padDash = 3;
  now.autoFire = true;
  const auto changes = ChangedOptions(before, now);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"effects", "0"}, {"key_fire", "K"}, {"pad_dash", "Y"}, {"autofire", "on"}};
  EXPECT_EQ(changes, expected);
  std::string text = "[env]\nhis=100\n";
  for (const auto& [k, v] : changes) text = IniFile::WithValue(text, "options", k, v);
  EXPECT_EQ(ReadOptions(IniFile::FromText("x.ini", text), nullptr), now);
  // A key put back to its default is written empty, which reads as the default.
  Options back = now;
  back.keys[size_t(Control::Fire)] = 0;
  const auto reset = ChangedOptions(now, back);
  ASSERT_EQ(reset.size(), 1u);
  EXPECT_EQ(reset[0], (std::pair<std::string, std::string>{"key_fire", ""}));
}

TEST(KeyNames, EveryCodeRoundTrips) {
  for (int32_t code = 1; code < 300; ++code) {
    EXPECT_EQ(KeyOfName(KeyName(code)), code) << KeyName(code);
  }
  EXPECT_EQ(KeyName(keycode::kSpace), "SPACE");
  EXPECT_EQ(KeyName(96), "KP8");
  for (int32_t b = 0; b < padbutton::kCount; ++b) EXPECT_EQ(PadButtonOfName(PadButtonName(b)), b);
}

std::vector<uint8_t> Held(std::initializer_list<int32_t> codes) {
  std::vector<uint8_t> held(512, 0);
  for (int32_t c : codes) held[size_t(c)] = 1;
  return held;
}

TEST(KeyMap, AReboundKeyTakesItsDefaultsPlace) {
  KeyMap map;
  map.keys[size_t(Control::Fire)] = kK;
  map.keys[size_t(Control::Up)] = kW;
  struct Case {
    std::initializer_list<int32_t> held;
    InputState state;
  } cases[] = {
      {{kK}, {0, 0, 1}},                  // K fires
      {{keycode::kZ}, {0, 0, 0}},         // Z no longer
      {{keycode::kSpace}, {0, 0, 1}},     // the second fire key stays
      {{kW}, {0, -1, 0}},                 // W is up
      {{keycode::kUp}, {0, 0, 0}},        // the cursor key no longer
      {{96}, {0, -1, 0}},                 // the numeric pad's 8 stays
      {{kW, keycode::kDown}, {0, 0, 0}},  // opposite directions cancel
      {{kX}, {0, 0, 2}},                  // dash as it was
  };
  for (const Case& c : cases) EXPECT_EQ(MapKeyboard(Held(c.held), map), c.state);
  // With fire on button 3 ([button] shot=3), its default key is that button's (A), and the
  // player's fire key takes that one's place.
  KeyMap three{3, 1, {}};
  EXPECT_EQ(three.DefaultKey(Control::Fire), keycode::kA);
  three.keys[size_t(Control::Fire)] = kK;
  EXPECT_EQ(MapKeyboard(Held({kK}), three).buttons, 8u);
  EXPECT_EQ(MapKeyboard(Held({keycode::kA}), three).buttons, 0u);
}

TEST(PadButtons, ThePlayersButtonsInTheFireAndDashPlaces) {
  Options o;
  EXPECT_EQ(MapPadButtons({0, 0, 0b101}, 0, 1, o), (InputState{0, 0, 0b101}));
  o.padFire = 2;  // X fires
  o.padDash = 0;  // A dashes
  EXPECT_EQ(MapPadButtons({0, 0, 0b100}, 0, 1, o).buttons & 3u, 1u);
  EXPECT_EQ(MapPadButtons({0, 0, 0b001}, 0, 1, o).buttons & 3u, 2u);
  EXPECT_EQ(MapPadButtons({1, -1, 0b010}, 0, 1, o), (InputState{1, -1, 0}));
}

TEST(KeyMap, TheWindowsKeysAndTakenKeysAreRefused) {
  const KeyMap map;
  for (int32_t code :
       {keycode::kF1, keycode::kF12, keycode::kLeftAlt, keycode::kRightAlt, keycode::kEscape}) {
    EXPECT_TRUE(RefuseKey(map, Control::Fire, code)) << KeyName(code);
  }
  EXPECT_EQ(RefuseKey(map, Control::Fire, kX), "X IS DASH ALREADY");
  EXPECT_EQ(RefuseKey(map, Control::Fire, kK), std::nullopt);
  EXPECT_EQ(RefuseKey(map, Control::Fire, keycode::kZ), std::nullopt);  // its own key
  EXPECT_EQ(RefuseKey(map, Control::Pause, keycode::kEscape), std::nullopt);
  EXPECT_TRUE(RefusePadButton(padbutton::kStart));
  EXPECT_FALSE(RefusePadButton(padbutton::kY));
}

// The options screen as the player goes through it: levels heard at once, a key bound by
// pressing it, a refused key saying why and waiting on, the close saving.
TEST(OptionsScreen, BindsAKeyAsPressedAndRefusesTheWindows) {
  Options o;
  KeyMap map;
  std::vector<int32_t> effects;
  int32_t closed = 0;
  OptionsDevices d;
  d.musicLevel = [](int32_t) {};
  d.effectsLevel = [&effects](int32_t l) { effects.push_back(l); };
  int32_t scale = 2;
  d.setScale = [&scale](int32_t s) { return s ? (scale = s) : scale; };
  d.mostScale = [] { return 3; };
  d.fullScreen = [] { return false; };
  d.toggleFullScreen = [] {};
  OptionsScreen screen(o, map, d, [&closed] { ++closed; });
  const auto move = [&screen](ScreenMove m) { screen.Handle({m, 0, -1}); };
  const auto key = [&screen](int32_t code) { screen.Handle({ScreenMove::None, code, -1}); };
  move(ScreenMove::Down);  // effects
  move(ScreenMove::Left);
  move(ScreenMove::Left);
  EXPECT_EQ(o.effects, 8);
  EXPECT_EQ(effects, (std::vector<int32_t>{9, 8}));
  move(ScreenMove::Down);  // scale: up to the most that fits
  move(ScreenMove::Right);
  move(ScreenMove::Right);
  EXPECT_EQ(o.scale, 3);
  for (int32_t i = 0; i < 7; ++i) move(ScreenMove::Down);  // past auto-fire to the fire key
  move(ScreenMove::Choose);
  key(keycode::kF1);
  EXPECT_EQ(screen.Said(), "F1 IS KEPT BY THE WINDOW");
  EXPECT_FALSE(screen.Closed());
  key(kX);
  EXPECT_EQ(screen.Said(), "X IS DASH ALREADY");
  key(kK);
  EXPECT_EQ(screen.Said(), "FIRE IS K");
  EXPECT_EQ(o.keys[size_t(Control::Fire)], kK);
  EXPECT_EQ(map.KeyOf(Control::Fire), kK);
  // Bound to its default again: stored as the default.
  move(ScreenMove::Choose);
  key(keycode::kZ);
  EXPECT_EQ(o.keys[size_t(Control::Fire)], 0);
  EXPECT_EQ(closed, 0);
  key(keycode::kF1);
  EXPECT_TRUE(screen.Closed());
  EXPECT_EQ(closed, 1);
}

// What each key types in a text field: the characters of addresses and names, nothing else.
TEST(OnlineScreen, KeysTypeTheCharactersOfAddressesAndNames) {
  struct Case {
    int32_t key;
    bool shift, upper;
    char typed;
  };
  constexpr int32_t kMinus = 45, kSemicolon = 51, kPeriod = 55, kSlash = 56;
  const Case cases[] = {
      {keycode::kA, false, false, 'a'},   {keycode::kZ, true, false, 'z'},
      {keycode::kA, false, true, 'A'},    {keycode::k1, false, false, '1'},
      {keycode::k0, false, false, '0'},   {keycode::k0 - 1, false, false, '9'},
      {kMinus, false, true, '-'},         {kMinus, true, true, '_'},
      {kPeriod, false, false, '.'},       {kSlash, false, false, '/'},
      {kSemicolon, true, false, ':'},     {kSemicolon, false, false, ':'},
      {keycode::kSpace, false, false, 0}, {keycode::kF1, false, false, 0},
      {keycode::kEnter, false, false, 0}, {keycode::kTab, false, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TypedChar(c.key, c.shift, c.upper), c.typed) << c.key << " shift " << c.shift;
}

// Types `text` (lower case, digits and the signs of TypedChar) into `screen`.
void Type(ShellScreen& screen, std::string_view text) {
  for (const char ch : text) {
    int32_t key = 0;
    bool shift = false;
    if (ch >= 'a' && ch <= 'z') key = keycode::kA + (ch - 'a');
    if (ch >= '1' && ch <= '9') key = keycode::k1 + (ch - '1');
    if (ch == '0') key = keycode::k0;
    if (ch == '-' || ch == '_') key = 45, shift = ch == '_';
    if (ch == ':') key = 51;
    if (ch == '.') key = 55;
    if (ch == '/') key = 56;
    ASSERT_NE(key, 0) << ch;
    screen.Handle({ScreenMove::None, key, -1, shift});
  }
}

// The page's fields as the player goes: the address and the name kept only when the board's
// rules take them, Esc leaving a field as it was, an empty address sending nothing; a new name
// or board is what the options write back, with an empty token (it was the old one's).
TEST(OnlineScreen, TheAddressAndTheNameAreKeptOnlyWhenTheBoardTakesThem) {
  std::string why;
  OnlineSettings live{ParseServerAddress("http://127.0.0.1:8080", &why), "DANA",
                      "abcdefghijklmnop-token"};
  const OnlineSettings before = live;
  OnlineScreen page(live);
  const auto enter = [](ShellScreen& s) { s.Handle({ScreenMove::Choose, keycode::kEnter, -1}); };
  const auto open = [&page] {
    page.Handle({ScreenMove::Choose, 0, padbutton::kA});
    std::unique_ptr<ShellScreen> field = page.TakeOpened();
    EXPECT_NE(field, nullptr);
    return field;
  };

  // The address: one the board cannot be at is refused and the field stays open.
  auto field = open();
  for (int k = 0; k < 30; ++k) field->Handle({ScreenMove::Close, keycode::kBackspace, -1});
  Type(*field, "ftp://example.org");
  enter(*field);
  EXPECT_FALSE(field->Closed());
  EXPECT_FALSE(static_cast<TextEntryScreen&>(*field).Said().empty());
  EXPECT_EQ(live.server, before.server);
  for (int k = 0; k < 30; ++k) field->Handle({ScreenMove::Close, keycode::kBackspace, -1});
  Type(*field, "https://board.example.org:8443/xelto");
  enter(*field);
  EXPECT_TRUE(field->Closed());
  ASSERT_TRUE(live.server.has_value());
  EXPECT_EQ(live.server->Text(), "https://board.example.org:8443/xelto");

  // The name: upper case as the font shows it; one the board refuses stays out; Esc keeps the
  // one there was; at most the board's 24 characters go in.
  page.Handle({ScreenMove::Down, 0, -1});
  field = open();
  for (int k = 0; k < 4; ++k) field->Handle({ScreenMove::Close, keycode::kBackspace, -1});
  Type(*field, "_x");
  enter(*field);
  EXPECT_FALSE(field->Closed());
  field->Handle({ScreenMove::Close, keycode::kEscape, -1});
  EXPECT_TRUE(field->Closed());
  EXPECT_EQ(live.name, "DANA");
  field = open();
  for (int k = 0; k < 4; ++k) field->Handle({ScreenMove::Close, keycode::kBackspace, -1});
  Type(*field, "player_2.b-" + std::string(30, 'z'));
  EXPECT_EQ(static_cast<TextEntryScreen&>(*field).Text().size(), kMaxPlayerName);
  enter(*field);
  EXPECT_TRUE(field->Closed());
  EXPECT_EQ(live.name, "PLAYER_2.B-ZZZZZZZZZZZZZ");
  EXPECT_EQ(live.token, before.token);  // the page never touches it

  const auto written = ChangedOnlineSettings(before, live);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"server", "https://board.example.org:8443/xelto"},
      {"name", "PLAYER_2.B-ZZZZZZZZZZZZZ"},
      {"token", ""}};
  EXPECT_EQ(written, expected);

  // An empty address: nothing is sent.
  page.Handle({ScreenMove::Up, 0, -1});
  field = open();
  for (int k = 0; k < 60; ++k) field->Handle({ScreenMove::Close, keycode::kBackspace, -1});
  enter(*field);
  EXPECT_FALSE(live.server.has_value());
  EXPECT_FALSE(live.CanSend());
}

}  // namespace
}  // namespace xelto
