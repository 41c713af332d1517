/*
 * Translates between key or pad button numbers and their names, turns held keys and pad bits into
 * the stick and buttons, and reads or lists what the player changed in the settings. ReadOptions
 * starts from the defaults in Options and overwrites only what it accepts; the chosen keys then
 * travel in a KeyMap. RefuseKey, the shared-key warning and the stick half of MapKeyboard all ask
 * KeyMap::KeyOf, so they agree on which key a control has now. A stored 0 for a key and -1 for a
 * pad button stand for the default throughout. No state is kept between calls, only constant
 * tables.
 */
#include "files/Controls.h"

#include <algorithm>
#include <cctype>

#include "lib/StrToInt.h"
#include "platform/KeyCodes.h"

namespace xelto {

namespace {

using namespace keycode;

// Keys with names of their own; letters, digits, F1..F12 and the numeric pad's digits are
// counted out below.
constexpr auto kKeyNames = std::to_array<std::pair<int32_t, std::string_view>>({
    {kEnter, "RETURN"},
    {kEscape, "ESC"},
    {kBackspace, "BACKSPACE"},
    {kTab, "TAB"},
    {kSpace, "SPACE"},
    {45, "MINUS"},
    {46, "EQUALS"},
    {47, "["},
    {48, "]"},
    {49, "\\"},
    {51, ";"},
    {52, "'"},
    {53, "GRAVE"},
    {54, ","},
    {55, "."},
    {56, "/"},
    {57, "CAPSLOCK"},
    {70, "PRINTSCREEN"},
    {71, "SCROLLLOCK"},
    {72, "PAUSE"},
    {73, "INSERT"},
    {74, "HOME"},
    {75, "PAGEUP"},
    {76, "DELETE"},
    {77, "END"},
    {78, "PAGEDOWN"},
    {kRight, "RIGHT"},
    {kLeft, "LEFT"},
    {kDown, "DOWN"},
    {kUp, "UP"},
    {83, "NUMLOCK"},
    {84, "KP/"},
    {85, "KP*"},
    {86, "KP-"},
    {87, "KP+"},
    {kPadEnter, "KPENTER"},
    {98, "KP0"},
    {99, "KP."},
    {100, "NONUSBACKSLASH"},
    {101, "MENU"},
    {kLeftCtrl, "LCTRL"},
    {kLeftShift, "LSHIFT"},
    {kLeftAlt, "LALT"},
    {kLeftSuper, "LSUPER"},
    {kRightCtrl, "RCTRL"},
    {kRightShift, "RSHIFT"},
    {kRightAlt, "RALT"},
    {kRightSuper, "RSUPER"},
});
constexpr int32_t kKp1 = 89;  // KP1..KP9 follow

// Read by button number in both directions, so the order here has to follow the numbers in
// padbutton.
constexpr std::array<std::string_view, padbutton::kCount> kPadNames = {
    "A",  "B",    "X",    "Y",     "BACK", "GUIDE", "START", "LSTICK", "RSTICK", "LB",   "RB",
    "UP", "DOWN", "LEFT", "RIGHT", "MISC", "P1",    "P2",    "P3",     "P4",     "TOUCH"};

// This table and the next are indexed by the value of Control; a new control needs an entry in
// each, at the same place as in the enum.
constexpr std::array<std::string_view, kControlCount> kControlNames = {
    "UP", "DOWN", "LEFT", "RIGHT", "FIRE", "DASH", "PAUSE"};
// Each control's key in [options].
constexpr std::array<std::string_view, kControlCount> kControlKeys = {
    "key_up", "key_down", "key_left", "key_right", "key_fire", "key_dash", "key_pause"};

// Button n of the default key map and its keys (two at most; 0 for none).
constexpr std::array<std::pair<int32_t, int32_t>, 16> kButtonKeys = {{
    {kZ, kSpace},
    {27 /* X */, kEscape},
    {6 /* C */, 0},
    {kA, 0},
    {22 /* S */, 0},
    {7 /* D */, 0},
    {30, 0},  // 1
    {31, 0},
    {32, 0},
    {33, 0},
    {34, 0},
    {35, 0},
    {36, 0},
    {37, 0},
    {38, 0},
    {k0, 0},
}};

// A key of the stick, the direction it pushes, and the control whose key may take its place.
struct StickKey {
  // Looked at only when `control` is empty; otherwise MapKeyboard asks KeyMap::KeyOf and this
  // value is not read.
  int32_t key;
  // Flags, tested against 0; a diagonal key sets two of them.
  int8_t left, right, up, down;
  std::optional<Control> control;
};
// The pad digits carry no control, so they go on moving the ship after a rebind. A cursor key does
// not: with Up put on another key, the cursor key no longer pushes up, while KP8 still does.
constexpr std::array<StickKey, 12> kStickKeys = {{
    {kUp, 0, 0, 1, 0, Control::Up},
    {96, 0, 0, 1, 0, std::nullopt},  // KP8
    {kDown, 0, 0, 0, 1, Control::Down},
    {90, 0, 0, 0, 1, std::nullopt},  // KP2
    {kLeft, 1, 0, 0, 0, Control::Left},
    {92, 1, 0, 0, 0, std::nullopt},  // KP4
    {kRight, 0, 1, 0, 0, Control::Right},
    {94, 0, 1, 0, 0, std::nullopt},  // KP6
    {95, 1, 0, 1, 0, std::nullopt},  // KP7
    {97, 0, 1, 1, 0, std::nullopt},  // KP9
    {89, 1, 0, 0, 1, std::nullopt},  // KP1
    {91, 0, 1, 0, 1, std::nullopt},  // KP3
}};

// Code 0 means no key and is never held. Codes beyond the span count as released, so a short key
// array is allowed; the sign is tested before the cast, which would turn a negative code into a
// huge index.
bool Held(std::span<const uint8_t> held, int32_t code) {
  return code > 0 && static_cast<size_t>(code) < held.size() && held[static_cast<size_t>(code)];
}

// The cast to unsigned char matters: toupper is undefined for a negative char, which a byte above
// 127 in a settings file can be.
std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

size_t Index(Control c) { return static_cast<size_t>(c); }

}  // namespace

// The digit 0 needs its own line because its code comes after 9, not before 1. Number pad digits
// count from kKp1: code 96 gives 96 - 89 + 1, so "KP8". A code in neither the ranges nor the
// table, such as 200, becomes "KEY200".
std::string KeyName(int32_t code) {
  if (code >= kA && code <= kZ) return std::string(1, static_cast<char>('A' + (code - kA)));
  if (code >= k1 && code < k0) return std::string(1, static_cast<char>('1' + (code - k1)));
  if (code == k0) return "0";
  if (code >= kF1 && code <= kF1 + 11) return "F" + std::to_string(code - kF1 + 1);
  if (code >= kKp1 && code < kKp1 + 9) return "KP" + std::to_string(code - kKp1 + 1);
  for (const auto& [c, name] : kKeyNames) {
    if (c == code) return std::string(name);
  }
  return "KEY" + std::to_string(code);
}

// Searches through KeyName itself, so the two cannot disagree and "KEY200" reads back as 200.
// "KEY45" finds nothing, since code 45 is called MINUS. The search starts at 1, which keeps 0 free
// to mean the default key.
std::optional<int32_t> KeyOfName(std::string_view name) {
  const std::string u = Upper(name);
  // Every code below 512 has a name; the names are few enough to look through.
  for (int32_t code = 1; code < 512; ++code) {
    if (KeyName(code) == u) return code;
  }
  return std::nullopt;
}

std::string PadButtonName(int32_t button) {
  if (button >= 0 && button < padbutton::kCount) {
    return std::string(kPadNames[static_cast<size_t>(button)]);
  }
  return "BUTTON" + std::to_string(button);
}

std::optional<int32_t> PadButtonOfName(std::string_view name) {
  const std::string u = Upper(name);
  for (int32_t b = 0; b < padbutton::kCount; ++b) {
    if (kPadNames[static_cast<size_t>(b)] == u) return b;
  }
  return std::nullopt;
}

std::string_view ControlName(Control c) { return kControlNames[Index(c)]; }

int32_t KeyMap::DefaultKey(Control c) const {
  switch (c) {
    case Control::Up: return kUp;
    case Control::Down: return kDown;
    case Control::Left: return kLeft;
    case Control::Right: return kRight;
    case Control::Fire: return shot >= 0 && shot < 16 ? kButtonKeys[size_t(shot)].first : 0;
    case Control::Dash: return dash >= 0 && dash < 16 ? kButtonKeys[size_t(dash)].first : 0;
    case Control::Pause: return kEscape;
  }
  return 0;
}

int32_t KeyMap::KeyOf(Control c) const {
  return keys[Index(c)] != 0 ? keys[Index(c)] : DefaultKey(c);
}

InputState MapKeyboard(std::span<const uint8_t> held, const KeyMap& map) {
  InputState s;
  for (int32_t n = 0; n < static_cast<int32_t>(kButtonKeys.size()); ++n) {
    int32_t first = kButtonKeys[static_cast<size_t>(n)].first;
    // Only the first key of the button gives way. With Fire moved to K and shot 0, K and Space
    // press button 0 and Z no longer does. If shot and dash are the same number and both keys are
    // chosen, the dash key is the one that stays.
    if (n == map.shot && map.keys[Index(Control::Fire)]) first = map.keys[Index(Control::Fire)];
    if (n == map.dash && map.keys[Index(Control::Dash)]) first = map.keys[Index(Control::Dash)];
    if (Held(held, first) || Held(held, kButtonKeys[static_cast<size_t>(n)].second)) {
      s.buttons |= uint32_t{1} << n;
    }
  }
  // Each direction counts once however many keys push it, so that opposite directions cancel.
  bool left = false, right = false, up = false, down = false;
  for (const StickKey& k : kStickKeys) {
    if (!Held(held, k.control ? map.KeyOf(*k.control) : k.key)) continue;
    left |= k.left != 0;
    right |= k.right != 0;
    up |= k.up != 0;
    down |= k.down != 0;
  }
  // Right and down are positive. KP7 held together with the right key sets left, right and up,
  // which gives sx 0 and sy -1.
  s.sx = int32_t{right} - int32_t{left};
  s.sy = int32_t{down} - int32_t{up};
  return s;
}

InputState MapPadButtons(InputState pad, int32_t shot, int32_t dash, const Options& o) {
  // `raw` is copied before the first move, so both moves read the buttons as they were pressed and
  // a swap works. With shot 0, dash 1, padFire 1 and padDash 0, pressing button 1 gives bits 0 and
  // 1 after the first move; the second then clears bit 1, because raw bit 0 is clear, and only
  // fire is left.
  const auto move = [&pad, raw = pad.buttons](int32_t to, int32_t from) {
    // A default of -1 leaves the target bit as the pad gave it; the upper bound keeps the shifts
    // within 32 bits.
    if (from < 0 || to < 0 || to >= 32 || from >= 32) return;
    const uint32_t bit = uint32_t{1} << to;
    pad.buttons = (pad.buttons & ~bit) | (((raw >> from) & 1u) << to);
  };
  move(shot, o.padFire);
  move(dash, o.padDash);
  return pad;
}

std::optional<std::string> RefuseKey(const KeyMap& map, Control c, int32_t code) {
  if (code == kF1 || code == kF12 || code == kLeftAlt || code == kRightAlt ||
      (code == kEscape && c != Control::Pause)) {
    return KeyName(code) + " IS KEPT BY THE WINDOW";
  }
  for (int32_t i = 0; i < kControlCount; ++i) {
    const auto other = static_cast<Control>(i);
    // Compares the key in force, so another control's default key is taken as well. The control's
    // own key passes, and choosing it again is no conflict.
    if (other != c && map.KeyOf(other) == code) {
      return KeyName(code) + " IS " + std::string(ControlName(other)) + " ALREADY";
    }
  }
  return std::nullopt;
}

std::optional<std::string> RefusePadButton(int32_t button) {
  // The range test relies on the four direction buttons having consecutive numbers.
  if (button == padbutton::kStart || button == padbutton::kBack || button == padbutton::kGuide ||
      (button >= padbutton::kUp && button <= padbutton::kRight)) {
    return PadButtonName(button) + " IS TAKEN";
  }
  return std::nullopt;
}

namespace {

constexpr std::string_view kSection = "options";

std::string OnOff(bool on) { return on ? "on" : "off"; }

// A value read from [options], or a warning line that says what was read.
struct Reader {
  const IniFile& ini;
  // May be null; Warn then says nothing and the defaults apply just the same.
  std::vector<std::string>* warnings;

  std::optional<std::string> Value(std::string_view key) const {
    std::string v = ini.ReadString(kSection, key, "");
    if (v.empty()) return std::nullopt;
    return v;
  }
  void Warn(std::string_view key, const std::string& value, std::string_view why) const {
    if (warnings) {
      warnings->push_back(ini.Path() + " [options] " + std::string(key) + ": '" + value + "' " +
                          std::string(why));
    }
  }
  // Leaves `out` alone when the key is absent or the value is refused, so the caller's default
  // stands. The warning spells out 0..10 and has to change along with kMostLevel.
  void Level(std::string_view key, int32_t& out) const {
    const auto v = Value(key);
    if (!v) return;
    const auto n = ToInt32(*v);
    if (n && *n >= 0 && *n <= kMostLevel) {
      out = *n;
    } else {
      Warn(key, *v, "is not a whole number 0..10; the default is used");
    }
  }
};

// Controls that share a key (the options screen never binds so, but a file edited by hand may):
// each such key gives all of its controls at once. Said in one line for them all.
void WarnSharedKeys(const IniFile& ini, const Options& o, std::vector<std::string>* warnings) {
  if (!warnings) return;
  // The default fire and dash keys follow the buttons of [button], as in play.
  const KeyMap map{ToInt32(ini.ReadString("button", "shot", "0")).value_or(0),
                   ToInt32(ini.ReadString("button", "dash", "1")).value_or(1), o.keys};
  std::string shared;
  // Marks controls already listed under an earlier one. If up, fire and dash are all on K, the
  // pass for up lists the three and marks fire and dash; the pass for fire then finds dash marked,
  // has one name and is skipped.
  std::array<bool, kControlCount> told{};
  for (int32_t a = 0; a < kControlCount; ++a) {
    const int32_t key = map.KeyOf(static_cast<Control>(a));
    std::vector<std::string_view> names = {kControlKeys[static_cast<size_t>(a)]};
    for (int32_t b = a + 1; b < kControlCount; ++b) {
      // Controls whose key is 0 have no key at all, so they do not count as sharing one.
      if (key == 0 || told[static_cast<size_t>(b)] || key != map.KeyOf(static_cast<Control>(b)))
        continue;
      told[static_cast<size_t>(b)] = true;
      names.push_back(kControlKeys[static_cast<size_t>(b)]);
    }
    if (names.size() < 2) continue;
    if (!shared.empty()) shared += "; ";
    for (size_t i = 0; i < names.size(); ++i) {
      shared += std::string(i == 0                  ? ""
                            : i + 1 == names.size() ? " and "
                                                    : ", ") +
                std::string(names[i]);
    }
    shared += " share " + KeyName(key);
  }
  if (!shared.empty()) {
    warnings->push_back(ini.Path() + " [options]: " + shared +
                        "; a shared key gives all of its controls at once");
  }
}

}  // namespace

Options ReadOptions(const IniFile& ini, std::vector<std::string>* warnings) {
  const Reader r{ini, warnings};
  Options o;
  r.Level("music", o.music);
  r.Level("effects", o.effects);
  if (const auto v = r.Value("scale")) {
    const auto n = ToInt32(*v);
    if (n && *n >= 1 && *n <= 8) {
      o.scale = *n;
    } else {
      r.Warn("scale", *v, "is not a whole number 1..8; [disp] scale is used");
    }
  }
  // Without the key, fullScreen stays empty, which is not the same as off: [disp] then decides.
  if (const auto v = r.Value("fullscreen")) o.fullScreen = *v == "on";
  if (const auto v = r.Value("autofire")) o.autoFire = *v == "on";
  for (int32_t i = 0; i < kControlCount; ++i) {
    const std::string_view key = kControlKeys[static_cast<size_t>(i)];
    const auto v = r.Value(key);
    if (!v) continue;
    const auto code = KeyOfName(*v);
    if (!code) {
      // The same window keys as in RefuseKey, which is not called here because it would also
      // refuse a shared key, and those are kept. A change to one list belongs in both.
      r.Warn(key, *v, "is not the name of a key; the default key is used");
    } else if (*code == kF1 || *code == kF12 || *code == kLeftAlt || *code == kRightAlt ||
               (*code == kEscape && i != static_cast<int32_t>(Control::Pause))) {
      r.Warn(key, *v, "belongs to the window; the default key is used");
    } else {
      o.keys[static_cast<size_t>(i)] = *code;
    }
  }
  // Has to follow the loop above, since it compares the keys just read into `o`.
  WarnSharedKeys(ini, o, warnings);
  for (auto [key, out] : {std::pair{"pad_fire", &o.padFire}, {"pad_dash", &o.padDash}}) {
    const auto v = r.Value(key);
    if (!v) continue;
    const auto b = PadButtonOfName(*v);
    if (b && !RefusePadButton(*b)) {
      *out = *b;
    } else {
      r.Warn(key, *v, "is not a pad button for it; the default button is used");
    }
  }
  return o;
}

std::vector<std::pair<std::string, std::string>> ChangedOptions(const Options& before,
                                                                const Options& now) {
  std::vector<std::pair<std::string, std::string>> out;
  if (now.music != before.music) out.emplace_back("music", std::to_string(now.music));
  if (now.effects != before.effects) out.emplace_back("effects", std::to_string(now.effects));
  // A scale or full screen setting that went back to nothing is not listed; only a present value
  // is.
  if (now.scale != before.scale && now.scale) out.emplace_back("scale", std::to_string(*now.scale));
  if (now.fullScreen != before.fullScreen && now.fullScreen) {
    out.emplace_back("fullscreen", OnOff(*now.fullScreen));
  }
  for (size_t i = 0; i < now.keys.size(); ++i) {
    if (now.keys[i] != before.keys[i]) {
      // A key back at its default is 0 and must not go through KeyName: that would give "KEY0", a
      // name KeyOfName does not accept.
      out.emplace_back(std::string(kControlKeys[i]), now.keys[i] ? KeyName(now.keys[i]) : "");
    }
  }
  if (now.padFire != before.padFire) {
    out.emplace_back("pad_fire", now.padFire >= 0 ? PadButtonName(now.padFire) : "");
  }
  if (now.padDash != before.padDash) {
    out.emplace_back("pad_dash", now.padDash >= 0 ? PadButtonName(now.padDash) : "");
  }
  if (now.autoFire != before.autoFire) out.emplace_back("autofire", OnOff(now.autoFire));
  return out;
}

}  // namespace xelto
