// Replay file names and a replays folder of any names: the folder's list for the theatre and its
// pruning. Each line of the input is a file put into a fresh folder: its first byte says what it
// is (a replay, a replay cut after its header, other bytes, a link, a folder), the rest is its
// name. Properties: a name the game takes for its own is one it could have written; the list has
// every .xrp file once, the most recent first, and refuses none it could play; the pruning
// removes only the game's own replays and keeps the 10 best and 10 most recent of each kind.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "files/ReplayFolder.h"
#include "practice/ReplayShelf.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kStage = 0x33cbf6a81e503962;

// A folder of its own, removed when the fuzzer ends.
struct ScratchFolder {
  ScratchFolder() {
    char tmpl[] = "/tmp/xelto-fuzz-names-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

const fs::path& Folder() {
  static const ScratchFolder dir;
  return dir.path;
}

std::string SmallReplay(uint8_t seed) {
  xelto::Replay r;
  r.rank = 1 + seed % 99;
  r.stage = seed % 7 == 0 ? kStage + 1 : kStage;
  r.date = "2026-12-18T11:40:00Z";
  r.frames = 1;
  r.input = {{}};
  r.score = seed * 100;
  if (seed % 5 == 0) r.practice = xelto::ReplayPractice{};
  return xelto::FormatReplay(r);
}

std::string StampOf(const fs::path& p) {
  std::string n = p.filename().string();
  if (n.starts_with("practice-")) n.erase(0, 9);
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path& dir = Folder();
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) fs::remove_all(e.path(), ec);

  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::map<std::string, char> made;  // name -> what it is
  for (size_t at = 0; at < text.size() && made.size() < 24;) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.size() < 2) continue;
    std::string name(line.substr(1, 200));
    for (char& c : name) {
      if (c == '/' || c == '\0') c = '_';
    }
    if (name == "." || name == ".." || made.count(name)) continue;
    const fs::path p = dir / name;
    const char kind = static_cast<char>('0' + static_cast<uint8_t>(line[0]) % 5);
    const std::string replay = SmallReplay(static_cast<uint8_t>(line[0]));
    switch (kind) {
      case '0': std::ofstream(p, std::ios::binary) << replay; break;
      case '1':
        std::ofstream(p, std::ios::binary) << replay.substr(0, replay.find("input\n") + 6);
        break;
      case '2': std::ofstream(p, std::ios::binary) << line; break;
      case '3': fs::create_symlink(made.empty() ? "nowhere" : made.begin()->first, p, ec); break;
      case '4': fs::create_directory(p, ec); break;
    }
    made[name] = kind;
  }

  for (const auto& [name, kind] : made) {
    if (const auto n = xelto::ParseReplayName(dir / name)) {
      FUZZ_CHECK(name.ends_with(".xrp"));
      FUZZ_CHECK(n->stamp.size() >= 15);
      FUZZ_CHECK(n->practice == name.starts_with("practice-"));
      FUZZ_CHECK(name.find(std::to_string(n->score)) != std::string::npos);
    }
  }

  const std::vector<xelto::TheatreEntry> list = xelto::TheatreEntries(dir, kStage);
  size_t listed = 0;
  for (const auto& [name, kind] : made) listed += fs::path(name).extension() == ".xrp";
  FUZZ_CHECK(list.size() == listed);
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) FUZZ_CHECK(StampOf(list[i - 1].path) >= StampOf(list[i].path));
    const std::string name = list[i].path.filename().string();
    FUZZ_CHECK(made.count(name) == 1);
    const char kind = made[name];
    // A replay of this stage, whole or cut after its header (its header is all the list reads),
    // or a link to one, is listed to be played.
    if (list[i].refused.empty()) FUZZ_CHECK(kind == '0' || kind == '1' || kind == '3');
  }

  std::map<bool, int> ours;
  for (const auto& [name, kind] : made) {
    const auto n = xelto::ParseReplayName(dir / name);
    if (n && (kind == '0' || kind == '1')) ++ours[n->practice];
  }
  std::map<bool, int> removed;
  for (const fs::path& p : xelto::ReplaysToRemove(dir)) {
    const std::string name = p.filename().string();
    FUZZ_CHECK(made.count(name) == 1);
    FUZZ_CHECK(made[name] == '0' || made[name] == '1');
    const auto n = xelto::ParseReplayName(p);
    FUZZ_CHECK(n.has_value());
    ++removed[n->practice];
  }
  for (const bool practice : {false, true}) {
    FUZZ_CHECK(removed[practice] <= std::max(0, ours[practice] - 10));
  }
  return 0;
}
