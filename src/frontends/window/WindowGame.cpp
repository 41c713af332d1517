#include "frontends/window/WindowGame.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "practice/PracticeMenu.h"
#include "render/FontText.h"
#include "screens/ShellScreen.h"
#include "shell/KeyTable.h"

namespace xelto {

namespace {

// A notice (a state saved or loaded) stays two seconds.
constexpr int32_t kNoticeFrames = 120;
// A key strip shows for the first five seconds of practice or of a replay.
constexpr int32_t kStripFrames = 300;
constexpr int32_t kBandPlain = 0, kBandAccent = 2;
constexpr int32_t kCell = 8, kLinePitch = 10;

// Black rows [y0, y1) across the picture, behind a line of the shell's.
void BlackRows(BackBuffer& b, int32_t y0, int32_t y1) {
  y0 = std::clamp(y0, 0, kBackH);
  y1 = std::clamp(y1, y0, kBackH);
  std::fill(b.px.begin() + static_cast<ptrdiff_t>(y0) * kBackW,
            b.px.begin() + static_cast<ptrdiff_t>(y1) * kBackW, uint16_t{0});
}

std::string StartPointNames(const std::vector<StartPoint>& points) {
  std::string names = "stage";
  const bool boss = points.size() > 1 && points.back().name == "BOSS";
  const size_t checkpoints = points.size() - 1 - (boss ? 1 : 0);
  if (checkpoints == 1) names += ", 1";
  if (checkpoints > 1) names += ", 1.." + std::to_string(checkpoints);
  if (boss) names += ", boss";
  return names;
}

}  // namespace

bool WindowGame::StartPractice(const WindowOptions& options) {
  if (options.practice.empty()) return true;
  const std::vector<StartPoint> points = StartPoints(session_.Shell().Stage());
  const auto start = StartPointOf(options.practice, points);
  if (!start) {
    std::fprintf(stderr, "xelto: --practice %s: the stage has no such start point (%s)\n",
                 options.practice.c_str(), StartPointNames(points).c_str());
    return false;
  }
  PracticeChoice choice;
  choice.start = *start;
  choice.rank = options.rank != 0 ? options.rank : session_.World().rank;
  const auto t0 = std::chrono::steady_clock::now();
  if (!BeginPractice(choice)) return false;
  // For measuring: how long the start state took (XELTO_STATS=1).
  if (const char* stats = std::getenv("XELTO_STATS"); stats && std::string_view(stats) == "1") {
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::fprintf(stderr, "xelto: practice start %s made in %.1f ms\n",
                 points[static_cast<size_t>(*start)].name.c_str(), ms);
  }
  return true;
}

std::unique_ptr<ShellScreen> WindowGame::PracticeMenu(bool onStart) {
  PracticeChoice first = practice_.Choice();
  // From the title screen its rank; after a practice game the choice it was played with.
  if (!onStart) first.rank = session_.World().rank;
  return MakePracticeMenu(
      StartPoints(session_.Shell().Stage()), first,
      [this](const PracticeChoice& c) {
        std::string why;
        BeginPractice(c, &why);
        return why;
      },
      onStart);
}

void WindowGame::OpenScreensOnKeys() {
  auto menu = [this]() -> std::unique_ptr<ShellScreen> {
    if (practice_.Active() || session_.World().state != kStateTitle) return nullptr;
    return PracticeMenu(false);
  };
  window_.Screens().OpenOnKey(keycode::kF1 + 1, menu);  // F2
  window_.Screens().OpenOnPad(padbutton::kY, menu);
  auto list = [this]() -> std::unique_ptr<ShellScreen> {
    if (practice_.Active() || theatre_.Active() || session_.World().state != kStateTitle)
      return nullptr;
    return TheatreList();
  };
  window_.Screens().OpenOnKey(keycode::kF1 + 2, list);  // F3
  window_.Screens().OpenOnPad(padbutton::kX, list);
}

std::unique_ptr<ShellScreen> WindowGame::TheatreList() {
  std::vector<TheatreEntry> entries = TheatreEntries(replays_, session_.Shell().StageFingerprint());
  // The cursor where it was: on the replay last played.
  int32_t cursor = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].path == lastPlayed_) cursor = static_cast<int32_t>(i);
  }
  return MakeTheatreList(
      std::move(entries),
      [this](const TheatreEntry& t) -> std::string {
        lastPlayed_ = t.path;
        Replay r;
        std::string why;
        if (!LoadReplay(t.path.string(), r, &why)) return why;
        if (!theatre_.Begin(std::move(r), &why)) return why;
        ShowStrip();
        return {};
      },
      cursor);
}

// The theatre's keys; none of the player's reach the game, which plays the replay's.
void WindowGame::TheatreFrame(FrameInput& in) {
  TheatreControls c;
  for (const uint16_t key : in.keys) {
    switch (key) {
      case 27: c.leave = true; break;  // Esc
      case 32: c.pause = true; break;  // Space
      case 9: c.fast = true; break;    // Tab
      case 190: c.step = true; break;  // .
      case 37: c.seek = -1; break;     // left
      case 39: c.seek = 1; break;      // right
      case 121:                        // F10
        stripShown_ = !stripShown_;
        stripFrames_ = -1;
        break;
      default: break;
    }
  }
  const TheatreStep step = theatre_.Frame(c);
  if (step == TheatreStep::kHeld) window_.ShowAgain(session_.Picture());
  if (step == TheatreStep::kEnded) {
    theatre_.Leave();
    window_.Screens().Open(TheatreList());
  }
}

void WindowGame::ShowStrip() {
  stripShown_ = true;
  stripFrames_ = kStripFrames;
}

bool WindowGame::BeginPractice(const PracticeChoice& choice, std::string* error) {
  std::string why;
  if (!practice_.Begin(choice, &why)) {
    if (error) {
      *error = why;
    } else {
      std::fprintf(stderr, "xelto: practice: %s\n", why.c_str());
    }
    return false;
  }
  notice_.clear();
  ShowStrip();
  return true;
}

void WindowGame::Notice(std::string text) {
  notice_ = std::move(text);
  noticeFrames_ = kNoticeFrames;
}

InputState WindowGame::Shaped(const InputState& in) {
  return window_.AutoFireOn() ? AutoFired(in, session_.World()) : in;
}

void WindowGame::KeepPicture(const FrameInput& in) {
  if (session_.World().state != kStatePause && session_.Pausing(in.keys)) {
    *beforePause_ = session_.Picture();
  }
}

void WindowGame::PracticeFrame(FrameInput& in, const ShellKeys& keys) {
  if (keys.strip) {
    stripShown_ = !stripShown_;
    stripFrames_ = -1;
  }
  // The same start again, at once; this frame is the new game's first.
  if (keys.retry) {
    const PracticeChoice again = practice_.Choice();
    practice_.Leave();
    if (!BeginPractice(again)) return;
  }
  overlays_.hitBoxes ^= keys.hitBoxes;
  overlays_.input ^= keys.input;
  overlays_.rankAndClock ^= keys.rankAndClock;
  const PracticeControls& c = keys.practice;
  if (c.save >= 0) Notice("SAVED " + std::to_string(c.save + 1));
  if (c.load >= 0) {
    Notice(practice_.SlotFilled(c.load) ? "LOADED " + std::to_string(c.load + 1)
                                        : "SLOT " + std::to_string(c.load + 1) + " EMPTY");
  }
  if (noticeFrames_ > 0 && --noticeFrames_ == 0) notice_.clear();
  if (c.rewind && notice_.empty()) notice_ = "<<";
  const PracticeStep step = practice_.Frame(in, c);
  if (notice_ == "<<" && !c.rewind) notice_.clear();
  if (step == PracticeStep::kHeld) window_.ShowAgain(session_.Picture());
  // A game that ended by itself goes back to the practice menu, ready to play the same again.
  if (step == PracticeStep::kLeft && !practice_.LeftByTitleKey()) {
    window_.Screens().Open(PracticeMenu(true));
  }
}

void WindowGame::DrawShell(BackBuffer& picture) const {
  // A replay played with --replay is shown as it was recorded.
  if (session_.Playback()) return;
  const Surface& font = session_.Shell().Font();
  if (attract_.Active()) {
    DrawFontText(picture, 0, 29, "DEMO PLAY", kBandAccent, font, true);
    return;
  }
  if (theatre_.Active()) {
    theatre_.DrawBar(picture, font);
    if (stripShown_) DrawStrip(picture, kTheatreStrip, 222);
    return;
  }
  const int32_t state = session_.World().state;
  if (state == kStatePause) {
    DrawPause(picture);
    return;
  }
  if (practice_.Active()) {
    const StudyStatus status{practice_.LastInput().state, practice_.History().Frames(),
                             practice_.SlowDown(), notice_};
    DrawStudyOverlays(picture, session_.World(), session_.Shell().Stage(), font, overlays_, status);
    if (stripShown_) DrawStrip(picture, kPracticeStrip, 230);
    return;
  }
  if (state == kStateTitle) {
    for (const std::string& line : StripLines(kTitleStrip, ScreenCanvas::kCols)) {
      ScreenCanvas(picture, font).CentredAt(226, line, Ink::Plain);
    }
  }
}

// The picture the game left when it paused, dimmed, and a panel: that it is paused and what
// each key does there.
void WindowGame::DrawPause(BackBuffer& picture) const {
  picture = *beforePause_;
  ScreenCanvas c(picture, session_.Shell().Font());
  c.Dim();
  std::vector<std::string> lines;
  for (const KeyRow& row : kKeyTable) {
    if (row.place != KeyPlace::Pause) continue;
    for (std::string& line : ScreenLines(row, 34)) lines.push_back(std::move(line));
  }
  const auto n = static_cast<int32_t>(lines.size());
  const int32_t top = 84, first = top + 20;
  c.Panel(1, top / kCell - 1, 39, (first + n * kLinePitch) / kCell + 2, Ink::Accent);
  c.CentredAt(top, "PAUSED", Ink::Accent);
  for (int32_t i = 0; i < n; ++i) {
    c.TextAt(3, first + i * kLinePitch, lines[static_cast<size_t>(i)], Ink::Plain);
  }
}

// The strip's lines on black, the last one's bottom at `bottomY`.
void WindowGame::DrawStrip(BackBuffer& picture, uint8_t strip, int32_t bottomY) const {
  const std::vector<std::string> lines = StripLines(strip, ScreenCanvas::kCols - 2);
  const auto n = static_cast<int32_t>(lines.size());
  const int32_t top = bottomY - n * kLinePitch + 2;
  BlackRows(picture, top - 2, bottomY);
  const Surface& font = session_.Shell().Font();
  for (int32_t i = 0; i < n; ++i) {
    DrawFontTextAt(picture, kCell, top + i * kLinePitch, lines[static_cast<size_t>(i)], kBandPlain,
                   font);
  }
}

void WindowGame::Run() {
  FrameInput in;
  while (session_.Running() && window_.Pump(in)) {
    // An open screen of the shell holds the game, practice included.
    if (window_.RunScreens()) {
      window_.FrameDone();
      continue;
    }
    const ShellKeys keys = window_.TakeShellKeys(in, practice_.Active());
    attract_.HoldBack(in);
    if (stripFrames_ > 0 && --stripFrames_ == 0) stripShown_ = false;
    if (attract_.Active()) {
      attract_.Frame(in);
    } else if (theatre_.Active()) {
      TheatreFrame(in);
    } else if (attract_.Idle(in)) {
      // The demo has begun; its first frame is the next.
    } else if (practice_.Active()) {
      KeepPicture(in);
      PracticeFrame(in, keys);
      if (!session_.Running()) break;
    } else {
      KeepPicture(in);
      in.state = Shaped(in.state);
      if (!session_.RunFrame(in)) break;
    }
    window_.FrameDone();
  }
  practice_.Leave();
  theatre_.Leave();
  attract_.Leave();
  window_.Shown().SetOverlay(nullptr);
}

}  // namespace xelto
