// The shell's game for a front end with a player (the window, the page): the frames of the
// running session with the shell around them. A frame is the open screen's (options, the
// practice menu, the theatre's list) while one is open; else the attract mode's demo, a replay in
// the theatre, a practice game with its tools and study overlays, or the player's own game. The
// front end pumps its events into a FrameInput, hands an open screen its presses (ScreenEvents)
// as they come and takes the shell's keys out; everything after that is here, the same for every
// front end. Over the pictures on their way
// to the front end's display (never into the game's own) it draws what the shell says: the
// title's line of keys, the pause's panel over the frozen picture, the key strips of practice
// and the theatre, the study overlays, the theatre's bar.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "files/Controls.h"
#include "files/KeyTable.h"
#include "play/ShellDisplay.h"
#include "practice/Attract.h"
#include "practice/Ghost.h"
#include "practice/Overlays.h"
#include "practice/Practice.h"
#include "practice/ReplayShelf.h"
#include "practice/Theatre.h"
#include "session/FrameSession.h"
#include "session/ScreenHost.h"

namespace xelto {

// The keys of the shell around the game in one frame, taken out of the game's keys.
struct ShellKeys {
  PracticeControls practice;
  // Each study overlay switched on or off; the key strip shown or hidden.
  bool hitBoxes = false, input = false, rankAndClock = false, strip = false;
  // Practice from its start point again at once.
  bool retry = false;
};

// Takes the practice keys (F4..F10, Backspace, F2 to start again, and F3, which opens nothing in
// practice) out of the frame's keys while `practising`. `slot`: the save slot the modifiers held
// choose (0, 1 with Shift, 2 with Ctrl); `rewindHeld`: Backspace or the pad's left shoulder is
// held.
ShellKeys TakeShellKeys(FrameInput& in, bool practising, int32_t slot, bool rewindHeld);

// The move a key makes in a screen: the fixed keys of every screen, then the player's own keys
// for the directions and fire.
ScreenMove ScreenMoveOf(int32_t code, const KeyMap& map);

// The left stick moves a screen's cursor once each time it leaves the middle: past half way out
// to count, back within a quarter to count again.
class StickMoves {
 public:
  // Axis 0 (across) or 1 (up and down) at `value` (-32768..32767): the move it makes, if any.
  ScreenMove Axis(int32_t axis, int32_t value);

 private:
  int32_t sign_[2] = {0, 0};
};

// The options screen opens on F1, on the pad's Guide, and on its Back while `onTitle` says the
// title screen shows (elsewhere Back is the pause screen's).
void OpenOptionsOnKeys(ScreenHost& screens, std::function<bool()> onTitle, ScreenHost::Maker make);

// Writes into `iniPath` (its [options]) what changed from `saved` to `now`, each key through the
// settings file's atomic writer; the hi score keeps its own rules. False with the reason (which
// names no file: a page shows it).
bool SaveChangedOptions(const std::string& iniPath, const Options& saved, const Options& now,
                        std::string* error);

// The score board's list in the theatre, as a front end with a board brings it: `ask` asks for
// the top entries of a rank, `entries` gives them once they came (nullopt meanwhile; an empty
// list when there are none or the board cannot be reached, `none` then says which), `waiting`
// the line while they come; `fetch` asks for a chosen entry's replay and `arrived` says when it
// came (then it is checked as a kept replay is, and plays with the theatre's keys).
struct OnlineList {
  std::function<void(int32_t rank)> ask;
  TheatreListSource entries;
  std::function<std::string()> waiting, none;
  std::function<void(const TheatreEntry&)> fetch;
  std::function<std::optional<FetchedReplay>()> arrived;
  std::function<std::string()> downloading;
};

class ShellGame {
 public:
  // The committed demo the attract mode plays when no game of the player's is kept.
  static constexpr const char* kDemoFile = "data/demo.xrp";

  // `screens` and `shown` are the front end's, on the way to its display; `keeper` gets each
  // practice game's replay; the theatre lists the replays in `replays`, read on a thread of
  // their own (`shelf`: kCaller where there are no threads).
  ShellGame(FrameSession& session, ScreenHost& screens, ShellDisplay& shown,
            std::function<void(const Replay&)> keeper, std::filesystem::path replays,
            ReplayShelf::Mode shelf = ReplayShelf::Mode::kThread);
  // The shell draws nothing more over the pictures.
  ~ShellGame();
  ShellGame(const ShellGame&) = delete;
  ShellGame& operator=(const ShellGame&) = delete;

  // A practice game from the start point named `name` ("stage", "boss", a checkpoint's number)
  // at `rank` (0: the title's). kNoSuchPoint with the start points there are, kFailed with the
  // reason; `started` gets the start point's own name.
  enum class PracticeStart { kStarted, kNoSuchPoint, kFailed };
  PracticeStart StartPractice(const std::string& name, int32_t rank, std::string* error,
                              std::string* started = nullptr);
  // One frame with the player's input (shell keys taken out). The front end hands an open
  // screen each press as it comes (ScreenHost::Handle), so that the presses after the one that
  // closed the last screen are the game's. False when the program ended.
  bool Frame(FrameInput& in, const ShellKeys& keys);
  // Leaves practice, the theatre and the demo (a practice game's replay goes to the keeper).
  void Leave();
  // Whether the options screen's auto-fire is on, asked each frame of the player's game.
  void AutoFireFrom(std::function<bool()> on) { autoFire_ = std::move(on); }

  bool Running() const { return session_.Running(); }
  bool Practising() const { return practice_.Active(); }
  // A replay plays in the theatre (chosen from the list, or handed to Watch), or the demo.
  bool Watching() const { return theatre_.Active() || attract_.Active(); }

  // Plays `r` in the theatre from the title screen, as a replay chosen from the list is played
  // (run through unseen first, its claims checked), but at its end the title screen comes back
  // instead of the list. False, nothing changed, with the reason.
  bool Watch(Replay r, std::string* error);
  // The practice game being played, as a replay of what it counts so far; nullopt when none.
  std::optional<Replay> PracticeSoFar() const {
    return practice_.Active() ? std::optional<Replay>(practice_.Record()) : std::nullopt;
  }
  // The ghost running beside the practice game, or null.
  const Ghost* PracticeGhost() const { return ghost_.get(); }
  // The practice menu's GHOST line as the player left it (on at first).
  bool GhostOn() const { return ghostOn_; }
  // The replay playing in the theatre (its frames played and how many it has).
  const Theatre& Playing() const { return theatre_; }
  // The kept replays as the theatre's list and attract mode know them.
  const ReplayShelf& Shelf() const { return shelf_; }
  // The theatre's list turns to the board's list on Tab, and back.
  void OfferOnlineList(OnlineList list) { online_ = std::move(list); }
  // Runs when a replay from the board's list has played to its end: with the hash of the game
  // state after its last frame.
  void OnBoardReplayEnded(std::function<void(uint64_t finalHash)> done) {
    boardEnded_ = std::move(done);
  }
  // The title's line of keys names the daily game's key (a front end that plays it).
  void OfferDailyKey() { titleStrip_ |= kDailyStrip; }
  // Lines of the front end's (what became of a game sent to the board) over the title screen
  // for its next `frames` frames there, in place of any shown before.
  void Announce(std::vector<std::string> lines, int32_t frames = kAnnounceFrames);
  static constexpr int32_t kAnnounceFrames = 360;
  // Announced lines are still to be seen.
  bool Announcing() const { return announcedFrames_ > 0; }
  // The shell's screens, the demo, the theatre and practice are all away: the title screen is
  // the player's.
  bool TitleIsFree() const;
  // Runs when a replay handed to Watch has played to its end (not when it was left): with the
  // hash of the game state after its last frame.
  void OnWatched(std::function<void(uint64_t finalHash)> done) { watched_ = std::move(done); }

 private:
  void OpenScreensOnKeys();
  // The practice menu: from the title screen (at its rank), or `again` after a practice game
  // ended by itself (on the choice it was played with).
  std::unique_ptr<ShellScreen> PracticeMenu(bool again);
  std::unique_ptr<ShellScreen> TheatreList();
  std::unique_ptr<ShellScreen> BoardList();
  void DrawAnnounced(BackBuffer& picture) const;
  void TheatreFrame(FrameInput& in);
  // False, with the reason in `error` (else said on standard error).
  bool BeginPractice(const PracticeChoice& choice, std::string* error = nullptr);
  void PracticeFrame(FrameInput& in, const ShellKeys& keys);
  // The replay of the player's best kept normal game of `rank`, as the shelf last read them.
  std::optional<std::filesystem::path> BestFor(int32_t rank) const;
  // The ghost of the practice just begun, when the menu's GHOST line is on and there is one.
  void StartGhost(const PracticeChoice& choice);
  void KeepGhostBeside();
  void StepGhost();
  void Notice(std::string text);
  // The player's input as the game is to get it (auto-fire).
  InputState Shaped(const InputState& in) const;
  // Before a frame of the player's game: the picture the pause is to show, dimmed, when this
  // frame's keys pause the game.
  void KeepPicture(const FrameInput& in);
  // The key strip shown for its first seconds, again, or hidden.
  void ShowStrip();
  void ToggleStrip();
  void DrawShell(BackBuffer& picture) const;
  void DrawPause(BackBuffer& picture) const;
  void DrawStrip(BackBuffer& picture, uint8_t strip, int32_t bottomY) const;

  FrameSession& session_;
  ScreenHost& screens_;
  ShellDisplay& shown_;
  PracticeSession practice_;
  Theatre theatre_;
  // The replays, read from the start, for the list and attract mode.
  ReplayShelf shelf_;
  AttractMode attract_;
  std::filesystem::path lastPlayed_;  // the replay the theatre's list was left for
  bool fromList_ = false;             // the replay in the theatre was chosen from the list
  bool fromBoard_ = false;            // ... from the board's list
  std::optional<OnlineList> online_;
  std::function<void(uint64_t)> boardEnded_;
  uint8_t titleStrip_ = kTitleStrip;
  bool ghostOn_ = true;
  bool ghostMayStep_ = false;  // a frame of practice that may run the game is under way
  std::vector<std::string> announced_;
  int32_t announcedFrames_ = 0;
  int32_t ghostStageFrame_ = 0;  // the practice game's stage frame the ghost was last beside
  std::function<void(uint64_t)> watched_;
  StudyOverlays overlays_;
  std::unique_ptr<Ghost> ghost_;
  std::shared_ptr<const RulesOnly> ghostRules_;  // the stage, for the ghosts' re-plays
  uint64_t shelfAsked_ = 0;                      // the shelf's reading last asked for
  std::string notice_;
  int32_t noticeFrames_ = 0;
  std::function<bool()> autoFire_;
  std::unique_ptr<BackBuffer> beforePause_ = std::make_unique<BackBuffer>();
  bool stripShown_ = false;
  int32_t stripFrames_ = 0;  // left before the strip goes by itself; -1: it stays
};

}  // namespace xelto
