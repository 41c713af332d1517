// The game's own settings, the keys of [disp], [button] and [env] in the settings file, read once
// into one struct that the shell and the front ends are handed. ([options], the player's controls
// and the window's choices, are files/Controls.h's.)
#pragma once

#include <cstdint>
#include <string>

#include "files/IniFile.h"

namespace xelto {

struct GameSettings {
  bool fullScreen = false;    // [disp] fullscreen=on
  int32_t shotButton = 0;     // [button] shot, the button number that fires
  int32_t dashButton = 1;     // [button] dash
  bool pace16ms = false;      // [env] 60fps=on: a 16 ms wait after every frame
  bool waitVBlank = false;    // [env] 60fps2=on: the vertical blank waited for before each present
  int32_t hiScore = 0;        // [env] his
  int32_t rank = 1;           // [env] gamelv, held to 1..99
  bool debugOverlay = false;  // [env] testflg=on
};

// The settings as far as they read. The game reads the numbers in its order (shot, dash, his,
// gamelv) and stops at the first that is not a whole number: `stop` names it and `text` holds
// what the file gave; the values before it are read, the rest are the defaults. A switch is on
// only when its text is exactly "on" ("On" and "1" are off).
struct SettingsRead {
  enum class Stop { kNone, kShot, kDash, kHiScore, kRank };
  GameSettings values;
  Stop stop = Stop::kNone;
  std::string text;
  bool ok() const { return stop == Stop::kNone; }
  // The hi score was read (a later value may still have stopped the start).
  bool hiScoreRead() const { return stop == Stop::kNone || stop == Stop::kRank; }
  // The section and key of the value that stopped the read ("button", "shot").
  std::pair<const char*, const char*> StoppedAt() const;
};

SettingsRead ReadGameSettings(const IniFile& ini);

// The message of a value that stopped the read: the game's own text first, then in English which
// file, section and key, and what was read.
std::string SettingsError(const SettingsRead& read, const std::string& path);

}  // namespace xelto
