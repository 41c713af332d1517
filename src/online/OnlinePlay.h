// Online play as the shell drives it: each finished game that the board can take goes into the
// outbox and out to the board in the background, its result comes back as data to show, and the
// client is there for the board's lists, replays and the daily game. Nothing here ever waits on
// the network: the shell calls Update once a frame and takes what has come.
//
//   OnlinePlay online(OnlineSetupFor(folders, ini));  // after the settings are read
//   online.Begin();                                   // the outbox's games go out again
//   each frame:          online.Update();  for (SentGame& g : online.TakeResults()) show it;
//                        for (std::string& w : online.TakeWarnings()) print it;
//   a game ended:        online.GameEnded(replay, dailyOrNullopt);
//
// A game is sent only when the player set a server and a name ([online]), and only a game the
// board can list: never a practice game, and of normal games only one of the game's own seed 0
// (the first game after the program starts: the seed is never reset) or a daily game of a seed
// the board gave out. Its file leaves the outbox once the board answered for it: listed,
// refused (as a game, or as a copy of a run it judged, or as a body it does not take); it stays
// when the board could not be reached, was busy (429, 5xx), or refused the name (403: the
// settings, not the game, are at fault).
#pragma once

#include <chrono>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/GameFolders.h"
#include "files/OnlineSettings.h"
#include "online/BoardClient.h"
#include "online/Daily.h"
#include "online/Outbox.h"
#include "online/SentGame.h"

namespace xelto {

struct OnlineSetup {
  std::string settingsPath;  // where an issued token and the daily best are kept
  OnlineSettings settings;
  std::filesystem::path outbox;
  ClientLimits limits;
  // A sent game's status is asked for after `pollFirst`, then at twice the wait each time up to
  // `pollMost`, for `pollFor` in all; then it waits for the next start (sent again, the board
  // knows it as a copy and gives its id back).
  std::chrono::milliseconds pollFirst{500};
  std::chrono::milliseconds pollMost{10'000};
  std::chrono::milliseconds pollFor{600'000};
};

// The setup of the player's folders and settings file (its [online] read, its warnings added).
OnlineSetup OnlineSetupFor(const GameFolders& folders, const IniFile& ini,
                           std::vector<std::string>* warnings);

// Why the board would not list `r` (in the font's words), or nullopt when it can go. `daily` is
// the daily game the shell started, if this was one.
std::optional<std::string> WhyNotSent(const Replay& r, const std::optional<DailyGame>& daily);

// What GameEnded did with a game.
struct EndedGame {
  std::optional<std::filesystem::path> queued;  // its file in the outbox, on its way
  std::string notSent;                          // why not, when it is not
  bool dailyBest = false;                       // the day's best on this machine
};

class OnlinePlay {
 public:
  explicit OnlinePlay(OnlineSetup setup);
  OnlinePlay(const OnlinePlay&) = delete;
  OnlinePlay& operator=(const OnlinePlay&) = delete;

  // The games waiting in the outbox are sent again, oldest first (after the games of this run
  // already on their way). Does nothing without a server and a name.
  void Begin();
  // A game has ended (the recorder's replay). Kept as the daily best when it is the day's game
  // and beats it; put into the outbox and sent when the board can take it.
  EndedGame GameEnded(const Replay& r, const std::optional<DailyGame>& daily);
  // Moves the sending on: a new request once the last one is answered, a status asked for when
  // its time has come. Never waits.
  void Update();

  // The results that came since the last call, oldest first.
  std::vector<SentGame> TakeResults();
  // Lines for standard error (the outbox over its bounds, a token that could not be kept, a
  // file that could not be written or read).
  std::vector<std::string> TakeWarnings();

  // Something is on its way or waiting for its turn.
  bool Busy() const;
  // The board's client for the lists, replays and the daily game; null without a server.
  BoardClient* Client() { return client_.get(); }
  const OnlineSettings& Settings() const { return setup_.settings; }
  const Outbox& Box() const { return outbox_; }

 private:
  using Clock = std::chrono::steady_clock;
  struct Polling {
    std::filesystem::path file;
    std::string id;
    PendingAnswer<RunReply> answer;  // null between two questions
    Clock::time_point next;
    std::chrono::milliseconds wait;
    Clock::time_point giveUp;
  };
  struct Submitting {
    std::filesystem::path file;
    PendingAnswer<SubmitReply> answer;
  };

  void Queue(const std::filesystem::path& file);
  void Answered(const Submitting& s);
  void Polled(Polling& p, Clock::time_point now);
  void Result(SentGame g, bool leaves);
  void Kept(const std::filesystem::path& file, std::string reason);

  OnlineSetup setup_;
  Outbox outbox_;
  std::unique_ptr<BoardClient> client_;
  std::deque<std::filesystem::path> toSend_;
  std::optional<Submitting> submitting_;
  std::vector<Polling> polling_;
  std::vector<SentGame> results_;
  std::vector<std::string> warnings_;
  // The board could not be reached, or would not take the games now: the rest waits until a
  // game of this run gets through.
  bool held_ = false;
};

}  // namespace xelto
