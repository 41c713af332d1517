// The one writer of the settings file, the replays and the screenshots, over what may be in the
// place of the file: replacing a file keeps what it is (its links, its permissions, its other
// names), a new file never goes over or through anything, and a write that cannot be made leaves
// everything as it was, with no temporary file behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "FaultKit.h"
#include "lib/AtomicWrite.h"

namespace xelto {
namespace {

using namespace xelto::test;

// Everything under a folder, links not followed: the kind of each name, its bytes (a link's
// target), its mode and its inode.
struct Entry {
  char type;
  std::string bytes;
  mode_t mode;
  ino_t inode;
  bool operator==(const Entry&) const = default;
};
using Snapshot = std::map<std::string, Entry>;

Snapshot Take(const fs::path& dir) {
  Snapshot s;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    Entry entry{'?', "", static_cast<mode_t>(st.st_mode & 07777), st.st_ino};
    if (S_ISLNK(st.st_mode)) {
      entry.type = 'l';
      entry.bytes = fs::read_symlink(e.path()).string();
    } else if (S_ISREG(st.st_mode)) {
      entry.type = 'f';
      entry.bytes = Slurp(e.path());
    } else {
      entry.type = S_ISDIR(st.st_mode) ? 'd' : 'p';
    }
    s[e.path().lexically_relative(dir).string()] = entry;  // the link itself, not its target
  }
  return s;
}

bool IsRoot() { return ::geteuid() == 0; }

// The scene: the folder `out` where "f.dat" is written, and `elsewhere` beside it.
struct Scene {
  fs::path out, elsewhere;
  fs::path file() const { return out / "f.dat"; }
};

// What is made to refuse writes (the file) or new names (the folder `out`).
enum class Shut { kNothing, kFile, kFolder };

struct Case {
  const char* what;
  void (*plant)(const Scene&);  // puts something at (or around) f.dat
  Shut shut;
  // ReplaceFile: the error's words when it refuses, else nullptr; whether it rewrote the file in
  // place (the same inode afterwards) and warned that it did.
  const char* refused;
  bool inPlace;
  const char* made;  // the file it makes, where there was none
  // WriteNewFile: the name it writes, or nullptr when it cannot write there.
  const char* newName;
};

void PlantNothing(const Scene&) {}
void PlantFile(const Scene& s) { Spit(s.file(), "old bytes"); }
void PlantPrivateFile(const Scene& s) {
  PlantFile(s);
  ::chmod(s.file().c_str(), 0640);
}
void PlantLink(const Scene& s) {
  Spit(s.elsewhere / "real.dat", "old bytes");
  fs::create_symlink("../elsewhere/real.dat", s.file());  // relative to the link's folder
}
void PlantDanglingLink(const Scene& s) { fs::create_symlink(s.elsewhere / "made.dat", s.file()); }
void PlantHardLinks(const Scene& s) {
  Spit(s.file(), "old bytes, longer than the new ones");
  fs::create_hard_link(s.file(), s.elsewhere / "other-name.dat");
}
void PlantFolder(const Scene& s) { fs::create_directory(s.file()); }
void PlantPipe(const Scene& s) { ::mkfifo(s.file().c_str(), 0644); }

// clang-format off
const Case kCases[] = {
  // what                                 plant              shut            ReplaceFile: refused  in place  made                  WriteNewFile
  {"nothing there",                       PlantNothing,      Shut::kNothing, nullptr,              false,    "out/f.dat",          "f.dat"},
  {"a plain file, mode 0640",             PlantPrivateFile,  Shut::kNothing, nullptr,              false,    nullptr,              "f-2.dat"},
  {"a link to a file elsewhere",          PlantLink,         Shut::kNothing, nullptr,              false,    nullptr,              "f-2.dat"},
  {"a dangling link",                     PlantDanglingLink, Shut::kNothing, nullptr,              false,    "elsewhere/made.dat", "f-2.dat"},
  {"a file with two hard links",          PlantHardLinks,    Shut::kNothing, nullptr,              true,     nullptr,              "f-2.dat"},
  {"a read-only file",                    PlantFile,         Shut::kFile,    "cannot write",       false,    nullptr,              "f-2.dat"},
  {"a writable file in a shut folder",    PlantFile,         Shut::kFolder,  nullptr,              true,     nullptr,              nullptr},
  {"a folder",                            PlantFolder,       Shut::kNothing, "Is a directory",     false,    nullptr,              "f-2.dat"},
  {"a pipe",                              PlantPipe,         Shut::kNothing, "cannot read",        false,    nullptr,              "f-2.dat"},
};
// clang-format on

class AtomicWrite : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    scene_ = {dir_ / "out", dir_ / "elsewhere"};
    fs::create_directory(scene_.out);
    fs::create_directory(scene_.elsewhere);
    GetParam().plant(scene_);
    before_ = Take(dir_.path());
    // By its mode, or for root, who ignores the mode, by the immutable flag.
    const fs::path shut = GetParam().shut == Shut::kFile ? scene_.file() : scene_.out;
    const mode_t mode = GetParam().shut == Shut::kFile ? 0444 : 0555;
    if (GetParam().shut != Shut::kNothing &&
        !(IsRoot() ? SetImmutable(shut, true) : ::chmod(shut.c_str(), mode) == 0)) {
      GTEST_SKIP() << "no immutable flag here";
    }
  }
  // The scene after the write, taken with everything open again.
  Snapshot After() {
    for (const fs::path& p : {scene_.out, scene_.file()}) SetImmutable(p, false);
    ::chmod(scene_.out.c_str(), 0755);
    if (GetParam().shut == Shut::kFile) ::chmod(scene_.file().c_str(), 0644);
    return Take(dir_.path());
  }

  ScratchDir dir_;
  Scene scene_;
  Snapshot before_;
};

TEST_P(AtomicWrite, ReplacingKeepsWhatTheFileIs) {
  const Case& c = GetParam();
  std::string error, warning;
  const bool ok = ReplaceFile(FileKind::kReplay, scene_.file().string(), "new", &error, &warning);
  Snapshot after = After();
  if (c.refused) {
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find(c.refused), std::string::npos) << error;
    EXPECT_NE(error.find(scene_.file().string()), std::string::npos) << error;
    EXPECT_EQ(after, before_) << "a refused write changed something";
    return;
  }
  ASSERT_TRUE(ok) << error;
  // Only a folder that takes no new file is worth a warning.
  const bool warns = c.shut == Shut::kFolder;
  EXPECT_EQ(warning.find("rewritten in place") != std::string::npos, warns) << warning;
  // Every name of the file reads the new bytes, through the link where there is one, and each
  // name is still what it was. The one name that may be new is the file that was missing.
  EXPECT_EQ(Slurp(scene_.file()), "new");
  for (const auto& [name, was] : before_) {
    ASSERT_TRUE(after.count(name)) << name;
    const Entry& now = after.at(name);
    EXPECT_EQ(now.type, was.type) << name;
    EXPECT_EQ(now.mode, was.mode) << name;
    if (was.type == 'l') {
      EXPECT_EQ(now.bytes, was.bytes) << name;
    }
    if (was.type == 'f' && was.bytes.starts_with("old")) {
      EXPECT_EQ(now.bytes, "new") << name;
      EXPECT_EQ(now.inode == was.inode, c.inPlace) << name;
    }
  }
  std::vector<std::string> added;
  for (const auto& [name, now] : after) {
    if (before_.count(name)) continue;
    added.push_back(name);
    EXPECT_EQ(now.mode, 0644u) << name << ": a new file is readable by all";
  }
  EXPECT_EQ(added, c.made ? std::vector<std::string>{c.made} : std::vector<std::string>{})
      << "a temporary file was left, or a file made where none should be";
}

TEST_P(AtomicWrite, ANewFileGoesOverNothing) {
  const Case& c = GetParam();
  std::string why;
  const auto path = WriteNewFile(scene_.out.string(), "f", ".dat", "new", &why);
  Snapshot after = After();
  if (!c.newName) {
    EXPECT_FALSE(path);
    EXPECT_NE(why.find("cannot create a file in " + scene_.out.string()), std::string::npos) << why;
    EXPECT_EQ(after, before_);
    return;
  }
  ASSERT_TRUE(path) << why;
  EXPECT_EQ(*path, (scene_.out / c.newName).string());
  const std::string made = std::string("out/") + c.newName;
  ASSERT_TRUE(after.count(made));
  EXPECT_EQ(after.at(made).bytes, "new");
  EXPECT_EQ(after.at(made).mode, 0644u);
  after.erase(made);
  EXPECT_EQ(after, before_) << "what was there changed, or a temporary file was left";
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string n = info.param.what;
  for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(InPlaceOfTheFile, AtomicWrite, ::testing::ValuesIn(kCases), CaseName);

// A sweep of stale temporary files, over and over, beside a writer in another process that makes
// new files and replaces one, as replays and the settings are written: never one of its writes
// is lost, and once it is done nothing of it is left.
TEST(StaleTemps, ASweepNeverTakesTheFileOfAWriterThatIsAlive) {
  ScratchDir dir;
  const std::string folder = dir.path().string();
  const std::string payload(64 << 10, 'x');  // long enough to be found half written
  constexpr int kWrites = 150;
  const TempOwner ours = [](std::string_view name) {
    return name.ends_with(".xrp") || name == "Xelto.ini";
  };
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    for (int k = 0; k < kWrites; ++k) {
      std::string why;
      if (!WriteNewFile(folder, "s", ".xrp", payload, &why) ||
          !ReplaceFile(FileKind::kSettings, folder + "/Xelto.ini", payload, &why)) {
        std::fprintf(stderr, "write %d: %s\n", k, why.c_str());
        ::_exit(1);
      }
    }
    ::_exit(0);
  }
  int sweeps = 0, st = 0;
  while (::waitpid(pid, &st, WNOHANG) == 0) {
    SweepStaleTemps(folder, ours);
    ++sweeps;
  }
  ASSERT_TRUE(WIFEXITED(st)) << "the writer was killed";
  EXPECT_EQ(WEXITSTATUS(st), 0) << "a write failed beside " << sweeps << " sweeps";
  EXPECT_GT(sweeps, 10);
  const auto left = StrayFiles(dir.path(), {"Xelto.ini"});
  EXPECT_EQ(left.size(), static_cast<size_t>(kWrites));
  for (const std::string& name : left) EXPECT_TRUE(name.starts_with("s")) << name;
}

// What a writer killed at any moment leaves is swept by the next run, and only what is ours.
TEST(StaleTemps, AKilledWritersFileGoesAtTheNextSweep) {
  ScratchDir dir;
  const std::string folder = dir.path().string();
  Spit(dir / ".20261218-233930-0.xrp.w7VxjW", "XELTO-REPLAY 1\nseed");  // as a kill leaves it
  Spit(dir / ".xelto-20261218-233930.png.Ab12Cd", "\x89PNG");
  Spit(dir / ".notes.txt.Ab12Cd", "the player's own");
  Spit(dir / ".20261218-233930-0.xrp", "a hidden file, not a temporary one");
  fs::create_directory(dir / ".20261218-233931-0.xrp.Qq12Qq");
  fs::create_symlink("/etc/hostname", dir / ".20261218-233932-0.xrp.Zz12Zz");
  SweepStaleTemps(folder, [](std::string_view n) { return n.ends_with(".xrp"); });
  auto left = StrayFiles(dir.path(), {});
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left,
            (std::vector<std::string>{".20261218-233930-0.xrp", ".20261218-233931-0.xrp.Qq12Qq",
                                      ".20261218-233932-0.xrp.Zz12Zz", ".notes.txt.Ab12Cd",
                                      ".xelto-20261218-233930.png.Ab12Cd"}));
  SweepStaleTemps(folder, [](std::string_view n) { return n.ends_with(".png"); });
  EXPECT_FALSE(fs::exists(dir / ".xelto-20261218-233930.png.Ab12Cd"));
}

}  // namespace
}  // namespace xelto
