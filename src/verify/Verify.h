// STAND-IN until the verifier library lands on main: this header is the verifier's agreed call,
// word for word, and src/board/VerifierStandIn.cpp plays it with the headless session. Both are
// deleted at the merge, when the verifier's own Verify.h and library take their place.
//
// Verifies replays: re-plays a replay headlessly and says whether it proves the game it claims.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xelto {

// What a verification may cost: it refuses rather than runs away.
struct VerifyLimits {
  int64_t maxFrames = 2'000'000;        // a replay claiming more frames is refused (kUnreadable)
  size_t maxBytes = 32u * 1024 * 1024;  // the replay reader's file limit (kUnreadable)
};

struct Verdict {
  enum class Outcome { kProven = 0, kRefused = 1, kUnreadable = 2 };  // xelto-verify's exit codes
  Outcome outcome = Outcome::kUnreadable;
  std::string reason;  // empty when proven; one line, English, e.g.
                       // "score: the replay claims 999999, the re-played game reaches 103900"
  // What the file says and the re-play found (valid when the header could be read):
  int32_t version = 0;  // replay format version
  int32_t rules = 0;    // rules version the replay was made by
  uint64_t stage = 0;   // stage fingerprint
  int32_t rank = 0;
  uint32_t seed = 0;
  bool practice = false;
  int64_t frames = 0;        // frames re-played
  int32_t score = 0;         // the RE-PLAYED score (never the file's claim)
  bool cleared = false;      // re-played
  uint64_t final = 0;        // re-played final state hash
  uint64_t checkpoints = 0;  // digest of the checkpoint (H) hashes
  int64_t fireFrames = 0;    // frames with the shot button held
  int64_t directionChanges = 0;
  std::string date;  // the header's date, as written
  bool ok() const { return outcome == Outcome::kProven; }
  // One JSON object: {"version","rules","stage" (16 hex digits),"rank","seed","practice","frames",
  // "score","cleared","final" (16 hex),"checkpoints" (16 hex),"input":{"fire_frames",
  // "direction_changes"},"ok","reason"}
  std::string Json() const;
};

// Verifies replays against one game folder's data (the stage file under DIR/data/). Loaded once;
// Verify is const and safe to call from many threads at once (each call has its own world).
class Verifier {
 public:
  // false with `error` set when the folder's data cannot be read.
  static std::optional<Verifier> Open(const std::string& gameDir, std::string* error);
  Verdict Verify(std::string_view replayBytes, const VerifyLimits& limits = {}) const;
  uint64_t StageFingerprint() const;  // the stage this verifier proves games of
  static int32_t Rules();             // the rules version of this build

 private:
  std::string dir_;
  uint64_t stage_ = 0;
};

}  // namespace xelto
