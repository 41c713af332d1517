/*
 * Drives the parser, the usage text and the list of names from one table, so that a new row shows
 * up in all three. The parser looks up the row of each argument, takes the next argument as its
 * value if the row names one, and lets the row store it. A row refuses a value by setting the
 * action to kWrong with a text. How the options combine is checked after the loop, once the whole
 * line has been read.
 */
#include "files/WindowOptions.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>

#include "files/KeyTable.h"
#include "lib/StrToInt.h"

namespace xelto {

namespace {

using Action = WindowOptions::Action;

// One row per option. `arg` names the value an option takes (nullptr: none); `apply` stores it.
struct OptionRow {
  std::string_view name;
  const char* arg;
  const char* help;
  // A plain function pointer: the lambdas in the table convert to it because they capture nothing.
  void (*apply)(WindowOptions& o, const std::string& value);
};

constexpr std::array kOptions = {
    OptionRow{"--replay", "FILE", "play a recorded game back in the window (Esc ends it)",
              [](WindowOptions& o, const std::string& v) { o.replay = v; }},
    OptionRow{"--practice", "WHERE",
              "practise from the stage's start (stage), the boss (boss) or checkpoint N",
              [](WindowOptions& o, const std::string& v) { o.practice = v; }},
    OptionRow{"--rank", "R", "the practice game's rank, 1..99 (else the title's)",
              [](WindowOptions& o, const std::string& v) {
                const auto r = ToInt32(v);
                // 0 is refused like 100, which leaves rank 0 free to mean that none was given; the
                // check after the parser's loop relies on that.
                if (r && *r >= 1 && *r <= 99) {
                  o.rank = *r;
                } else {
                  o.action = Action::kWrong;
                  o.wrong = "--rank needs a rank 1..99, not \"" + v + "\"";
                }
              }},
    OptionRow{"--daily", nullptr,
              "play today's daily game at once (the score board's, else the date's own)",
              [](WindowOptions& o, const std::string&) { o.daily = true; }},
    OptionRow{"--scale", "N", "window size as a whole factor 1..8 for this run (not saved)",
              [](WindowOptions& o, const std::string& v) {
                const auto n = ToInt32(v);
                // A factor out of range is refused, not clamped: 9 ends the parse and scale stays
                // 0.
                if (n && *n >= 1 && *n <= 8) {
                  o.scale = *n;
                } else {
                  o.action = Action::kWrong;
                  o.wrong = "--scale needs a whole number 1..8, not '" + v + "'";
                }
              }},
    OptionRow{"--fullscreen", nullptr, "full screen for this run (not saved)",
              [](WindowOptions& o, const std::string&) { o.fullScreen = true; }},
    OptionRow{"--window", nullptr, "in a window for this run (not saved)",
              [](WindowOptions& o, const std::string&) { o.fullScreen = false; }},
    OptionRow{"--help", nullptr, "print this help and exit",
              [](WindowOptions& o, const std::string&) { o.action = Action::kHelp; }},
    OptionRow{"--version", nullptr, "print the version and exit",
              [](WindowOptions& o, const std::string&) { o.action = Action::kVersion; }},
};

std::string OrUnknown(const std::filesystem::path& p) {
  return p.empty() ? std::string("(none: no home folder)") : p.string();
}

}  // namespace

// The first element is already an option, not the program's name. An option given twice applies
// its row twice, so the later one wins: --fullscreen --window ends in a window.
WindowOptions ParseWindowOptions(const std::vector<std::string>& args) {
  WindowOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const OptionRow* row = nullptr;
    for (const OptionRow& r : kOptions) {
      if (r.name == args[i]) row = &r;
    }
    if (!row) {
      o.action = Action::kWrong;
      o.wrong = "unknown option " + args[i];
      return o;
    }
    std::string value;
    if (row->arg) {
      // Tested before i moves on, so args[i] still names the option in the message.
      if (i + 1 >= args.size()) {
        o.action = Action::kWrong;
        o.wrong = args[i] + " needs " + row->arg;
        return o;
      }
      // The value is taken as it stands, even when it looks like an option: --replay --help names
      // a file called --help.
      value = args[++i];
    }
    row->apply(o, value);
    // Only a wrong value ends the loop early. After --help the rest is still read, so an unknown
    // option behind it is still an error.
    if (o.action == Action::kWrong) return o;
  }
  // Help and version skip the checks below: --help --rank 3 prints the help, though --rank 3 alone
  // is refused.
  if (o.action != Action::kPlay) return o;
  if (o.rank != 0 && o.practice.empty()) {
    o.action = Action::kWrong;
    o.wrong = "--rank goes with --practice";
  } else if (!o.practice.empty() && !o.replay.empty()) {
    o.action = Action::kWrong;
    o.wrong = "--practice and --replay cannot go together";
  } else if (o.daily && !(o.practice.empty() && o.replay.empty())) {
    o.action = Action::kWrong;
    o.wrong = "--daily goes with neither --practice nor --replay";
  }
  return o;
}

std::string WindowUsage(const GameFolders& folders) {
  std::string s =
      "usage: xelto [OPTION]...\n"
      "A side-scrolling shoot-'em-up on a 320 x 240 screen.\n\nOptions:\n";
  for (const OptionRow& r : kOptions) {
    std::string left = "  " + std::string(r.name) + (r.arg ? " " + std::string(r.arg) : "");
    // Pads the left part to column 20, where the help begins: "  --rank R" has 10 characters and
    // gets 10 spaces. A part of 20 or more still gets one space.
    left.resize(std::max<size_t>(left.size() + 1, 20), ' ');
    s += left + r.help + "\n";
  }
  s += "\n";
  s += KeysHelpText();
  s += "\nFiles:\n";
  s += "  settings and hi score   " + OrUnknown(folders.settings) +
       (folders.portable ? "  (beside the program)\n" : "\n");
  s += "  replays                 " + OrUnknown(folders.replays) + "\n";
  s += "  screenshots             " + OrUnknown(folders.screenshots) + "\n";
  s += "  game data               " +
       (folders.data.empty() ? std::string("(not found)") : folders.data.string()) + "\n";
  return s;
}

std::vector<std::string_view> WindowOptionNames() {
  // The views point at the table's string literals, so they stay valid after the return.
  std::vector<std::string_view> names;
  names.reserve(kOptions.size());
  for (const OptionRow& r : kOptions) names.push_back(r.name);
  return names;
}

std::string WindowVersion() { return std::string("xelto ") + XELTO_VERSION; }

}  // namespace xelto
