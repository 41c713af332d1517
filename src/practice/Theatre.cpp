#include "practice/Theatre.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <limits>
#include <system_error>

#include "render/FontText.h"
#include "shell/Replays.h"

namespace xelto {

namespace {

constexpr int32_t kBandAccent = 2;

// Counts 60 frames to a second and drops the rest: 3725 frames are 62 s, shown as "1:02".
std::string Clock(int64_t frames) {
  const int64_t s = frames / 60;
  char buf[24];
  std::snprintf(buf, sizeof buf, "%lld:%02lld", static_cast<long long>(s / 60),
                static_cast<long long>(s % 60));
  return buf;
}

// x1 and y1 lie just outside the box. The bounds are cut to the picture before the loops, so the
// write needs no check of its own.
void FillBox(BackBuffer& b, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t c) {
  for (int32_t y = std::max(y0, 0); y < std::min(y1, kBackH); ++y) {
    for (int32_t x = std::max(x0, 0); x < std::min(x1, kBackW); ++x)
      b.px[static_cast<size_t>(y * kBackW + x)] = c;
  }
}

}  // namespace

bool Theatre::Begin(Replay r, std::string* error, int64_t reach) {
  if (!Start(std::move(r), error, reach)) return false;
  return Check(std::numeric_limits<double>::infinity(), error) == TheatreCheck::kReady;
}

bool Theatre::Start(Replay r, std::string* error, int64_t reach) {
  auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (active_ || checking_) return fail("a replay is playing");
  if (r.input.empty()) return fail("the replay has no frames");
  // The playback keeps the replay: its checks walk the frames, and the seeks read them there.
  playback_ = std::make_unique<ReplayPlayback>(std::move(r));
  WorldState& w = s_.World();
  before_ = std::make_unique<WorldState>(w);
  s_.SetRecording(false);
  std::string why;
  checking_ = true;  // Refuse puts everything back from here on
  if (!playback_->Prepare(w, s_.Shell().StageFingerprint(), &why)) return Refuse(why, error);
  if (const auto start = PracticePlaybackStart(playback_->replay()); start && !start(s_, &why))
    return Refuse(why, error);
  // Through once, unseen and quiet: the game must go as recorded, and the states are kept.
  last_ = std::min(Frames(), std::max<int64_t>(reach, 1));
  // As few states apart as the spread allows, on multiples of the near states' spacing.
  const int64_t span = kSnapshotEvery * static_cast<int64_t>(kSpreadStates);
  every_ = kSnapshotEvery * std::max<int64_t>(1, (last_ + span - 1) / span);
  spread_.clear();
  near_.clear();
  spread_.push_back({0, w});
  frame_ = 0;
  s_.Shell().SetQuiet(true);
  return true;
}

TheatreCheck Theatre::Check(double budgetMs, std::string* error) {
  if (!checking_) return active_ ? TheatreCheck::kReady : TheatreCheck::kRefused;
  using Clock = std::chrono::steady_clock;
  const auto began = Clock::now();
  WorldState& w = s_.World();
  ReplayPlayback& p = *playback_;
  std::string why;
  auto refuse = [&](std::string reason) {
    Refuse(std::move(reason), error);
    return TheatreCheck::kRefused;
  };
  while (p.Frame() < last_) {
    const int64_t k = p.Frame() + 1;
    const FrameInput& in = p.Next();
    // Esc on the pause screen would end the program: no recorded game has it.
    const bool esc = std::find(in.keys.begin(), in.keys.end(), kKeyEscape) != in.keys.end();
    if ((w.state == kStatePause && esc) || !s_.RunFrame(in, FrameMode::kUnseen)) {
      return refuse("replay out of sync at frame " + std::to_string(k));
    }
    frame_ = k;
    if (!p.Check(w, &why)) return refuse(why);
    if (k % every_ == 0) spread_.push_back({k, w});
    // The clock is read now and then: a frame takes a few microseconds.
    if (k % 256 == 0 && k < last_ &&
        std::chrono::duration<double, std::milli>(Clock::now() - began).count() >= budgetMs) {
      return TheatreCheck::kChecking;
    }
  }
  // The stick latch a first-version replay did not say was found on the way: every state kept
  // after the first frame takes it (it does not change once the game has started).
  if (p.replay().version == 1) {
    for (size_t k = 1; k < spread_.size(); ++k) spread_[k].world.stickLatch = w.stickLatch;
  }
  checking_ = false;
  s_.Shell().SetQuiet(false);
  w = spread_.front().world;
  KeepHiScore();
  frame_ = 0;
  paused_ = fast_ = false;
  active_ = true;
  return TheatreCheck::kReady;
}

int32_t Theatre::CheckedPercent() const {
  if (!checking_) return active_ ? 100 : 0;
  return static_cast<int32_t>(100 * frame_ / std::max<int64_t>(last_, 1));
}

bool Theatre::Refuse(std::string why, std::string* error) {
  PutBack();
  if (error) *error = std::move(why);
  return false;
}

void Theatre::Leave() {
  if (checking_ || active_) PutBack();
}

// The game as it was before the theatre began, and nothing of the replay kept.
void Theatre::PutBack() {
  checking_ = active_ = false;
  s_.Shell().SetQuiet(false);
  s_.Shell().Practice() = {};
  s_.World() = *before_;
  s_.SetRecording(true);
  spread_.clear();
  near_.clear();
  playback_.reset();
}

size_t Theatre::StateBytes() const { return (spread_.size() + near_.size()) * sizeof(Kept); }

void Theatre::RunNext(FrameMode mode) {
  s_.RunFrame(playback_->replay().input[frame_], mode);
  ++frame_;
  if (frame_ % kSnapshotEvery == 0) KeepNear();
}

// The state after frame_, kept among the near states unless a spread state has it; the one
// farthest from the playing position makes room.
void Theatre::KeepNear() {
  if (frame_ % every_ == 0) return;
  auto at = std::lower_bound(near_.begin(), near_.end(), frame_,
                             [](const Kept& k, int64_t f) { return k.frame < f; });
  if (at != near_.end() && at->frame == frame_) return;
  near_.insert(at, {frame_, s_.World()});
  if (near_.size() <= kNearStates) return;
  if (frame_ - near_.front().frame >= near_.back().frame - frame_) {
    near_.pop_front();
  } else {
    near_.pop_back();
  }
}

void Theatre::RunSeen(FrameMode mode) {
  RunNext(mode);
  KeepHiScore();
}

// The state after frame `to`: run on from where it plays when that is before it, else from the
// latest kept state before it; frame `to` itself is run drawn, so that its picture is shown.
void Theatre::SeekTo(int64_t to) {
  to = std::clamp<int64_t>(to, 1, last_);
  s_.Shell().SetQuiet(true);
  if (frame_ > to - 1) {
    const Kept* from = &spread_[static_cast<size_t>(
        std::min<int64_t>((to - 1) / every_, static_cast<int64_t>(spread_.size()) - 1))];
    for (const Kept& k : near_) {
      if (k.frame <= to - 1 && k.frame > from->frame) from = &k;
    }
    frame_ = from->frame;
    s_.World() = from->world;
  }
  while (frame_ < to - 1) RunNext(FrameMode::kUnseen);
  RunSeen(FrameMode::kQuiet);
}

TheatreStep Theatre::Frame(const TheatreControls& c) {
  if (!active_) return TheatreStep::kEnded;
  if (c.leave) {
    Leave();
    return TheatreStep::kEnded;
  }
  if (c.pause) paused_ = !paused_;
  if (c.fast) fast_ = !fast_;
  if (c.seek != 0) {
    SeekTo(frame_ + c.seek * kSeekFrames);
    return TheatreStep::kPlayed;
  }
  if (frame_ >= last_) return TheatreStep::kEnded;
  if (paused_) {
    if (!c.step) return TheatreStep::kHeld;
    RunSeen(FrameMode::kSeen);
    return TheatreStep::kPlayed;
  }
  for (int32_t k = fast_ ? kFast : 1; k > 1 && frame_ < last_ - 1; --k) {
    RunNext(FrameMode::kUnseen);
  }
  RunSeen(FrameMode::kSeen);
  return TheatreStep::kPlayed;
}

void Theatre::DrawBar(BackBuffer& picture, const Surface& font) const {
  const int32_t x0 = 8, x1 = kBackW - 8, y0 = 224, y1 = 228;
  FillBox(picture, x0, y0, x1, y1, Rgb565(70, 70, 90));
  // At least 1, so that the divisions below hold when there are no frames.
  const int64_t frames = std::max<int64_t>(Frames(), 1);
  const int32_t filled = static_cast<int32_t>((x1 - x0) * std::min(frame_, frames) / frames);
  FillBox(picture, x0, y0, x0 + filled, y1, Rgb565(255, 200, 60));
  // A mark every 20 s.
  for (int64_t f = 0; f < frames; f += 10 * kSnapshotEvery) {
    const int32_t x = x0 + static_cast<int32_t>((x1 - x0) * f / frames);
    FillBox(picture, x, y1, x + 1, y1 + 2, Rgb565(200, 200, 220));
  }
  std::string line =
      Clock(frame_) + "/" + Clock(frames) + (fast_ ? " X4" : "") + (paused_ ? " PAUSED" : "");
  // Padding to 17 characters keeps the key hints in place as the clock and the marks change; a
  // longer line is not cut.
  line.resize(std::max<size_t>(line.size(), 17), ' ');
  line += "SPC . TAB <> ESC";
  DrawFontText(picture, 1, 29, line, kBandAccent, font, false);
}

std::string TheatreRow(const TheatreEntry& t) {
  if (!t.row.empty()) return t.row;  // the board's, as it was made
  // Columns for the widest values: a practice mark, the date, seven digits of score, rank 99,
  // a length of 9:59 and the clear's mark; a wider value pushes only what follows it.
  char row[96];
  const std::string when = t.when.empty() ? "--" : t.when;
  if (!t.refused.empty()) {
    std::snprintf(row, sizeof row, "%s %-11s %s", t.practice ? "P" : " ", when.c_str(),
                  t.refused.starts_with("DAMAGED") ? "DAMAGED" : "OTHER STAGE");
  } else {
    std::snprintf(row, sizeof row, "%s %-11s %7d R%-2d %4s%s", t.practice ? "P" : " ", when.c_str(),
                  t.score, t.rank, Clock(t.frames).c_str(), t.cleared ? " CLEAR" : "");
  }
  return row;
}

namespace {

// The font has capitals only.
std::string Upper(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return text;
}

// The list: its rows once the shelf has read them, then each chosen replay through the chooser,
// which may take a few frames (the list stays, saying what goes on, and Esc gives up).
class TheatreListScreen final : public MenuScreen {
 public:
  TheatreListScreen(TheatreListSource entries, std::shared_ptr<TheatreChooser> chooser,
                    std::filesystem::path cursorOn, TheatreListLook look)
      : MenuScreen(look.title, look.keys),
        entries_(std::move(entries)),
        chooser_(std::move(chooser)),
        cursorOn_(std::move(cursorOn)),
        look_(std::move(look)) {
    // The whole width: a row is 36 cells.
    SetLayout({.panelCol0 = 0, .panelCol1 = 40, .cursorCol = 1, .labelCol = 3, .valueEndCol = 39});
    Fill();
  }

  void Handle(const ScreenEvent& e) override {
    if (!pending_ && look_.otherKey != 0 && e.key == look_.otherKey && look_.other) {
      if (auto other = look_.other()) {
        Close();
        Open(std::move(other));
      }
      return;
    }
    if (!pending_) {
      MenuScreen::Handle(e);
      return;
    }
    if (e.move == ScreenMove::Close) {
      pending_ = false;
      chooser_->Drop();
      Close();
    }
  }

  void Tick() override {
    if (!filled_) Fill();
    if (pending_) Show(chooser_->Follow());
  }

 private:
  void Fill() {
    std::optional<std::vector<TheatreEntry>> list = entries_();
    if (!list) {
      Say(look_.waiting(), Ink::Plain);
      return;
    }
    filled_ = true;
    Say(list->empty() ? look_.none() : "", Ink::Plain);
    int32_t cursor = 0;
    for (TheatreEntry& t : *list) {
      if (!cursorOn_.empty() && t.path == cursorOn_) cursor = static_cast<int32_t>(Size());
      AddRow(std::move(t));
    }
    for (int32_t k = 0; k < cursor; ++k) MenuScreen::Handle({ScreenMove::Down, 0, -1});
  }

  void AddRow(TheatreEntry t) {
    Add({TheatreRow(t), nullptr, nullptr, [this, t = std::move(t)] {
           if (!t.refused.empty()) {
             Say(Upper(t.refused));
             return;
           }
           Show(chooser_->Choose(t));
         }});
  }

  void Show(const TheatreChoice& c) {
    pending_ = c.kind == TheatreChoice::Kind::kPending;
    if (c.kind == TheatreChoice::Kind::kPlaying) {
      Close();
      return;
    }
    Say(Upper(c.say), pending_ ? Ink::Plain : Ink::Alarm);
  }

  TheatreListSource entries_;
  std::shared_ptr<TheatreChooser> chooser_;
  std::filesystem::path cursorOn_;
  TheatreListLook look_;
  bool filled_ = false;
  bool pending_ = false;  // a chosen replay is on its way
};

// A chooser that answers at once.
class AtOnce final : public TheatreChooser {
 public:
  explicit AtOnce(std::function<std::string(const TheatreEntry&)> play) : play_(std::move(play)) {}
  TheatreChoice Choose(const TheatreEntry& t) override {
    std::string why = play_(t);
    if (why.empty()) return {TheatreChoice::Kind::kPlaying, {}};
    return {TheatreChoice::Kind::kRefused, std::move(why)};
  }
  TheatreChoice Follow() override { return {TheatreChoice::Kind::kRefused, {}}; }
  void Drop() override {}

 private:
  std::function<std::string(const TheatreEntry&)> play_;
};

// The check of a replay the theatre has started, run on for `checkMs`.
TheatreChoice CheckOn(Theatre& theatre, double checkMs) {
  using Kind = TheatreChoice::Kind;
  std::string why;
  switch (theatre.Check(checkMs, &why)) {
    case TheatreCheck::kChecking:
      return {Kind::kPending,
              "CHECKING THE REPLAY " + std::to_string(theatre.CheckedPercent()) + "%"};
    case TheatreCheck::kRefused: return {Kind::kRefused, why};
    case TheatreCheck::kReady: break;
  }
  return {Kind::kPlaying, {}};
}

// What a reason says of a file, with the file named by its name alone: the row shows which.
std::string WithoutFolder(std::string why, const std::filesystem::path& file) {
  const std::string full = file.string(), name = file.filename().string();
  for (size_t at = why.find(full); at != std::string::npos; at = why.find(full, at + name.size()))
    why.replace(at, full.size(), name);
  return why;
}

}  // namespace

std::unique_ptr<MenuScreen> MakeTheatreList(TheatreListSource entries,
                                            std::shared_ptr<TheatreChooser> chooser,
                                            std::filesystem::path cursorOn, TheatreListLook look) {
  return std::make_unique<TheatreListScreen>(std::move(entries), std::move(chooser),
                                             std::move(cursorOn), std::move(look));
}

std::unique_ptr<MenuScreen> MakeTheatreList(std::vector<TheatreEntry> entries,
                                            std::function<std::string(const TheatreEntry&)> play,
                                            int32_t cursor) {
  std::filesystem::path on;
  if (cursor >= 0 && static_cast<size_t>(cursor) < entries.size())
    on = entries[static_cast<size_t>(cursor)].path;
  return MakeTheatreList([list = std::move(entries)] { return std::optional(list); },
                         std::make_shared<AtOnce>(std::move(play)), on);
}

ShelfChooser::ShelfChooser(ReplayShelf& shelf, Theatre& theatre, Hook chosen, Hook playing,
                           double checkMs)
    : shelf_(shelf),
      theatre_(theatre),
      chosen_(std::move(chosen)),
      playing_(std::move(playing)),
      checkMs_(checkMs) {}

TheatreChoice ShelfChooser::Choose(const TheatreEntry& t) {
  file_ = t.path;
  if (chosen_) chosen_(file_);
  shelf_.Load(t.path);
  return Follow();
}

TheatreChoice ShelfChooser::Follow() {
  using Kind = TheatreChoice::Kind;
  std::string why;
  if (!theatre_.Checking()) {
    std::optional<ReplayShelf::Whole> whole = shelf_.TakeLoaded();
    if (!whole) return {Kind::kPending, "LOADING THE REPLAY"};
    if (!whole->ok) return {Kind::kRefused, WithoutFolder(whole->error, file_)};
    if (!theatre_.Start(std::move(whole->replay), &why)) return {Kind::kRefused, why};
  }
  TheatreChoice c = CheckOn(theatre_, checkMs_);
  if (c.kind == Kind::kPlaying && playing_) playing_(file_);
  return c;
}

void ShelfChooser::Drop() {
  shelf_.DropLoad();
  if (theatre_.Checking()) theatre_.Leave();
}

FetchChooser::FetchChooser(Theatre& theatre, std::function<void(const TheatreEntry&)> fetch,
                           std::function<std::optional<FetchedReplay>()> arrived,
                           std::function<std::string()> waiting, std::function<void()> playing,
                           double checkMs)
    : theatre_(theatre),
      fetch_(std::move(fetch)),
      arrived_(std::move(arrived)),
      waiting_(std::move(waiting)),
      playing_(std::move(playing)),
      checkMs_(checkMs) {}

TheatreChoice FetchChooser::Choose(const TheatreEntry& t) {
  fetch_(t);
  return Follow();
}

TheatreChoice FetchChooser::Follow() {
  using Kind = TheatreChoice::Kind;
  if (!theatre_.Checking()) {
    std::optional<FetchedReplay> got = arrived_();
    if (!got) return {Kind::kPending, waiting_()};
    if (!got->replay) return {Kind::kRefused, got->error};
    std::string why;
    if (!theatre_.Start(std::move(*got->replay), &why)) return {Kind::kRefused, why};
  }
  TheatreChoice c = CheckOn(theatre_, checkMs_);
  if (c.kind == Kind::kPlaying && playing_) playing_();
  return c;
}

void FetchChooser::Drop() {
  if (theatre_.Checking()) theatre_.Leave();
}

}  // namespace xelto
