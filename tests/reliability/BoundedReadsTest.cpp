// Every reader of the game's files on things that are not files or are far too large: a pipe
// with no writer (which blocked the start for ever), a link to /dev/zero (which never ends), a
// folder, and a file one byte over its kind's limit (made sparse, so it costs no disk). Each is
// refused at once with its reason and nothing is read into memory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "FaultKit.h"
#include "SimFixture.h"
#include "audio/Smf.h"
#include "files/IniFile.h"
#include "files/InputScript.h"
#include "lib/FileIo.h"
#include "render/Pixels.h"
#include "shell/Replays.h"
#include "world/Stage.h"

namespace xelto {
namespace {

using namespace xelto::test;

// One reader as the game calls it: false with what it said.
struct Reader {
  const char* name;
  FileKind kind;
  std::function<bool(const std::string& path, std::string& said)> read;
};

const std::vector<Reader>& Readers() {
  static const std::vector<Reader> readers = {
      {"settings", FileKind::kSettings,
       [](const std::string& p, std::string& said) {
         const IniFile ini(p);
         said = ini.ReadError();
         return said.empty();
       }},
      {"stage", FileKind::kStage,
       [](const std::string& p, std::string& said) {
         StageScript stage;
         return LoadStage(p, stage, &said);
       }},
      {"bitmap", FileKind::kBitmap,
       [](const std::string& p, std::string& said) {
         Surface s(8, 8);
         return s.LoadBmp(p, &said);
       }},
      {"music", FileKind::kMusic,
       [](const std::string& p, std::string& said) {
         SmfSong song;
         return LoadSmfFile(p, song, said);
       }},
      {"replay", FileKind::kReplay,
       [](const std::string& p, std::string& said) {
         Replay r;
         return LoadReplay(p, r, &said);
       }},
      {"input", FileKind::kInput,
       [](const std::string& p, std::string& said) {
         std::vector<FrameInput> in;
         return LoadInputScript(p, in, &said);
       }},
  };
  return readers;
}

struct NotAFile {
  const char* what;
  std::function<void(const fs::path&, FileKind)> make;
  const char* reason;  // in the message; the stage file has the game's own words
};

const std::vector<NotAFile>& Cases() {
  static const std::vector<NotAFile> cases = {
      {"a pipe", [](const fs::path& p, FileKind) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); },
       "a pipe, not a file"},
      {"/dev/zero", [](const fs::path& p, FileKind) { fs::create_symlink("/dev/zero", p); },
       "a device, not a file"},
      {"a folder", [](const fs::path& p, FileKind) { fs::create_directory(p); },
       "a folder, not a file"},
      {"one byte too large",
       [](const fs::path& p, FileKind kind) {
         Spit(p, "");
         ASSERT_EQ(::truncate(p.c_str(), LimitOf(kind).maxBytes + 1), 0);
       },
       "larger than "},
  };
  return cases;
}

TEST(BoundedReads, NotAFileOrTooLargeIsRefusedAtOnceWithItsReason) {
  ScratchDir dir;
  int n = 0;
  for (const Reader& reader : Readers()) {
    for (const NotAFile& c : Cases()) {
      const fs::path path = dir / ("f" + std::to_string(n++));
      c.make(path, reader.kind);
      std::string said;
      const auto t0 = std::chrono::steady_clock::now();
      EXPECT_FALSE(reader.read(path.string(), said)) << reader.name << ", " << c.what;
      const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      EXPECT_LT(s, 5.0) << reader.name << ", " << c.what << ": not refused at once";
      const bool tooLarge = std::string(c.reason) == "larger than ";
      if (reader.kind == FileKind::kStage) {
        // The stage file has the game's own messages, which name the file.
        const std::string want = tooLarge ? "は大きすぎます (2097152 バイトまで)" : "は開けません";
        EXPECT_NE(said.find("ファイル " + path.string() + " " + want), std::string::npos)
            << c.what << ": " << said;
      } else {
        EXPECT_NE(said.find(c.reason), std::string::npos)
            << reader.name << ", " << c.what << ": " << said;
        if (tooLarge) {
          EXPECT_NE(said.find(LimitOf(reader.kind).name), std::string::npos) << said;
        }
      }
    }
  }
}

// A settings file over the limit stops the start with its reason, and the hi score in it is never
// written over.
TEST(BoundedReads, ASettingsFileTooLargeStopsTheStartAndIsKept) {
  GameFolder folder;
  folder.Write("data/stage01.dat", "");
  std::string text =
      DefaultIni(1, "his=123\n") + std::string(LimitOf(FileKind::kSettings).maxBytes, '\n');
  folder.Write("Xelto.ini", text);
  const ChildResult r = RunChild({}, [&] {
    HeadlessRun run(folder.Path("Xelto.ini").string());
    const bool started = run.Start();
    run.Finish();
    return started ? 0 : 2;
  });
  EXPECT_EQ(r.status, 2) << r.stderrText;
  EXPECT_EQ(
      LinesWith(r.stderrText, "Xelto.ini: larger than 1 MB, the limit for a settings file").size(),
      1u)
      << r.stderrText;
  EXPECT_EQ(folder.Read("Xelto.ini"), text);
}

// The lines of the stage file: a line far longer than an event, or one line too many, is refused
// before any line is split; fields after the seventh are never split off.
TEST(BoundedReads, StageLinesAreCheckedBeforeTheyAreSplit) {
  const std::string event = "0,1000,4,0,0,0,0";
  const std::string padded = event + std::string(kMaxLineBytes - event.size(), ' ');
  const struct {
    const char* what;
    std::string text;
    const char* says;  // nullptr: loaded
  } cases[] = {
      {"a line of 4096 bytes", padded + "\n", nullptr},
      {"a line of 4097 bytes", event + "\n" + padded + " \n",
       "s 2 行目: 行が長すぎます (4096 バイトまで)"},
      {"512 lines", std::string(511, '\n') + event, "リストのインデックスが範囲を超えています (0)"},
      {"513 CRs", std::string(513, '\r'), "s 513 行目: 行が多すぎます (512 行まで)"},
      {"a million fields", event + std::string(1'000'000, ','), "s 1 行目: 行が長すぎます"},
      {"4000 fields after the seventh", event + std::string(4000, ','), nullptr},
  };
  for (const auto& c : cases) {
    StageScript stage;
    std::string error;
    const bool loaded = ParseStage(c.text, "s", stage, &error);
    if (c.says == nullptr) {
      EXPECT_TRUE(loaded) << c.what << ": " << error;
      EXPECT_EQ(stage.events[0].Kind, kCmdScroll) << c.what;
    } else {
      EXPECT_FALSE(loaded) << c.what;
      EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    }
  }
}

TEST(BoundedReads, AnInputLineOver4KbIsRefused) {
  std::vector<FrameInput> frames;
  std::string error;
  const std::string keys(kMaxLineBytes, ' ');
  EXPECT_TRUE(ParseInputScript("0 0 1\n0 0 0" + keys.substr(5) + "\n", frames, &error)) << error;
  EXPECT_EQ(frames.size(), 2u);
  EXPECT_FALSE(ParseInputScript("0 0 1\n0 0 0" + keys + "\n", frames, &error));
  EXPECT_EQ(error, "line 2: longer than 4096 bytes");
  EXPECT_TRUE(frames.empty());
}

}  // namespace
}  // namespace xelto
