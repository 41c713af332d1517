/*
 * Sends finished games to the board without ever blocking the frame loop. A file's path moves from
 * toSend_ to submitting_, which holds one request at a time, and then to polling_ until the board
 * has judged the run. Outcomes collect in results_ and problems in warnings_ until the shell takes
 * them. Update drives all of this by looking at answers that are ready, while Begin and GameEnded
 * only add paths to the queue. A submission that fails for a reason other than the game itself
 * sets held_, which stops further submissions but not the status questions.
 */
#include "online/OnlinePlay.h"

#include <algorithm>

namespace xelto {

namespace fs = std::filesystem;

OnlineSetup OnlineSetupFor(const GameFolders& folders, const IniFile& ini,
                           std::vector<std::string>* warnings) {
  OnlineSetup s;
  s.settingsPath = ini.Path();
  s.settings = ReadOnlineSettings(ini, warnings);
  s.outbox = folders.outbox;
  return s;
}

std::optional<std::string> WhyNotSent(const Replay& r, const std::optional<DailyGame>& daily) {
  if (r.practice) return "A PRACTICE GAME NEVER COUNTS ON THE BOARD";
  if (r.frames <= 0) return "THE GAME HAS NO FRAMES";
  // This test comes before the seed 0 rule because a daily game's seed would otherwise be turned
  // away there. A replay whose seed differs from the daily one falls through and is judged as a
  // normal game.
  if (daily && r.seed == daily->seed) {
    if (!daily->fromBoard) return "A DAILY GAME PLAYED OFFLINE IS KEPT HERE ONLY";
    if (r.rank != daily->rank) return "THE DAILY GAME IS PLAYED AT ITS OWN RANK";
    return std::nullopt;
  }
  if (r.seed != 0) return "ONLY THE FIRST GAME AFTER THE START COUNTS ON THE BOARD";
  return std::nullopt;
}

// outbox_ is built from setup_, not from the parameter, which has been moved from by then. That
// relies on setup_ being declared before outbox_ in the class.
OnlinePlay::OnlinePlay(OnlineSetup setup) : setup_(std::move(setup)), outbox_(setup_.outbox) {
  // The lists, the replays and the daily game need no name: a server is enough.
  if (setup_.settings.server) {
    client_ = std::make_unique<BoardClient>(*setup_.settings.server, setup_.limits);
  }
}

void OnlinePlay::Begin() {
  if (!setup_.settings.CanSend() || setup_.outbox.empty()) return;
  for (const fs::path& file : outbox_.Waiting()) Queue(file);
}

// A file may be in toSend_, submitting_ or polling_, but in only one of them and once, so Begin
// can list the whole folder again without sending a game twice. A kept game is in none of the
// three and can be queued again.
void OnlinePlay::Queue(const fs::path& file) {
  const auto same = [&](const fs::path& f) { return f == file; };
  if (std::any_of(toSend_.begin(), toSend_.end(), same)) return;
  if (submitting_ && submitting_->file == file) return;
  if (std::any_of(polling_.begin(), polling_.end(), [&](const Polling& p) { return same(p.file); }))
    return;
  toSend_.push_back(file);
}

EndedGame OnlinePlay::GameEnded(const Replay& r, const std::optional<DailyGame>& daily) {
  EndedGame e;
  // The daily best is settled before any question of sending, so it is kept even with no server,
  // no name or an offline daily game.
  if (daily && r.seed == daily->seed && !r.practice && !setup_.settingsPath.empty()) {
    std::string error, warning;
    if (!SaveDailyBest(setup_.settingsPath, {daily->date, r.score}, &error, &e.dailyBest,
                       &warning)) {
      warnings_.push_back(setup_.settingsPath + ": the daily best is not kept: " + error);
    }
    if (!warning.empty()) warnings_.push_back(warning);
  }
  if (!setup_.settings.CanSend() || setup_.outbox.empty()) {
    e.notSent = !setup_.settings.server      ? "NO BOARD IS SET"
                : !setup_.settings.CanSend() ? "NO NAME IS SET FOR THE BOARD"
                                             : "THERE IS NO FOLDER TO KEEP IT IN";
    return e;
  }
  // Asked before Put, so a game the board would not list never takes up room in the outbox.
  if (const auto why = WhyNotSent(r, daily)) {
    e.notSent = *why;
    return e;
  }
  std::string error, warning;
  // Put may delete older files whose paths still wait in toSend_. Answered passes over such a path
  // without a result when the file no longer exists.
  e.queued = outbox_.Put(r, &error, &warning);
  if (!warning.empty()) warnings_.push_back(warning);
  if (!e.queued) {
    warnings_.push_back("the game cannot wait for the board: " + error);
    e.notSent = "IT CANNOT BE KEPT TO SEND: " + error;
    return e;
  }
  // A new game is worth a new try: the board may be back.
  held_ = false;
  Queue(*e.queued);
  return e;
}

namespace {

SentGame Outcome(SentGame::Outcome outcome, const fs::path& file, std::string reason) {
  SentGame g;
  g.outcome = outcome;
  g.file = file.string();
  g.reason = std::move(reason);
  return g;
}

}  // namespace

// With `leaves` the file is deleted first. If that fails the result is still reported, and the
// file left behind is listed again by the next Begin.
void OnlinePlay::Result(SentGame g, bool leaves) {
  if (leaves) {
    std::string error;
    if (!outbox_.Remove(g.file, &error)) warnings_.push_back(error);
  }
  results_.push_back(std::move(g));
}

void OnlinePlay::Kept(const fs::path& file, std::string reason) {
  Result(Outcome(SentGame::Outcome::kKept, file, std::move(reason)), false);
}

void OnlinePlay::Answered(const Submitting& s) {
  const auto now = Clock::now();
  if (const SubmitReply* reply = s.answer->Value()) {
    // The new token goes into setup_ before it is saved, so the next submission uses it even when
    // the settings file cannot be written.
    if (!reply->token.empty() && reply->token != setup_.settings.token) {
      // The name's first game: the token is the name's from now on, kept at once.
      setup_.settings.token = reply->token;
      std::string error, warning;
      if (!SaveOnlineToken(setup_.settingsPath, reply->token, &error, &warning)) {
        warnings_.push_back(setup_.settingsPath + ": the board's token for " +
                            setup_.settings.name + " is not kept: " + error);
      }
      if (!warning.empty()) warnings_.push_back(warning);
    }
    // A copy of a run already judged is asked about at once.
    const auto first = reply->queued ? setup_.pollFirst : std::chrono::milliseconds(0);
    polling_.push_back(
        {s.file, reply->id, nullptr, now + first, setup_.pollFirst, now + setup_.pollFor});
    if (held_) {
      held_ = false;
      Begin();
    }
    return;
  }
  const OnlineFailure& f = s.answer->Failure();
  switch (f.kind) {
    // No result is reported and the file is not touched, so it is still in the outbox for a later
    // Begin.
    case OnlineFailure::Kind::kStopped: return;
    case OnlineFailure::Kind::kUnreadable: {
      warnings_.push_back("the outbox's game cannot be sent: " + f.why);
      std::error_code ec;
      // Gone (sent by another run of the game) or never readable: nothing to wait for.
      if (fs::exists(s.file, ec)) Result(Outcome(SentGame::Outcome::kRefused, s.file, f.why), true);
      return;
    }
    case OnlineFailure::Kind::kRefused:
      // These statuses concern the body that was sent. The same file would meet the same answer
      // again, so it leaves the outbox.
      if (f.status == 400 || f.status == 413 || f.status == 415) {
        Result(Outcome(SentGame::Outcome::kRefused, s.file, f.why), true);
        return;
      }
      // The name (403), the day's limit (429) or the board's database (503): the game is not
      // at fault, and waits; so do the rest, which would meet the same.
      Kept(s.file, f.why);
      held_ = true;
      return;
    case OnlineFailure::Kind::kUnreachable:
    case OnlineFailure::Kind::kBadAnswer:
      Kept(s.file, f.why);
      // Without the hold, each game left in toSend_ would be tried against the same trouble and
      // reported as kept.
      held_ = true;
      return;
  }
}

void OnlinePlay::Polled(Polling& p, Clock::time_point now) {
  // Called after an answer that settles nothing. With the default setup a queued run is first
  // asked about after 500 ms, then 500, 1000, 2000, 4000 and 8000 ms after each answer, and from
  // then on every 10000 ms.
  const auto later = [&] {
    p.answer = nullptr;
    p.next = now + p.wait;
    p.wait = std::min(p.wait * 2, setup_.pollMost);
  };
  if (const RunReply* run = p.answer->Value()) {
    SentGame g;
    g.file = p.file.string();
    g.id = run->id;
    g.score = run->score;
    g.rank = run->rank;
    g.day = run->day;
    if (run->state == RunState::kVerified) {
      g.outcome = SentGame::Outcome::kPlaced;
      g.place = run->place;
    } else if (run->state == RunState::kRefused) {
      g.outcome = SentGame::Outcome::kRefused;
      g.reason = run->reason;
      g.duplicateOf = run->duplicateOf;
    } else {
      return later();
    }
    p.answer = nullptr;
    // The empty id only marks the entry. Update is looping over polling_ with a reference to it,
    // so the erase has to wait until the loop is over.
    p.id.clear();  // done
    Result(std::move(g), true);
    return;
  }
  if (p.answer->Failure().kind == OnlineFailure::Kind::kStopped) {
    p.id.clear();
    return;
  }
  // A failed question says nothing about the game, so it is asked again until giveUp and does not
  // set held_.
  later();
}

void OnlinePlay::Update() {
  if (!client_) return;
  const auto now = Clock::now();
  if (submitting_ && submitting_->answer->Ready()) {
    const Submitting done = std::move(*submitting_);
    // Moving the content out leaves the optional engaged, so it must be reset. The next game can
    // then be submitted in this same call.
    submitting_.reset();
    Answered(done);
  }
  // One game at a time also means that a token issued with the first answer goes along with the
  // second game.
  if (!submitting_ && !held_ && !toSend_.empty()) {
    const fs::path file = toSend_.front();
    toSend_.pop_front();
    submitting_ = Submitting{
        file, client_->Submit(file.string(), setup_.settings.name, setup_.settings.token)};
  }
  for (Polling& p : polling_) {
    if (p.answer && p.answer->Ready()) Polled(p, now);
    // A question still unanswered is left alone even past giveUp; the deadline is looked at again
    // once its answer is in.
    if (p.id.empty() || p.answer) continue;
    // Checked before p.next, so no new question goes out after the deadline. The file stays in the
    // outbox.
    if (now >= p.giveUp) {
      Kept(p.file, "THE BOARD HAS NOT RE-PLAYED IT YET");
      p.id.clear();
    } else if (now >= p.next) {
      p.answer = client_->Run(p.id);
    }
  }
  std::erase_if(polling_, [](const Polling& p) { return p.id.empty(); });
}

std::vector<SentGame> OnlinePlay::TakeResults() { return std::exchange(results_, {}); }

std::vector<std::string> OnlinePlay::TakeWarnings() { return std::exchange(warnings_, {}); }

bool OnlinePlay::Busy() const {
  // Games behind a hold do not count, since Update will not move them until held_ is cleared.
  return submitting_.has_value() || !polling_.empty() || (!toSend_.empty() && !held_);
}

}  // namespace xelto
