// The settings file: how values are read, how the hi score is written back without disturbing
// anything else in the file, and the integer conversion the settings go through.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "files/IniFile.h"

namespace xelto {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Spit(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// A fresh folder per test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "xelto-ini-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  // Names in the folder, to see that no temporary file was left behind.
  size_t Entries() const {
    return static_cast<size_t>(std::distance(fs::directory_iterator(path_), {}));
  }

 private:
  fs::path path_;
};

// ---- Reading ---------------------------------------------------------------------------------

TEST(IniRead, FollowsTheSystemReader) {
  const std::string text =
      "; settings\r\n"
      "[Disp]\r\n"
      "FullScreen=on\r\n"
      "  [ button ]  \r\n"
      "  shot  =   3  \r\n"
      "dash\t=\t\"  4 \"\r\n"
      "quoted='x'\r\n"
      "half=\"x\r\n"
      "mixed=\"x'\r\n"
      "empty=\r\n"
      ";shot=99\r\n"
      "shot=5\r\n"
      "[env]\n"
      "his=100\n"
      "[button]\n"
      "shot=7\n"
      "fresh=1\n"
      "[last]\n"
      "tail=end";
  const IniFile ini = IniFile::FromText("Xelto.ini", text);
  struct Case {
    const char* section;
    const char* key;
    const char* want;
  };
  const Case cases[] = {
      {"disp", "fullscreen", "on"},  // names ignore ASCII case
      {"DISP", "FULLSCREEN", "on"},
      {"button", "shot", "3"},     // blanks around names and values; first duplicate key wins
      {"button", "dash", "  4 "},  // quotes removed, what they enclose kept
      {"button", "quoted", "x"},   // single quotes too
      {"button", "half", "\"x"},   // an unmatched quote stays
      {"button", "mixed", "\"x'"},
      {"button", "empty", ""},      // present but empty: empty, not the default
      {"button", "fresh", "dflt"},  // only the first of duplicate sections is read
      {"env", "his", "100"},        // LF lines after CR LF lines
      {"last", "tail", "end"},      // no line end after the last line
      {"settings", "x", "dflt"},    // a comment is no section
      {"disp", "missing", "dflt"},
      {"nosuch", "fullscreen", "dflt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ini.ReadString(c.section, c.key, "dflt"), c.want) << c.section << "/" << c.key;
  }
}

TEST(IniRead, MissingFileReadsAsDefaults) {
  TempDir dir;
  const IniFile ini((dir.path() / "Xelto.ini").string());
  EXPECT_EQ(ini.Text(), "");
  EXPECT_EQ(ini.ReadString("env", "his", "0"), "0");
}

TEST(IniRead, ByteOrderMarkIsNoPartOfTheFirstSection) {
  const std::string text = "\xEF\xBB\xBF[env]\r\nhis=3\r\n";
  EXPECT_EQ(IniFile::FromText("x", text).ReadString("env", "his", ""), "3");
  EXPECT_EQ(IniFile::WithValue(text, "env", "his", "4"), "\xEF\xBB\xBF[env]\r\nhis=4\r\n");
}

// Neither a folder nor a pipe in the file's place may hang or break start-up.
TEST(IniRead, SomethingElseInThePlaceOfTheFile) {
  TempDir dir;
  const fs::path folder = dir.path() / "folder.ini";
  const fs::path pipe = dir.path() / "pipe.ini";
  fs::create_directory(folder);
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  for (const fs::path& p : {folder, pipe}) {
    const IniFile ini(p.string());
    EXPECT_EQ(ini.ReadString("env", "his", "d"), "d") << p;
  }
}

// A link to a file that is not there is no missing file (which reads as empty): it says where it
// points, through a chain of links too.
TEST(IniRead, ALinkToNoFileSaysWhereItPoints) {
  TempDir dir;
  const fs::path link = dir.path() / "Xelto.ini", hop = dir.path() / "hop.ini";
  fs::create_symlink(hop, link);
  fs::create_symlink("gone/Xelto.ini", hop);
  const IniFile ini(link.string());
  EXPECT_EQ(ini.ReadError(), link.string() + ": a link to " +
                                 (dir.path() / "gone/Xelto.ini").string() +
                                 ", which does not exist");
  EXPECT_EQ(ini.ReadString("button", "shot", "d"), "d");
  EXPECT_EQ(IniFile((dir.path() / "missing.ini").string()).ReadError(), "");
}

TEST(IniRead, KeepsTheTextAsRead) {
  TempDir dir;
  const std::string text = "[env]\r\nhis=12\r\n\r\n; end\r\n";
  Spit(dir.path() / "Xelto.ini", text);
  const IniFile ini((dir.path() / "Xelto.ini").string());
  EXPECT_EQ(ini.Text(), text);
  EXPECT_EQ(ini.ReadString("env", "his", ""), "12");
}

// ---- Setting a value in the text --------------------------------------------------------------

TEST(IniWithValue, ChangesOnlyTheValue) {
  struct Case {
    const char* name;
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"CR LF file", "[disp]\r\nfullscreen=off\r\n[env]\r\nhis=0\r\ngamelv=1\r\n",
       "[disp]\r\nfullscreen=off\r\n[env]\r\nhis=12345\r\ngamelv=1\r\n"},
      {"LF file", "[env]\nhis=0\ngamelv=1\n", "[env]\nhis=12345\ngamelv=1\n"},
      {"no line end at the end", "[env]\nhis=0", "[env]\nhis=12345"},
      {"spelling and spacing kept", "[ENV]\n  HIS  =  77  \n", "[ENV]\n  HIS  =  12345  \n"},
      {"quotes kept", "[env]\nhis=\"77\"\n", "[env]\nhis=\"12345\"\n"},
      {"empty value", "[env]\nhis=\n", "[env]\nhis=12345\n"},
      {"first duplicate key", "[env]\nhis=1\nhis=2\n", "[env]\nhis=12345\nhis=2\n"},
      {"first duplicate section", "[env]\nhis=1\n[env]\nhis=2\n",
       "[env]\nhis=12345\n[env]\nhis=2\n"},
      {"key missing, CR LF", "[env]\r\ngamelv=1\r\n\r\n[other]\r\nx=1\r\n",
       "[env]\r\ngamelv=1\r\nhis=12345\r\n\r\n[other]\r\nx=1\r\n"},
      {"key missing, LF, blank lines and tabs before the next section",
       "[env]\ngamelv=1\n\n \t\n[other]\n", "[env]\ngamelv=1\nhis=12345\n\n \t\n[other]\n"},
      {"key missing after a comment", "[env]\na=1\n; note\n\n",
       "[env]\na=1\n; note\nhis=12345\n\n"},
      {"key missing, section header last, no line end", "[env]", "[env]\nhis=12345"},
      {"key missing, last line without line end", "[env]\r\ngamelv=1",
       "[env]\r\ngamelv=1\r\nhis=12345"},
      {"key missing in the first of two sections", "[env]\na=1\n[env]\nhis=2\n",
       "[env]\na=1\nhis=12345\n[env]\nhis=2\n"},
      {"commented key is not the key", "[env]\n;his=5\n", "[env]\n;his=5\nhis=12345\n"},
      {"section missing, CR LF", "[disp]\r\nfullscreen=off\r\n",
       "[disp]\r\nfullscreen=off\r\n[env]\r\nhis=12345\r\n"},
      {"section missing, no line end at the end", "[disp]\nfullscreen=off",
       "[disp]\nfullscreen=off\n[env]\nhis=12345\n"},
      {"empty text", "", "[env]\nhis=12345\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IniFile::WithValue(c.before, "env", "his", "12345"), c.after) << c.name;
  }
}

TEST(IniWithValue, ReadsBackWhatWasSet) {
  const std::string text = "[disp]\r\nfullscreen=on\r\n[env]\r\nhis=5\r\n";
  for (const char* section : {"env", "disp", "new"}) {
    const IniFile ini = IniFile::FromText("x", IniFile::WithValue(text, section, "his", "987"));
    EXPECT_EQ(ini.ReadString(section, "his", ""), "987") << section;
    EXPECT_EQ(ini.ReadString("disp", "fullscreen", ""), "on") << section;
  }
}

// ---- Writing the file -------------------------------------------------------------------------

TEST(IniWrite, HiScoreRoundTripKeepsEveryOtherByte) {
  struct Case {
    const char* name;
    std::optional<std::string> before;  // nothing: no file yet
    std::string after;
  };
  const Case cases[] = {
      {"CR LF", std::string("[disp]\r\nfullscreen=off\r\n[env]\r\nhis=0\r\ntestflg=off\r\n"),
       "[disp]\r\nfullscreen=off\r\n[env]\r\nhis=4200\r\ntestflg=off\r\n"},
      {"LF", std::string("[env]\nhis = 0\ngamelv=3\n"), "[env]\nhis = 4200\ngamelv=3\n"},
      {"no final line end", std::string("[env]\nhis=0"), "[env]\nhis=4200"},
      {"missing key", std::string("[env]\r\ngamelv=1\r\n"), "[env]\r\ngamelv=1\r\nhis=4200\r\n"},
      {"missing section", std::string("[disp]\nfullscreen=off\n"),
       "[disp]\nfullscreen=off\n[env]\nhis=4200\n"},
      {"missing file", std::nullopt, "[env]\nhis=4200\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const fs::path file = dir.path() / "Xelto.ini";
    if (c.before) Spit(file, *c.before);
    IniFile ini(file.string());
    std::string error;
    ASSERT_TRUE(ini.WriteString("env", "his", "4200", &error)) << c.name << ": " << error;
    EXPECT_EQ(Slurp(file), c.after) << c.name;
    EXPECT_EQ(ini.Text(), c.after) << c.name;
    EXPECT_EQ(IniFile(file.string()).ReadString("env", "his", ""), "4200") << c.name;
    EXPECT_EQ(dir.Entries(), 1u) << c.name << ": a temporary file was left behind";
  }
}

TEST(IniWrite, KeepsPermissionsAndNewFileIsReadable) {
  TempDir dir;
  const fs::path file = dir.path() / "Xelto.ini";
  Spit(file, "[env]\nhis=0\n");
  ::chmod(file.c_str(), 0640);
  IniFile ini(file.string());
  std::string error;
  ASSERT_TRUE(ini.WriteString("env", "his", "1", &error)) << error;
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  const fs::path fresh = dir.path() / "new.ini";
  IniFile created(fresh.string());
  ASSERT_TRUE(created.WriteString("env", "his", "1", &error)) << error;
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);  // not mkstemp's private 0600
}

TEST(IniWrite, WritesThroughASymlink) {
  TempDir dir;
  fs::create_directory(dir.path() / "real");
  const fs::path target = dir.path() / "real" / "Xelto.ini";
  const fs::path link = dir.path() / "Xelto.ini";
  Spit(target, "[env]\r\nhis=0\r\n");
  fs::create_symlink("real/Xelto.ini", link);  // relative, resolved against the link's folder

  IniFile ini(link.string());
  std::string error;
  ASSERT_TRUE(ini.WriteString("env", "his", "99", &error)) << error;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Slurp(target), "[env]\r\nhis=99\r\n");
  EXPECT_EQ(dir.Entries(), 2u);  // the link and the folder, no temporary file beside the link
  EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(dir.path() / "real"), {})),
            1u);
}

TEST(IniWrite, DanglingSymlinkCreatesItsTarget) {
  TempDir dir;
  const fs::path link = dir.path() / "Xelto.ini";
  fs::create_symlink(dir.path() / "saved.ini", link);
  IniFile ini(link.string());
  std::string error;
  ASSERT_TRUE(ini.WriteString("env", "his", "7", &error)) << error;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Slurp(dir.path() / "saved.ini"), "[env]\nhis=7\n");
}

TEST(IniWrite, RefusesWhatItCannotReplace) {
  TempDir dir;
  std::string error;

  const fs::path folder = dir.path() / "Xelto.ini";
  fs::create_directory(folder);
  IniFile onFolder(folder.string());
  EXPECT_FALSE(onFolder.WriteString("env", "his", "1", &error));
  EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_directory(folder));

  const fs::path nowhere = dir.path() / "no-such-folder" / "Xelto.ini";
  IniFile inNowhere(nowhere.string());
  error.clear();
  EXPECT_FALSE(inNowhere.WriteString("env", "his", "1", &error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  EXPECT_EQ(dir.Entries(), 1u);
}

// A folder that takes no new file, with the file itself writable: the score is written into the
// file in place (no temporary file), and the warning says so. (Root ignores the folder's mode;
// tests/reliability does the same with the immutable flag.)
TEST(IniWrite, ReadOnlyFolderIsWrittenInPlace) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  TempDir dir;
  const fs::path file = dir.path() / "Xelto.ini";
  Spit(file, "[env]\r\nhis=5\r\n");
  ::chmod(dir.path().c_str(), 0555);
  IniFile ini(file.string());
  std::string error, warning;
  EXPECT_TRUE(ini.WriteString("env", "his", "6", &error, &warning)) << error;
  ::chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(Slurp(file), "[env]\r\nhis=6\r\n");
  EXPECT_NE(warning.find("rewritten in place"), std::string::npos) << warning;
  EXPECT_EQ(dir.Entries(), 1u);
}

// Every name of a hard-linked settings file shows the new score: the file is written in place,
// never replaced by a new one under one of its names. Shorter and longer values both fit.
TEST(IniWrite, HardLinkedFileIsWrittenInPlace) {
  TempDir dir;
  const fs::path file = dir.path() / "Xelto.ini", other = dir.path() / "backup.ini";
  Spit(file, "[env]\nhis=500\ngamelv=3\n");
  fs::create_hard_link(file, other);
  struct stat before {};
  ASSERT_EQ(::stat(file.c_str(), &before), 0);
  for (const char* value : {"1234567", "7"}) {
    IniFile ini(file.string());
    std::string error, warning;
    ASSERT_TRUE(ini.WriteString("env", "his", value, &error, &warning)) << error;
    const std::string expected = std::string("[env]\nhis=") + value + "\ngamelv=3\n";
    EXPECT_EQ(Slurp(file), expected);
    EXPECT_EQ(Slurp(other), expected);
    EXPECT_EQ(warning, "");
  }
  struct stat after {};
  ASSERT_EQ(::stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(dir.Entries(), 2u);
}

// UpdateString hands the chooser the value the file holds at the moment of writing (another
// program may have written since this one read it); nullopt leaves the file alone.
TEST(IniWrite, UpdateSeesTheFileAsItIsNow) {
  TempDir dir;
  const fs::path file = dir.path() / "Xelto.ini";
  Spit(file, "[env]\nhis=200\n");
  IniFile mine(file.string());
  IniFile other(file.string());
  std::string error;
  ASSERT_TRUE(other.WriteString("env", "his", "103900", &error)) << error;

  std::string seen;
  auto keep = [&](const std::string& now) -> std::optional<std::string> {
    seen = now;
    return std::nullopt;
  };
  ASSERT_TRUE(mine.UpdateString("env", "his", keep, &error)) << error;
  EXPECT_EQ(seen, "103900");
  EXPECT_EQ(Slurp(file), "[env]\nhis=103900\n");
  EXPECT_EQ(mine.ReadString("env", "his", ""), "103900");

  Spit(file, "[disp]\n");  // no "his" at all reads as ""
  auto set = [&](const std::string& now) -> std::optional<std::string> {
    seen = now;
    return "9";
  };
  ASSERT_TRUE(mine.UpdateString("env", "his", set, &error)) << error;
  EXPECT_EQ(seen, "");
  EXPECT_EQ(Slurp(file), "[disp]\n[env]\nhis=9\n");
}

// A file-size limit makes the write stop short the way a full disk does.
TEST(IniWrite, ShortWriteLeavesTheOldFile) {
  TempDir dir;
  const fs::path file = dir.path() / "Xelto.ini";
  const std::string before = "[env]\nhis=5\n";
  Spit(file, before);
  IniFile ini(file.string());

  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit tiny = old;
  tiny.rlim_cur = 8;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
  std::string error;
  const bool written = ini.WriteString("env", "his", "123456789", &error);
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(written);
  EXPECT_NE(error.find("File too large"), std::string::npos) << error;
  EXPECT_EQ(Slurp(file), before);
  EXPECT_EQ(ini.Text(), before);
  EXPECT_EQ(dir.Entries(), 1u);
}

TEST(IniWrite, ChangesTheFileAsItIsNow) {
  TempDir dir;
  const fs::path file = dir.path() / "Xelto.ini";
  Spit(file, "[env]\nhis=0\n");
  IniFile ini(file.string());
  Spit(file, "[env]\nhis=0\ngamelv=9\n");  // edited while the game ran
  std::string error;
  ASSERT_TRUE(ini.WriteString("env", "his", "3", &error)) << error;
  EXPECT_EQ(Slurp(file), "[env]\nhis=3\ngamelv=9\n");
}

// ---- Integers ---------------------------------------------------------------------------------

TEST(ToInt32, DecimalInt32Only) {
  struct Case {
    const char* text;
    std::optional<int32_t> want;
  };
  const Case cases[] = {
      {"0", 0},
      {"+5", 5},
      {"-0", 0},
      {"007", 7},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"+", std::nullopt},
      {"-", std::nullopt},
      {"+-1", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"0x10", std::nullopt},
      {"$10", std::nullopt},
      {"1e3", std::nullopt},
      {"on", std::nullopt},
      {"\xef\xbc\x95", std::nullopt},  // a full-width digit
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToInt32(c.text), c.want) << "'" << c.text << "'";
  }
}

TEST(ToInt32, Message) {
  EXPECT_EQ(NotIntegerMessage("abc"), "'abc' は整数ではありません");
  EXPECT_EQ(NotIntegerMessage(""), "'' は整数ではありません");
}

}  // namespace
}  // namespace xelto
