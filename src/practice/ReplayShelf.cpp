/*
 * Lists replay files by their headers and reads a chosen one whole, on a worker thread or in the
 * caller. In thread mode Refresh and Load leave a request under m_ and wake Work, which reads
 * files with the lock released and takes it again to hand over the result. done_ catches up with
 * wanted_ as folder readings complete, and loadTicket_ tells whether a replay just read is still
 * the one asked for. rows_ carries unchanged files' entries from one reading to the next.
 */
#include "practice/ReplayShelf.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <string_view>
#include <system_error>
#include <utility>

#include "lib/FileIo.h"

namespace xelto {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPracticePrefix = "practice-";

// A header is a dozen short lines: the first read is enough for any replay the game wrote. A
// header of the longest lines a replay may have is read in a second go.
constexpr size_t kFirstRead = 4096;
constexpr size_t kLongestHeader = 16 * (kMaxLineBytes + 2);

// The line breaks on both sides keep a longer line containing the word from matching, and a line
// cut off by the read's end from counting.
bool HasInputLine(std::string_view head) {
  return head.find("\ninput\n") != std::string_view::npos ||
         head.find("\ninput\r\n") != std::string_view::npos;
}

}  // namespace

TheatreEntry ReadTheatreEntry(const fs::path& file, uint64_t stage) {
  TheatreEntry t;
  t.path = file;
  // Taken from the name first, so that a file refused as damaged still has it; a header that
  // parses overrides it.
  t.practice = file.filename().string().starts_with(kPracticePrefix);
  std::string why;
  std::optional<std::string> head =
      ReadFileHead(FileKind::kReplay, file.string(), kFirstRead, &why);
  // A full first read without the input line may have stopped inside the header, so the head is
  // read again with the larger limit.
  if (head && head->size() == kFirstRead && !HasInputLine(*head)) {
    head = ReadFileHead(FileKind::kReplay, file.string(), kLongestHeader, &why);
  }
  Replay r;
  if (!head) {
    t.refused = "DAMAGED: " + why;
    return t;
  }
  if (!ParseReplayHeader(*head, r, &why)) {
    t.refused = "DAMAGED: " + why;
    return t;
  }
  t.score = r.score;
  t.rank = r.rank;
  t.frames = r.frames;
  t.cleared = r.cleared;
  t.practice = r.practice.has_value();
  if (r.stage != stage) t.refused = "RECORDED ON ANOTHER STAGE FILE";
  // "2026-12-18T11:40:00Z" as "12-18 11:40".
  if (r.date.size() >= 16) t.when = r.date.substr(5, 5) + " " + r.date.substr(11, 5);
  return t;
}

void SortTheatreEntries(std::vector<TheatreEntry>& entries) {
  auto stamp = [](const TheatreEntry& t) {
    std::string n = t.path.filename().string();
    // Without the prefix both kinds of replay compare by the rest of the name and mix in one
    // order.
    if (n.starts_with(kPracticePrefix)) n.erase(0, kPracticePrefix.size());
    return n;
  };
  std::sort(entries.begin(), entries.end(),
            [&](const TheatreEntry& a, const TheatreEntry& b) { return stamp(a) > stamp(b); });
}

std::vector<TheatreEntry> TheatreEntries(const fs::path& folder, uint64_t stage) {
  ReplayShelf shelf(folder, stage, ReplayShelf::Mode::kCaller);
  shelf.Refresh();
  return *shelf.Entries();
}

ReplayShelf::ReplayShelf(fs::path folder, uint64_t stage, Mode mode)
    : folder_(std::move(folder)), stage_(stage), mode_(mode) {
  if (mode_ == Mode::kThread) worker_ = std::thread([this] { Work(); });
}

ReplayShelf::~ReplayShelf() {
  // Set before locking, so that a folder reading under way stops at its next file. Taking the lock
  // then means the worker is either waiting, and gets the wake-up, or has yet to test stop_.
  stop_ = true;
  {
    const std::lock_guard lock(m_);
    wake_.notify_all();
  }
  if (worker_.joinable()) worker_.join();
}

uint64_t ReplayShelf::Refresh() {
  uint64_t ticket = 0;
  {
    const std::lock_guard lock(m_);
    ticket = ++wanted_;
  }
  if (mode_ == Mode::kCaller) {
    ReadFolder();
  } else {
    wake_.notify_all();
  }
  return ticket;
}

uint64_t ReplayShelf::Readings() const {
  const std::lock_guard lock(m_);
  return done_;
}

std::shared_ptr<const std::vector<TheatreEntry>> ReplayShelf::Entries() const {
  const std::lock_guard lock(m_);
  return entries_;
}

void ReplayShelf::Load(fs::path file) {
  if (mode_ == Mode::kCaller) {
    Whole whole = ReadWhole(file);
    const std::lock_guard lock(m_);
    ++loadTicket_;
    toLoad_.reset();
    loaded_ = std::move(whole);
    return;
  }
  const std::lock_guard lock(m_);
  ++loadTicket_;
  toLoad_ = std::move(file);
  // A replay read earlier but not taken goes now, or TakeLoaded could give it as the answer to
  // this request.
  loaded_.reset();
  wake_.notify_all();
}

std::optional<ReplayShelf::Whole> ReplayShelf::TakeLoaded() {
  const std::lock_guard lock(m_);
  return std::exchange(loaded_, std::nullopt);
}

void ReplayShelf::DropLoad() {
  const std::lock_guard lock(m_);
  ++loadTicket_;
  toLoad_.reset();
  loaded_.reset();
}

int64_t ReplayShelf::HeadersRead() const {
  const std::lock_guard lock(m_);
  return headersRead_;
}

ReplayShelf::Timings ReplayShelf::ReadingTimes() const {
  const std::lock_guard lock(m_);
  return timings_;
}

void ReplayShelf::Work() {
  std::unique_lock lock(m_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || toLoad_ || wanted_ > done_; });
    if (stop_) return;
    // A replay to play first: the player is waiting for it.
    if (toLoad_) {
      const fs::path file = std::move(*toLoad_);
      // Moving the path out leaves the optional set; without the reset the loop would take it for
      // a new request.
      toLoad_.reset();
      const uint64_t ticket = loadTicket_;
      lock.unlock();
      Whole whole = ReadWhole(file);
      lock.lock();
      // Load or DropLoad may have run while the lock was released: a replay read under ticket 1 is
      // thrown away if the ticket is now 2.
      if (ticket == loadTicket_) loaded_ = std::move(whole);
      continue;
    }
    // ReadFolder locks m_ itself, and one thread must not lock a std::mutex twice.
    lock.unlock();
    ReadFolder();
    lock.lock();
  }
}

// Every .xrp file of the folder (through a link to another folder too): the ones seen before
// unchanged (the same file, size and time) as they were, the others by their headers.
void ReplayShelf::ReadFolder() {
  const auto began = std::chrono::steady_clock::now();
  uint64_t target = 0;
  {
    const std::lock_guard lock(m_);
    // Noted before the folder is listed: with wanted_ at 2, this reading answers both requests,
    // while a third made meanwhile leaves done_ at 2 below wanted_ at 3, so Work reads again.
    target = wanted_;
  }
  std::map<std::string, Row> next;
  int64_t read = 0;
  std::error_code ec;
  // A folder that cannot be opened yields no files, and the reading still completes, with an empty
  // list.
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    if (stop_) return;
    const fs::path& p = it->path();
    if (p.extension() != ".xrp") continue;
    struct stat st {};
    const bool known = ::stat(p.c_str(), &st) == 0;
    Row row{static_cast<uint64_t>(st.st_ino),
            static_cast<int64_t>(st.st_size),
            int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec,
            {}};
    std::string name = p.filename().string();
    const auto old = rows_.find(name);
    if (known && old != rows_.end() && old->second.inode == row.inode &&
        old->second.size == row.size && old->second.mtimeNs == row.mtimeNs) {
      next.emplace(std::move(name), std::move(old->second));
      continue;
    }
    row.entry = ReadTheatreEntry(p, stage_);
    ++read;
    next.emplace(std::move(name), std::move(row));
  }
  rows_ = std::move(next);
  auto list = std::make_shared<std::vector<TheatreEntry>>();
  list->reserve(rows_.size());
  for (const auto& [name, row] : rows_) list->push_back(row.entry);
  SortTheatreEntries(*list);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
  const std::lock_guard lock(m_);
  // The pointer is replaced, not the list's contents, so a list that Entries() gave out earlier
  // stays unchanged for its holder.
  entries_ = std::move(list);
  headersRead_ += read;
  // done_ is 0 only until the first reading completes, so this test must come before it is raised
  // below.
  if (done_ == 0) timings_.firstMs = ms;
  timings_.longestMs = std::max(timings_.longestMs, ms);
  done_ = std::max(done_, target);
}

ReplayShelf::Whole ReplayShelf::ReadWhole(const fs::path& file) const {
  Whole w;
  w.path = file;
  w.ok = LoadReplay(file.string(), w.replay, &w.error);
  return w;
}

}  // namespace xelto
