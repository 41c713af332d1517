// The game touches only its own files: a new replay or screenshot never goes over a file or
// through a link that is already there, and the replays folder's retention removes only replays
// the game wrote, in the folder itself.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "FaultKit.h"
#include "lib/AtomicWrite.h"
#include "shell/Replays.h"

namespace xelto {
namespace {

using namespace xelto::test;

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

TEST(OwnFiles, ANewFileNeverGoesOverWhatIsThere) {
  ScratchDir dir;
  Spit(dir / "elsewhere.txt", "mine");
  const struct {
    const char* what;
    std::function<void(const fs::path&)> plant;  // at the first name
  } cases[] = {
      {"nothing there", [](const fs::path&) {}},
      {"a file", [](const fs::path& p) { Spit(p, "old"); }},
      {"a dangling link", [&](const fs::path& p) { fs::create_symlink(dir / "nowhere.txt", p); }},
      {"a link to a file",
       [&](const fs::path& p) { fs::create_symlink(dir / "elsewhere.txt", p); }},
  };
  for (const auto& c : cases) {
    const fs::path folder = dir / "out";
    fs::remove_all(folder);
    fs::create_directory(folder);
    c.plant(folder / "shot.png");
    const bool planted = fs::exists(fs::symlink_status(folder / "shot.png"));
    std::string why;
    const auto path = WriteNewFile(folder.string(), "shot", ".png", "PNG", &why);
    ASSERT_TRUE(path) << c.what << ": " << why;
    EXPECT_EQ(*path, (folder / (planted ? "shot-2.png" : "shot.png")).string()) << c.what;
    EXPECT_EQ(Slurp(*path), "PNG") << c.what;
    // What was there is as it was, and nothing was made through a link.
    EXPECT_FALSE(fs::exists(dir / "nowhere.txt")) << c.what;
    EXPECT_EQ(Slurp(dir / "elsewhere.txt"), "mine") << c.what;
    if (std::string(c.what) == "a file") {
      EXPECT_EQ(Slurp(folder / "shot.png"), "old");
    }
    EXPECT_EQ(Names(folder).size(), planted ? 2u : 1u) << c.what << ": a temporary file was left";
  }
}

// 25 replays of the game, one a minute, each scoring less than the one before.
void FillReplays(const fs::path& folder) {
  fs::create_directories(folder);
  for (int k = 0; k < 25; ++k) {
    Spit(folder / ("20261218-10" + std::to_string(10 + k) + "00-" + std::to_string((24 - k) * 100) +
                   ".xrp"),
         "XELTO-REPLAY 1\n");
  }
}

TEST(OwnFiles, RetentionRemovesOnlyTheGamesReplays) {
  ScratchDir dir;
  const fs::path replays = dir / "replays";
  FillReplays(replays);
  Spit(replays / "20261218-090000-1.xrp", "my notes, not a replay");
  Spit(dir / "outside.xrp", "XELTO-REPLAY 1\n");
  fs::create_symlink(dir / "outside.xrp", replays / "20261218-090100-2.xrp");
  ASSERT_EQ(::mkfifo((replays / "20261218-090200-3.xrp").c_str(), 0644), 0);
  Replay r;
  r.score = 99999;
  std::string error;
  ASSERT_TRUE(SaveReplay(replays, r, &error)) << error;
  const std::set<std::string> left = Names(replays);
  // The new one (the best and the most recent), the 9 oldest (the best after it) and the 9 newest
  // of the game's own, and the three others.
  EXPECT_EQ(left.size(), 19u + 3u) << ::testing::PrintToString(left);
  for (const char* other :
       {"20261218-090000-1.xrp", "20261218-090100-2.xrp", "20261218-090200-3.xrp"}) {
    EXPECT_TRUE(left.count(other)) << other;
  }
  EXPECT_EQ(Slurp(dir / "outside.xrp"), "XELTO-REPLAY 1\n");
}

TEST(OwnFiles, NoRetentionThroughALinkToAnotherFolder) {
  ScratchDir dir;
  FillReplays(dir / "theirs");
  fs::create_directory_symlink(dir / "theirs", dir / "replays");
  Replay r;
  std::string error;
  ASSERT_TRUE(SaveReplay(dir / "replays", r, &error)) << error;
  EXPECT_EQ(Names(dir / "theirs").size(), 26u);  // saved there, nothing pruned
}

}  // namespace
}  // namespace xelto
