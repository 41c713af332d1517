#include "practice/Theatre.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <system_error>

#include "render/FontText.h"
#include "shell/Replays.h"

namespace xelto {

namespace {

constexpr int32_t kBandAccent = 2;

std::string Clock(int64_t frames) {
  const int64_t s = frames / 60;
  char buf[24];
  std::snprintf(buf, sizeof buf, "%lld:%02lld", static_cast<long long>(s / 60),
                static_cast<long long>(s % 60));
  return buf;
}

void FillBox(BackBuffer& b, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint16_t c) {
  for (int32_t y = std::max(y0, 0); y < std::min(y1, kBackH); ++y) {
    for (int32_t x = std::max(x0, 0); x < std::min(x1, kBackW); ++x)
      b.px[static_cast<size_t>(y * kBackW + x)] = c;
  }
}

}  // namespace

bool Theatre::Begin(Replay r, std::string* error) {
  auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return false;
  };
  if (active_) return fail("a replay is playing");
  if (r.input.empty()) return fail("the replay has no frames");
  ReplayPlayback prepare(r);  // a copy: its checks walk it while r_ is kept for seeking
  WorldState& w = s_.World();
  before_ = std::make_unique<WorldState>(w);
  s_.SetRecording(false);
  auto undo = [&](std::string why) {
    s_.Shell().SetQuiet(false);
    s_.Shell().Practice() = {};
    w = *before_;
    s_.SetRecording(true);
    return fail(std::move(why));
  };
  std::string why;
  if (!prepare.Prepare(w, s_.Shell().StageFingerprint(), &why)) return undo(why);
  if (const auto start = PracticePlaybackStart(r); start && !start(s_, &why)) return undo(why);
  // Through once, unseen and quiet: the game must go as recorded, and the states are kept.
  snapshots_.assign(1, w);
  s_.Shell().SetQuiet(true);
  while (!prepare.Done()) {
    const int64_t k = prepare.Frame() + 1;
    const FrameInput& in = prepare.Next();
    // Esc on the pause screen would end the program: no recorded game has it.
    const bool esc = std::find(in.keys.begin(), in.keys.end(), kKeyEscape) != in.keys.end();
    if ((w.state == kStatePause && esc) || !s_.RunFrame(in, FrameMode::kUnseen)) {
      return undo("replay out of sync at frame " + std::to_string(k));
    }
    if (!prepare.Check(w, &why)) return undo(why);
    if (k % kSnapshotEvery == 0) snapshots_.push_back(w);
  }
  // The stick latch a first-version replay did not say was found on the way: every state kept
  // after the first frame takes it (it does not change once the game has started).
  if (r.version == 1) {
    for (size_t k = 1; k < snapshots_.size(); ++k) snapshots_[k].stickLatch = w.stickLatch;
  }
  r_ = std::move(r);
  s_.Shell().SetQuiet(false);
  w = snapshots_.front();
  KeepHiScore();
  frame_ = 0;
  paused_ = fast_ = false;
  active_ = true;
  return true;
}

void Theatre::Leave() {
  if (!active_) return;
  active_ = false;
  s_.Shell().SetQuiet(false);
  s_.Shell().Practice() = {};
  s_.World() = *before_;
  s_.SetRecording(true);
  snapshots_.clear();
  r_ = Replay{};
}

void Theatre::RunSeen(FrameMode mode) {
  s_.RunFrame(r_.input[frame_], mode);
  ++frame_;
  KeepHiScore();
}

// The state after frame `to` from the nearest kept state before it; frame `to` itself is run
// drawn, so that its picture is shown.
void Theatre::SeekTo(int64_t to) {
  to = std::clamp<int64_t>(to, 1, Frames());
  const size_t at = static_cast<size_t>((to - 1) / kSnapshotEvery);
  s_.Shell().SetQuiet(true);
  s_.World() = snapshots_[at];
  for (frame_ = static_cast<int64_t>(at) * kSnapshotEvery; frame_ < to - 1; ++frame_) {
    s_.RunFrame(r_.input[frame_], FrameMode::kUnseen);
  }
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
  if (frame_ >= Frames()) return TheatreStep::kEnded;
  if (paused_) {
    if (!c.step) return TheatreStep::kHeld;
    RunSeen(FrameMode::kSeen);
    return TheatreStep::kPlayed;
  }
  for (int32_t k = fast_ ? kFast : 1; k > 1 && frame_ < Frames() - 1; --k) {
    s_.RunFrame(r_.input[frame_++], FrameMode::kUnseen);
  }
  RunSeen(FrameMode::kSeen);
  return TheatreStep::kPlayed;
}

void Theatre::DrawBar(BackBuffer& picture, const Surface& font) const {
  const int32_t x0 = 8, x1 = kBackW - 8, y0 = 224, y1 = 228;
  FillBox(picture, x0, y0, x1, y1, Rgb565(70, 70, 90));
  const int64_t frames = std::max<int64_t>(Frames(), 1);
  const int32_t filled = static_cast<int32_t>((x1 - x0) * std::min(frame_, frames) / frames);
  FillBox(picture, x0, y0, x0 + filled, y1, Rgb565(255, 200, 60));
  // A mark at every tenth kept state (20 s).
  for (int64_t f = 0; f < frames; f += 10 * kSnapshotEvery) {
    const int32_t x = x0 + static_cast<int32_t>((x1 - x0) * f / frames);
    FillBox(picture, x, y1, x + 1, y1 + 2, Rgb565(200, 200, 220));
  }
  std::string line =
      Clock(frame_) + "/" + Clock(frames) + (fast_ ? " X4" : "") + (paused_ ? " PAUSED" : "");
  line.resize(std::max<size_t>(line.size(), 17), ' ');
  line += "SPC . TAB <> ESC";
  DrawFontText(picture, 1, 29, line, kBandAccent, font, false);
}

std::vector<TheatreEntry> TheatreEntries(const std::filesystem::path& folder, uint64_t stage) {
  std::vector<TheatreEntry> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
    if (e.path().extension() != ".xrp") continue;
    TheatreEntry t;
    t.path = e.path();
    t.practice = e.path().filename().string().starts_with("practice-");
    Replay r;
    std::string why;
    if (!LoadReplay(e.path().string(), r, &why)) {
      t.refused = "DAMAGED: " + why;
    } else {
      t.score = r.score;
      t.rank = r.rank;
      t.frames = r.frames;
      t.cleared = r.cleared;
      t.practice = r.practice.has_value();
      if (r.stage != stage) t.refused = "RECORDED ON ANOTHER STAGE FILE";
      // "2026-12-18T11:40:00Z" as "12-18 11:40".
      if (r.date.size() >= 16) t.when = r.date.substr(5, 5) + " " + r.date.substr(11, 5);
    }
    out.push_back(std::move(t));
  }
  // The most recent first: the files are named after the time they were saved.
  auto stamp = [](const TheatreEntry& t) {
    std::string n = t.path.filename().string();
    if (n.starts_with("practice-")) n.erase(0, 9);
    return n;
  };
  std::sort(out.begin(), out.end(),
            [&](const TheatreEntry& a, const TheatreEntry& b) { return stamp(a) > stamp(b); });
  return out;
}

std::string TheatreRow(const TheatreEntry& t) {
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

std::unique_ptr<MenuScreen> MakeTheatreList(const std::vector<TheatreEntry>& entries,
                                            std::function<std::string(const TheatreEntry&)> play,
                                            int32_t cursor) {
  auto menu = std::make_unique<MenuScreen>("REPLAYS", "FIRE PLAY   ESC BACK");
  // The whole width: a row is 36 cells.
  menu->SetLayout(
      {.panelCol0 = 0, .panelCol1 = 40, .cursorCol = 1, .labelCol = 3, .valueEndCol = 39});
  if (entries.empty()) menu->Say("NO REPLAYS KEPT YET", Ink::Plain);
  MenuScreen* self = menu.get();
  auto shared = std::make_shared<std::function<std::string(const TheatreEntry&)>>(std::move(play));
  for (const TheatreEntry& t : entries) {
    menu->Add({TheatreRow(t), nullptr, nullptr, [self, shared, t] {
                 std::string why = t.refused.empty() ? (*shared)(t) : t.refused;
                 if (why.empty()) {
                   self->Close();
                   return;
                 }
                 // The font has capitals only.
                 for (char& ch : why)
                   ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                 if (why.size() > 36) why.resize(36);
                 self->Say(why);
               }});
  }
  for (int32_t k = 0; k < cursor && k + 1 < static_cast<int32_t>(menu->Size()); ++k) {
    menu->Handle({ScreenMove::Down, 0, -1});
  }
  return menu;
}

}  // namespace xelto
