#include "play/ShellGame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "files/IniFile.h"
#include "practice/PracticeMenu.h"
#include "render/FontText.h"
#include "screens/ShellScreen.h"
#include "shell/AutoFire.h"
#include "world/StateHash.h"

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

ShellKeys TakeShellKeys(FrameInput& in, bool practising, int32_t slot, bool rewindHeld) {
  constexpr uint16_t kBackspace = 8, kF2 = 113, kF3 = 114, kF4 = 115, kF5 = 116, kF6 = 117,
                     kF7 = 118, kF8 = 119, kF9 = 120, kF10 = 121;
  ShellKeys k;
  if (!practising) return k;
  std::erase_if(in.keys, [&](uint16_t key) {
    switch (key) {
      case kF4: k.practice.slower = true; return true;
      case kF5: k.practice.save = slot; return true;
      case kF9: k.practice.load = slot; return true;
      case kF6: k.hitBoxes = true; return true;
      case kF7: k.input = true; return true;
      case kF8: k.rankAndClock = true; return true;
      case kF10: k.strip = true; return true;
      case kF2: k.retry = true; return true;
      case kBackspace:
      case kF3: return true;
      default: return false;
    }
  });
  k.practice.rewind = rewindHeld;
  return k;
}

ScreenMove ScreenMoveOf(int32_t code, const KeyMap& map) {
  const ScreenMove fixed = ScreenMoveOfKey(code);
  if (fixed != ScreenMove::None) return fixed;
  constexpr std::pair<Control, ScreenMove> kMoves[] = {{Control::Up, ScreenMove::Up},
                                                       {Control::Down, ScreenMove::Down},
                                                       {Control::Left, ScreenMove::Left},
                                                       {Control::Right, ScreenMove::Right},
                                                       {Control::Fire, ScreenMove::Choose}};
  for (const auto& [control, move] : kMoves) {
    if (map.KeyOf(control) == code) return move;
  }
  return ScreenMove::None;
}

ScreenMove StickMoves::Axis(int32_t axis, int32_t value) {
  if (axis != 0 && axis != 1) return ScreenMove::None;
  int32_t& sign = sign_[axis];
  const int32_t now = value > 16384 ? 1 : value < -16384 ? -1 : std::abs(value) < 8192 ? 0 : sign;
  if (now == sign) return ScreenMove::None;
  sign = now;
  if (now == 0) return ScreenMove::None;
  if (axis == 0) return now < 0 ? ScreenMove::Left : ScreenMove::Right;
  return now < 0 ? ScreenMove::Up : ScreenMove::Down;
}

void OpenOptionsOnKeys(ScreenHost& screens, std::function<bool()> onTitle, ScreenHost::Maker make) {
  screens.OpenOnKey(keycode::kF1, make);
  screens.OpenOnPad(padbutton::kGuide, make);
  screens.OpenOnPad(padbutton::kBack, [onTitle = std::move(onTitle), make = std::move(make)]() {
    return onTitle() ? make() : nullptr;
  });
}

bool SaveChangedOptions(const std::string& iniPath, const Options& saved, const Options& now,
                        std::string* error) {
  const auto changes = ChangedOptions(saved, now);
  if (changes.empty() || iniPath.empty()) return true;
  IniFile ini(iniPath);
  for (const auto& [key, value] : changes) {
    std::string why, warning;
    if (!ini.WriteString("options", key, value, &why, &warning)) {
      if (error) *error = "the options could not be saved: " + why;
      return false;
    }
    if (!warning.empty()) std::fprintf(stderr, "xelto: warning: %s\n", warning.c_str());
  }
  return true;
}

ShellGame::ShellGame(FrameSession& session, ScreenHost& screens, ShellDisplay& shown,
                     std::function<void(const Replay&)> keeper, std::filesystem::path replays,
                     ReplayShelf::Mode shelf)
    : session_(session),
      screens_(screens),
      shown_(shown),
      practice_(session),
      theatre_(session),
      shelf_(std::move(replays), session.Shell().StageFingerprint(), shelf),
      attract_(session, shelf_, kDemoFile) {
  practice_.SetKeeper(std::move(keeper));
  practice_.SetInputShaper([this](const InputState& in) { return Shaped(in); });
  OpenScreensOnKeys();
  shown_.SetOverlay([this](BackBuffer& picture) {
    KeepGhostBeside();
    DrawShell(picture);
  });
  shelfAsked_ = shelf_.Refresh();
}

ShellGame::~ShellGame() { shown_.SetOverlay(nullptr); }

ShellGame::PracticeStart ShellGame::StartPractice(const std::string& name, int32_t rank,
                                                  std::string* error, std::string* started) {
  const std::vector<StartPoint> points = StartPoints(session_.Shell().Stage());
  const auto start = StartPointOf(name, points);
  if (!start) {
    if (error) *error = "the stage has no such start point (" + StartPointNames(points) + ")";
    return PracticeStart::kNoSuchPoint;
  }
  PracticeChoice choice;
  choice.start = *start;
  choice.rank = rank != 0 ? rank : session_.World().rank;
  std::string why;
  if (!BeginPractice(choice, &why)) {
    if (error) *error = why;
    return PracticeStart::kFailed;
  }
  if (started) *started = points[static_cast<size_t>(*start)].name;
  return PracticeStart::kStarted;
}

std::unique_ptr<ShellScreen> ShellGame::PracticeMenu(bool again) {
  PracticeChoice first = practice_.Choice();
  if (!again) first.rank = session_.World().rank;  // the title's
  // The game just played may be the best of its rank now.
  shelfAsked_ = shelf_.Refresh();
  GhostItem ghost{[this](const PracticeChoice& c) -> std::string {
                    if (!BestFor(c.rank)) return "NONE";
                    return ghostOn_ ? "ON" : "OFF";
                  },
                  [this] { ghostOn_ = !ghostOn_; }};
  return MakePracticeMenu(
      StartPoints(session_.Shell().Stage()), first,
      [this](const PracticeChoice& c) {
        std::string why;
        BeginPractice(c, &why);
        return why;
      },
      again, std::move(ghost));
}

void ShellGame::OpenScreensOnKeys() {
  auto menu = [this]() -> std::unique_ptr<ShellScreen> {
    if (practice_.Active() || Watching() || session_.World().state != kStateTitle) return nullptr;
    return PracticeMenu(false);
  };
  screens_.OpenOnKey(keycode::kF1 + 1, menu);  // F2
  screens_.OpenOnPad(padbutton::kY, menu);
  auto list = [this]() -> std::unique_ptr<ShellScreen> {
    if (practice_.Active() || Watching() || theatre_.Checking() ||
        session_.World().state != kStateTitle)
      return nullptr;
    return TheatreList();
  };
  screens_.OpenOnKey(keycode::kF1 + 2, list);  // F3
  screens_.OpenOnPad(padbutton::kX, list);
}

// The list once the shelf has read the folder as it is now: at once when nothing changed.
std::unique_ptr<ShellScreen> ShellGame::TheatreList() {
  const uint64_t reading = shelf_.Refresh();
  auto entries = [this, reading]() -> std::optional<std::vector<TheatreEntry>> {
    if (shelf_.Readings() < reading) return std::nullopt;
    return *shelf_.Entries();
  };
  auto chooser = std::make_shared<ShelfChooser>(
      shelf_, theatre_, [this](const std::filesystem::path& file) { lastPlayed_ = file; },
      [this](const std::filesystem::path&) {
        fromList_ = true;
        fromBoard_ = false;
        ShowStrip();
      });
  TheatreListLook look;
  if (online_) {
    look.keys = "FIRE PLAY   TAB ONLINE   ESC BACK";
    look.otherKey = keycode::kTab;
    look.other = [this] { return BoardList(); };
  }
  // The cursor where it was: on the replay last played.
  return MakeTheatreList(std::move(entries), std::move(chooser), lastPlayed_, std::move(look));
}

// The board's best of the title's rank, asked for anew each time the list opens.
std::unique_ptr<ShellScreen> ShellGame::BoardList() {
  if (!online_) return nullptr;
  const int32_t rank = session_.World().rank;
  online_->ask(rank);
  auto chooser = std::make_shared<FetchChooser>(theatre_, online_->fetch, online_->arrived,
                                                online_->downloading, [this] {
                                                  fromList_ = true;
                                                  fromBoard_ = true;
                                                  ShowStrip();
                                                });
  TheatreListLook look;
  look.title = "ONLINE  RANK " + std::to_string(rank);
  look.keys = "FIRE WATCH   TAB KEPT   ESC BACK";
  look.waiting = online_->waiting;
  look.none = online_->none;
  look.otherKey = keycode::kTab;
  look.other = [this] { return TheatreList(); };
  return MakeTheatreList(online_->entries, std::move(chooser), {}, std::move(look));
}

void ShellGame::Announce(std::vector<std::string> lines, int32_t frames) {
  announced_ = std::move(lines);
  announcedFrames_ = announced_.empty() ? 0 : frames;
}

bool ShellGame::TitleIsFree() const {
  return !practice_.Active() && !Watching() && !theatre_.Checking() && !screens_.Active() &&
         session_.World().state == kStateTitle;
}

bool ShellGame::Watch(Replay r, std::string* error) {
  if (practice_.Active() || Watching() || screens_.Active() ||
      session_.World().state != kStateTitle) {
    if (error) *error = "a replay plays only from the title screen";
    return false;
  }
  if (!theatre_.Begin(std::move(r), error)) return false;
  fromList_ = false;
  ShowStrip();
  return true;
}

// The theatre's keys; none of the player's reach the game, which plays the replay's.
void ShellGame::TheatreFrame(FrameInput& in) {
  TheatreControls c;
  for (const uint16_t key : in.keys) {
    switch (key) {
      case 27: c.leave = true; break;  // Esc
      case 32: c.pause = true; break;  // Space
      case 9: c.fast = true; break;    // Tab
      case 190: c.step = true; break;  // .
      case 37: c.seek = -1; break;     // left
      case 39: c.seek = 1; break;      // right
      case 121: ToggleStrip(); break;  // F10
      default: break;
    }
  }
  const TheatreStep step = theatre_.Frame(c);
  if (step == TheatreStep::kHeld) shown_.Present(session_.Picture());
  if (step != TheatreStep::kEnded) return;
  // Played to its end, or left (then the game is back already).
  const bool toTheEnd = theatre_.Active();
  const uint64_t finalHash = StateHash(session_.World());
  theatre_.Leave();
  if (fromList_ && fromBoard_ && toTheEnd && boardEnded_) boardEnded_(finalHash);
  if (fromList_) {
    screens_.Open(fromBoard_ ? BoardList() : TheatreList());
  } else if (toTheEnd && watched_) {
    watched_(finalHash);
  }
}

bool ShellGame::BeginPractice(const PracticeChoice& choice, std::string* error) {
  ghost_.reset();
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
  StartGhost(choice);
  return true;
}

std::optional<std::filesystem::path> ShellGame::BestFor(int32_t rank) const {
  return BestKeptGame(*shelf_.Entries(), rank);
}

void ShellGame::StartGhost(const PracticeChoice& choice) {
  ghost_.reset();
  if (!ghostOn_) return;
  // A practice begun before the shelf has read the folder as it is now (from the command line,
  // or at once from the menu) reads the folder's headers here, once.
  const auto best =
      shelf_.Readings() >= shelfAsked_
          ? BestFor(choice.rank)
          : BestKeptGame(TheatreEntries(shelf_.Folder(), session_.Shell().StageFingerprint()),
                         choice.rank);
  if (!best) return;
  Replay r;
  std::string why;
  if (LoadReplay(best->string(), r, &why)) {
    if (!ghostRules_) {
      ghostRules_ = std::make_shared<const RulesOnly>(
          RulesOnly{session_.Shell().Stage(), session_.Shell().StageFingerprint()});
    }
    ghost_ = Ghost::Start(r, ghostRules_, session_.World(), &why);
    ghostStageFrame_ = session_.World().stageFrame;
  }
  if (!ghost_) {
    Notice("NO GHOST HERE");
    std::fprintf(stderr, "xelto: practice: no ghost of %s: %s\n", best->filename().c_str(),
                 why.c_str());
  }
}

// Called as a picture is shown, after the rules of its frame ran and before it is drawn over,
// so that the ghost is drawn where it is in that same frame: it runs a frame where the game did
// (its stage moved on), never in a pause, a rewind or a frame held back by slow motion.
void ShellGame::KeepGhostBeside() {
  if (!ghost_ || !ghostMayStep_ || session_.World().stageFrame == ghostStageFrame_) return;
  ghostStageFrame_ = session_.World().stageFrame;
  StepGhost();
}

void ShellGame::StepGhost() {
  if (!ghost_ || ghost_->Step()) return;
  if (!ghost_->OutOfStep().empty()) {
    Notice("GHOST OUT OF STEP");
    std::fprintf(stderr, "xelto: practice: the ghost ended: %s\n", ghost_->OutOfStep().c_str());
  }
  ghost_.reset();
}

void ShellGame::Notice(std::string text) {
  notice_ = std::move(text);
  noticeFrames_ = kNoticeFrames;
}

void ShellGame::ShowStrip() {
  stripShown_ = true;
  stripFrames_ = kStripFrames;
}

void ShellGame::ToggleStrip() {
  stripShown_ = !stripShown_;
  stripFrames_ = -1;
}

InputState ShellGame::Shaped(const InputState& in) const {
  return autoFire_ && autoFire_() ? AutoFired(in, session_.World()) : in;
}

void ShellGame::KeepPicture(const FrameInput& in) {
  if (session_.World().state != kStatePause && session_.Pausing(in.keys)) {
    *beforePause_ = session_.Picture();
  }
}

void ShellGame::PracticeFrame(FrameInput& in, const ShellKeys& keys) {
  if (keys.strip) ToggleStrip();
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
  ghostMayStep_ = !c.rewind;
  const PracticeStep step = practice_.Frame(in, c);
  ghostMayStep_ = false;
  ghostStageFrame_ = session_.World().stageFrame;
  if (!practice_.Active()) ghost_.reset();
  if (notice_ == "<<" && !c.rewind) notice_.clear();
  if (step == PracticeStep::kHeld) shown_.Present(session_.Picture());
  // A game that ended by itself goes back to the practice menu, ready to play the same again.
  if (step == PracticeStep::kLeft && !practice_.LeftByTitleKey()) screens_.Open(PracticeMenu(true));
}

void ShellGame::DrawShell(BackBuffer& picture) const {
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
    if (const auto ship = ghost_ ? ghost_->Ship() : std::nullopt) {
      session_.Shell().Assets().sprites.DrawHalf(picture, *ship);
    }
    DrawStudyOverlays(picture, session_.World(), session_.Shell().Stage(), font, overlays_, status);
    if (stripShown_) DrawStrip(picture, kPracticeStrip, 230);
    return;
  }
  if (state == kStateTitle) {
    // One line at 226; two fill the rows below the game's title picture (its glyphs are 7 rows
    // high: two blank rows between them).
    const std::vector<std::string> lines = StripLines(titleStrip_, ScreenCanvas::kCols);
    const auto n = static_cast<int32_t>(lines.size());
    for (int32_t i = 0; i < n; ++i) {
      ScreenCanvas(picture, font)
          .CentredAt(n == 1 ? 226 : 224 + 9 * i, lines[static_cast<size_t>(i)], Ink::Plain);
    }
    DrawAnnounced(picture);
  }
}

// In the black between the title's logo and its credit line.
void ShellGame::DrawAnnounced(BackBuffer& picture) const {
  if (announcedFrames_ <= 0) return;
  constexpr int32_t kTop = 124;
  constexpr size_t kMostLines = 3;
  ScreenCanvas c(picture, session_.Shell().Font());
  for (size_t i = 0; i < std::min(announced_.size(), kMostLines); ++i) {
    c.CentredAt(kTop + static_cast<int32_t>(i) * kLinePitch, announced_[i],
                i == 0 ? Ink::Accent : Ink::Plain);
  }
}

// The picture the game left when it paused, dimmed, and a panel: that it is paused and what
// each key does there.
void ShellGame::DrawPause(BackBuffer& picture) const {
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
void ShellGame::DrawStrip(BackBuffer& picture, uint8_t strip, int32_t bottomY) const {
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

bool ShellGame::Frame(FrameInput& in, const ShellKeys& keys) {
  // An open screen of the shell holds the game, practice included.
  if (screens_.Active()) {
    screens_.Frame(session_, {});
    return true;
  }
  attract_.HoldBack(in);
  if (stripFrames_ > 0 && --stripFrames_ == 0) stripShown_ = false;
  // The announced lines count down only while they are seen.
  const bool announcing = announcedFrames_ > 0 && TitleIsFree();
  if (attract_.Active()) {
    attract_.Frame(in);
  } else if (theatre_.Active()) {
    TheatreFrame(in);
  } else if (attract_.Idle(in)) {
    // The demo has begun; its first frame is the next.
  } else if (practice_.Active()) {
    KeepPicture(in);
    PracticeFrame(in, keys);
    if (!session_.Running()) return false;
  } else {
    KeepPicture(in);
    in.state = Shaped(in.state);
    if (!session_.RunFrame(in)) return false;
  }
  if (announcing) --announcedFrames_;
  return true;
}

void ShellGame::Leave() {
  practice_.Leave();
  ghost_.reset();
  theatre_.Leave();
  attract_.Leave();
}

}  // namespace xelto
