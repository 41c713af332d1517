/*
 * Decides which finished games the page may send, and carries the [online] settings between the
 * player's file and the page's script, opening the file anew on each call.
 */
#include "frontends/web/PageOnline.h"

#include <vector>

#include "files/IniFile.h"
#include "files/OnlineSettings.h"

namespace xelto {

std::optional<std::string> WhyNotSentFromPage(const Replay& r) {
  if (r.practice) return "A PRACTICE GAME NEVER COUNTS ON THE BOARD";
  if (r.frames <= 0) return "THE GAME HAS NO FRAMES";
  if (r.seed != 0) return "ONLY THE FIRST GAME AFTER THE START COUNTS ON THE BOARD";
  return std::nullopt;
}

std::string OnlineSettingsJson(const std::string& settingsPath) {
  std::vector<std::string> warnings;
  const OnlineSettings s = ReadOnlineSettings(IniFile(settingsPath), &warnings);
  return "{\"server\":" + JsonQuoted(s.server ? s.server->Text() : "") +
         ",\"name\":" + JsonQuoted(s.name) + ",\"token\":" + JsonQuoted(s.token) + "}";
}

bool SetOnlineName(const std::string& settingsPath, std::string_view name, std::string* error) {
  if (!name.empty() && !ValidPlayerName(name)) {
    if (error) {
      *error =
          "a name is 1 to 24 letters, digits, '_', '-' or '.', beginning with a letter or a "
          "digit";
    }
    return false;
  }
  IniFile ini(settingsPath);
  // A missing name reads as "", so clearing a name that was never set also returns here, with
  // nothing written and the token kept.
  if (ini.ReadString(kOnlineSection, "name", "") == name) return true;
  if (!ini.WriteString(kOnlineSection, "name", name, error)) return false;
  // Reached only after the name is written: a failed name write leaves the token alone.
  return IniFile(settingsPath).WriteString(kOnlineSection, "token", "", error);
}

std::string JsonQuoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    // Without the cast, a signed char makes UTF-8 bytes negative: 0xC3 would compare as -61 and be
    // dropped, not kept as 195.
    if (static_cast<unsigned char>(c) >= 32) out += c;
  }
  return out + "\"";
}

}  // namespace xelto
