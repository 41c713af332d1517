/*
 * Stores the waiting games as plain files, with the folder itself as the only record: each listing
 * reads it afresh, so nothing in memory can disagree with the disk. Put writes the new game first
 * and then trims the oldest ones over the limits, while Waiting gives the same order for sending.
 * Both go through List, which takes in only regular files whose names pass IsOutboxName, so
 * foreign files are neither sent nor dropped.
 */
#include "online/Outbox.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "lib/AtomicWrite.h"

namespace xelto {

namespace fs = std::filesystem;

namespace {

bool Digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct WaitingFile {
  fs::path path;
  std::string stamp;  // YYYYMMDD-HHMMSS
  fs::file_time_type written;
  int64_t bytes = 0;
};

std::vector<WaitingFile> List(const fs::path& folder) {
  std::vector<WaitingFile> out;
  std::error_code ec;
  // A link in the folder's place is not the game's outbox: nothing of it counts.
  if (!fs::is_directory(fs::symlink_status(folder, ec))) return out;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!IsOutboxName(name) || !it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    WaitingFile w{it->path(), name.substr(0, 15), it->last_write_time(ec),
                  static_cast<int64_t>(it->file_size(ec))};
    // An error on one file skips that file alone, because increment sets `ec` anew before the loop
    // tests it.
    if (!ec) out.push_back(std::move(w));
  }
  // Stamps are fixed-width digits with the year first, so comparing them as text gives time order.
  // Games of the same second fall back to the write time, then to the path.
  std::sort(out.begin(), out.end(), [](const WaitingFile& a, const WaitingFile& b) {
    if (a.stamp != b.stamp) return a.stamp < b.stamp;
    if (a.written != b.written) return a.written < b.written;
    return a.path < b.path;
  });
  return out;
}

bool MakeFolder(const fs::path& folder, std::string* error) {
  std::error_code ec;
  // Through a link nothing would ever be counted or dropped (List takes none): nothing goes in.
  if (fs::is_symlink(folder, ec)) {
    if (error) *error = folder.string() + " is a link to another folder, not the game's outbox";
    return false;
  }
  if (fs::is_directory(folder, ec)) return true;
  fs::path at;
  for (const fs::path& part : folder) {
    at /= part;
    // Parents that already exist give EEXIST. Some systems report another error for an existing
    // directory that cannot be written, hence the last test.
    if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST && !fs::is_directory(at, ec)) {
      if (error) *error = "cannot create the folder " + at.string() + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

}  // namespace

// For 20261218-101530-103900-2.xrp the middle part is "103900-2": "2" must be digits, and "103900"
// must be at most 10 digits, enough for the largest int32_t. Only digits are checked, not whether
// the date exists. The length test comes before name[8] and name[15] are read.
bool IsOutboxName(std::string_view name) {
  // YYYYMMDD-HHMMSS-SCORE[-N].xrp
  if (!name.ends_with(".xrp") || name.size() < 21 || name[8] != '-' || name[15] != '-') {
    return false;
  }
  if (!Digits(name.substr(0, 8)) || !Digits(name.substr(9, 6))) return false;
  std::string_view rest = name.substr(16, name.size() - 16 - 4);
  const size_t dash = rest.find('-');
  if (dash != std::string_view::npos) {
    if (!Digits(rest.substr(dash + 1))) return false;
    rest = rest.substr(0, dash);
  }
  return Digits(rest) && rest.size() <= 10;
}

std::optional<fs::path> Outbox::Put(const Replay& r, std::string* error, std::string* warning) {
  if (!MakeFolder(folder_, error)) return std::nullopt;
  // A negative score is written as 0, since its minus sign would read as the dash before N and
  // leave the score empty, and IsOutboxName would then reject the file.
  const std::string stem = UtcNow("%Y%m%d-%H%M%S") + "-" + std::to_string(std::max(0, r.score));
  const auto written = WriteNewFile(folder_.string(), stem, ".xrp", FormatReplay(r), error);
  if (!written) return std::nullopt;
  const fs::path added = *written;
  std::vector<WaitingFile> all = List(folder_);
  int64_t bytes = 0;
  for (const WaitingFile& w : all) bytes += w.bytes;
  std::vector<std::string> dropped;
  // The oldest first, never the game just put in.
  for (const WaitingFile& w : all) {
    // With 101 small games the first pass drops one, and the second sees 100 and stops.
    if (static_cast<int64_t>(all.size() - dropped.size()) <= kOutboxMostGames &&
        bytes <= kOutboxMostBytes) {
      break;
    }
    // The new game may not be last in the list if the clock was set back. It is kept even when it
    // alone exceeds the byte limit.
    if (w.path == added) continue;
    std::error_code ec;
    // A file already gone counts as dropped too. One that cannot be deleted still counts towards
    // the limits, so the next oldest goes instead.
    if (fs::remove(w.path, ec) || !ec) {
      dropped.push_back(w.path.filename().string());
      bytes -= w.bytes;
    }
  }
  if (!dropped.empty() && warning) {
    *warning = folder_.string() + ": over " + std::to_string(kOutboxMostGames) + " games or " +
               std::to_string(kOutboxMostBytes / kMiB) + " MB waiting for the board; the " +
               std::to_string(dropped.size()) + " oldest dropped unsent (" + dropped.front() +
               (dropped.size() > 1 ? " to " + dropped.back() : "") + ")";
  }
  return added;
}

std::vector<fs::path> Outbox::Waiting() const {
  std::vector<fs::path> out;
  for (const auto& w : List(folder_)) out.push_back(w.path);
  return out;
}

bool Outbox::Remove(const fs::path& file, std::string* error) {
  std::error_code ec;
  fs::remove(file, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) {
    if (error) *error = "cannot remove " + file.string() + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace xelto
