// The window program's command line: one table of options, the usage text and the version.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/GameFolders.h"

namespace xelto {

struct WindowOptions {
  enum class Action { kPlay, kHelp, kVersion, kWrong };
  Action action = Action::kPlay;
  std::string replay;  // --replay FILE: play this replay back instead of a game
  // --practice stage|boss|N: a practice game from the stage's beginning, the boss or checkpoint
  // N (checked against the stage once it is loaded); --rank R its rank, 0: the title's.
  std::string practice;
  int32_t rank = 0;
  // For this run only, over the settings (never written): --scale N, --fullscreen, --window.
  int32_t scale = 0;  // 0: as the settings say
  std::optional<bool> fullScreen;
  bool daily = false;  // --daily: today's daily game at once
  std::string wrong;   // what could not be read, for the error line
};

WindowOptions ParseWindowOptions(const std::vector<std::string>& args);

// The usage: the options, the controls and where the player's files are.
std::string WindowUsage(const GameFolders& folders);
// The options' names ("--replay", ...), in the usage's order.
std::vector<std::string_view> WindowOptionNames();
// "xelto 1.1.0".
std::string WindowVersion();

}  // namespace xelto
