// Where the window program finds its data and keeps the player's files: beside the program in
// the build folder or a portable folder, the installed data folder, the XDG folders with their
// variables set, unset or unusable; the first run's settings file; the command line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "files/GameFolders.h"
#include "files/WindowOptions.h"
#include "reliability/FaultKit.h"

namespace xelto {
namespace {

namespace fs = std::filesystem;

using test::Slurp;

// Writes a file, making its folders first.
void Spit(const fs::path& p, const std::string& text) {
  // Existing folders are no error here, so a test may write into the same tree again, as
  // PortableAgainstXdg does when it puts Xelto.ini beside the data it made earlier.
  fs::create_directories(p.parent_path());
  // The qualifier is needed: a bare Spit would find this function first and call itself without
  // end.
  test::Spit(p, text);
}

// A scratch folder of the reliability tests' kind.
using Scratch = test::ScratchDir;

// Relative to the program's folder, not to the working directory: from usr/games it leads to
// usr/share/xelto.
constexpr const char* kInstalled = "../share/xelto";
constexpr const char* kDefaults = "[env]\nhis=0\ngamelv=1\n";

// A game's data: the stage file marks it.
void MakeData(const fs::path& dir) { Spit(dir / "data/stage01.dat", ""); }

// One tree grows through the test: first no data, then data in the share folder, then data in both
// places, so each step changes the answer of the one before and the order of the steps matters.
TEST(DataFolder, BesideTheProgramThenInstalledThenNone) {
  Scratch s;
  const fs::path games = s / "usr/games", share = s / "usr/share/xelto";
  fs::create_directories(games);
  EXPECT_EQ(FindDataFolder(games, kInstalled), std::nullopt);

  MakeData(share);
  // Paths compare by their text, not by the folder they reach, so this holds only if the ".." is
  // gone from the result: usr/games/../share/xelto would not equal usr/share/xelto.
  EXPECT_EQ(FindDataFolder(games, kInstalled), share);
  EXPECT_EQ(DefaultSettingsIn(share, games), share / "Xelto.ini");
  EXPECT_EQ(FindDataFolder(games, ""), std::nullopt);

  MakeData(games);  // a build folder (or a portable copy) has its data beside the program
  // The share folder still has its data, so this shows which of two usable folders wins, not
  // merely that the nearer one is found.
  EXPECT_EQ(FindDataFolder(games, kInstalled), games);
  // There Xelto.ini is the player's own file: the shipped one sits in data/.
  EXPECT_EQ(DefaultSettingsIn(games, games), games / "data/Xelto.ini");
}

// Each environment is tried three times: with no settings file beside the program, with a plain
// one and with a link. The first round has to come before anything creates Xelto.ini there, since
// that file alone turns every case portable.
TEST(PlayerFolders, PortableAgainstXdg) {
  Scratch s;
  // The home folder is named but not created, and neither are cfg and dat below: the expected
  // paths must come out without any of them being on the disk.
  const fs::path program = s / "game", home = s / "home";
  MakeData(program);
  // The three paths are what is expected without a settings file beside the program. In env the
  // first value decides where the settings go, the second where replays and screenshots go, and
  // the third is the home folder used when those two are unset or relative.
  struct Case {
    const char* name;
    UserEnvironment env;
    fs::path settings, replays, screenshots;
  };
  const Case cases[] = {
      {"variables unset",
       {"", "", home.string()},
       home / ".config/xelto/Xelto.ini",
       home / ".local/share/xelto/replays",
       home / ".local/share/xelto/screenshots"},
      {"variables set",
       {(s / "cfg").string(), (s / "dat").string(), home.string()},
       s / "cfg/xelto/Xelto.ini",
       s / "dat/xelto/replays",
       s / "dat/xelto/screenshots"},
      {"relative variables are ignored",
       {"cfg", "dat", home.string()},
       home / ".config/xelto/Xelto.ini",
       home / ".local/share/xelto/replays",
       home / ".local/share/xelto/screenshots"},
      {"no home, variables set",
       {(s / "cfg").string(), (s / "dat").string(), ""},
       s / "cfg/xelto/Xelto.ini",
       s / "dat/xelto/replays",
       s / "dat/xelto/screenshots"},
      {"no home at all", {"", "", ""}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    const GameFolders f = LocateGameFolders(program, kInstalled, c.env);
    EXPECT_FALSE(f.portable) << c.name;
    EXPECT_EQ(f.data, program) << c.name;
    EXPECT_EQ(f.defaults, program / "data/Xelto.ini") << c.name;
    EXPECT_EQ(f.settings, c.settings) << c.name;
    EXPECT_EQ(f.replays, c.replays) << c.name;
    EXPECT_EQ(f.screenshots, c.screenshots) << c.name;
  }
  // A settings file beside the program (a link counts, even a dangling one) wins over them all.
  for (const bool link : {false, true}) {
    // On the first pass there is nothing to remove, which is no error. On the second it clears the
    // plain file, because create_symlink throws when the name is taken.
    fs::remove(program / "Xelto.ini");
    if (link) {
      // The target is not created, and fs::exists follows links, so it would call this file
      // missing. The lookup has to examine the link itself.
      fs::create_symlink("elsewhere/Xelto.ini", program / "Xelto.ini");
    } else {
      Spit(program / "Xelto.ini", kDefaults);
    }
    for (const Case& c : cases) {
      const GameFolders f = LocateGameFolders(program, kInstalled, c.env);
      EXPECT_TRUE(f.portable) << c.name;
      EXPECT_EQ(f.settings, program / "Xelto.ini") << c.name;
      // Portable folders sit directly beside the program, without the xelto level of the XDG
      // paths, and they hold even for the case that has no home and no variables.
      EXPECT_EQ(f.replays, program / "replays") << c.name;
      EXPECT_EQ(f.screenshots, program / "screenshots") << c.name;
    }
  }
}

// The settings path starts with none of its folders made, so the first call has to create them as
// well as the file. The second call finds a file whose text differs from the default, so a
// repeated copy would show.
TEST(FirstRun, SettingsAreMadeFromTheDefaultOnceAndNeverReplaced) {
  Scratch s;
  GameFolders f;
  f.defaults = s / "share/xelto/Xelto.ini";
  f.settings = s / "home/.config/xelto/Xelto.ini";
  Spit(f.defaults, kDefaults);
  std::string error;
  ASSERT_TRUE(MakeSettingsIfMissing(f, &error)) << error;
  EXPECT_EQ(Slurp(f.settings), kDefaults);
  struct stat st {};
  ASSERT_EQ(::stat(f.settings.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  ASSERT_EQ(::stat(f.settings.parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);  // new folders are the player's alone
  // One entry means the settings file is alone in its new folder, with no temporary file left
  // beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(f.settings.parent_path()), {}), 1);

  Spit(f.settings, "[env]\nhis=103900\n");  // the player's hi score since
  ASSERT_TRUE(MakeSettingsIfMissing(f, &error)) << error;
  EXPECT_EQ(Slurp(f.settings), "[env]\nhis=103900\n");
}

TEST(FirstRun, FailuresSayWhyAndMakeNothing) {
  Scratch s;
  // A plain file as a parent makes creating blocker/xelto fail whatever rights the tests run with,
  // which a folder without write permission would not do for root.
  Spit(s / "blocker", "a file where a folder should be");
  struct Case {
    const char* name;
    fs::path defaults, settings;
    const char* says;
  };
  // A readable default for the last two cases, so that each fails for its own reason and not for
  // the first case's.
  Spit(s / "Xelto.ini", kDefaults);
  const Case cases[] = {
      {"no default settings", s / "missing.ini", s / "cfg/xelto/Xelto.ini",
       "cannot read the default settings"},
      {"a file in the folder's place", s / "Xelto.ini", s / "blocker/xelto/Xelto.ini",
       "cannot create the folder"},
      {"no home folder", s / "Xelto.ini", {}, "no home folder"},
  };
  for (const Case& c : cases) {
    GameFolders f;
    f.defaults = c.defaults;
    f.settings = c.settings;
    std::string error;
    EXPECT_FALSE(MakeSettingsIfMissing(f, &error)) << c.name;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    if (!c.settings.empty()) {
      // For the blocker case the path runs through a plain file; fs::exists answers false there
      // and does not throw.
      EXPECT_FALSE(fs::exists(c.settings)) << c.name;
    }
  }
}

TEST(WindowCommandLine, OptionsHelpVersionAndWrongOnes) {
  using Action = WindowOptions::Action;
  struct Case {
    std::vector<std::string> args;
    Action action;
    std::string replay;
  };
  // An option that lacks its value is wrong, as are a short form and a bare file name. A scale is
  // refused both when it is out of range (9) and when it is not a number (x).
  const Case cases[] = {
      {{}, Action::kPlay, ""},
      {{"--replay", "game.xrp"}, Action::kPlay, "game.xrp"},
      {{"--help"}, Action::kHelp, ""},
      {{"--version"}, Action::kVersion, ""},
      {{"--replay"}, Action::kWrong, ""},
      {{"--scale", "3"}, Action::kPlay, ""},
      {{"--scale", "9"}, Action::kWrong, ""},
      {{"--scale", "x"}, Action::kWrong, ""},
      {{"--scale"}, Action::kWrong, ""},
      {{"--window", "--fullscreen"}, Action::kPlay, ""},
      {{"-h"}, Action::kWrong, ""},
      {{"game.xrp"}, Action::kWrong, ""},
  };
  for (const Case& c : cases) {
    const WindowOptions o = ParseWindowOptions(c.args);
    EXPECT_EQ(o.action, c.action) << testing::PrintToString(c.args);
    EXPECT_EQ(o.replay, c.replay) << testing::PrintToString(c.args);
    // The message and the action must agree: wrong has text exactly when the action is kWrong, so
    // help and version leave it empty too.
    EXPECT_EQ(o.wrong.empty(), c.action != Action::kWrong) << testing::PrintToString(c.args);
  }
  // For one run: the last of --fullscreen and --window holds.
  const WindowOptions once = ParseWindowOptions({"--scale", "3", "--fullscreen", "--window"});
  EXPECT_EQ(once.scale, 3);
  EXPECT_EQ(once.fullScreen, false);
  EXPECT_EQ(ParseWindowOptions({"--fullscreen"}).fullScreen, true);
  // Three states are kept apart: true, false for --window, and no value when neither option was
  // given. An empty optional does not equal false, so the check on once.fullScreen above would
  // fail if --window merely cleared the value.
  EXPECT_EQ(ParseWindowOptions({}).fullScreen, std::nullopt);
  // Written out in full, so a change of the program's version has to be made here as well.
  EXPECT_EQ(WindowVersion(), "xelto 1.1.0");

  GameFolders f;
  f.settings = "/home/p/.config/xelto/Xelto.ini";
  f.replays = "/home/p/.local/share/xelto/replays";
  f.screenshots = "/home/p/.local/share/xelto/screenshots";
  const std::string usage = WindowUsage(f);
  for (const char* part : {"--replay FILE", "--help", "--version", "F12", "Esc", "Alt+Enter",
                           "/home/p/.config/xelto/Xelto.ini", "/home/p/.local/share/xelto/replays",
                           "/home/p/.local/share/xelto/screenshots"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part << " missing from:\n" << usage;
  }
}

// The rank runs from 1 to 99, and 0 in the result means that none was taken: 0, 100 and 3x are
// each refused and leave it at 0. A rank without a practice is wrong, yet --rank may come first,
// so that can be judged only once all arguments are read; this is why the lone --rank 3 still
// reports 3.
TEST(WindowCommandLine, PracticeAndItsRank) {
  using Action = WindowOptions::Action;
  struct Case {
    std::vector<std::string> args;
    Action action;
    std::string practice;
    int32_t rank;
  };
  const Case cases[] = {
      {{"--practice", "boss"}, Action::kPlay, "boss", 0},
      {{"--practice", "2", "--rank", "99"}, Action::kPlay, "2", 99},
      {{"--rank", "1", "--practice", "stage"}, Action::kPlay, "stage", 1},
      {{"--practice"}, Action::kWrong, "", 0},
      {{"--practice", "boss", "--rank", "0"}, Action::kWrong, "boss", 0},
      {{"--practice", "boss", "--rank", "100"}, Action::kWrong, "boss", 0},
      {{"--practice", "boss", "--rank", "3x"}, Action::kWrong, "boss", 0},
      {{"--rank", "3"}, Action::kWrong, "", 3},
      {{"--practice", "boss", "--replay", "a.xrp"}, Action::kWrong, "boss", 0},
      {{"--practice", "boss", "--help"}, Action::kHelp, "boss", 0},
  };
  for (const Case& c : cases) {
    const WindowOptions o = ParseWindowOptions(c.args);
    EXPECT_EQ(o.action, c.action) << testing::PrintToString(c.args) << ": " << o.wrong;
    EXPECT_EQ(o.practice, c.practice) << testing::PrintToString(c.args);
    EXPECT_EQ(o.rank, c.rank) << testing::PrintToString(c.args);
  }
  // Usage must also be printable with every folder empty, as when no home is known.
  const std::string usage = WindowUsage(GameFolders{});
  for (const char* part : {"--practice WHERE", "--rank R", "Backspace", "F9, with Shift"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part << " missing from:\n" << usage;
  }
}

// The controller mappings come from the data folder and the player's settings folder, never from
// beside the program (/usr/games when installed).
TEST(ControllerMappings, TheDataFolderThenThePlayers) {
  GameFolders installed;
  installed.program = "/usr/games";
  installed.data = "/usr/share/xelto";
  installed.settings = "/home/p/.config/xelto/Xelto.ini";
  EXPECT_EQ(ControllerMappingFiles(installed),
            (std::vector<std::string>{"/usr/share/xelto/gamecontrollerdb.txt",
                                      "/home/p/.config/xelto/gamecontrollerdb.txt"}));
  // Only the flag differs from the installed case. The settings path still points into the home
  // folder, so it is the flag that drops the second file.
  GameFolders portable = installed;
  portable.portable = true;  // the settings beside the program: its folder is the data's
  EXPECT_EQ(ControllerMappingFiles(portable),
            (std::vector<std::string>{"/usr/share/xelto/gamecontrollerdb.txt"}));
  // The flag is off here, but the settings' folder and the data folder are both /opt/x, so the
  // same file must not be listed twice.
  GameFolders defaultsOnly;  // no home: the shipped settings in the data folder
  defaultsOnly.data = "/opt/x";
  defaultsOnly.settings = "/opt/x/Xelto.ini";
  EXPECT_EQ(ControllerMappingFiles(defaultsOnly),
            (std::vector<std::string>{"/opt/x/gamecontrollerdb.txt"}));
}

}  // namespace
}  // namespace xelto
