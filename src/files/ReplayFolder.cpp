/*
 * Writes a finished game's replay and then thins out the folder. SaveReplay writes the new file
 * first and then removes whatever ReplaysToRemove lists, so a failed write costs no older replay.
 * The ranking works on the score and stamp that ParseReplayName takes from the names; files are
 * opened just to check their kind and first bytes.
 */
#include "files/ReplayFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <string_view>

#include "lib/AtomicWrite.h"
#include "lib/FileIo.h"
#include "lib/StrToInt.h"

namespace xelto {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPracticePrefix = "practice-";

// A file of the folder that the game wrote: a plain file (not a link) that begins as a replay.
bool OurReplay(int dirFd, const std::string& name) {
  // Opened relative to the folder's descriptor, so the name is looked up in that very folder.
  // O_NOFOLLOW makes a link fail, and O_NONBLOCK keeps a named pipe from waiting for a writer.
  UniqueFd fd(
      ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat st {};
  if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  constexpr std::string_view kHead = "XELTO-REPLAY ";
  char head[kHead.size()];
  return ::pread(fd.Get(), head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) &&
         std::string_view(head, sizeof head) == kHead;
}

}  // namespace

std::optional<ReplayName> ParseReplayName(const fs::path& p) {
  if (p.extension() != ".xrp") return std::nullopt;
  std::string stem = p.stem().string();  // [practice-]YYYYMMDD-HHMMSS-SCORE[-n]
  const bool practice = stem.starts_with(kPracticePrefix);
  if (practice) stem.erase(0, kPracticePrefix.size());
  // The length is checked before the indexing: 15 for the stamp, its '-', and at least one more.
  // "YYYYMMDD-HHMMSS-1200-2" gives score 1200 and stamp "YYYYMMDD-HHMMSS-2".
  if (stem.size() < 17 || stem[8] != '-' || stem[15] != '-') return std::nullopt;
  ReplayName n;
  n.practice = practice;
  std::string_view rest = std::string_view(stem).substr(16);
  const size_t dash = rest.find('-');
  if (!ParseWhole(rest.substr(0, dash), n.score)) return std::nullopt;
  n.stamp = stem.substr(0, 15);
  if (dash != std::string_view::npos) n.stamp += std::string(rest.substr(dash));
  return n;
}

std::vector<fs::path> ReplaysToRemove(const fs::path& folder) {
  struct Entry {
    fs::path path;
    ReplayName name;
  };
  // Only the folder itself: through a link to another folder, files that were never ours would go.
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (dir.Get() < 0) return {};
  std::vector<Entry> all;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (auto n = ParseReplayName(e.path()); n && OurReplay(dir.Get(), name))
      all.push_back({e.path(), *n});
  }
  // One flag for each entry of `all`, set by either ranking: 25 games with 3 in both top tens keep
  // 10 + 10 - 3 = 17, and 8 go.
  std::vector<bool> keep(all.size(), false);
  // The player's games and the practice games each keep their own 10 best and 10 most recent.
  for (const bool practice : {false, true}) {
    std::vector<size_t> order;
    for (size_t i = 0; i < all.size(); ++i) {
      if (all[i].name.practice == practice) order.push_back(i);
    }
    auto keepFirst = [&](auto better) {
      std::sort(order.begin(), order.end(), better);
      for (size_t i = 0; i < order.size() && i < 10; ++i) keep[order[i]] = true;
    };
    keepFirst([&](size_t a, size_t b) {
      if (all[a].name.score != all[b].name.score) return all[a].name.score > all[b].name.score;
      return all[a].name.stamp > all[b].name.stamp;
    });
    // The date and time are fixed in width with the year first, so comparing them as text orders
    // them by time.
    keepFirst([&](size_t a, size_t b) { return all[a].name.stamp > all[b].name.stamp; });
  }
  std::vector<fs::path> remove;
  for (size_t i = 0; i < all.size(); ++i) {
    if (!keep[i]) remove.push_back(all[i].path);
  }
  return remove;
}

bool SaveReplay(const fs::path& folder, const Replay& r, std::string* error, fs::path* saved) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    if (error) *error = ec.message();
    return false;
  }
  // This must stay in the form ParseReplayName reads: a file whose name it refuses is never
  // counted or removed.
  const std::string base = std::string(r.practice ? kPracticePrefix : "") +
                           UtcNow("%Y%m%d-%H%M%S") + "-" + std::to_string(r.score);
  const auto written = WriteNewFile(folder.string(), base, ".xrp", FormatReplay(r), error);
  if (!written) return false;
  if (saved) *saved = *written;
  // A file that cannot be removed does not fail the save: `ec` is ignored, and the next save works
  // out the list afresh.
  for (const fs::path& old : ReplaysToRemove(folder)) fs::remove(old, ec);
  return true;
}

}  // namespace xelto
