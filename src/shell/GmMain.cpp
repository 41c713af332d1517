#include "shell/GmMain.h"

#include <cstdio>
#include <string>

#include "lib/Fingerprint.h"
#include "lib/Wrap.h"
#include "render/FontText.h"
#include "update/GmObjMain.h"
#include "world/GmObj.h"
#include "world/GmStage.h"

namespace xelto {

namespace {

constexpr std::array<const char*, 5> GmRankNames = {"EASY", "NOMAL", "HARD", "HARD1", "HARD2"};

constexpr int32_t kTitleSurface = 6;
constexpr int32_t kBackSurface = 5;
constexpr int32_t kFrontSurface = 11;

constexpr int32_t kBandPlain = 0;
constexpr int32_t kBandAlarm = 1;
constexpr int32_t kBandAccent = 2;

// The rear layer moves one pixel every 121 frames.
constexpr int32_t kRearLayerFrames = 120;
constexpr int32_t kStartBannerFrames = 360;
constexpr int32_t kOverBannerFrames = 600;
constexpr int32_t kClearBannerFrames = 360;
constexpr uint32_t kPaceMs = 16;

}  // namespace

TFrm_main::TFrm_main(Platform& platform, std::string iniPath)
    : p_(platform),
      iniPath_(std::move(iniPath)),
      game_{world_, stage_, *this},
      music_(platform.music) {}

TFrm_main::~TFrm_main() = default;

void TFrm_main::FormCreate() { music_.LoadTracks(GmMusicTracks, ""); }

bool TFrm_main::ReadInt(std::string_view section, std::string_view key, int32_t& out) {
  const std::string text = FIni.ReadString(section, key, "");
  if (const auto value = GmStrToInt(text)) {
    out = *value;
    return true;
  }
  // The game's own text first; then, in English, which file and key, and what was read.
  startupError_ = GmNotIntegerMessage(text) + "\n" + iniPath_ + " [" + std::string(section) + "] " +
                  std::string(key) + ": '" + text + "' " + NotWholeNumberWhy(text);
  p_.box.Error(startupError_);
  return false;
}

// Switches are on only when the text is exactly "on": "On" and "1" are off.
bool TFrm_main::ReadSwitch(std::string_view section, std::string_view key) const {
  return FIni.ReadString(section, key, "") == "on";
}

bool TFrm_main::DDDD1Init() {
  FIni = TIniFile(iniPath_);
  GmWorld& w = world_;
  // A settings file that is there but cannot be read is not taken for an empty one: the start
  // stops, and its hi score is never written over.
  if (!FIni.ReadError().empty()) {
    startupError_ = FIni.ReadError();
    p_.box.Error(startupError_);
    return false;
  }

  if (ReadSwitch("disp", "fullscreen")) {
    if (!p_.display.TestMode(kBackW, kBackH, 16) ||
        !p_.display.SwitchFullScreen(kBackW, kBackH, 16)) {
      startupError_ = "フル画面が使用出来ません";
      p_.box.Warning(startupError_);
      terminated_ = true;  // closing the warning closes the main window
      return false;
    }
  }
  if (!ReadInt("button", "shot", w.GmBtnShot)) return false;
  if (!ReadInt("button", "dash", w.GmBtnDash)) return false;
  w.F60fps = ReadSwitch("env", "60fps");
  w.F60fps2 = ReadSwitch("env", "60fps2");
  if (!ReadInt("env", "his", w.GmHiScore)) return false;
  hiScoreRead_ = true;
  if (!ReadInt("env", "gamelv", w.GmRank)) return false;
  if (w.GmRank < 1) w.GmRank = 1;
  if (w.GmRank > 99) w.GmRank = 99;
  w.GmTestFlg = ReadSwitch("env", "testflg");

  InitSurfaces();
  InitSprites();
  InitBG();
  if (!InitStage()) return false;
  InitSounds();

  p_.input.Reinit();
  p_.display.HideCursor();
  idleInstalled_ = true;
  return true;
}

void TFrm_main::InitSurfaces() {
  // All surfaces are created before the first bitmap is loaded.
  for (size_t i = 0; i < GmSurfaceFiles.size(); ++i) {
    assets_.GmSurfaces[i] = Surface(GmSurfaceFiles[i].width, GmSurfaceFiles[i].height);
  }
  for (size_t i = 0; i < GmSurfaceFiles.size(); ++i) {
    std::string error;
    if (!assets_.GmSurfaces[i].LoadBmp(GmSurfaceFiles[i].file, &error)) {
      std::fprintf(stderr, "warning: %s\n", error.c_str());  // names the file
    }
  }
}

void TFrm_main::InitSprites() {
  for (int32_t n = 0; n < kShapeCount; ++n) {
    const GmShapeDef& s = GmShapes[static_cast<size_t>(n)];
    assets_.GmSprites.Define(n, &assets_.GmSurfaces[static_cast<size_t>(s.surface)], s.rect);
  }
}

void TFrm_main::InitBG() {
  const Rect whole{0, 0, kBackW, kBackH};
  assets_.GmBgFront.SetPicture(&assets_.GmSurfaces[kFrontSurface], whole);
  assets_.GmBgBack.SetPicture(&assets_.GmSurfaces[kBackSurface], whole);
  world_.GmBgFront = {0, 0};
  world_.GmBgBack = {0, 0};
}

bool TFrm_main::InitStage() {
  std::string error;
  if (LoadStage(kStageFile, stage_, &error)) {
    stageFingerprint_ = FileFingerprint(kStageFile).value_or(0);
    return true;
  }
  startupError_ = error;
  p_.box.Error(error);
  return false;
}

void TFrm_main::InitSounds() {
  for (size_t n = 0; n < GmSoundFiles.size(); ++n) {
    p_.sound.LoadWave(static_cast<int32_t>(n), GmSoundFiles[n]);
  }
  soundsLoaded_ = true;
}

// ---------------------------------------------------------------------------------------------
// The frame step

void TFrm_main::AppIdle() {
  if (!Running()) return;
  GmWorld& w = world_;
  // The playfield's layers cover the whole screen; every other picture starts from black.
  const bool playfield = w.GmState >= kStateStart && w.GmState <= kStateClear;
  if (drawing_ && !playfield) back_.Fill(0);
  RunState();
  DrawDebug();
  if (w.F60fps2) p_.display.WaitVBlank();
  p_.display.Present(back_);
  if (w.F60fps) Pace();
}

void TFrm_main::StepUnseen() {
  if (!Running()) return;
  const bool drawing = drawing_;
  drawing_ = false;
  unseen_ = true;
  RunState();
  drawing_ = drawing;
  unseen_ = false;
}

void TFrm_main::StartGame() {
  GameReset();
  world_.GmState = kStateStart;
}

// The frame's rules for the state, and its picture where drawing is on.
void TFrm_main::RunState() {
  GmWorld& w = world_;
  switch (w.GmState) {
    case kStateTitle: TitleMain(); break;
    case kStateStart:
    case kStatePlay:
    case kStateOver:
    case kStateClear:
      GmObjMain(game_);
      w.GmBgFront.X = WrapAdd(w.GmBgFront.X, w.GmScrollSpeed);
      if (++w.FBgCnt > kRearLayerFrames) {
        w.FBgCnt = 0;
        w.GmBgBack.X = WrapAdd(w.GmBgBack.X, 1);
      }
      DrawPlayfield();
      DrawHud();
      DrawBanners();
      break;
    case kStatePause: DrawPause(); break;
    default: break;
  }
}

// Spins on the millisecond clock until 16 ms have passed since the last paced frame; the
// difference is taken modulo 2^32 so that the counter's wrap does no harm.
void TFrm_main::Pace() {
  while (p_.clock.TimeGetTime() - world_.GmLastTick < kPaceMs) {
  }
  world_.GmLastTick = p_.clock.TimeGetTime();
}

void TFrm_main::Text(int32_t col, int32_t row, std::string_view text, int32_t band) {
  if (drawing_) DrawFontText(back_, col, row, text, band, assets_.GmSurfaces[kFontSurface], false);
}

void TFrm_main::DrawPlayfield() {
  if (!drawing_) return;
  BgLayer::DrawPair(back_, assets_.GmBgBack, world_.GmBgBack.X, world_.GmBgBack.Y,
                    assets_.GmBgFront, world_.GmBgFront.X, world_.GmBgFront.Y);
  assets_.GmSprites.DrawAll(back_, world_.GmSprites);
}

void TFrm_main::DrawHud() {
  GmWorld& w = world_;
  char buf[32];
  Text(5, 0, "SCORE", kBandAccent);
  std::snprintf(buf, sizeof buf, "%9d", w.GmScore);
  Text(1, 1, buf, kBandPlain);
  // The hi score follows the score as soon as it reaches it, in the same frame.
  if (w.GmScore >= w.GmHiScore) w.GmHiScore = w.GmScore;
  Text(16, 0, "HI SCORE", kBandAccent);
  std::snprintf(buf, sizeof buf, "%9d", w.GmHiScore);
  Text(15, 1, buf, kBandPlain);
  Text(32, 0, "LEFT", kBandAccent);
  std::snprintf(buf, sizeof buf, "%2d", w.GmLeft);
  Text(34, 1, buf, kBandPlain);
}

// Each banner is shown for its whole count; the frame that ends it also changes the state.
// State 3 is tested before state 4, so the game-over banner begins the frame after the clear.
void TFrm_main::DrawBanners() {
  GmWorld& w = world_;
  if (w.GmState == kStateStart) {
    Text(14, 13, "STAGE1 START", kBandAccent);
    if (++w.GmStateCnt > kStartBannerFrames) {
      w.GmState = kStatePlay;
      w.GmStateCnt = 0;
    }
  }
  if (w.GmState == kStateOver) {
    Text(15, 13, "GAME  OVER", kBandAlarm);
    if (++w.GmStateCnt > kOverBannerFrames) {
      w.GmState = kStateTitle;
      w.GmStateCnt = 0;
    }
  }
  if (w.GmState == kStateClear) {
    Text(14, 13, "STAGE1 CLEAR", kBandAccent);
    if (++w.GmStateCnt > kClearBannerFrames) {
      w.GmState = kStateOver;
      w.GmStateCnt = 0;
    }
  }
}

void TFrm_main::DrawPause() {
  Text(14, 14, "QUIT ESC KEY", kBandAccent);
  Text(14, 16, "RESET R  KEY", kBandAccent);
}

void TFrm_main::DrawDebug() {
  GmWorld& w = world_;
  if (!w.GmTestFlg) return;
  if (p_.clock.GetTickCount() - w.FFpsTick > 1000u) {
    w.FFps = w.FFpsCnt;
    w.FFpsCnt = 0;
    w.FFpsTick = p_.clock.GetTickCount();
  }
  ++w.FFpsCnt;
  const TGmObj& ship = w.GmObjs[0];
  const std::array<std::pair<const char*, int32_t>, 6> lines = {{
      {"FPS:", w.FFps},
      {"OBJ:", w.GmObjCount},
      {"S P:", w.GmSprCount},
      {"X:", ship.X / 32},
      {"Y:", ship.Y / 32},
      {"EVT:", w.GmEventTime},
  }};
  char buf[32];
  for (size_t i = 0; i < lines.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%s%d", lines[i].first, lines[i].second);
    Text(0, static_cast<int32_t>(3 + i), buf, kBandPlain);
  }
}

// ---------------------------------------------------------------------------------------------
// Title screen and game reset

void TFrm_main::TitleMain() {
  GmWorld& w = world_;
  MusicStop(0);  // the title screen is silent
  if (drawing_) {
    assets_.GmSurfaces[kTitleSurface].DrawKeyed(back_, {0, 0, 168, 80}, 76, 48);
  }
  Text(9, 20, "CREATED BY ZELMORANDIX", kBandPlain);
  Text(14, 24, "PUSH BUTTON", kBandPlain);
  Text(13, 26, "GAMERANK", kBandPlain);
  char name[16];
  if (w.GmRank >= 1 && w.GmRank <= 5) {
    std::snprintf(name, sizeof name, "%s", GmRankNames[static_cast<size_t>(w.GmRank - 1)]);
  } else {
    std::snprintf(name, sizeof name, "HARD%d", w.GmRank);
  }
  Text(22, 26, name, kBandAccent);

  JoyPoll(game_);
  const int32_t x = JoyStickX(game_), y = JoyStickY(game_);
  const bool button = JoyButton(game_, w.GmBtnShot) || JoyButton(game_, w.GmBtnDash);
  // The stick must come back to the centre, and both buttons be seen released, before either
  // acts again.
  if (x == 0 && y == 0) w.FStickLatch = 0;
  if (!button) w.FButtonLatch = 0;
  if (x == -1 && w.GmRank > 1 && !w.FStickLatch) {
    GmPlaySound(game_, kSoundTick);
    w.FStickLatch = 1;
    --w.GmRank;
  }
  if (x == 1 && w.GmRank < 99 && !w.FStickLatch) {
    GmPlaySound(game_, kSoundTick);
    w.FStickLatch = 1;
    ++w.GmRank;
  }
  if (button && !w.FButtonLatch) {
    w.FButtonLatch = 1;
    GameReset();
    w.GmState = kStateStart;
  }
}

void TFrm_main::GameReset() {
  GmWorld& w = world_;
  MusicStop(0);
  MusicPlay(kTrackStage, true);
  for (TDDDDSprReg& spr : w.GmSprites) {
    spr.Visible = 0;
    spr.Level = 0;
  }
  w.GmBgFront = {0, 0};
  w.GmBgBack = {0, 0};
  // Every record is freed directly, without the effects of a deletion.
  for (TGmObj& o : w.GmObjs) o.Used = 0;
  w.FBgCnt = 0;
  w.GmScrollSpeed = 4;
  w.GmState = kStateTitle;
  w.GmStateCnt = 0;
  w.GmEventIndex = 0;
  w.GmEventTime = 0;
  w.GmEventFrame = 0;
  w.GmScore = 0;
  w.GmLeft = 3;
  w.GmObjCount = 0;
  w.GmSprCount = 0;
  // The ship waits 32 pixels left of the screen, 120 down.
  GmObjCreate(game_, kPoolShip, kKindShip, -1024, 3840, 0, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Keys, end, services

void TFrm_main::FormKeyDown(uint16_t key) {
  GmWorld& w = world_;
  if (key == kVkEscape) {
    if (w.GmState == kStatePause) {
      idleInstalled_ = false;
      terminated_ = true;
    }
    w.FSavedState = w.GmState;
    w.GmState = kStatePause;
  }
  if (key == kVkR) w.GmState = kStateTitle;
  if (w.GmState == kStatePause && key != kVkEscape) w.GmState = w.FSavedState;
}

void TFrm_main::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  idleInstalled_ = false;
  SaveHiScore();
}

void TFrm_main::SaveHiScore() {
  // A hi score that was never read is never written: the stored one survives.
  if (!hiScoreRead_ || !saveHiScore_) return;
  const int32_t mine = world_.GmHiScore;
  // Another run may have saved a larger hi score since this one started: that one stays.
  auto keepLarger = [mine](const std::string& now) -> std::optional<std::string> {
    const auto stored = GmStrToInt(now);
    if (stored && *stored > mine) return std::nullopt;
    return std::to_string(mine);
  };
  std::string error, warning;
  if (!FIni.UpdateString("env", "his", keepLarger, &error, &warning)) {
    std::fprintf(stderr, "warning: the hi score could not be saved to %s: %s\n", iniPath_.c_str(),
                 error.c_str());
  } else if (!warning.empty()) {
    std::fprintf(stderr, "warning: %s\n", warning.c_str());
  }
}

void TFrm_main::MusicTimer() { music_.Tick(); }

void TFrm_main::PlaySound(int32_t n) {
  if (log_) log_->Sound(n);
  if (soundsLoaded_ && !quiet_ && !unseen_ && n >= 0 &&
      n < static_cast<int32_t>(GmSoundFiles.size()))
    p_.sound.Play(n);
}

void TFrm_main::MusicPlay(GmTrack track, bool repeat) {
  if (log_) log_->MusicPlay(GmTrackName(track), repeat);
  if (!quiet_) music_.Play(GmTrackName(track), repeat);
}

void TFrm_main::MusicStop(int32_t fade) {
  if (log_) log_->MusicStop(fade);
  if (!quiet_) music_.Stop(fade);
}

InputState TFrm_main::Poll() { return p_.input.Read(); }

}  // namespace xelto
