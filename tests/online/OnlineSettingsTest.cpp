// The player's [online] settings: read leniently (a bad value left out with a line that names it,
// the token's value never in it), the board's own rule of names, the server's address, what the
// options screen writes back, and the issued token kept by the atomic writer alone.
#include <gtest/gtest.h>

#include "files/OnlineSettings.h"
#include "online/OnlineTestSupport.h"

namespace xelto {
namespace {

// Drives the reading, checking and writing back of the online settings. Most tests parse text in
// memory; the last goes through a real file in a temporary folder, since it compares the bytes
// left on disk. Reads report through a warnings vector that they add to and do not clear, so
// within a test the expected counts depend on what earlier reads left there. Address, name and
// token checks are also tried on their own, with values on both sides of each rule.
TEST(OnlineSettings, NothingIsSentUntilTheServerAndTheNameAreSet) {
  std::vector<std::string> warnings;
  const OnlineSettings none =
      ReadOnlineSettings(IniFile::FromText("x.ini", "[env]\nhis=0\n"), &warnings);
  EXPECT_FALSE(none.server);
  EXPECT_FALSE(none.CanSend());
  EXPECT_TRUE(warnings.empty());

  // Section and key are matched whatever their case and with spaces around '='. The host comes
  // back in lower case and the path without its last slash.
  const OnlineSettings all =
      ReadOnlineSettings(IniFile::FromText("x.ini",
                                           "[Online]\nServer = https://Board.Example.org/xelto/\n"
                                           "name=dana.k\ntoken=" +
                                               std::string(64, 'a') + "\n"),
                         &warnings);
  ASSERT_TRUE(all.server);
  EXPECT_EQ(all.server->Text(), "https://board.example.org/xelto");
  EXPECT_EQ(all.name, "dana.k");
  EXPECT_EQ(all.token, std::string(64, 'a'));
  EXPECT_TRUE(all.CanSend());
  // The streamed front() is evaluated only when the check fails, and then the vector is not empty.
  EXPECT_TRUE(warnings.empty()) << warnings.front();

  // A server alone is half a setup, so it earns a line, unlike a file with no [online] section.
  // The vector was still empty, so the one line is from this read.
  const OnlineSettings nameless = ReadOnlineSettings(
      IniFile::FromText("x.ini", "[online]\nserver=http://127.0.0.1:8080\n"), &warnings);
  EXPECT_FALSE(nameless.CanSend());
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "x.ini [online] name: there is none; nothing is sent until one is set");
}

TEST(OnlineSettings, EachBadValueIsLeftOutWithOneLineAndTheTokenNeverShown) {
  // The escape ends at \x01 because 'g' is no hex digit; a letter from a to f there would become
  // part of it.
  const std::string secret = "abc def\x01ghi-not-a-token-at-all";
  std::vector<std::string> warnings;
  const OnlineSettings s = ReadOnlineSettings(
      IniFile::FromText("/p/Xelto.ini",
                        "[online]\nserver=ftp://board\nname=-dana\ntoken=" + secret + "\n"),
      &warnings);
  EXPECT_FALSE(s.server);
  EXPECT_TRUE(s.name.empty());
  EXPECT_TRUE(s.token.empty());
  // The bad name gives its own line and not a second one saying there is none.
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_EQ(warnings[0],
            "/p/Xelto.ini [online] server: 'ftp://board' does not begin with http:// or "
            "https://; nothing is sent");
  EXPECT_TRUE(warnings[1].starts_with("/p/Xelto.ini [online] name: '-dana' is not a name"));
  EXPECT_TRUE(warnings[2].starts_with("/p/Xelto.ini [online] token: is not one a board issues"));
  // Neither the path nor the other values hold "ghi", so finding it would mean part of the token
  // was shown.
  for (const std::string& w : warnings) EXPECT_EQ(w.find("ghi"), std::string::npos) << w;
}

TEST(OnlineSettings, TheServersAddress) {
  struct Case {
    const char* text;
    const char* kept;  // nullptr: refused
  };
  // A port that is the scheme's default is dropped from the text (80 for http, 443 for https),
  // while 8443 stays. Ports 0 and 65536 lie just outside the range.
  const Case cases[] = {
      {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
      {"http://127.0.0.1:80/", "http://127.0.0.1"},
      {"HTTPS://board.example.org:443", "https://board.example.org"},
      {"https://board.example.org:8443/a/b", "https://board.example.org:8443/a/b"},
      {"board.example.org", nullptr},
      {"http://", nullptr},
      {"http://:8080", nullptr},
      {"http://host:0", nullptr},
      {"http://host:65536", nullptr},
      {"http://host:80x", nullptr},
      {"http://user@host", nullptr},
      {"http://host/a?b=c", nullptr},
      {"http://host/a#b", nullptr},
      {"http://host/../etc", nullptr},
      {"http://ho st", nullptr},
      {"http://host\r\nX-Evil: 1", nullptr},
      {"http://-host", nullptr},
      {"http://[::1]:8080", nullptr},
  };
  for (const Case& c : cases) {
    std::string why;
    const auto a = ParseServerAddress(c.text, &why);
    if (c.kept) {
      ASSERT_TRUE(a) << c.text << ": " << why;
      EXPECT_EQ(a->Text(), c.kept) << c.text;
    } else {
      EXPECT_FALSE(a) << c.text;
      EXPECT_FALSE(why.empty()) << c.text;
    }
  }
  // Refused for its length alone; a null reason pointer is allowed.
  EXPECT_FALSE(ParseServerAddress("http://" + std::string(300, 'a'), nullptr));
}

TEST(OnlineSettings, NamesAsTheBoardTakesThem) {
  // The last name has 24 characters, the longest taken; the list below has the same with a 25th.
  // Dot, dash and underscore may follow the first character but not be it.
  for (const char* ok : {"a", "Dana", "d4n4_k-9.x", "0", "abcdefghijklmnopqrstuvwx"}) {
    EXPECT_TRUE(ValidPlayerName(ok)) << ok;
  }
  for (const char* bad :
       {"", "_a", ".a", "-a", "a b", "a\n", "é", "abcdefghijklmnopqrstuvwxy", "a/b", "a:b"}) {
    EXPECT_FALSE(ValidPlayerName(bad)) << bad;
  }
  EXPECT_TRUE(ValidToken(std::string(64, 'f')));
  EXPECT_FALSE(ValidToken("short"));
  // The line break refuses this one; the next holds only good letters and fails by length.
  EXPECT_FALSE(ValidToken(std::string(40, 'a') + "\r\nX: y"));
  EXPECT_FALSE(ValidToken(std::string(129, 'a')));
}

TEST(OnlineSettings, ChangingTheServerOrTheNameLetsTheTokenGo) {
  OnlineSettings before;
  before.server = ParseServerAddress("http://127.0.0.1:8080", nullptr);
  before.name = "dana";
  before.token = std::string(64, 'b');
  EXPECT_TRUE(ChangedOnlineSettings(before, before).empty());
  OnlineSettings renamed = before;
  renamed.name = "kim";
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // Both settings hold the same token, so its emptying comes from the new name, not from a
  // difference between tokens.
  EXPECT_EQ(ChangedOnlineSettings(before, renamed), (Pairs{{"name", "kim"}, {"token", ""}}));
  OnlineSettings off = before;
  off.server.reset();
  EXPECT_EQ(ChangedOnlineSettings(before, off), (Pairs{{"server", ""}, {"token", ""}}));
}

TEST(OnlineSettings, TheIssuedTokenIsKeptAndNothingElseOfTheFileChanges) {
  test::TempFolder tmp;
  // One line ends in \r\n and the rest in \n, so a writer that evened out line endings would fail
  // the byte comparison below.
  const std::string text =
      "; mine\n[env]\nhis=12345\n[online]\nserver=http://127.0.0.1:1\r\n"
      "name=dana\n";
  const std::string path = test::Settings(tmp, text);
  std::string error;
  const std::string token(64, 'c');
  ASSERT_TRUE(SaveOnlineToken(path, token, &error)) << error;
  EXPECT_EQ(tmp.Read("Xelto.ini"), text + "token=" + token + "\n");
  // A new IniFile reads the disk again, so this sees what was really saved.
  EXPECT_EQ(ReadOnlineSettings(IniFile(path), nullptr).token, token);
  // A token the board could not have issued is never written.
  EXPECT_FALSE(SaveOnlineToken(path, "bad\ntoken-of-length-20", &error));
  EXPECT_EQ(ReadOnlineSettings(IniFile(path), nullptr).token, token);
}

}  // namespace
}  // namespace xelto
