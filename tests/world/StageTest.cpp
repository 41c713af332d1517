// The stage file: lines, fields, the conversion of every event and the events the game refuses.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "world/Stage.h"

namespace xelto {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFile = "data/stage01.dat";

// ---- Lines ------------------------------------------------------------------------------------

TEST(SplitLines, EveryLineEnd) {
  struct Case {
    std::string text;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r", {"a"}},
      {"a\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\n\rb", {"a", "", "b"}},    // LF then CR: two line ends
      {"a\r\r\nb", {"a", "", "b"}},  // CR, then CR LF
      {"\n", {""}},
      {"\n\n", {"", ""}},
      {"a\n\n", {"a", ""}},  // only the last line end adds nothing
      {std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
  };
  for (const Case& c : cases) {
    const auto lines = SplitLines(c.text);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), c.want)
        << testing::PrintToString(c.text);
  }
}

// ---- Fields -----------------------------------------------------------------------------------

TEST(SplitFields, LikeTheListSplitter) {
  struct Case {
    std::string line;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"1,2,3", {"1", "2", "3"}},
      {"1,,2", {"1", "", "2"}},
      {"1 2", {"1", "2"}},
      {"1 \t  2", {"1", "2"}},
      {"1,2,", {"1", "2", ""}},
      {"1,2, ", {"1", "2"}},  // the comma is not the line's last character
      {" 1 , 2 ", {"1", "2"}},
      {",1", {"", "1"}},
      {",", {"", ""}},
      {"1 ,, 2", {"1", "", "2"}},
      {"1, ,2", {"1", "", "2"}},
      {"1 , , 2", {"1", "", "2"}},
      {"\"1\",\"2\"", {"1", "2"}},
      {"\"1 2\",3", {"1 2", "3"}},
      {"\"a\"\"b\"", {"a\"b"}},
      {"\"\"", {""}},
      {"\"open,1", {"open,1"}},  // an unclosed quote runs to the end
      {"\"1\"2", {"1", "2"}},
      {"1\"2\"", {"1\"2\""}},             // a quote inside a bare field is just a character
      {"\0011\x1f,\x7f", {"1", "\x7f"}},  // control characters count as blanks; DEL does not
      {"\xe3\x81\x82,2", {"\xe3\x81\x82", "2"}},  // bytes above 127 belong to the field
      {std::string("1,2\0,3", 6), {"1", "2"}},    // NUL ends the line
      {std::string("1,\0", 3), {"1", ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitFields(c.line), c.want) << testing::PrintToString(c.line);
  }
}

// ---- Parsing ----------------------------------------------------------------------------------

std::string Parse(const std::string& text, StageScript& stage) {
  std::string error;
  if (ParseStage(text, kFile, stage, &error)) return "";
  EXPECT_FALSE(error.empty());
  return error;
}

TEST(ParseStage, EventsInFileOrder) {
  StageScript stage;
  stage.events[5].Time = 99;  // leftovers of an earlier load are cleared
  ASSERT_EQ(Parse("0,13,340,120,32,0,-32\r\n"
                  "  5 , 1000 , 2 , 0 , 0 , 0 , 0  \r\n"
                  "7 8 330 100 0 0 0 extra \"not a number\"\n"
                  "\"9\",\"18\",\"350\",\"60\",\"14\",\"-3\",\"+2\"\r"
                  "-4,1003,-2147483648,2147483647,0,0,0",
                  stage),
            "");
  ASSERT_EQ(stage.eventCount, 5);
  const StageEvent want[] = {
      {0, 13, 340, 120, 32, 0, -32},
      {5, 1000, 2, 0, 0, 0, 0},
      {7, 8, 330, 100, 0, 0, 0},
      {9, 18, 350, 60, 14, -3, 2},
      {-4, 1003, INT32_MIN, INT32_MAX, 0, 0, 0},
  };
  for (int i = 0; i < 5; ++i) {
    const StageEvent& e = stage.events[static_cast<size_t>(i)];
    EXPECT_EQ((std::array{e.Time, e.Kind, e.X, e.Y, e.Dir, e.Parent, e.VX}),
              (std::array{want[i].Time, want[i].Kind, want[i].X, want[i].Y, want[i].Dir,
                          want[i].Parent, want[i].VX}))
        << "line " << i + 1;
  }
  EXPECT_EQ(stage.events[5].Time, 0);
}

TEST(ParseStage, SeparatorsGiveTheSameEvent) {
  const char* lines[] = {
      "10,19,330,80,16,0,-48",            // bare commas
      "10, 19, 330, 80, 16, 0, -48",      // blanks after the commas
      "10 ,19 ,330 ,80 ,16 ,0 ,-48",      // blanks before them
      "10 19 330 80 16 0 -48",            // blanks alone
      "\t10\t19\t330\t80\t16\t0\t-48\t",  // tabs
      "10,19,330,80,16,0,-48,",           // an eighth, empty field
      "10,19,330,80,16,0,-48,1,2,3",      // more fields
  };
  for (const char* line : lines) {
    StageScript stage;
    ASSERT_EQ(Parse(line, stage), "") << line;
    const StageEvent& e = stage.events[0];
    EXPECT_EQ((std::array{e.Time, e.Kind, e.X, e.Y, e.Dir, e.Parent, e.VX}),
              (std::array{10, 19, 330, 80, 16, 0, -48}))
        << line;
  }
}

TEST(ParseStage, EmptyFileHasNoEvents) {
  StageScript stage;
  EXPECT_EQ(Parse("", stage), "");
  EXPECT_EQ(stage.eventCount, 0);
}

TEST(ParseStage, SystemErrors) {
  struct Case {
    const char* text;
    const char* want;
  };
  const Case cases[] = {
      {"0,3,330,100,0,0", "リストのインデックスが範囲を超えています (6)"},
      // The trailing comma makes a seventh, empty field.
      {"0,3,330,100,0,0,", "'' は整数ではありません"},
      {"0,3,330,100,0,0,0\n\n0,3,330,100,0,0,0", "リストのインデックスが範囲を超えています (0)"},
      {"   \n", "リストのインデックスが範囲を超えています (0)"},
      {"1", "リストのインデックスが範囲を超えています (1)"},
      {"1,,2", "リストのインデックスが範囲を超えています (3)"},
      {"0,3,x,100,0,0,0", "'x' は整数ではありません"},
      {"0,3,,100,0,0,0", "'' は整数ではありません"},
      {"0,3,330,100,0,0,0x10", "'0x10' は整数ではありません"},
      {"0,3,330,100,0,0,2147483648", "'2147483648' は整数ではありません"},
      {"\"0 \",3,330,100,0,0,0", "'0 ' は整数ではありません"},
      {"a,b,c,d,e,f,g", "'a' は整数ではありません"},                    // left to right
      {"a,b,c,d,e,f", "リストのインデックスが範囲を超えています (6)"},  // count before conversion
      {"0,3,330,100,0,0,0,junk", ""},  // fields after the seventh are not looked at
      // The first failing line decides, even before a refusal further down.
      {"0,3,330,100,0,0,0\n0,3,x,100,0,0,0\n0,40,0,0,0,0,0", "'x' は整数ではありません"},
  };
  for (const Case& c : cases) {
    StageScript stage;
    const std::string error = Parse(c.text, stage);
    // The game's own text is the first line; an English line follows it.
    EXPECT_EQ(error.substr(0, error.find('\n')), c.want)
        << testing::PrintToString(std::string(c.text));
  }
}

// Below the game's text, in English: the file, the line, the field and what was read.
TEST(ParseStage, SystemErrorsSayWhereInEnglish) {
  const struct {
    const char* text;
    std::string english;
  } cases[] = {
      {"0,3,330,100,0,0", "line 1: 6 fields where an event has 7"},
      {"0,3,330,100,0,0,0\n0,3,x,100,0,0,0", "line 2: x 'x' is not a whole number"},
      {"a,b,c,d,e,f,g", "line 1: time 'a' is not a whole number"},
      {"0,3,330,100,0,0,0x10", "line 1: speed '0x10' is not a whole number"},
      {"0,3,330,100,0,0,4294967296",
       "line 1: speed '4294967296' is not a whole number from -2147483648 to 2147483647"},
  };
  for (const auto& c : cases) {
    StageScript stage;
    const std::string error = Parse(c.text, stage);
    EXPECT_EQ(error.substr(error.find('\n') + 1), std::string(kFile) + " " + c.english);
  }
}

TEST(ParseStage, GameRefusals) {
  struct Case {
    const char* line;
    const char* want;  // "" = accepted
  };
  const Case cases[] = {
      // Kind: a type 1..32 or a command 1000.. .
      {"0,0,330,100,0,0,0", "data/stage01.dat 2 行目: 種類 0 は使えません (1..32 または 1000..)"},
      {"0,-1,330,100,0,0,0", "data/stage01.dat 2 行目: 種類 -1 は使えません (1..32 または 1000..)"},
      {"0,33,330,100,0,0,0", "data/stage01.dat 2 行目: 種類 33 は使えません (1..32 または 1000..)"},
      {"0,999,330,100,0,0,0",
       "data/stage01.dat 2 行目: 種類 999 は使えません (1..32 または 1000..)"},
      {"0,1,330,100,0,0,0", ""},
      {"0,32,330,100,63,0,0", ""},
      {"0,1000,-5,9999,-1,-1,0", ""},
      {"0,1001,0,0,0,0,0", ""},
      {"0,1002,0,0,0,0,0", ""},
      {"0,2147483647,0,0,-9,-9,0", ""},
      // Dir of the types that steer, aim or pick their shape with it.
      {"0,13,330,100,64,0,0", "data/stage01.dat 2 行目: 種類 13 の方向 64 は使えません (0..63)"},
      {"0,3,330,100,-1,0,0", "data/stage01.dat 2 行目: 種類 3 の方向 -1 は使えません (0..63)"},
      {"0,29,330,100,100,0,0", "data/stage01.dat 2 行目: 種類 29 の方向 100 は使えません (0..63)"},
      {"0,16,330,100,64,-7,0", ""},  // the diving enemy uses neither
      {"0,8,330,100,-1,600,0", ""},  // nor the formation
      {"0,17,330,100,999,0,0", ""},
      // Parent of the types that read the object in that slot.
      {"0,3,330,100,32,512,0", "data/stage01.dat 2 行目: 種類 3 の親 512 は使えません (0..511)"},
      {"0,21,330,100,0,-1,0", "data/stage01.dat 2 行目: 種類 21 の親 -1 は使えません (0..511)"},
      {"0,28,330,100,0,512,0", "data/stage01.dat 2 行目: 種類 28 の親 512 は使えません (0..511)"},
      {"0,11,330,100,0,512,0", "data/stage01.dat 2 行目: 種類 11 の親 512 は使えません (0..511)"},
      {"0,3,330,100,63,511,0", ""},
      {"0,13,330,100,0,512,0", ""},  // the homing enemy has no parent
      // Spawner: the type it releases.
      {"0,18,330,100,0,20,3",
       "data/stage01.dat 2 行目: 種類 18 の方向 (出す種類) 0 は使えません (1..32)"},
      {"0,18,330,100,33,20,3",
       "data/stage01.dat 2 行目: 種類 18 の方向 (出す種類) 33 は使えません (1..32)"},
      {"0,18,330,100,1000,20,3",
       "data/stage01.dat 2 行目: 種類 18 の方向 (出す種類) 1000 は使えません (1..32)"},
      {"0,18,330,100,16,-5,-5", ""},  // any interval and count
      {"0,18,330,100,32,2147483647,0", ""},
  };
  for (const Case& c : cases) {
    StageScript stage;
    const std::string error = Parse(std::string("0,1000,4,0,0,0,0\r\n") + c.line + "\r\n", stage);
    EXPECT_EQ(error, c.want) << c.line;
    if (*c.want != '\0') {
      EXPECT_EQ(stage.eventCount, 0) << "no half-loaded stage: " << c.line;
    }
  }
}

TEST(ParseStage, DirectionCheckedForEveryTypeThatUsesIt) {
  // Every type that steers, aims or picks its picture with Dir.
  constexpr std::array<int32_t, 14> kUsesDir = {
      kKindShotMedium, kKindWave,     kKindExplosion, kKindShotLarge, kKindShotSmall,
      kKindLabel,      kKindHoming,   kKindBullet,    kKindHover,     kKindSine,
      kKindLoop,       kKindBossCore, kKindMissile,   kKindBossBullet};
  for (int32_t kind = 1; kind < kTypeCount; ++kind) {
    if (kind == kKindSpawner) continue;  // the spawner's Dir is a type, checked above
    const bool usesDir = std::ranges::find(kUsesDir, kind) != kUsesDir.end();
    StageScript stage;
    const std::string error = Parse("0," + std::to_string(kind) + ",0,0,64,0,0", stage);
    EXPECT_EQ(!error.empty(), usesDir) << "type " << kind << ": " << error;
  }
}

TEST(ParseStage, ParentCheckedForEveryTypeThatFollowsIt) {
  // The ship's shots report to the ship, a wave enemy to its formation, the boss's parts follow
  // the core: each reads the object in its Parent slot.
  constexpr std::array<int32_t, 12> kUsesParent = {
      kKindShotMedium,   kKindWave,         kKindShotLarge,    kKindShotSmall,
      kKindArmUpper,     kKindArmLower,     kKindShieldUpper1, kKindShieldLower1,
      kKindShieldUpper2, kKindShieldLower2, kKindShieldUpper3, kKindShieldLower3};
  for (int32_t kind = 1; kind < kTypeCount; ++kind) {
    if (kind == kKindSpawner) continue;  // the spawner's Parent is its interval
    const bool usesParent = std::ranges::find(kUsesParent, kind) != kUsesParent.end();
    StageScript stage;
    const std::string error = Parse("0," + std::to_string(kind) + ",0,0,0,512,0", stage);
    EXPECT_EQ(!error.empty(), usesParent) << "type " << kind << ": " << error;
  }
}

TEST(ParseStage, AtMost512Lines) {
  std::string text;
  for (int i = 0; i < 512; ++i) text += std::to_string(i) + ",13,330,100,32,0,-32\n";
  StageScript stage;
  ASSERT_EQ(Parse(text, stage), "");
  EXPECT_EQ(stage.eventCount, 512);
  EXPECT_EQ(stage.events[511].Time, 511);

  EXPECT_EQ(Parse(text + "512,13,330,100,32,0,-32", stage),
            "data/stage01.dat 513 行目: 行が多すぎます (512 行まで)");
  EXPECT_EQ(stage.eventCount, 0);
  EXPECT_EQ(stage.events[0].Kind, 0);
  // An empty 513th line is a line too; a line end after the 512th is not.
  EXPECT_NE(Parse(text + "\n", stage), "");
}

// ---- The file ---------------------------------------------------------------------------------

class StageFile : public testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "xelto-stage-XXXXXX").string();
    dir_ = ::mkdtemp(tmpl.data());
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& text) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
  fs::path dir_;
};

TEST_F(StageFile, LoadsTheFile) {
  const std::string path = Write("stage01.dat", "0,13,340,120,32,0,-32\r\n5,1000,2,0,0,0,0\r\n");
  StageScript stage;
  std::string error;
  ASSERT_TRUE(LoadStage(path, stage, &error)) << error;
  EXPECT_EQ(stage.eventCount, 2);
  EXPECT_EQ(stage.events[1].X, 2);
}

TEST_F(StageFile, ErrorsNameThePath) {
  StageScript stage;
  std::string error;
  const std::string missing = (dir_ / "nothing.dat").string();
  EXPECT_FALSE(LoadStage(missing, stage, &error));
  EXPECT_EQ(error, "ファイル " + missing + " は開けません");

  EXPECT_FALSE(LoadStage(dir_.string(), stage, &error));  // a folder is no stage
  EXPECT_EQ(error, "ファイル " + dir_.string() + " は開けません");

  const std::string pipe = (dir_ / "pipe.dat").string();  // nor a pipe, which would block
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  EXPECT_FALSE(LoadStage(pipe, stage, &error));
  EXPECT_EQ(error, "ファイル " + pipe + " は開けません");

  const std::string bad = Write("bad.dat", "0,13,340,120,32,0,-32\n0,40,0,0,0,0,0\n");
  EXPECT_FALSE(LoadStage(bad, stage, &error));
  EXPECT_EQ(error, bad + " 2 行目: 種類 40 は使えません (1..32 または 1000..)");
  EXPECT_EQ(stage.eventCount, 0);
}

}  // namespace
}  // namespace xelto
