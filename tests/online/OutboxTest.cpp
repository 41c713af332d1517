// The outbox: each game a whole new file, the oldest first, at most 100 games and 20 MB (the
// oldest dropped with one line), and nothing in the folder that the game did not write.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "online/OnlineTestSupport.h"
#include "online/Outbox.h"

namespace xelto {
namespace {

namespace fs = std::filesystem;

Replay Game(int32_t score, size_t padding = 0) {
  Replay r;
  r.score = score;
  r.frames = 1;
  r.input.Append({{0, 0, 1}, {}});
  // A long date line stands in for a long game: the outbox counts bytes, not frames.
  r.date = std::string(padding, 'x');
  return r;
}

TEST(Outbox, GamesWaitOldestFirstAndLeaveWhenAnsweredFor) {
  test::TempFolder tmp;
  Outbox box(tmp.Path("share/xelto/outbox"));
  EXPECT_TRUE(box.Waiting().empty());
  std::string error;
  const auto first = box.Put(Game(100), &error);
  ASSERT_TRUE(first) << error;
  EXPECT_EQ((fs::status(box.Folder()).permissions() & fs::perms::all), fs::perms::owner_all);
  const auto second = box.Put(Game(100), &error);
  ASSERT_TRUE(second) << error;
  EXPECT_NE(*first, *second) << "a second game of the same second and score is a file of its own";
  EXPECT_EQ(box.Waiting(), (std::vector<fs::path>{*first, *second}));
  Replay back;
  ASSERT_TRUE(LoadReplay(first->string(), back, &error)) << error;
  EXPECT_EQ(back.score, 100);

  // What the game did not write is neither sent nor counted nor dropped.
  tmp.Write("share/xelto/outbox/notes.txt", "mine");
  tmp.Write("share/xelto/outbox/20261218-114311-1.xrp.part", "x");
  fs::create_directory(tmp.Path("share/xelto/outbox/20261218-114311-2.xrp"));
  fs::create_symlink("/etc/passwd", tmp.Path("share/xelto/outbox/20261218-114311-3.xrp"));
  EXPECT_EQ(box.Waiting().size(), 2u);

  EXPECT_TRUE(box.Remove(*first, &error)) << error;
  EXPECT_TRUE(box.Remove(*first, &error)) << "already gone: sent by another run of the game";
  EXPECT_EQ(box.Waiting(), (std::vector<fs::path>{*second}));
  EXPECT_TRUE(fs::exists(tmp.Path("share/xelto/outbox/notes.txt")));
}

TEST(Outbox, AtMostAHundredGamesTheOldestDroppedWithOneLine) {
  test::TempFolder tmp;
  Outbox box(tmp.Path("outbox"));
  // 105 games of earlier days, as names the game gives.
  fs::create_directory(tmp.Path("outbox"));
  for (int i = 0; i < 105; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "outbox/20260101-%06d-%d.xrp", i, i);
    tmp.Write(name, FormatReplay(Game(i)));
  }
  std::string error, warning;
  const auto added = box.Put(Game(7), &error, &warning);
  ASSERT_TRUE(added) << error;
  const auto waiting = box.Waiting();
  ASSERT_EQ(waiting.size(), 100u);
  EXPECT_EQ(waiting.front().filename(), "20260101-000006-6.xrp");
  EXPECT_EQ(waiting.back(), *added);
  EXPECT_NE(warning.find("the 6 oldest dropped unsent (20260101-000000-0.xrp to "
                         "20260101-000005-5.xrp)"),
            std::string::npos)
      << warning;
  std::string none;
  ASSERT_TRUE(box.Put(Game(8), &error, &none));
  EXPECT_FALSE(none.empty()) << "one over again: one more dropped";
}

TEST(Outbox, AtMostTwentyMegabytes) {
  test::TempFolder tmp;
  Outbox box(tmp.Path("outbox"));
  std::string error, warning;
  // Three games of 3 MB each time: the seventh puts it over 20 MB.
  for (int i = 0; i < 7; ++i) {
    warning.clear();
    ASSERT_TRUE(box.Put(Game(i, 3'000'000), &error, &warning)) << error;
    EXPECT_EQ(warning.empty(), i < 6) << i << ": " << warning;
  }
  EXPECT_EQ(box.Waiting().size(), 6u);
  int64_t bytes = 0;
  for (const fs::path& p : box.Waiting()) bytes += static_cast<int64_t>(fs::file_size(p));
  EXPECT_LE(bytes, kOutboxMostBytes);
}

TEST(Outbox, AFolderThatCannotBeMadeIsSaid) {
  test::TempFolder tmp;
  tmp.Write("file", "x");
  Outbox box(tmp.Path("file/outbox"));
  std::string error;
  EXPECT_FALSE(box.Put(Game(1), &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(box.Waiting().empty());
}

TEST(Outbox, ALinkInItsPlaceTakesNothing) {
  test::TempFolder tmp;
  fs::create_directory(tmp.Path("elsewhere"));
  fs::create_directory_symlink(tmp.Path("elsewhere"), tmp.Path("outbox"));
  Outbox box(tmp.Path("outbox"));
  std::string error;
  EXPECT_FALSE(box.Put(Game(1), &error));
  EXPECT_NE(error.find("is a link"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_empty(tmp.Path("elsewhere")));
}

TEST(Outbox, TheNamesItGives) {
  for (const char* ok : {"20261218-114311-103900.xrp", "20261218-114311-0-2.xrp"}) {
    EXPECT_TRUE(IsOutboxName(ok)) << ok;
  }
  for (const char* bad : {"practice-20261218-114311-1.xrp", "20261218-114311-.xrp",
                          "2026121-114311-1.xrp", "20261218-114311-1.txt", "20261218_114311-1.xrp",
                          "20261218-114311-1-.xrp", "20261218-114311-12345678901.xrp"}) {
    EXPECT_FALSE(IsOutboxName(bad)) << bad;
  }
}

}  // namespace
}  // namespace xelto
