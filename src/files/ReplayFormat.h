// A replay on disk: every game recorded from the frame that starts it to the frame the title
// screen comes back, as a small text file that plays back exactly.
//
//   XELTO-REPLAY 2
//   rules 1                     the version of the game's rules that made it (world/Rules.h)
//   seed 0                      random seed when the game started
//   rank 3                      game rank
//   title 3 0                   the title screen's rank and stick latch before the game's first
//                               frame (that frame may still step the rank)
//   buttons 0 1                 shot and dash button numbers
//   stage 5f1c0a3b9e2d4c71      fingerprint of the stage file (FNV-1a, 64 bits)
//   date 2026-12-18T11:40:00Z
//   frames 11439
//   score 103900                what the game reached: playback checks every one of these
//   cleared 1
//   final 8c1d...               hash of the game state after the last frame
//   input                       then one line per frame, as in the headless input file:
//   0 0 1                         SX SY BUTTONS [KEY ...]
//   * 41                          41 more frames of the line above
//   H 300 1f2e...               the hash of the state after every 300th frame, once the lines
//   ...                         above have reached it
//   end
//
// A game without a title line (a practice game, a replay made by hand) starts at its rank with the
// stick latched. Version 1 (the game's first replays) has no rules line (its rules are version 1),
// no title line and no runs: one line for every frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/InputScript.h"
#include "files/ReplayInput.h"
#include "world/Rules.h"

namespace xelto {

// The version this game writes, and the oldest it reads.
inline constexpr int32_t kReplayVersion = 2;
inline constexpr int32_t kOldestReplayVersion = 1;
inline constexpr int32_t kReplayHashEvery = 300;
// The longest game a replay holds: 2,000,000 frames, over 9 hours at 60 frames a second (a stage
// clear is 11,439). A longer game's replay is completed there, as if the program had ended.
inline constexpr int64_t kReplayMaxFrames = 2'000'000;
// The keys a replay keeps of one frame (its line stays far under 4 KB); a frame of more keys
// plays them all, and the replay keeps the first 64.
inline constexpr size_t kReplayMaxKeys = 64;

// A practice game's replay: where it started and what was chosen, and how often the player went
// back (its input is the game as it counts after every rewind and load: played back from its
// start point it reproduces the game as it ended). Its header line, after the first:
//   practice START LIVES WEAPON VOLLEYS SHOTS REWINDS LOADS
// START the start point's number (0 the stage's beginning, the last the boss), LIVES 1..9 or 0
// for unlimited, then the ship's weapon and the counts of frames rewound and states loaded.
struct ReplayPractice {
  int32_t start = 0;
  int32_t lives = 3;
  int32_t weapon = 1, volleys = 2, shots = 1;
  int64_t rewinds = 0, loads = 0;
  bool operator==(const ReplayPractice&) const = default;
};

// The title screen as the game's first frame found it.
struct ReplayTitle {
  int32_t rank = 1;
  int32_t stickLatch = 0;
  bool operator==(const ReplayTitle&) const = default;
};

struct Replay {
  int32_t version = kReplayVersion;  // of the file it was read from
  int32_t rules = kRulesVersion;     // the rules that made it
  uint32_t seed = 0;
  int32_t rank = 1;
  std::optional<ReplayTitle> title;  // a game of this version from the title screen
  int32_t shot = 0, dash = 1;
  uint64_t stage = 0;
  std::string date;
  int64_t frames = 0;
  int32_t score = 0;
  bool cleared = false;
  uint64_t final = 0;
  ReplayInput input;
  std::vector<std::pair<int64_t, uint64_t>> hashes;  // (frame counted from 1, hash)
  std::optional<ReplayPractice> practice;            // a practice game's
};

// The replay as this version of the game writes it.
std::string FormatReplay(const Replay& r);
// Parses a replay of any version this game reads; false with `error` set when the text is not a
// whole, valid replay.
bool ParseReplay(std::string_view text, Replay& r, std::string* error);
bool LoadReplay(const std::string& path, Replay& r, std::string* error);
// Parses a replay's header alone, the text up to and including its line "input" (what follows
// is not read): every field of `r` but its frames and hashes. False with `error` set when the
// header is not whole and valid; a replay that passes may still be refused by ParseReplay.
bool ParseReplayHeader(std::string_view text, Replay& r, std::string* error);

// The time now in UTC, as strftime's `format` makes it: a replay's date and its file's name.
std::string UtcNow(const char* format);

}  // namespace xelto
