/*
 * Turns the command line and the `name = value` lines of a configuration file into a BoardOptions
 * through one table, so a setting has the same name, type and range in both. Either parser looks a
 * name up with Find and hands its text to Take, which checks it and writes the field. They change
 * only the fields they are given, so what is parsed later wins; LoadBoardOptions relies on this to
 * put the command line over the file. On failure the reason is in `error`, and fields set before
 * the bad one keep their new values.
 */
#include "board/BoardOptions.h"

#include <algorithm>
#include <array>
#include <variant>

#include "lib/FileIo.h"
#include "lib/StrToInt.h"

namespace xelto {

namespace {

// The type of the member pointer decides how a value is parsed; the range is used for int64_t
// fields alone. A new setting needs its field in BoardOptions, a row in the table and a larger
// array size.
struct Setting {
  std::string_view name;
  std::variant<std::string BoardOptions::*, int64_t BoardOptions::*, bool BoardOptions::*> field;
  int64_t min = 0, max = 0;  // a number's range
};

// clang-format off
constexpr std::array<Setting, 20> kSettings = {{
  {"listen",          &BoardOptions::listen},
  {"db",              &BoardOptions::db},
  {"site",            &BoardOptions::site},
  {"page",            &BoardOptions::page},
  {"public-url",      &BoardOptions::publicUrl},
  {"data",            &BoardOptions::data},
  {"today",           &BoardOptions::today},
  {"config",          &BoardOptions::config},
  {"workers",         &BoardOptions::workers,        0, 256},
  {"threads",         &BoardOptions::threads,        1, 1024},
  {"frames-per-day",  &BoardOptions::framesPerDay,   1, int64_t{1} << 50},
  {"max-body",        &BoardOptions::maxBody,        1024, int64_t{32} << 20},
  {"max-frames",      &BoardOptions::maxFrames,      1, 2'000'000},
  {"request-timeout", &BoardOptions::requestSeconds, 1, 3600},
  {"idle-timeout",    &BoardOptions::idleSeconds,    1, 3600},
  {"cpu-seconds",     &BoardOptions::cpuSeconds,     1, 3600},
  {"memory-mb",       &BoardOptions::memoryMb,       64, 1 << 20},
  {"worker",          &BoardOptions::workerOnly},
  {"trust-proxy",     &BoardOptions::trustProxy},
  {"help",            &BoardOptions::help},
}};
// clang-format on

const Setting* Find(std::string_view name) {
  const auto it = std::find_if(kSettings.begin(), kSettings.end(),
                               [&](const Setting& s) { return s.name == name; });
  return it == kSettings.end() ? nullptr : &*it;
}

// Leaves the field as it was when the value is refused. The message names the setting without
// dashes, because the caller adds `--` or the file's line number.
bool Take(const Setting& s, std::string_view value, BoardOptions& o, std::string* error) {
  if (const auto* text = std::get_if<std::string BoardOptions::*>(&s.field)) {
    o.*(*text) = std::string(value);
    return true;
  }
  if (const auto* flag = std::get_if<bool BoardOptions::*>(&s.field)) {
    // Empty text counts as on, which is how a bare `--worker` sets its flag. `--trust-proxy=off`
    // can undo an `on` from the file.
    if (value != "" && value != "on" && value != "off" && value != "true" && value != "false") {
      *error = std::string(s.name) + ": on or off, not '" + std::string(value) + "'";
      return false;
    }
    o.*(*flag) = value == "" || value == "on" || value == "true";
    return true;
  }
  int64_t n = 0;
  // Both ends of the range are allowed. For workers that is 0 to 256, so the default of -1 can be
  // had only by leaving the setting out.
  if (!ParseWhole(value, n) || n < s.min || n > s.max) {
    *error = std::string(s.name) + ": a whole number from " + std::to_string(s.min) + " to " +
             std::to_string(s.max) + ", not '" + std::string(value) + "'";
    return false;
  }
  o.*std::get<int64_t BoardOptions::*>(s.field) = n;
  return true;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // The carriage return goes too, so a file with CR LF line ends reads the same as one with LF.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

bool ParseBoardArgs(std::span<char* const> args, BoardOptions& o, std::string* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view a = args[i];
    // Has no row in the table, so a configuration file that names it is refused.
    if (a == "--version") {
      o.version = true;
      continue;
    }
    if (!a.starts_with("--")) {
      *error = "unknown argument '" + std::string(a) + "'";
      return false;
    }
    a.remove_prefix(2);
    std::string_view value;
    bool inline_ = false;
    // Splits at the first `=` only, so a value may hold more of them: `--page=a?b=c` gives the
    // name `page` and the value `a?b=c`.
    if (const size_t eq = a.find('='); eq != std::string_view::npos) {
      value = a.substr(eq + 1);
      a = a.substr(0, eq);
      inline_ = true;
    }
    const Setting* s = Find(a);
    if (!s || a == "help") {
      if (a == "help") {
        o.help = true;
        continue;
      }
      *error = "unknown option --" + std::string(a);
      return false;
    }
    // A flag does not take the next argument, so in `--worker on` the `on` is refused as unknown.
    // Other settings take it whatever it looks like, even with leading dashes.
    const bool flag = std::holds_alternative<bool BoardOptions::*>(s->field);
    if (!flag && !inline_) {
      if (i + 1 >= args.size()) {
        *error = "--" + std::string(a) + " needs a value";
        return false;
      }
      value = args[++i];
    }
    if (!Take(*s, value, o, error)) {
      *error = "--" + *error;
      return false;
    }
  }
  return true;
}

bool ParseBoardConfig(std::string_view text, BoardOptions& o, std::string* error) {
  size_t line = 0;
  while (!text.empty()) {
    // A last line without a newline ends at the text's end: for `a=1`, end is 3 and the prefix
    // removed is min(4, 3) = 3, which empties the text and ends the loop.
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view raw = Trim(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    ++line;
    if (raw.empty() || raw.front() == '#') continue;
    const size_t eq = raw.find('=');
    const std::string_view name = Trim(raw.substr(0, eq));
    const Setting* s = Find(name);
    std::string why;
    // The missing `=` must be tested before the value is cut out: npos + 1 wraps to 0 and would
    // make the whole line the value.
    if (eq == std::string_view::npos || !s || name == "config" || name == "help") {
      why = "not a setting: '" + std::string(raw) + "'";
    } else if (!Take(*s, Trim(raw.substr(eq + 1)), o, &why)) {
      // said by Take
    } else {
      continue;
    }
    *error = "line " + std::to_string(line) + ": " + why;
    return false;
  }
  return true;
}

bool LoadBoardOptions(std::span<char* const> args, BoardOptions& o, std::string* error) {
  // The first pass fills a scratch copy, only to find --config and to refuse bad arguments before
  // the file is read. With `threads = 8` in the file and `--threads 32` given, `o` gets 8 and then
  // 32 from the last pass.
  BoardOptions first;
  if (!ParseBoardArgs(args, first, error)) return false;
  if (!first.config.empty()) {
    std::string why;
    const auto text = ReadFileOf(FileKind::kSettings, first.config, &why);
    if (!text) {
      *error = "cannot read " + first.config + ": " + why;
      return false;
    }
    if (!ParseBoardConfig(*text, o, error)) {
      *error = first.config + ": " + *error;
      return false;
    }
  }
  return ParseBoardArgs(args, o, error);
}

const char* BoardUsage() {
  return "usage: xelto-board [--listen HOST:PORT] [--db FILE|postgresql://...] [--site DIR]\n"
         "                   [--page URL] [--public-url URL] [--data DIR] [--workers N]\n"
         "                   [--frames-per-day N] [--max-body BYTES] [--request-timeout S]\n"
         "                   [--today YYYY-MM-DD] [--trust-proxy] [--config FILE]\n"
         "       xelto-board --worker --db postgresql://... [--workers N] [--data DIR]\n"
         "The score board that re-plays every entry: on 127.0.0.1:8080 with a SQLite file in\n"
         "$XDG_DATA_HOME/xelto-board/ unless told otherwise. See xelto-board(1).\n";
}

}  // namespace xelto
