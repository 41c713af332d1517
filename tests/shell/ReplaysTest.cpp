// Replays: a recorded game plays back to the same state; damaged or foreign replays are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>

#include "SimFixture.h"
#include "shell/Replays.h"

namespace xelto {
namespace {

using test::Press;
using test::Sim;

// A short game: start, fly and fire up and down for a while, then back to the title with R.
std::vector<FrameInput> SomePlay(int frames) {
  // Input for `frames` frames of play, with two frames put before them: a blank one and the one
  // whose button press starts the game. SomePlay(1000) therefore returns 1002 entries.
  std::vector<FrameInput> in;
  in.push_back({{0, 0, 0}, {}});
  in.push_back({{0, 0, 1}, {}});
  for (int k = 0; k < frames; ++k) {
    // The vertical direction flips every 70 frames: -1 for k 0 to 69, 1 for 70 to 139, then -1
    // again.
    const int32_t sy = (k / 70) % 2 ? 1 : -1;
    // Sideways movement covers the first 20 frames of each 200. The button value is 3 on even k
    // and 1 on odd k, so bit 0 stays down while bit 1 is pressed anew every second frame.
    in.push_back({{k % 200 < 20 ? 1 : 0, sy, (k % 2) ? 1u : 3u}, {}});
  }
  return in;
}

// Recording and playback must load the same text, because Prepare compares the stage fingerprint
// with the one in the replay.
const std::string kStage =
    "0,8,340,80,0,0,0\n4,13,340,60,32,0,-64\n10,16,340,200,0,0,0\n20,15,380,120,0,0,0\n";

struct Recorded {
  std::vector<Replay> games;
};

// Plays `input`, then sends `endKeys` in a frame of its own, and returns the replays the shell
// handed to onReplay. `rec` is declared before `sim` because the callback holds a reference to it,
// so it has to outlive the simulation.
Recorded Record(const std::vector<FrameInput>& input, std::vector<uint16_t> endKeys) {
  Recorded rec;
  Sim sim(kStage, test::DefaultIni(),
          [&](SessionSetup& s) { s.onReplay = [&](const Replay& r) { rec.games.push_back(r); }; });
  for (const FrameInput& f : input) sim.Step(f.state, f.keys);
  sim.Step({}, endKeys);
  sim.Step({});
  return rec;
}

TEST(Replay, ARecordedGamePlaysBackToTheSameState) {
  const Recorded rec = Record(SomePlay(1000), {82});  // R ends the game
  ASSERT_EQ(rec.games.size(), 1u);
  const Replay& r = rec.games[0];
  // Of the 1002 input frames the blank first one is not recorded, which leaves 1001. The state
  // hashes then fall after frames 300, 600 and 900, hence three.
  EXPECT_EQ(r.frames, 1001);  // from the start frame to the last frame before R
  EXPECT_EQ(r.hashes.size(), 3u);
  EXPECT_EQ(r.rank, 1);

  Replay parsed;
  std::string error;
  ASSERT_TRUE(ParseReplay(FormatReplay(r), parsed, &error)) << error;
  // Comparing the formatted text covers every field the format writes, without listing them here.
  EXPECT_EQ(FormatReplay(parsed), FormatReplay(r));

  Sim sim(kStage);
  // Playback uses the parsed copy, not the recorded object, so anything lost in the file format
  // would show up as a divergence.
  ReplayPlayback pb(parsed);
  ASSERT_TRUE(pb.Prepare(sim.World(), sim.Shell().StageFingerprint(), &error)) << error;
  while (!pb.Done()) {
    const FrameInput& f = pb.Next();
    sim.Step(f.state, f.keys);
    // Check has to follow Step, since a stored hash describes the state after its frame. The
    // ASSERT stops at the first mismatch, before later frames bury it.
    ASSERT_TRUE(pb.Check(sim.World(), &error)) << error;
  }
  // The last periodic hash is after frame 900, so this comparison is what covers the remaining 101
  // frames.
  EXPECT_EQ(StateHash(sim.World()), r.final);
  EXPECT_EQ(sim.World().score, r.score);
}

TEST(Replay, TheEndOfTheProgramCompletesTheGame) {
  Recorded rec;
  {
    Sim sim(kStage, test::DefaultIni(), [&](SessionSetup& s) {
      s.onReplay = [&](const Replay& r) { rec.games.push_back(r); };
    });
    for (const FrameInput& f : SomePlay(100)) sim.Step(f.state, f.keys);
    sim.Step({}, {27});
    // The first Esc pauses and the second, pressed while paused, ends the session, which Step
    // reports by returning false. No R is sent here, so the replay has to be completed by Finish
    // at the latest.
    EXPECT_FALSE(sim.Step({}, {27}));
    sim.Finish();
  }
  ASSERT_EQ(rec.games.size(), 1u);
  // 102 input frames less the blank first one give 101, and the pausing Esc makes 102. The Esc
  // that quits is not counted.
  EXPECT_EQ(rec.games[0].frames, 102);  // the pause frame is part of the game
}

TEST(Replay, AChangedStageOrADivergingGameIsReported) {
  const Recorded rec = Record(SomePlay(700), {82});
  ASSERT_EQ(rec.games.size(), 1u);
  Replay r = rec.games[0];
  std::string error;
  {
    // One more stage row is enough to change the fingerprint, so Prepare refuses before a single
    // frame is played.
    Sim sim(kStage + "30,16,340,100,0,0,0\n");
    ReplayPlayback pb(r);
    EXPECT_FALSE(pb.Prepare(sim.World(), sim.Shell().StageFingerprint(), &error));
    EXPECT_EQ(error, "the stage file differs from the one this replay was recorded with");
  }
  // Index 150 is the 151st frame. It comes from k = 149 in SomePlay, which gave {0, -1, 1}, so all
  // three values change; the keys are kept as they were.
  r.input.Set(150, {{1, 1, 0}, r.input[150].keys});  // someone edited the input
  Sim sim(kStage);
  ReplayPlayback pb(r);
  ASSERT_TRUE(pb.Prepare(sim.World(), sim.Shell().StageFingerprint(), &error));
  bool ok = true;
  while (ok && !pb.Done()) {
    const FrameInput& f = pb.Next();
    sim.Step(f.state, f.keys);
    ok = pb.Check(sim.World(), &error);
  }
  EXPECT_FALSE(ok);
  // The game diverges from frame 151 on, but states are compared only where a hash is stored, so
  // the first report comes at frame 300.
  EXPECT_EQ(error, "replay out of sync at frame 300");
}

TEST(Replay, DamagedFilesAreRefusedWithAReason) {
  Replay r;
  // Must equal the number of entries in `input`. Being below 300, it also means that the file
  // needs no state hash line.
  r.frames = 2;
  r.input = {{{0, 0, 1}, {}}, {{1, -1, 0}, {27}}};
  r.date = "2026-12-18T00:00:00Z";
  const std::string good = FormatReplay(r);
  Replay out;
  std::string error;
  ASSERT_TRUE(ParseReplay(good, out, &error)) << error;
  // Every cut of the file is refused.
  for (size_t n = 0; n + 1 < good.size(); ++n) {
    EXPECT_FALSE(ParseReplay(good.substr(0, n), out, &error)) << n;
    EXPECT_FALSE(error.empty());
  }
  // Each left side must occur in the formatted text: find would otherwise return npos and replace
  // would throw. Only the first occurrence is changed, so every case has a single fault.
  const std::pair<std::string, std::string> edits[] = {
      {"XELTO-REPLAY 2", "XELTO-REPLAY 9"},
      {"rank 1", "rank 0"},
      {"frames 2", "frames 3"},
      {"seed 0", "seed x"},
      {"0 0 1\n", "0 0 zz\n"},
      {"buttons 0 1", "buttons 0"},
  };
  for (const auto& [from, to] : edits) {
    std::string bad = good;
    bad.replace(bad.find(from), from.size(), to);
    EXPECT_FALSE(ParseReplay(bad, out, &error)) << to;
  }
}

// A replay has the hash of the state after every 300th frame, and only there: one shorter than
// 300 frames has no H line (its final line is its only check), one of 300 frames has H 300.
TEST(Replay, AHashAfterEvery300thFrameAndNowhereElse) {
  // Builds a version 1 file with an H line after each frame in `hashesAt`. The list is taken by
  // value because std::erase uses it up: it returns how many entries it removed, so a count above
  // 0 means that frame k gets a hash. `extraLine` is appended to the first input line.
  auto text = [](int frames, std::vector<int> hashesAt, const std::string& extraLine = "") {
    std::string s =
        "XELTO-REPLAY 1\nseed 0\nrank 1\nbuttons 0 1\nstage 0123456789abcdef\ndate x\n"
        "frames " +
        std::to_string(frames) + "\nscore 0\ncleared 0\nfinal 0123456789abcdef\ninput\n";
    for (int k = 1; k <= frames; ++k) {
      s += k == 1 ? "0 0 1" + extraLine + "\n" : "0 0 0\n";
      if (std::erase(hashesAt, k) > 0) s += "H " + std::to_string(k) + " ab\n";
    }
    return s + "end\n";
  };
  const std::string longKeys(4100, ' ');
  const struct {
    const char* what;
    std::string text;
    const char* refusal;  // nullptr: read
  } cases[] = {
      {"1 frame", text(1, {}), nullptr},
      {"299 frames, no hash", text(299, {}), nullptr},
      {"300 frames, no hash", text(300, {}), "no state hash after frame 300"},
      {"300 frames, H 300", text(300, {300}), nullptr},
      {"301 frames, H 300", text(301, {300}), nullptr},
      {"600 frames, H 300 only", text(600, {300}), "no state hash after frame 600"},
      {"600 frames, H 600 only", text(600, {600}), "no state hash after frame 300"},
      {"600 frames, both", text(600, {300, 600}), nullptr},
      {"a hash after frame 150", text(600, {150, 300, 600}), "bad state hash line"},
      {"10,000 frames, no hash", text(10000, {}), "no state hash after frame 300"},
      {"a line of 4 KB", text(2, {}, longKeys), "longer than 4096 bytes"},
  };
  for (const auto& c : cases) {
    Replay r;
    std::string error;
    const bool read = ParseReplay(c.text, r, &error);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(read) << c.what << ": " << error;
    } else {
      EXPECT_FALSE(read) << c.what;
      EXPECT_NE(error.find(c.refusal), std::string::npos) << c.what << ": " << error;
      EXPECT_TRUE(r.input.empty()) << c.what << ": a refused replay keeps no frames";
    }
  }
}

TEST(Replay, TheFolderKeepsTheTenBestAndTheTenMostRecent) {
  // mkdtemp writes the generated name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char tmpl[] = "/tmp/xelto-replays-XXXXXX";
  const std::filesystem::path dir = mkdtemp(tmpl);
  // 30 games, one a minute; the scores rise and fall so that best and recent differ.
  for (int k = 0; k < 30; ++k) {
    char name[64];
    // 37 and 30 share no factor, so the 30 games get each score from 0 to 2900 exactly once: k = 1
    // gives 700, k = 2 gives 1400, k = 29 gives 2300.
    std::snprintf(name, sizeof name, "20261218-10%02d00-%d.xrp", k, (k * 37) % 30 * 100);
    std::ofstream(dir / name) << "XELTO-REPLAY 1\n";
  }
  std::ofstream(dir / "notes.txt") << "mine";
  std::vector<std::string> removed;
  // ReplaysToRemove only names files, so what would be kept is worked out below as the folder's
  // contents less this list.
  for (const auto& p : ReplaysToRemove(dir)) removed.push_back(p.filename().string());
  std::set<std::string> kept;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (std::find(removed.begin(), removed.end(), n) == removed.end()) kept.insert(n);
  }
  EXPECT_TRUE(kept.count("notes.txt"));
  for (int k = 20; k < 30; ++k) {  // the ten most recent
    char name[64];
    std::snprintf(name, sizeof name, "20261218-10%02d00-%d.xrp", k, (k * 37) % 30 * 100);
    EXPECT_TRUE(kept.count(name)) << name;
  }
  for (int score = 2900; score >= 2000; score -= 100) {  // the ten best
    bool found = false;
    for (const auto& n : kept)
      found |= n.find("-" + std::to_string(score) + ".xrp") != std::string::npos;
    EXPECT_TRUE(found) << score;
  }
  // Ten best, ten recent and notes.txt make at most 21. The two groups overlap here: games 20, 21,
  // 25 and 29 are in both.
  EXPECT_LE(kept.size(), 21u);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace xelto

namespace xelto {
namespace {

// The input kept as runs: reading, editing and cutting a frame anywhere gives what a frame-by-frame
// list would, and equal inputs keep equal runs.
TEST(ReplayInput, RunsReadAndEditLikeOneFramePerLine) {
  const FrameInput a{{0, 0, 1}, {}}, b{{1, 0, 1}, {}}, c{{0, 0, 0}, {kKeyEscape}};
  std::vector<FrameInput> frames;
  // Frames 0 to 19 are a, frame 20 is c and 21 to 49 are b: three runs.
  for (int k = 0; k < 50; ++k) frames.push_back(k < 20 ? a : k < 21 ? c : b);
  ReplayInput in(frames);
  EXPECT_EQ(in.Runs().size(), 3u);
  EXPECT_EQ(in.size(), 50);
  // Each edit is made both to the runs and to a plain vector that serves as the reference. `runs`
  // is the count afterwards: setting frame 10 to b splits the first run into a, b, a, which with c
  // and b makes 5, while setting frame 20 to a joins it to the run before, leaving 2.
  const struct {
    const char* what;
    std::function<void(ReplayInput&, std::vector<FrameInput>&)> edit;
    size_t runs;
  } cases[] = {
      {"a frame inside a run", [&](auto& r, auto& v) { r.Set(10, b), v[10] = b; }, 5},
      {"a run's first frame", [&](auto& r, auto& v) { r.Set(0, b), v[0] = b; }, 4},
      {"the one frame of a run, to its neighbours'",
       [&](auto& r, auto& v) { r.Set(20, a), v[20] = a; }, 2},
      {"the same as it was", [&](auto& r, auto& v) { r.Set(30, b), v[30] = b; }, 3},
      {"cut inside a run", [&](auto& r, auto& v) { r.resize(15), v.resize(15); }, 1},
      {"cut after a run", [&](auto& r, auto& v) { r.resize(21), v.resize(21); }, 2},
      {"grown", [&](auto& r, auto& v) { r.resize(60), v.resize(60); }, 4},
  };
  for (const auto& k : cases) {
    ReplayInput r = in;
    std::vector<FrameInput> v = frames;
    k.edit(r, v);
    EXPECT_EQ(r.Runs().size(), k.runs) << k.what;
    ASSERT_EQ(r.size(), static_cast<int64_t>(v.size())) << k.what;
    ReplayInput::Cursor cursor(r);
    for (size_t i = 0; i < v.size(); ++i) {
      EXPECT_EQ(r[static_cast<int64_t>(i)], v[i]) << k.what << ", frame " << i;
      EXPECT_EQ(cursor.Next(), v[i]) << k.what << ", frame " << i << " read in order";
    }
    EXPECT_TRUE(cursor.Done()) << k.what;
    // Equality holds only if edits leave no two neighbouring runs with the same input, as a list
    // built afresh has none.
    EXPECT_EQ(r, ReplayInput(v)) << k.what << ": the same frames, the same runs";
  }
}

// A game left paused for nine hours is a few lines and its hashes, not two million lines: it is
// written, read back and kept in memory as the runs it is.
TEST(ReplayInput, AGameLeftPausedIsAsSmallAsItsRuns) {
  Replay r;
  r.title = ReplayTitle{1, 0};
  r.input.Append({{0, 0, 1}, {}});
  r.input.Append({{0, 0, 0}, {kKeyEscape}});
  // The two frames before, this run and the one frame after add up to exactly kReplayMaxFrames, so
  // the longest allowed length is tested too.
  r.input.Append({}, kReplayMaxFrames - 3);
  r.input.Append({{0, 0, 0}, {kKeySpace}});
  r.frames = r.input.size();
  for (int64_t f = kReplayHashEvery; f <= r.frames; f += kReplayHashEvery) {
    // The factor only makes the hashes differ from one another; no game is played here.
    r.hashes.emplace_back(f, static_cast<uint64_t>(f) * 977);
  }
  const std::string text = FormatReplay(r);
  EXPECT_LT(text.size(), 200'000u) << "one line of H a 300 frames, and four of input";
  Replay back;
  std::string error;
  ASSERT_TRUE(ParseReplay(text, back, &error)) << error;
  EXPECT_EQ(back.frames, kReplayMaxFrames);
  EXPECT_EQ(back.input, r.input);
  EXPECT_EQ(back.input.Runs().size(), 4u);
  EXPECT_EQ(back.hashes, r.hashes);
  EXPECT_EQ(back.title, r.title);
  EXPECT_EQ(FormatReplay(back), text);
}

// A run goes on from the input line above it, and the hashes it passes come after it in order;
// anything else in its place is refused.
TEST(ReplayInput, RunLinesAndTheirHashes) {
  const std::string head =
      "XELTO-REPLAY 2\nrules 1\nseed 0\nrank 1\nbuttons 0 1\nstage 0123456789abcdef\ndate x\n"
      "frames 700\nscore 0\ncleared 0\nfinal 0123456789abcdef\ninput\n";
  // "* n" repeats the input line above it n more times, so "0 0 1" and "* 699" make the 700 frames
  // of the header. "* 700" would make 701, one too many. With 700 frames, hashes are due after 300
  // and 600.
  const struct {
    const char* what;
    std::string body;
    const char* refusal;  // nullptr: read
  } cases[] = {
      {"a run over two hashes", "0 0 1\n* 699\nH 300 1\nH 600 2\nend\n", nullptr},
      {"a hash in the middle of a run's frames",
       "0 0 1\n* 299\nH 300 1\n0 0 0\n* 399\nH 600 2\nend\n", nullptr},
      {"a run right after its hash", "0 0 1\n* 298\n0 0 0\nH 300 1\n* 399\nH 600 2\nend\n",
       "bad run line"},
      {"a run first", "* 700\nH 300 1\nH 600 2\nend\n", "bad run line"},
      {"two runs", "0 0 1\n* 300\n* 399\nH 300 1\nH 600 2\nend\n", "bad run line"},
      {"a run past the frames", "0 0 1\n* 700\nH 300 1\nH 600 2\nend\n",
       "more input lines than frames"},
      {"a run of none", "0 0 1\n* 0\nend\n", "bad run line"},
      {"hashes out of order", "0 0 1\n* 699\nH 600 2\nH 300 1\nend\n", "bad state hash line"},
      {"a hash left out", "0 0 1\n* 699\nH 300 1\nend\n", "no state hash after frame 600"},
  };
  for (const auto& c : cases) {
    Replay r;
    std::string error;
    const bool read = ParseReplay(head + c.body, r, &error);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(read) << c.what << ": " << error;
      EXPECT_EQ(r.input.size(), 700) << c.what;
    } else {
      EXPECT_FALSE(read) << c.what;
      EXPECT_NE(error.find(c.refusal), std::string::npos) << c.what << ": " << error;
    }
  }
  // Version 1 knew no runs.
  Replay r;
  std::string error;
  std::string v1 = head;
  // The 23 characters are the version line and the "rules 1" line with their line ends, so the
  // count must follow any change to the start of `head`. The body is the one accepted above under
  // version 2.
  v1.replace(0, 23, "XELTO-REPLAY 1\n");
  EXPECT_FALSE(ParseReplay(v1 + "0 0 1\n* 699\nH 300 1\nH 600 2\nend\n", r, &error));
}

}  // namespace
}  // namespace xelto
