/*
 * Turns the command line into one verification and an exit status. ParseOptions yields checked
 * options or nothing; then the game's data is opened, the replay read and verified, and the
 * verdict printed. Wrong usage and failing game data are told on stderr without JSON, while an
 * unreadable replay still gets its line of JSON on stdout.
 */
#include "verify/VerifyProgram.h"

#include <cstdio>
#include <optional>
#include <string>

#include "files/GameFolders.h"
#include "lib/FileIo.h"
#include "lib/StrToInt.h"
#include "verify/Verify.h"

namespace xelto {

namespace {

constexpr const char* kUsage =
    "usage: xelto-verify FILE.xrp [--data DIR] [--max-frames N]\n"
    "       xelto-verify --rules\n"
    "Re-plays the replay without drawing and prints one line of JSON: version, rules, stage,\n"
    "rank, seed, practice, frames, score, cleared, final, checkpoints, input, ok, reason.\n"
    "Exit status: 0 proven, 1 refused, 2 unreadable or over a limit.\n";

struct VerifyOptions {
  std::string file, data;
  VerifyLimits limits;
  bool rules = false;
};

std::optional<VerifyOptions> ParseOptions(std::span<char* const> args) {
  VerifyOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string a = args[i];
    if (a == "--rules") {
      o.rules = true;
    } else if ((a == "--data" || a == "--max-frames") && i + 1 < args.size()) {
      const std::string v = args[++i];
      if (a == "--data") {
        o.data = v;
      } else if (!ParseWhole(v, o.limits.maxFrames) || o.limits.maxFrames < 1) {
        return std::nullopt;
      }
    } else if (!a.starts_with("-") && o.file.empty()) {
      o.file = a;
    } else {
      return std::nullopt;
    }
  }
  // Exactly one of --rules and a file must be given: the two sides are equal when both or neither
  // are there.
  if (o.rules == !o.file.empty()) return std::nullopt;
  return o;
}

}  // namespace

int RunVerifyProgram(std::span<char* const> args) {
  const auto o = ParseOptions(args);
  if (!o) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (o->rules) {
    std::printf("%d\n", Verifier::Rules());
    return 0;
  }
  // A given folder wins over the located one; if both are empty, the current directory is used.
  const std::string data = o->data.empty() ? LocateProgramFolders().data.string() : o->data;
  std::string error;
  const auto verifier = Verifier::Open(data.empty() ? "." : data, &error);
  if (!verifier) {
    std::fprintf(stderr, "xelto-verify: the game's data: %s\n", error.c_str());
    return 2;
  }
  Verdict v;
  if (const auto bytes = ReadFileOf(FileKind::kReplay, o->file, &error)) {
    v = verifier->Verify(*bytes, o->limits);
  } else {
    // The outcome is left at its default, kUnreadable, so the exit status is 2.
    v.reason = "cannot read " + o->file + ": " + error;
  }
  std::printf("%s\n", v.Json().c_str());
  // The enum's numbers are the exit status, so renumbering Outcome changes what callers of the
  // program see.
  return static_cast<int>(v.outcome);
}

}  // namespace xelto
