/*
 * Joins the game to the score board without holding up a frame. Requests leave pending answers
 * behind, and Frame or the theatre's callbacks look at each one until it is ready. Start builds
 * the client and must run before Frame or Ended have any effect; running it again drops the old
 * client with its answers. Results pass through Say into a queue, from which Frame announces one
 * entry at a time on the title. A daily game goes from AskDaily through StartDaily to Ended, which
 * claims the finished replay for it.
 */
#include "frontends/window/WindowOnline.h"

#include <cstdio>
#include <utility>

#include "files/IniFile.h"
#include "online/SentGame.h"

namespace xelto {

namespace {

// Joins the lines with spaces into one message, so "A" and "B" come out as "A B"; no text prints
// nothing.
void SayOnStderr(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += (all.empty() ? "" : " ") + line;
  if (!all.empty()) std::fprintf(stderr, "xelto: online: %s\n", all.c_str());
}

}  // namespace

WindowOnline::WindowOnline(GameFolders folders, std::string settingsPath)
    : folders_(std::move(folders)), settingsPath_(std::move(settingsPath)) {}

void WindowOnline::Start() {
  std::vector<std::string> warnings;
  const IniFile ini(settingsPath_);
  // The old client goes first: its request under way is cut.
  play_.reset();
  // Answers asked of the old client go too, so the theatre has no list until it asks again.
  top_.reset();
  download_.reset();
  dailyAnswer_.reset();
  play_ = std::make_unique<OnlinePlay>(OnlineSetupFor(folders_, ini, &warnings));
  for (const std::string& w : warnings) std::fprintf(stderr, "xelto: warning: %s\n", w.c_str());
  play_->Begin();
  // A daily game still wanted, from before the first Start or across a restart, is asked of the
  // new client.
  if (BoardClient* c = play_->Client(); c && dailyWanted_) dailyAnswer_ = c->Daily();
}

void WindowOnline::Say(std::vector<std::string> lines) {
  SayOnStderr(lines);
  toSay_.push_back(std::move(lines));
}

void WindowOnline::Frame(ShellGame& game, FrameSession& session) {
  if (!play_) return;
  play_->Update();
  for (const SentGame& g : play_->TakeResults()) Say(g.Lines(3));
  for (const std::string& w : play_->TakeWarnings())
    std::fprintf(stderr, "xelto: warning: %s\n", w.c_str());
  // A game the player started meanwhile: the daily game asked for is given up.
  if (dailyWanted_ && session.World().state != kStateTitle) {
    dailyWanted_ = false;
    dailyAnswer_.reset();
  }
  if (dailyWanted_ && game.TitleIsFree()) StartDaily(game, session);
  // One announcement at a time, each given its seconds on the title.
  if (!toSay_.empty() && game.TitleIsFree() && !game.Announcing()) {
    game.Announce(std::move(toSay_.front()));
    toSay_.erase(toSay_.begin());
  }
}

// A repeated ask while one is pending changes nothing. With no client the answer stays null, which
// StartDaily takes as leave to use the date's own game.
void WindowOnline::AskDaily() {
  if (dailyWanted_) return;
  dailyWanted_ = true;
  if (BoardClient* c = play_ ? play_->Client() : nullptr) dailyAnswer_ = c->Daily();
}

void WindowOnline::StartDaily(ShellGame& game, FrameSession& session) {
  // Only an answer still under way waits, and Frame calls again next time. A null answer or a
  // failed one falls through to the local game, the failed one with a warning.
  if (dailyAnswer_ && !dailyAnswer_->Ready()) {
    game.Announce({Spinner("ASKING THE BOARD FOR TODAY'S GAME")}, 2);
    return;
  }
  DailyGame g;
  if (dailyAnswer_ && dailyAnswer_->Value()) {
    g = DailyFromBoard(*dailyAnswer_->Value());
  } else {
    if (dailyAnswer_) {
      std::fprintf(stderr, "xelto: warning: the board's daily game: %s; playing the date's own\n",
                   dailyAnswer_->Failure().why.c_str());
    }
    g = LocalDaily(TodayUtc());
  }
  // Cleared before the start is tried, so a failure is said once and not repeated each frame.
  dailyWanted_ = false;
  dailyAnswer_.reset();
  game.Announce({});
  std::string error;
  if (!StartSeededGame(session, g.seed, g.rank, &error)) {
    std::fprintf(stderr, "xelto: the daily game could not start: %s\n", error.c_str());
    Say({"THE DAILY GAME COULD NOT START"});
    return;
  }
  std::fprintf(stderr, "xelto: the daily game of %s: rank %d, seed %u%s\n", g.date.c_str(),
               static_cast<int>(g.rank), static_cast<unsigned>(g.seed),
               g.fromBoard ? ", from the board" : "");
  // Remembered until Ended takes it.
  daily_ = g;
}

void WindowOnline::Ended(const Replay& r) {
  if (!play_) return;
  // Taken out as it is read, so the next game to end is not counted as the daily one too.
  const std::optional<DailyGame> daily = std::exchange(daily_, std::nullopt);
  const EndedGame e = play_->GameEnded(r, daily);
  for (const std::string& w : play_->TakeWarnings())
    std::fprintf(stderr, "xelto: warning: %s\n", w.c_str());
  std::vector<std::string> lines;
  if (daily && e.dailyBest) {
    lines.push_back("TODAY'S BEST HERE: " + std::to_string(r.score));
  }
  // Said only to a player who sends his games: why this one stays here.
  if (play_->Settings().CanSend() && !e.queued && !e.notSent.empty()) {
    for (std::string& line : FontLines("NOT SENT: " + e.notSent, 2)) lines.push_back(line);
  }
  if (!lines.empty()) Say(std::move(lines));
}

std::string WindowOnline::Spinner(std::string_view what) {
  // Dots that come and go, about four times a second.
  const int32_t dots = (spin_++ / 15) % 4;
  return std::string(what) + std::string(static_cast<size_t>(dots), '.') +
         std::string(static_cast<size_t>(3 - dots), ' ');
}

// The callbacks hold this object's address, so it must outlive the list it returns.
OnlineList WindowOnline::List() {
  OnlineList l;
  l.ask = [this](int32_t rank) {
    BoardClient* c = play_ ? play_->Client() : nullptr;
    // A new rank's question replaces the earlier one, whose answer is then no longer looked at.
    top_ = c ? c->Top(rank, 10) : nullptr;
  };
  // Nothing returned means still waiting; an empty list means there is nothing to show, whether
  // for want of a board, a failure or no games. The reason then comes from `none`.
  l.entries = [this]() -> std::optional<std::vector<TheatreEntry>> {
    if (!top_) return std::vector<TheatreEntry>{};
    if (!top_->Ready()) return std::nullopt;
    std::vector<TheatreEntry> rows;
    if (const TopReply* t = top_->Value()) {
      for (const BoardEntry& e : t->entries) {
        TheatreEntry row;
        row.id = e.id;
        row.path = e.id;  // the list keeps its cursor by it
        row.score = e.score;
        row.rank = e.rank;
        row.frames = e.frames;
        row.cleared = e.cleared;
        row.row = BoardRow(e);
        rows.push_back(std::move(row));
      }
    }
    return rows;
  };
  l.waiting = [this] { return Spinner("ASKING THE BOARD"); };
  l.none = [this]() -> std::string {
    if (!top_) return "NO BOARD: SET ONE IN THE OPTIONS (F1)";
    if (top_->Value()) return "NO GAMES ON THIS BOARD YET";
    const OnlineFailure& f = top_->Failure();
    const std::vector<std::string> line = FontLines(
        (f.kind == OnlineFailure::Kind::kUnreachable ? "OFFLINE: " : "THE BOARD: ") + f.why, 1, 36);
    return line.empty() ? std::string("THE BOARD DID NOT ANSWER") : line.front();
  };
  l.fetch = [this](const TheatreEntry& t) {
    BoardClient* c = play_ ? play_->Client() : nullptr;
    download_ = c ? c->Download(t.id) : nullptr;
  };
  l.arrived = [this]() -> std::optional<FetchedReplay> {
    if (!download_) return FetchedReplay{std::nullopt, "NO BOARD"};
    if (!download_->Ready()) return std::nullopt;
    // Handed over once: the member is emptied, while `done` keeps the answer alive for the lines
    // below.
    const PendingAnswer<DownloadedReplay> done = std::exchange(download_, nullptr);
    if (const DownloadedReplay* d = done->Value()) return FetchedReplay{d->replay, {}};
    return FetchedReplay{std::nullopt, "CANNOT DOWNLOAD IT: " + done->Failure().why};
  };
  l.downloading = [this] { return Spinner("DOWNLOADING THE REPLAY"); };
  return l;
}

}  // namespace xelto
