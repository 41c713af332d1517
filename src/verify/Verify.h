// The verifier: a replay re-played headless, its rules alone (nothing drawn or sounded), every
// claim it makes checked, and a verdict that says what was proven. What xelto-verify prints and
// what a score server runs for every entry.
//
//   std::string error;
//   auto verifier = Verifier::Open(gameDir, &error);   // the stage, read once
//   Verdict v = verifier->Verify(bytes);              // any thread: each call has its own world
//   if (v.ok()) ... v.score, v.final ...              // the re-played values, never the file's
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "files/ReplayFormat.h"

namespace xelto {

struct RulesOnly;

// What a verification may cost: it refuses rather than runs away.
struct VerifyLimits {
  int64_t maxFrames = kReplayMaxFrames;  // a replay of more frames is not re-played
  size_t maxBytes = 32u * 1024 * 1024;   // the replay reader's file limit
};

struct Verdict {
  // xelto-verify's exit codes.
  enum class Outcome { kProven = 0, kRefused = 1, kUnreadable = 2 };
  Outcome outcome = Outcome::kUnreadable;
  std::string reason;  // empty when proven: why it was refused or could not be read

  // What the replay says and its re-play found (once its header could be read).
  int32_t version = 0;  // the file's format version
  int32_t rules = 0;    // the version of the rules that made it
  uint64_t stage = 0;   // the stage file's fingerprint
  int32_t rank = 0;
  uint32_t seed = 0;
  bool practice = false;
  int64_t frames = 0;            // frames re-played
  int32_t score = 0;             // the re-played score
  bool cleared = false;          // the re-played game cleared the stage
  uint64_t final = 0;            // the state hash after the last frame re-played
  uint64_t checkpoints = 0;      // a digest of the replay's state hashes (FNV-1a of frame, hash)
  int64_t fireFrames = 0;        // frames with the shot button held
  int64_t directionChanges = 0;  // frames whose stick differs from the frame before's
  std::string date;              // as the replay gives it

  bool ok() const { return outcome == Outcome::kProven; }
  // One line of JSON: version, rules, stage, rank, seed, practice, frames, score, cleared, final,
  // checkpoints, input {fire_frames, direction_changes}, ok, reason (hashes as 16 hex digits).
  std::string Json() const;
};

// Verifies replays against one game folder's stage (DIR/data/stage01.dat).
class Verifier {
 public:
  // False, with the reason in `error`, when the folder's stage cannot be read.
  static std::optional<Verifier> Open(const std::string& gameDir, std::string* error);

  Verdict Verify(std::string_view replayBytes, const VerifyLimits& limits = {}) const;
  // A replay already read (its bytes within the limit): the re-play and its checks alone.
  Verdict Verify(const Replay& replay, const VerifyLimits& limits = {}) const;

  // The stage this verifier proves games of.
  uint64_t StageFingerprint() const;
  // The rules of this build.
  static int32_t Rules();

 private:
  explicit Verifier(std::shared_ptr<const RulesOnly> rules) : rules_(std::move(rules)) {}
  std::shared_ptr<const RulesOnly> rules_;
};

}  // namespace xelto
