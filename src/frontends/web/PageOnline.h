// The page's side of online play: which of the player's games go to the score board, and the
// [online] settings as the page's script reads and changes them. The requests themselves are
// the script's (the browser's fetch): the rules here are the window's (docs/online.md).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "files/ReplayFormat.h"

namespace xelto {

// Why the board could not list the game `r` (in the font's words, as the window says it), or
// nothing when it is sent: never a practice game, nor one without frames, and of normal games
// only the first after the page started (the game's own seed 0; the seed is never reset, so the
// board refuses a later game's).
std::optional<std::string> WhyNotSentFromPage(const Replay& r);

// The settings file's [online] as JSON for the script: {"server", "name", "token"}, each ""
// where unset or not valid (read with the lenient rules of the settings; warnings are dropped).
std::string OnlineSettingsJson(const std::string& settingsPath);

// Sets `name=` (empty: none), and forgets the token when the name changed (a token is one
// name's). False with the reason when the name breaks the board's rule or the file cannot be
// written.
bool SetOnlineName(const std::string& settingsPath, std::string_view name, std::string* error);

// `text` as a JSON string, quotes and backslashes escaped, control characters left out.
std::string JsonQuoted(std::string_view text);

}  // namespace xelto
