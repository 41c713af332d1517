// The outbox: finished games waiting for the score board, one replay file each, in the folder
// outbox/ beside replays/ (GameFolders::outbox). A game goes in when it ends and leaves once the
// board has answered for it (listed, refused, or a copy of a run it judged); one the board could
// not be reached for stays and is sent again at the next start. It keeps at most 100 games and
// 20 MB: the oldest go first, with one warning line.
//
// Only files the game wrote count (named YYYYMMDD-HHMMSS-SCORE.xrp after the time the game
// ended, UTC, plain files); anything else in the folder is left alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/ReplayFormat.h"
#include "lib/FileIo.h"

namespace xelto {

inline constexpr int32_t kOutboxMostGames = 100;
inline constexpr int64_t kOutboxMostBytes = 20 * kMiB;

class Outbox {
 public:
  explicit Outbox(std::filesystem::path folder) : folder_(std::move(folder)) {}

  const std::filesystem::path& Folder() const { return folder_; }

  // Writes the replay as a new file (whole or not at all, never over another), the folder made
  // rwx for the player alone when missing, then drops the oldest games over the bounds (the new
  // one counts). The new file's path, or nullopt with the reason in `error`; `warning` gets one
  // line when games were dropped.
  std::optional<std::filesystem::path> Put(const Replay& r, std::string* error,
                                           std::string* warning = nullptr);
  // The games waiting, oldest first.
  std::vector<std::filesystem::path> Waiting() const;
  // Takes a game out (the board answered for it). A file already gone is no fault.
  bool Remove(const std::filesystem::path& file, std::string* error = nullptr);

 private:
  std::filesystem::path folder_;
};

// True for a name the outbox gives its files.
bool IsOutboxName(std::string_view name);

}  // namespace xelto
