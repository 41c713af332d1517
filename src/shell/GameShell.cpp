#include "shell/GameShell.h"

#include <cstdio>
#include <string>

#include "game/Update.h"
#include "lib/Fingerprint.h"
#include "lib/Wrap.h"
#include "render/FontText.h"
#include "world/Objects.h"
#include "world/Stage.h"

namespace xelto {

namespace {

constexpr std::array<const char*, 5> kRankNames = {"EASY", "NOMAL", "HARD", "HARD1", "HARD2"};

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

GameShell::GameShell(Platform& platform, std::string iniPath)
    : p_(platform),
      iniPath_(std::move(iniPath)),
      game_{world_, stage_, *this},
      music_(platform.music) {}

GameShell::~GameShell() = default;

void GameShell::LoadMusic() { music_.LoadTracks(kTrackNames, ""); }

bool GameShell::ReadInt(std::string_view section, std::string_view key, int32_t& out) {
  const std::string text = ini_.ReadString(section, key, "");
  if (const auto value = ToInt32(text)) {
    out = *value;
    return true;
  }
  // The game's own text first; then, in English, which file and key, and what was read.
  startupError_ = NotIntegerMessage(text) + "\n" + iniPath_ + " [" + std::string(section) + "] " +
                  std::string(key) + ": '" + text + "' " + NotWholeNumberWhy(text);
  p_.box.Error(startupError_);
  return false;
}

// Switches are on only when the text is exactly "on": "On" and "1" are off.
bool GameShell::ReadSwitch(std::string_view section, std::string_view key) const {
  return ini_.ReadString(section, key, "") == "on";
}

bool GameShell::Start() {
  ini_ = IniFile(iniPath_);
  WorldState& w = world_;
  // A settings file that is there but cannot be read is not taken for an empty one: the start
  // stops, and its hi score is never written over.
  if (!ini_.ReadError().empty()) {
    startupError_ = ini_.ReadError();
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
  if (!ReadInt("button", "shot", w.shotButton)) return false;
  if (!ReadInt("button", "dash", w.dashButton)) return false;
  w.pace16ms = ReadSwitch("env", "60fps");
  w.waitVBlank = ReadSwitch("env", "60fps2");
  if (!ReadInt("env", "his", w.hiScore)) return false;
  hiScoreRead_ = true;
  if (!ReadInt("env", "gamelv", w.rank)) return false;
  if (w.rank < 1) w.rank = 1;
  if (w.rank > 99) w.rank = 99;
  w.debugOverlay = ReadSwitch("env", "testflg");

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

void GameShell::InitSurfaces() {
  // All surfaces are created before the first bitmap is loaded.
  for (size_t i = 0; i < kSurfaceFiles.size(); ++i) {
    assets_.surfaces[i] = Surface(kSurfaceFiles[i].width, kSurfaceFiles[i].height);
  }
  for (size_t i = 0; i < kSurfaceFiles.size(); ++i) {
    std::string error;
    if (!assets_.surfaces[i].LoadBmp(kSurfaceFiles[i].file, &error)) {
      std::fprintf(stderr, "warning: %s\n", error.c_str());  // names the file
    }
  }
}

void GameShell::InitSprites() {
  for (int32_t n = 0; n < kShapeCount; ++n) {
    const ShapeDef& s = kShapes[static_cast<size_t>(n)];
    assets_.sprites.Define(n, &assets_.surfaces[static_cast<size_t>(s.surface)], s.rect);
  }
}

void GameShell::InitBG() {
  const Rect whole{0, 0, kBackW, kBackH};
  assets_.frontLayer.SetPicture(&assets_.surfaces[kFrontSurface], whole);
  assets_.rearLayer.SetPicture(&assets_.surfaces[kBackSurface], whole);
  world_.frontLayer = {0, 0};
  world_.rearLayer = {0, 0};
}

bool GameShell::InitStage() {
  std::string error;
  if (LoadStage(kStageFile, stage_, &error)) {
    stageFingerprint_ = FileFingerprint(kStageFile).value_or(0);
    return true;
  }
  startupError_ = error;
  p_.box.Error(error);
  return false;
}

void GameShell::InitSounds() {
  for (size_t n = 0; n < kSoundFiles.size(); ++n) {
    p_.sound.LoadWave(static_cast<int32_t>(n), kSoundFiles[n]);
  }
  soundsLoaded_ = true;
}

// ---------------------------------------------------------------------------------------------
// The frame step

void GameShell::Frame() {
  if (!Running()) return;
  WorldState& w = world_;
  // The playfield's layers cover the whole screen; every other picture starts from black.
  const bool playfield = w.state >= kStateStart && w.state <= kStateClear;
  if (drawing_ && !playfield) back_.Fill(0);
  RunState();
  DrawDebug();
  if (w.waitVBlank) p_.display.WaitVBlank();
  p_.display.Present(back_);
  if (w.pace16ms) Pace();
}

void GameShell::StepUnseen() {
  if (!Running()) return;
  const bool drawing = drawing_;
  drawing_ = false;
  unseen_ = true;
  RunState();
  drawing_ = drawing;
  unseen_ = false;
}

void GameShell::StartGame() {
  NewGame();
  world_.state = kStateStart;
}

// The frame's rules for the state, and its picture where drawing is on.
void GameShell::RunState() {
  WorldState& w = world_;
  switch (w.state) {
    case kStateTitle: TitleScreen(); break;
    case kStateStart:
    case kStatePlay:
    case kStateOver:
    case kStateClear:
      UpdateObjects(game_);
      w.frontLayer.X = WrapAdd(w.frontLayer.X, w.scrollSpeed);
      if (++w.rearLayerCount > kRearLayerFrames) {
        w.rearLayerCount = 0;
        w.rearLayer.X = WrapAdd(w.rearLayer.X, 1);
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
void GameShell::Pace() {
  while (p_.clock.TimeGetTime() - world_.lastPaceTick < kPaceMs) {
  }
  world_.lastPaceTick = p_.clock.TimeGetTime();
}

void GameShell::Text(int32_t col, int32_t row, std::string_view text, int32_t band) {
  if (drawing_) DrawFontText(back_, col, row, text, band, assets_.surfaces[kFontSurface], false);
}

void GameShell::DrawPlayfield() {
  if (!drawing_) return;
  BgLayer::DrawPair(back_, assets_.rearLayer, world_.rearLayer.X, world_.rearLayer.Y,
                    assets_.frontLayer, world_.frontLayer.X, world_.frontLayer.Y);
  assets_.sprites.DrawAll(back_, world_.sprites);
}

void GameShell::DrawHud() {
  WorldState& w = world_;
  char buf[32];
  Text(5, 0, "SCORE", kBandAccent);
  std::snprintf(buf, sizeof buf, "%9d", w.score);
  Text(1, 1, buf, kBandPlain);
  // The hi score follows the score as soon as it reaches it, in the same frame.
  if (w.score >= w.hiScore) w.hiScore = w.score;
  Text(16, 0, "HI SCORE", kBandAccent);
  std::snprintf(buf, sizeof buf, "%9d", w.hiScore);
  Text(15, 1, buf, kBandPlain);
  Text(32, 0, "LEFT", kBandAccent);
  std::snprintf(buf, sizeof buf, "%2d", w.shipsLeft);
  Text(34, 1, buf, kBandPlain);
}

// Each banner is shown for its whole count; the frame that ends it also changes the state.
// State 3 is tested before state 4, so the game-over banner begins the frame after the clear.
void GameShell::DrawBanners() {
  WorldState& w = world_;
  if (w.state == kStateStart) {
    Text(14, 13, "STAGE1 START", kBandAccent);
    if (++w.bannerFrames > kStartBannerFrames) {
      w.state = kStatePlay;
      w.bannerFrames = 0;
    }
  }
  if (w.state == kStateOver) {
    Text(15, 13, "GAME  OVER", kBandAlarm);
    if (++w.bannerFrames > kOverBannerFrames) {
      w.state = kStateTitle;
      w.bannerFrames = 0;
    }
  }
  if (w.state == kStateClear) {
    Text(14, 13, "STAGE1 CLEAR", kBandAccent);
    if (++w.bannerFrames > kClearBannerFrames) {
      w.state = kStateOver;
      w.bannerFrames = 0;
    }
  }
}

void GameShell::DrawPause() {
  Text(14, 14, "QUIT ESC KEY", kBandAccent);
  Text(14, 16, "RESET R  KEY", kBandAccent);
}

void GameShell::DrawDebug() {
  WorldState& w = world_;
  if (!w.debugOverlay) return;
  if (p_.clock.GetTickCount() - w.fpsTick > 1000u) {
    w.fps = w.fpsFrames;
    w.fpsFrames = 0;
    w.fpsTick = p_.clock.GetTickCount();
  }
  ++w.fpsFrames;
  const GameObject& ship = w.objects[0];
  const std::array<std::pair<const char*, int32_t>, 6> lines = {{
      {"FPS:", w.fps},
      {"OBJ:", w.objectCount},
      {"S P:", w.spriteCount},
      {"X:", ship.X / 32},
      {"Y:", ship.Y / 32},
      {"EVT:", w.stageClock},
  }};
  char buf[32];
  for (size_t i = 0; i < lines.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%s%d", lines[i].first, lines[i].second);
    Text(0, static_cast<int32_t>(3 + i), buf, kBandPlain);
  }
}

// ---------------------------------------------------------------------------------------------
// Title screen and game reset

void GameShell::TitleScreen() {
  WorldState& w = world_;
  MusicStop(0);  // the title screen is silent
  if (drawing_) {
    assets_.surfaces[kTitleSurface].DrawKeyed(back_, {0, 0, 168, 80}, 76, 48);
  }
  Text(9, 20, "CREATED BY ZELMORANDIX", kBandPlain);
  Text(14, 24, "PUSH BUTTON", kBandPlain);
  Text(13, 26, "GAMERANK", kBandPlain);
  char name[16];
  if (w.rank >= 1 && w.rank <= 5) {
    std::snprintf(name, sizeof name, "%s", kRankNames[static_cast<size_t>(w.rank - 1)]);
  } else {
    std::snprintf(name, sizeof name, "HARD%d", w.rank);
  }
  Text(22, 26, name, kBandAccent);

  JoyPoll(game_);
  const int32_t x = StickX(game_), y = StickY(game_);
  const bool button = Held(game_, w.shotButton) || Held(game_, w.dashButton);
  // The stick must come back to the centre, and both buttons be seen released, before either
  // acts again.
  if (x == 0 && y == 0) w.stickLatch = 0;
  if (!button) w.buttonLatch = 0;
  if (x == -1 && w.rank > 1 && !w.stickLatch) {
    PlaySound(game_, kSoundTick);
    w.stickLatch = 1;
    --w.rank;
  }
  if (x == 1 && w.rank < 99 && !w.stickLatch) {
    PlaySound(game_, kSoundTick);
    w.stickLatch = 1;
    ++w.rank;
  }
  if (button && !w.buttonLatch) {
    w.buttonLatch = 1;
    NewGame();
    w.state = kStateStart;
  }
}

void GameShell::NewGame() {
  WorldState& w = world_;
  MusicStop(0);
  MusicPlay(kTrackStage, true);
  for (SpriteSlot& spr : w.sprites) {
    spr.Visible = 0;
    spr.Level = 0;
  }
  w.frontLayer = {0, 0};
  w.rearLayer = {0, 0};
  // Every record is freed directly, without the effects of a deletion.
  for (GameObject& o : w.objects) o.Used = 0;
  w.rearLayerCount = 0;
  w.scrollSpeed = 4;
  w.state = kStateTitle;
  w.bannerFrames = 0;
  w.eventIndex = 0;
  w.stageClock = 0;
  w.stageFrame = 0;
  w.score = 0;
  w.shipsLeft = 3;
  w.objectCount = 0;
  w.spriteCount = 0;
  // The ship waits 32 pixels left of the screen, 120 down.
  CreateObject(game_, kPoolShip, kKindShip, -1024, 3840, 0, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// Keys, end, services

void GameShell::KeyDown(uint16_t key) {
  WorldState& w = world_;
  if (key == kKeyEscape) {
    if (w.state == kStatePause) {
      idleInstalled_ = false;
      terminated_ = true;
    }
    w.pausedState = w.state;
    w.state = kStatePause;
  }
  if (key == kKeyR) w.state = kStateTitle;
  if (w.state == kStatePause && key != kKeyEscape) w.state = w.pausedState;
}

void GameShell::End() {
  if (destroyed_) return;
  destroyed_ = true;
  idleInstalled_ = false;
  SaveHiScore();
}

void GameShell::SaveHiScore() {
  // A hi score that was never read is never written: the stored one survives.
  if (!hiScoreRead_ || !saveHiScore_) return;
  const int32_t mine = world_.hiScore;
  // Another run may have saved a larger hi score since this one started: that one stays.
  auto keepLarger = [mine](const std::string& now) -> std::optional<std::string> {
    const auto stored = ToInt32(now);
    if (stored && *stored > mine) return std::nullopt;
    return std::to_string(mine);
  };
  std::string error, warning;
  if (!ini_.UpdateString("env", "his", keepLarger, &error, &warning)) {
    std::fprintf(stderr, "warning: the hi score could not be saved to %s: %s\n", iniPath_.c_str(),
                 error.c_str());
  } else if (!warning.empty()) {
    std::fprintf(stderr, "warning: %s\n", warning.c_str());
  }
}

void GameShell::MusicTimer() { music_.Tick(); }

void GameShell::PlaySound(int32_t n) {
  if (log_) log_->Sound(n);
  if (soundsLoaded_ && !quiet_ && !unseen_ && n >= 0 &&
      n < static_cast<int32_t>(kSoundFiles.size()))
    p_.sound.Play(n);
}

void GameShell::MusicPlay(MusicTrack track, bool repeat) {
  if (log_) log_->MusicPlay(TrackName(track), repeat);
  if (!quiet_) music_.Play(TrackName(track), repeat);
}

void GameShell::MusicStop(int32_t fade) {
  if (log_) log_->MusicStop(fade);
  if (!quiet_) music_.Stop(fade);
}

InputState GameShell::Poll() { return p_.input.Read(); }

}  // namespace xelto
