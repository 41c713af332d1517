// The replays folder: each game's replay saved as a new file, and only the best and the most
// recent kept.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "files/ReplayFormat.h"

namespace xelto {

// A replay's file name as the game names them: when it was saved and what it scored, so that
// keeping the best and the most recent needs no file to be opened.
struct ReplayName {
  std::string stamp;  // YYYYMMDD-HHMMSS[-n]
  int64_t score = 0;
  bool practice = false;
};
// "[practice-]YYYYMMDD-HHMMSS-SCORE[-n].xrp" (the folders before it do not count); nothing for
// any other name.
std::optional<ReplayName> ParseReplayName(const std::filesystem::path& p);

// Saves `r` as a new file in `folder` (never over anything there, see WriteNewFile) and keeps the
// 10 best by score and the 10 most recent replays there. Practice games are kept apart: their
// files are named "practice-" and the rest as the player's games are, and the 10 best and 10
// most recent of them are counted among themselves, so that neither kind pushes out the other.
// `saved`, when given, gets the new file's path.
bool SaveReplay(const std::filesystem::path& folder, const Replay& r, std::string* error,
                std::filesystem::path* saved = nullptr);
// The replays of the folder beyond the 10 best by score and the 10 most recent. Only files the
// game wrote count (named as it names them, plain files beginning with a replay's first line),
// and none when the folder is a link to another one.
std::vector<std::filesystem::path> ReplaysToRemove(const std::filesystem::path& folder);

}  // namespace xelto
