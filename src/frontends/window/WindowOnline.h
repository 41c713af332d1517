// Online play in the window: each finished game of the player's goes to the score board through
// OnlinePlay (in the background: a frame only looks at what came), what became of it is shown on
// the title screen for a few seconds and said on standard error; the theatre gets the board's
// list; the daily game starts from the title (F4) or the command line (--daily), the board's when
// it answers, else the date's own.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/GameFolders.h"
#include "online/OnlinePlay.h"
#include "play/ShellGame.h"
#include "session/FrameSession.h"

namespace xelto {

class WindowOnline {
 public:
  WindowOnline(GameFolders folders, std::string settingsPath);
  WindowOnline(const WindowOnline&) = delete;
  WindowOnline& operator=(const WindowOnline&) = delete;

  // Reads [online] of the settings (again, after the options changed it) and starts sending:
  // the outbox's games go out again, oldest first.
  void Start();
  // Once a frame, never waiting: the sending moves on, its results are announced on `game`'s
  // title and said on standard error with the warnings; the daily game asked for starts once
  // its day is known and the title is the player's.
  void Frame(ShellGame& game, FrameSession& session);
  // A game of the player's has ended (the recorder's replay): into the outbox when the board
  // can take it, kept as the day's best when it was the daily game and beats it.
  void Ended(const Replay& r);
  // Today's game is to start, from the title screen, as soon as its day is known.
  void AskDaily();
  // The board's list for the theatre.
  OnlineList List();

 private:
  void Say(std::vector<std::string> lines);
  void StartDaily(ShellGame& game, FrameSession& session);
  std::string Spinner(std::string_view what);

  GameFolders folders_;
  std::string settingsPath_;
  std::unique_ptr<OnlinePlay> play_;
  // Lines waiting for the title, oldest first.
  std::vector<std::vector<std::string>> toSay_;
  // The daily game: asked for (its day from the board, if there is one), then the one playing.
  bool dailyWanted_ = false;
  PendingAnswer<DailyReply> dailyAnswer_;
  std::optional<DailyGame> daily_;
  // The theatre's list: the rank's best, then a chosen replay.
  PendingAnswer<TopReply> top_;
  PendingAnswer<DownloadedReplay> download_;
  int32_t spin_ = 0;
};

}  // namespace xelto
