/*
 * Re-plays a recorded game on a machine without picture or sound and sums up the result as a
 * Verdict. Open loads the stage and its fingerprint once into a rules object, which Verify hands
 * to a fresh FrameSession on each call. Verify on bytes checks the size and parses, then passes on
 * to Verify on a Replay, which copies the header's facts, checks the frame limit and runs the
 * session to its end. The outcome starts as kUnreadable, becomes kRefused just before play and
 * kProven only after the last test, so an early return already carries the right one.
 */
#include "verify/Verify.h"

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <utility>

#include "backends/headless/Headless.h"
#include "lib/Fingerprint.h"
#include "practice/Practice.h"
#include "session/FrameSession.h"
#include "world/Rules.h"
#include "world/Shapes.h"
#include "world/Stage.h"
#include "world/StateHash.h"

namespace xelto {

namespace {

// Keeps the session's last message instead of showing it: the verdict's reason.
class KeptBox final : public IMessageBox {
 public:
  void Warning(std::string_view text) override { last = text; }
  void Error(std::string_view text) override { last = text; }
  std::string last;
};

// A machine with nothing to show or sound.
struct QuietMachine {
  HeadlessDisplay display;
  ScriptedInput input;
  SilentSound sound;
  SilentMusic music;
  FrameClock clock;
  KeptBox box;
  // Must stay the last member: its initializer uses the ones above, and members are built in order
  // of declaration.
  Platform platform{display, input, sound, music, clock, box};
};

std::string Hex(uint64_t v) {
  // Sixteen digits and the closing zero; 255 gives "00000000000000ff".
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

// What the header says, and what the input shows without playing it.
void Describe(const Replay& r, Verdict& v) {
  v.version = r.version;
  v.rules = r.rules;
  v.stage = r.stage;
  v.rank = r.rank;
  v.seed = r.seed;
  v.practice = r.practice.has_value();
  v.date = r.date;
  Fnv digest;
  for (const auto& [frame, hash] : r.hashes) {
    // The frame number goes in beside its hash, so the digest also depends on where each
    // checkpoint lies.
    digest.Add(frame);
    digest.Add(static_cast<int64_t>(hash));
  }
  v.checkpoints = digest.Value();
  const InputState* before = nullptr;
  for (const ReplayInput::Run& run : r.input.Runs()) {
    const InputState& s = run.input.state;
    // The range test comes first because shifting a 32-bit value by a negative number or by 32 and
    // more is undefined. A run is one input held for `count` frames, so a run of 30 with the
    // button down adds 30.
    if (r.shot >= 0 && r.shot < 32 && ((s.buttons >> r.shot) & 1u) != 0) v.fireFrames += run.count;
    // The first run has nothing before it and counts as no change, nor does a run that differs
    // only in its buttons. Runs with sx 0, 1, 1, 0 and a steady sy give 2.
    if (before && (before->sx != s.sx || before->sy != s.sy)) ++v.directionChanges;
    before = &s;
  }
}

}  // namespace

std::string Verdict::Json() const {
  nlohmann::ordered_json j;
  j["version"] = version;
  j["rules"] = rules;
  // The 64-bit values go out as text, since many JSON readers keep numbers as doubles, exact only
  // up to 2^53.
  j["stage"] = Hex(stage);
  j["rank"] = rank;
  j["seed"] = seed;
  j["practice"] = practice;
  j["frames"] = frames;
  j["score"] = score;
  j["cleared"] = cleared;
  j["final"] = Hex(final);
  j["checkpoints"] = Hex(checkpoints);
  j["input"] = {{"fire_frames", fireFrames}, {"direction_changes", directionChanges}};
  j["ok"] = ok();
  j["reason"] = reason;
  // A byte that is not UTF-8 (a date made by hand) is shown as U+FFFD rather than refused.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<Verifier> Verifier::Open(const std::string& gameDir, std::string* error) {
  const std::string path = (std::filesystem::path(gameDir) / kStageFile).string();
  auto rules = std::make_shared<RulesOnly>();
  if (!LoadStage(path, rules->stage, error)) return std::nullopt;
  const auto fingerprint = FileFingerprint(path);
  if (!fingerprint) {
    // LoadStage fills in its own message; this failure has to write one, and `error` may be null.
    if (error) *error = "cannot read " + path;
    return std::nullopt;
  }
  rules->stageFingerprint = *fingerprint;
  return Verifier(std::move(rules));
}

uint64_t Verifier::StageFingerprint() const { return rules_->stageFingerprint; }

int32_t Verifier::Rules() { return kRulesVersion; }

Verdict Verifier::Verify(std::string_view replayBytes, const VerifyLimits& limits) const {
  Verdict v;
  if (replayBytes.size() > limits.maxBytes) {
    v.reason =
        "the replay is larger than the limit of " + std::to_string(limits.maxBytes) + " bytes";
    return v;
  }
  Replay r;
  if (!ParseReplay(replayBytes, r, &v.reason)) return v;
  return Verify(r, limits);
}

Verdict Verifier::Verify(const Replay& replay, const VerifyLimits& limits) const {
  Verdict v;
  // Comes before the limit test so that a verdict over the limit still tells the version, stage
  // and seed; its frames and score stay 0.
  Describe(replay, v);
  if (replay.frames > limits.maxFrames) {
    v.reason = "frames: " + std::to_string(replay.frames) + " is over the limit of " +
               std::to_string(limits.maxFrames);
    return v;
  }
  v.outcome = Verdict::Outcome::kRefused;
  QuietMachine machine;
  SessionSetup setup;
  setup.rulesOnly = rules_;
  setup.saveHiScore = false;
  setup.beforeFirstFrame = PracticePlaybackStart(replay);
  setup.playback = replay;
  FrameSession session(machine.platform, std::move(setup));
  if (!session.Start()) {
    v.reason = machine.box.last;
    return v;
  }
  const WorldState& w = session.World();
  while (session.Running() && session.RunFrame({})) {
    // Kept once seen, because only the state after the latest frame can be read from the world.
    if (w.state == kStateClear) v.cleared = true;
  }
  // Taken before the outcome is chosen, so a refused verdict also shows how far the game got.
  v.frames = session.FramesRun();
  v.score = w.score;
  v.final = StateHash(w);
  // A non-zero status has the session's own message as its reason. With status zero, the playback
  // must also exist and be used up, or a game that ended early would pass as proven.
  if (session.Status() != 0) {
    v.reason = machine.box.last;
  } else if (const ReplayPlayback* p = session.Playback(); !p || !p->Done()) {
    v.reason = "the re-play stopped before the replay's last frame";
  } else {
    v.outcome = Verdict::Outcome::kProven;
  }
  return v;
}

}  // namespace xelto
