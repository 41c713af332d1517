// The page's side of online play: which games the board could list, and the [online] settings
// the page's script reads and the name it changes (a changed name forgets the old name's token).
#include <gtest/gtest.h>

#include <string>

#include "SimFixture.h"
#include "files/IniFile.h"
#include "frontends/web/PageOnline.h"

namespace xelto {
namespace {

using test::GameFolder;

// Feeds the page's online functions with made-up replays and ini text and checks the text that
// comes back. The settings tests write Xelto.ini in a test folder, then run the code on its path.
// Changes to the name are checked by reading the file again, so what counts is what reached the
// disk.
TEST(PageOnline, SendsOnlyTheFirstNormalGameOfARun) {
  struct Case {
    const char* what;
    uint32_t seed;
    int64_t frames;
    bool practice;
    const char* why;  // "" when it is sent
  };
  for (const Case& c :
       {Case{"the first game", 0, 3000, false, ""},
        Case{"a later game", 12345, 3000, false,
             "ONLY THE FIRST GAME AFTER THE START COUNTS ON THE BOARD"},
        Case{"a practice game", 0, 3000, true, "A PRACTICE GAME NEVER COUNTS ON THE BOARD"},
        Case{"a game of no frames", 0, 0, false, "THE GAME HAS NO FRAMES"}}) {
    Replay r;
    r.seed = c.seed;
    r.frames = c.frames;
    // An empty ReplayPractice is enough: its presence marks the practice game, not its contents.
    if (c.practice) r.practice = ReplayPractice{};
    EXPECT_EQ(WhyNotSentFromPage(r).value_or(""), c.why) << c.what;
  }
}

TEST(PageOnline, ReadsTheSettingsAndLeavesOutWhatCannotBeUsed) {
  GameFolder folder;
  const std::string token(24, 't');
  folder.Write("Xelto.ini", "[online]\nserver=http://127.0.0.1:8080/xelto/\nname=Ada.L-1\ntoken=" +
                                token + "\n");
  EXPECT_EQ(OnlineSettingsJson(folder.Path("Xelto.ini").string()),
            "{\"server\":\"http://127.0.0.1:8080/xelto\",\"name\":\"Ada.L-1\",\"token\":\"" +
                token + "\"}");
  // Each value is unusable by itself, and each comes back as an empty string, so the JSON keeps
  // its three keys.
  folder.Write("Xelto.ini", "[online]\nserver=ftp://x\"y\nname=-no\ntoken=short\n");
  EXPECT_EQ(OnlineSettingsJson(folder.Path("Xelto.ini").string()),
            "{\"server\":\"\",\"name\":\"\",\"token\":\"\"}");
  EXPECT_EQ(OnlineSettingsJson(folder.Path("missing.ini").string()),
            "{\"server\":\"\",\"name\":\"\",\"token\":\"\"}");
  // The quote and the backslash are escaped, but the newline is dropped.
  EXPECT_EQ(JsonQuoted("a\"b\\c\n"), "\"a\\\"b\\\\c\"");
}

TEST(PageOnline, ANewNameForgetsTheTokenAndABadOneChangesNothing) {
  GameFolder folder;
  const std::string token(24, 't');
  const std::string ini = folder.Path("Xelto.ini").string();
  folder.Write("Xelto.ini", "[env]\nhis=5000\n[online]\nname=Ada\ntoken=" + token + "\n");
  // Opens the file anew on each call, so no value from before a change is seen.
  const auto read = [&](const char* key) { return IniFile(ini).ReadString("online", key, "?"); };
  std::string error;
  EXPECT_TRUE(SetOnlineName(ini, "Ada", &error)) << error;
  EXPECT_EQ(read("token"), token) << "the same name keeps its token";
  // In turn: a leading hyphen, a space, a quote, and 27 characters.
  for (const char* bad : {"-Ada", "Ada Lovelace", "a\"b", "ThisNameIsLongerThan24Chars"}) {
    error.clear();
    EXPECT_FALSE(SetOnlineName(ini, bad, &error)) << bad;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(read("name"), "Ada");
    EXPECT_EQ(read("token"), token);
  }
  EXPECT_TRUE(SetOnlineName(ini, "Grace", &error)) << error;
  EXPECT_EQ(read("name"), "Grace");
  EXPECT_EQ(read("token"), "");
  // An empty name is accepted, unlike a bad one, and clears the stored name.
  EXPECT_TRUE(SetOnlineName(ini, "", &error)) << error;
  EXPECT_EQ(read("name"), "");
  EXPECT_EQ(IniFile(ini).ReadString("env", "his", ""), "5000") << "the hi score is kept";
}

}  // namespace
}  // namespace xelto
