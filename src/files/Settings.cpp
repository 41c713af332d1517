/*
 * Turns the settings file's text into one struct: the switches first, then the numbers through a
 * table whose row order is the order of reading. The first number that does not parse ends the
 * loop and leaves its row's stop value behind, from which the error text finds the section and key
 * in the same table.
 */
#include "files/Settings.h"

#include <algorithm>
#include <array>

#include "lib/StrToInt.h"

namespace xelto {

namespace {

struct NumberKey {
  SettingsRead::Stop stop;
  const char* section;
  const char* key;
  int32_t GameSettings::*field;
};
// The numbers in the order the game reads them.
constexpr std::array<NumberKey, 4> kNumbers = {{
    {SettingsRead::Stop::kShot, "button", "shot", &GameSettings::shotButton},
    {SettingsRead::Stop::kDash, "button", "dash", &GameSettings::dashButton},
    {SettingsRead::Stop::kHiScore, "env", "his", &GameSettings::hiScore},
    {SettingsRead::Stop::kRank, "env", "gamelv", &GameSettings::rank},
}};

bool Switch(const IniFile& ini, std::string_view section, std::string_view key) {
  return ini.ReadString(section, key, "") == "on";
}

}  // namespace

std::pair<const char*, const char*> SettingsRead::StoppedAt() const {
  for (const NumberKey& n : kNumbers) {
    if (n.stop == stop) return {n.section, n.key};
  }
  // kNone has no row, so a read that went through ends here.
  return {"", ""};
}

SettingsRead ReadGameSettings(const IniFile& ini) {
  SettingsRead r;
  GameSettings& s = r.values;
  s.fullScreen = Switch(ini, "disp", "fullscreen");
  s.pace16ms = Switch(ini, "env", "60fps");
  s.waitVBlank = Switch(ini, "env", "60fps2");
  s.debugOverlay = Switch(ini, "env", "testflg");
  for (const NumberKey& n : kNumbers) {
    const std::string text = ini.ReadString(n.section, n.key, "");
    const auto value = ToInt32(text);
    if (!value) {
      r.stop = n.stop;
      r.text = text;
      break;
    }
    s.*n.field = *value;
  }
  // This runs after a stop as well, where the default 1 passes unchanged. A gamelv of 0 becomes 1
  // and 150 becomes 99.
  s.rank = std::clamp(s.rank, 1, 99);
  return r;
}

std::string SettingsError(const SettingsRead& read, const std::string& path) {
  const auto [section, key] = read.StoppedAt();
  return NotIntegerMessage(read.text) + "\n" + path + " [" + section + "] " + key + ": '" +
         read.text + "' " + NotWholeNumberWhy(read.text);
}

}  // namespace xelto
