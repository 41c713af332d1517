// The player's controls and options, one table for every front end: which key moves, fires,
// dashes and pauses, which pad buttons fire and dash, how loud the music and the effects are, the
// window's scale and full screen. They are kept in the section [options] of the settings file,
// each key by its name (key_fire=K, pad_fire=X, music=7); a key left out is the default.
//
// Keys are key codes (platform/KeyCodes.h: USB HID usages, SDL's scancodes, what a browser's
// KeyboardEvent.code names). Rebinding changes only which key gives which input: the game, its
// replays and xelto-sim see the same stick and buttons as ever.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/IniFile.h"
#include "platform/Platform.h"

namespace xelto {

enum class Control : int32_t { Up, Down, Left, Right, Fire, Dash, Pause };
inline constexpr int32_t kControlCount = 7;

inline constexpr int32_t kMostLevel = 10;

struct Options {
  // 0..10; 10 is the game's own level (the synthesizer's gain, the effects at half volume).
  int32_t music = kMostLevel;
  int32_t effects = kMostLevel;
  // The window: nothing is as [disp] says.
  std::optional<int32_t> scale;
  std::optional<bool> fullScreen;
  // Per control the key the player chose; 0 is the default key.
  std::array<int32_t, kControlCount> keys{};
  // The pad's buttons for fire and dash; -1 is the default (A fires, B dashes).
  int32_t padFire = -1, padDash = -1;
  // Fire held fires as fast as the ship's rules let a hand tapping it (shell/AutoFire.h).
  bool autoFire = false;
  bool operator==(const Options&) const = default;
};

// The name of a key code ("Z", "SPACE", "UP", "KP8"; "KEY123" for one without a name), and the
// code of a name (any case); nothing for a name that is none.
std::string KeyName(int32_t code);
std::optional<int32_t> KeyOfName(std::string_view name);
// The pad's button names in SDL's order ("A", "B", "X", "Y", "BACK", "GUIDE", "START", ...).
std::string PadButtonName(int32_t button);
std::optional<int32_t> PadButtonOfName(std::string_view name);

std::string_view ControlName(Control c);  // "UP", "FIRE", ...

// The keys of the game's default map that a control's key takes the place of, with the fire
// and dash buttons' numbers from [button] shot and dash: the default fire key is the first key
// of button `shot` (Z for button 0).
struct KeyMap {
  int32_t shot = 0, dash = 1;
  std::array<int32_t, kControlCount> keys{};  // as Options::keys
  int32_t DefaultKey(Control c) const;
  // The key that gives the control now.
  int32_t KeyOf(Control c) const;
};

// The keyboard's state (held[code] non-zero for a held key) as the stick and buttons: Z/Space,
// X/Esc, C, A, S, D are buttons 0..5, the digit row 1..9, 0 buttons 6..15, the cursor keys and
// the numeric pad the stick, each control's own key in its default key's place. Opposite
// directions cancel.
InputState MapKeyboard(std::span<const uint8_t> held, const KeyMap& map = {});

// The pad's state with the player's fire and dash buttons in the places of buttons `shot` and
// `dash`.
InputState MapPadButtons(InputState pad, int32_t shot, int32_t dash, const Options& o);

// Why a key cannot be a control's (F1, F12, Alt and Esc belong to the window and its pause;
// a key another control has), or nothing when it can.
std::optional<std::string> RefuseKey(const KeyMap& map, Control c, int32_t code);
std::optional<std::string> RefusePadButton(int32_t button);

// The options in [options] of the settings; a value that cannot be read keeps its default, with
// a line for each in `warnings` that names the file, key and what was read. Controls that share
// a key are kept so, with one line for them all.
Options ReadOptions(const IniFile& ini, std::vector<std::string>* warnings);
// The keys and values of [options] that differ between `before` and `now`.
std::vector<std::pair<std::string, std::string>> ChangedOptions(const Options& before,
                                                                const Options& now);

}  // namespace xelto
