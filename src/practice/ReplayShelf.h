// The kept replays as the theatre's list and attract mode see them: each file by its header
// alone (a few hundred bytes, whatever the replay's length), read on a thread of the shelf's own,
// so that a folder of thousands of replays never holds the window's frames. A replay chosen to
// be played is read whole on that thread too.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "files/ReplayFormat.h"

namespace xelto {

// One line of the theatre's list: what the kept replay is, or why it cannot be played.
struct TheatreEntry {
  std::filesystem::path path;
  std::string when;  // "12-18 11:40"
  int32_t score = 0;
  int32_t rank = 0;
  int64_t frames = 0;
  bool cleared = false;
  bool practice = false;
  std::string refused;  // empty: it can be played, as far as its header tells
  // An entry of the score board: its run's id, and its row as the board lists it (shown as it
  // is in place of the columns of a kept replay).
  std::string id;
  std::string row;
};

// The entry of the replay `file` from its header; `stage` is the stage file's fingerprint: a
// replay of another is refused.
TheatreEntry ReadTheatreEntry(const std::filesystem::path& file, uint64_t stage);

// The most recent first: the files are named after the time they were saved.
void SortTheatreEntries(std::vector<TheatreEntry>& entries);

// The replays in `folder` (its .xrp files), the most recent first, read here and now.
std::vector<TheatreEntry> TheatreEntries(const std::filesystem::path& folder, uint64_t stage);

class ReplayShelf {
 public:
  // kThread: the folder and the files are read on the shelf's thread. kCaller: at once, by the
  // caller of Refresh and Load (for tests and where there are no threads).
  enum class Mode { kThread, kCaller };

  // A replay read whole, or why it could not be.
  struct Whole {
    std::filesystem::path path;
    bool ok = false;
    Replay replay;
    std::string error;
  };

  ReplayShelf(std::filesystem::path folder, uint64_t stage, Mode mode = Mode::kThread);
  ~ReplayShelf();
  ReplayShelf(const ReplayShelf&) = delete;
  ReplayShelf& operator=(const ReplayShelf&) = delete;

  const std::filesystem::path& Folder() const { return folder_; }

  // Asks for the folder to be read again: the files new or changed since the last reading by
  // their headers, the others as they were. The number of the reading that answers it: once
  // Readings() has come to it, Entries() holds every file there was when it was asked.
  uint64_t Refresh();
  uint64_t Readings() const;
  std::shared_ptr<const std::vector<TheatreEntry>> Entries() const;

  // Asks for the replay `file` to be read whole, in place of one asked for before and not yet
  // taken; TakeLoaded() gives it once it has been read.
  void Load(std::filesystem::path file);
  std::optional<Whole> TakeLoaded();
  // Forgets the replay asked for (its reading's result goes unused).
  void DropLoad();

  // Files read by their headers so far, for tests and the figures.
  int64_t HeadersRead() const;
  // How long the folder's readings took, in milliseconds: the first and the longest.
  struct Timings {
    double firstMs = 0, longestMs = 0;
  };
  Timings ReadingTimes() const;

 private:
  struct Row {
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t mtimeNs = 0;
    TheatreEntry entry;
  };

  void Work();
  void ReadFolder();
  Whole ReadWhole(const std::filesystem::path& file) const;

  const std::filesystem::path folder_;
  const uint64_t stage_;
  const Mode mode_;
  std::map<std::string, Row> rows_;  // by file name; the shelf's thread alone touches it

  mutable std::mutex m_;
  std::condition_variable wake_;
  uint64_t wanted_ = 0, done_ = 0;  // readings asked for, and complete
  std::shared_ptr<const std::vector<TheatreEntry>> entries_ =
      std::make_shared<const std::vector<TheatreEntry>>();
  std::optional<std::filesystem::path> toLoad_;
  uint64_t loadTicket_ = 0;  // bumped by each Load and DropLoad
  std::optional<Whole> loaded_;
  int64_t headersRead_ = 0;
  Timings timings_;
  std::atomic<bool> stop_ = false;
  std::thread worker_;
};

}  // namespace xelto
