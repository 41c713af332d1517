#include "frontends/window/WindowGame.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "practice/PracticeMenu.h"
#include "render/FontText.h"

namespace xelto {

namespace {

// A notice (a state saved or loaded) stays two seconds.
constexpr int32_t kNoticeFrames = 120;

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

WindowGame::WindowGame(Window& window, FrameSession& session,
                       std::function<void(const Replay&)> keeper, std::filesystem::path replays)
    : window_(window),
      session_(session),
      practice_(session),
      theatre_(session),
      shelf_(std::move(replays), session.Shell().StageFingerprint()),
      attract_(session, shelf_, kDemoFile) {
  practice_.SetKeeper(std::move(keeper));
  OpenScreensOnKeys();
  shelf_.Refresh();
}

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

void WindowGame::OpenScreensOnKeys() {
  auto menu = [this]() -> std::unique_ptr<ShellScreen> {
    if (practice_.Active() || session_.World().state != kStateTitle) return nullptr;
    PracticeChoice first = practice_.Choice();
    first.rank = session_.World().rank;  // the title's
    return MakePracticeMenu(StartPoints(session_.Shell().Stage()), first,
                            [this](const PracticeChoice& c) {
                              std::string why;
                              BeginPractice(c, &why);
                              return why;
                            });
  };
  window_.Screens().OpenOnKey(keycode::kF1 + 1, menu);  // F2
  window_.Screens().OpenOnPad(padbutton::kY, menu);
  auto list = [this]() -> std::unique_ptr<ShellScreen> {
    if (practice_.Active() || theatre_.Active() || theatre_.Checking() ||
        session_.World().state != kStateTitle)
      return nullptr;
    return TheatreList();
  };
  window_.Screens().OpenOnKey(keycode::kF1 + 2, list);  // F3
  window_.Screens().OpenOnPad(padbutton::kX, list);
}

// The list once the shelf has read the folder as it is now: at once when nothing changed.
std::unique_ptr<ShellScreen> WindowGame::TheatreList() {
  const uint64_t reading = shelf_.Refresh();
  auto entries = [this, reading]() -> std::optional<std::vector<TheatreEntry>> {
    if (shelf_.Readings() < reading) return std::nullopt;
    return *shelf_.Entries();
  };
  auto chooser = std::make_shared<ShelfChooser>(
      shelf_, theatre_, [this](const std::filesystem::path& file) { lastPlayed_ = file; },
      [this](const std::filesystem::path&) {
        window_.Shown().SetOverlay([this](BackBuffer& picture) {
          theatre_.DrawBar(picture, session_.Shell().Assets().surfaces[0]);
        });
      });
  // The cursor where it was: on the replay last played.
  return MakeTheatreList(std::move(entries), std::move(chooser), lastPlayed_);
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
      default: break;
    }
  }
  const TheatreStep step = theatre_.Frame(c);
  if (step == TheatreStep::kHeld) window_.ShowAgain(session_.Picture());
  if (step == TheatreStep::kEnded) {
    theatre_.Leave();
    window_.Shown().SetOverlay(nullptr);
    window_.Screens().Open(TheatreList());
  }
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
  window_.Shown().SetOverlay([this](BackBuffer& picture) {
    const StudyStatus status{practice_.LastInput().state, practice_.History().Frames(),
                             practice_.SlowDown(), notice_};
    DrawStudyOverlays(picture, session_.World(), session_.Shell().Stage(),
                      session_.Shell().Assets().surfaces[0], overlays_, status);
  });
  notice_.clear();
  return true;
}

void WindowGame::Notice(std::string text) {
  notice_ = std::move(text);
  noticeFrames_ = kNoticeFrames;
}

void WindowGame::PracticeFrame(FrameInput& in, const ShellKeys& keys) {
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
  if (step == PracticeStep::kLeft) window_.Shown().SetOverlay(nullptr);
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
    if (attract_.Active()) {
      if (!attract_.Frame(in)) window_.Shown().SetOverlay(nullptr);
    } else if (theatre_.Active()) {
      TheatreFrame(in);
    } else if (attract_.Idle(in)) {
      window_.Shown().SetOverlay([this](BackBuffer& picture) {
        DrawFontText(picture, 0, 29, "DEMO PLAY", 2, session_.Shell().Assets().surfaces[0], true);
      });
    } else if (practice_.Active()) {
      PracticeFrame(in, keys);
      if (!session_.Running()) break;
    } else if (!session_.RunFrame(in)) {
      break;
    }
    window_.FrameDone();
  }
  practice_.Leave();
  theatre_.Leave();
  attract_.Leave();
  window_.Shown().SetOverlay(nullptr);
  // For measuring (XELTO_STATS=1): what reading the replays folder took, off the frames' way.
  if (const char* stats = std::getenv("XELTO_STATS"); stats && std::string_view(stats) == "1") {
    const ReplayShelf::Timings t = shelf_.ReadingTimes();
    std::fprintf(stderr,
                 "xelto: replays read by their headers: %lld, %llu readings of the folder, the "
                 "first in %.1f ms, the longest %.1f ms\n",
                 static_cast<long long>(shelf_.HeadersRead()),
                 static_cast<unsigned long long>(shelf_.Readings()), t.firstMs, t.longestMs);
  }
}

}  // namespace xelto
