// The replay theatre: a kept replay played in the running session, with pause, fast forward,
// frame step and a seek bar, then the game put back exactly as it was (the title screen it left).
// The replay is first run through unseen, its hashes checked, keeping a few states spread over
// the whole replay; while it plays, the states of the last half minute or so are kept too. A seek
// puts the nearest kept state back and runs the frames from there. However long the replay, the
// kept states stay within a few megabytes.
#pragma once

#include <climits>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "practice/Practice.h"
#include "practice/ReplayShelf.h"
#include "screens/ShellScreen.h"
#include "session/FrameSession.h"
#include "shell/ReplayPlayback.h"

namespace xelto {

struct TheatreControls {
  bool pause = false;  // pause or go on
  bool step = false;   // one frame, while paused
  bool fast = false;   // fast forward (x4) on or off
  int32_t seek = 0;    // -1 or +1: five seconds back or on
  bool leave = false;  // back to the list
};

enum class TheatreStep { kPlayed, kHeld, kEnded };

// Where the check of a replay begun with Start has come.
enum class TheatreCheck { kChecking, kReady, kRefused };

class Theatre {
 public:
  // States are kept after frames that are multiples of this.
  static constexpr int64_t kSnapshotEvery = 120;
  // The states spread over the whole replay (the first after frame 0), and those kept near the
  // playing position: 48 states of about 80 KB, under 4 MB whatever the replay's length.
  static constexpr size_t kSpreadStates = 32;
  static constexpr size_t kNearStates = 16;
  static constexpr int64_t kSeekFrames = 300;
  static constexpr int32_t kFast = 4;
  // Begin's `reach` for the whole replay.
  static constexpr int64_t kWhole = INT64_MAX;

  explicit Theatre(FrameSession& session) : s_(session) {}

  // Starts playing `r`, checked and played up to frame `reach` (attract mode shows a minute at
  // most). False, nothing changed, with the reason: another stage file, a start that fails, or a
  // replay whose game does not go as recorded.
  bool Begin(Replay r, std::string* error, int64_t reach = kWhole);
  // Begin in steps, so that a long replay's check never holds the window's frames: Start
  // prepares it (false, nothing changed, with the reason, as Begin), then each Check runs the
  // check on for about `budgetMs` milliseconds. Once it says kReady the replay plays; kRefused
  // has put everything back and says why.
  bool Start(Replay r, std::string* error, int64_t reach = kWhole);
  TheatreCheck Check(double budgetMs, std::string* error);
  bool Checking() const { return checking_; }
  // How far the check has come, 0..100.
  int32_t CheckedPercent() const;
  bool Active() const { return active_; }
  // One frame of the display.
  TheatreStep Frame(const TheatreControls& c);
  // The game back as it was before the theatre began.
  void Leave();

  int64_t FrameNo() const { return frame_; }
  int64_t Frames() const { return playback_ ? playback_->replay().input.size() : 0; }
  // The last frame that plays: the replay's last, or the reach it was begun with.
  int64_t LastFrame() const { return last_; }
  // What the kept states take in memory.
  size_t StateBytes() const;
  bool Paused() const { return paused_; }
  bool Fast() const { return fast_; }
  // The seek bar and the theatre's line, over the bottom of `picture`.
  void DrawBar(BackBuffer& picture, const Surface& font) const;

 private:
  struct Kept {
    int64_t frame;  // the state after this frame
    WorldState world;
  };

  bool Refuse(std::string why, std::string* error);
  void PutBack();
  // Runs the frame after frame_ and counts it; the state is kept where it is due.
  void RunNext(FrameMode mode);
  void RunSeen(FrameMode mode);
  void SeekTo(int64_t frame);
  void KeepNear();
  void KeepHiScore() { s_.World().hiScore = before_->hiScore; }

  FrameSession& s_;
  std::unique_ptr<ReplayPlayback> playback_;  // the replay, its frames and its checks
  std::unique_ptr<WorldState> before_;        // the world when the theatre began
  std::vector<Kept> spread_;                  // after frames 0, every_, 2 * every_, ...
  std::deque<Kept> near_;           // after multiples of 120 near the playing position, in order
  int64_t every_ = kSnapshotEvery;  // the spread states' spacing
  int64_t last_ = 0;                // the last frame that plays
  int64_t frame_ = 0;               // frames played
  bool paused_ = false, fast_ = false, active_ = false, checking_ = false;
};

// What became of a replay chosen in the list: it plays, it is refused (with why), or it is
// still on its way (with what is going on).
struct TheatreChoice {
  enum class Kind { kPlaying, kRefused, kPending };
  Kind kind;
  std::string say;
};

// Makes a chosen replay play. Choose once, at the choice; while that said kPending, Follow once
// a frame, until it says something else; Drop when the list is closed meanwhile.
class TheatreChooser {
 public:
  virtual ~TheatreChooser() = default;
  virtual TheatreChoice Choose(const TheatreEntry& t) = 0;
  virtual TheatreChoice Follow() = 0;
  virtual void Drop() = 0;
};

// The chooser of the shell's game (the window's and the page's): the replay read whole by the
// shelf (on its thread, where there are threads), then checked a few milliseconds a frame
// (`checkMs`), so that the frames go on while even the longest replay gets ready. `chosen` hears
// of each replay chosen, `playing` when it begins to play.
class ShelfChooser final : public TheatreChooser {
 public:
  static constexpr double kCheckMs = 8;
  using Hook = std::function<void(const std::filesystem::path&)>;

  ShelfChooser(ReplayShelf& shelf, Theatre& theatre, Hook chosen, Hook playing,
               double checkMs = kCheckMs);
  TheatreChoice Choose(const TheatreEntry& t) override;
  TheatreChoice Follow() override;
  void Drop() override;

 private:
  ReplayShelf& shelf_;
  Theatre& theatre_;
  Hook chosen_, playing_;
  double checkMs_;
  std::filesystem::path file_;
};

// A replay that came from elsewhere (the score board), or why it did not.
struct FetchedReplay {
  std::optional<Replay> replay;
  std::string error;  // when there is no replay
};

// The chooser of replays brought from elsewhere: `fetch` asks for the chosen entry's replay,
// `arrived` says, once a frame, whether it has come (nullopt while it comes), `waiting` what the
// list says meanwhile; then it is checked a few milliseconds a frame as a kept replay is, and
// `playing` hears when it begins to play.
class FetchChooser final : public TheatreChooser {
 public:
  FetchChooser(Theatre& theatre, std::function<void(const TheatreEntry&)> fetch,
               std::function<std::optional<FetchedReplay>()> arrived,
               std::function<std::string()> waiting, std::function<void()> playing,
               double checkMs = ShelfChooser::kCheckMs);
  TheatreChoice Choose(const TheatreEntry& t) override;
  TheatreChoice Follow() override;
  void Drop() override;

 private:
  Theatre& theatre_;
  std::function<void(const TheatreEntry&)> fetch_;
  std::function<std::optional<FetchedReplay>()> arrived_;
  std::function<std::string()> waiting_;
  std::function<void()> playing_;
  double checkMs_;
};

// The list's entries once they have been read; nothing until then.
using TheatreListSource = std::function<std::optional<std::vector<TheatreEntry>>()>;

// What a list screen says: its title and line of keys, the line while its entries are not
// there yet (asked each frame, so that a spinner turns) and the line when there are none; and
// a key that turns to another list (the score board's, the kept replays'), 0 for none.
struct TheatreListLook {
  std::string title = "REPLAYS";
  std::string keys = "FIRE PLAY   ESC BACK";
  std::function<std::string()> waiting = [] { return std::string("READING THE REPLAYS"); };
  std::function<std::string()> none = [] { return std::string("NO REPLAYS KEPT YET"); };
  int32_t otherKey = 0;
  std::function<std::unique_ptr<ShellScreen>()> other;
};

// The list screen: it says that it reads the replays until `entries` gives them, then lists
// them with the cursor on the entry of `cursorOn` (the first when none is); a chosen entry goes
// to `chooser`, and the list closes once it plays.
std::unique_ptr<MenuScreen> MakeTheatreList(TheatreListSource entries,
                                            std::shared_ptr<TheatreChooser> chooser,
                                            std::filesystem::path cursorOn = {},
                                            TheatreListLook look = {});

// An entry's row in the list ("P 12-18 11:40  103900 R3  3:10 CLEAR"), in fixed columns.
std::string TheatreRow(const TheatreEntry& t);

// The list of `entries`, its cursor on entry `cursor`: choosing an entry hands it to `play`,
// which says why it could not play it (empty: it plays, and the list closes).
std::unique_ptr<MenuScreen> MakeTheatreList(std::vector<TheatreEntry> entries,
                                            std::function<std::string(const TheatreEntry&)> play,
                                            int32_t cursor = 0);

}  // namespace xelto
