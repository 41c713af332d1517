// The ghost of practice: the player's best kept game of the practice's rank, re-played beside
// the practice game frame for frame, by the rules alone (nothing drawn, sounded or saved), so
// that the shell can show where that game's ship was. It is lined up with the practice game by
// the stage: run unseen until it stands at the same point of the stage's script (its event, its
// clock and the clock's frame), then one frame for each frame of practice that runs. A rewind or
// a loaded state does not move it. Its state is checked against its replay's hashes as any replay
// played back is, and a difference ends it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "practice/ReplayShelf.h"
#include "session/FrameSession.h"

namespace xelto {

// The replay of the player's best normal game of `rank` among `entries` (the highest score,
// the most recent of equal ones; practice games and replays that cannot play left out).
std::optional<std::filesystem::path> BestKeptGame(std::span<const TheatreEntry> entries,
                                                  int32_t rank);

class Ghost {
 public:
  // `best` re-played on the stage of `rules`, run up to the point of the stage where `practice`
  // (the practice game's first state) stands. Null, with the reason, when its game never gets
  // there or cannot be played here.
  static std::unique_ptr<Ghost> Start(const Replay& best, std::shared_ptr<const RulesOnly> rules,
                                      const WorldState& practice, std::string* why);
  // Made by Start alone.
  struct Made {
    explicit Made() = default;
  };
  explicit Ghost(Made);
  ~Ghost();
  Ghost(const Ghost&) = delete;
  Ghost& operator=(const Ghost&) = delete;

  // One frame on. False once it has ended: its game played out, or its state differed from its
  // replay's (then OutOfStep says where).
  bool Step();
  // "replay out of sync at frame N" once its state differed from the replay's, else empty.
  const std::string& OutOfStep() const;
  // The sprite slot of its ship while the ship shows.
  std::optional<SpriteSlot> Ship() const;
  const WorldState& World() const;
  // Frames run in step with the practice game, and before it to line up.
  int64_t Frames() const { return frames_; }
  int64_t FramesToLineUp() const { return lineUp_; }

 private:
  struct Machine;
  bool LineUp(const WorldState& practice, std::string* why);

  std::unique_ptr<Machine> machine_;
  std::unique_ptr<FrameSession> session_;
  int64_t frames_ = 0, lineUp_ = 0;
};

}  // namespace xelto
