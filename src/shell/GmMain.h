// The main window: start-up, settings, the frame step, the keys the window handles, the title
// screen, the head-up display, the asset set-up and the debug overlay.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio/MusicPlayer.h"
#include "platform/Platform.h"
#include "render/FontText.h"
#include "render/Pixels.h"
#include "render/Sprites.h"
#include "shell/IniFile.h"
#include "world/GmGame.h"
#include "world/GmGlobal.h"
#include "world/GmShapes.h"

namespace xelto {

// Windows virtual-key codes the window handles itself.
inline constexpr uint16_t kVkEscape = 27;
inline constexpr uint16_t kVkR = 82;

// The font's picture among the surfaces.
inline constexpr int32_t kFontSurface = 0;

// Everything loaded at start-up that lives until the end.
struct GmAssets {
  std::array<Surface, kSurfaceCount> GmSurfaces;
  SpriteRegistry GmSprites;
  BgLayer GmBgFront, GmBgBack;
};

class TFrm_main final : private IGmServices {
 public:
  // `iniPath` is the settings file (beside the program file); every other data file is opened
  // relative to the working directory.
  TFrm_main(Platform& platform, std::string iniPath);
  ~TFrm_main() override;
  TFrm_main(const TFrm_main&) = delete;
  TFrm_main& operator=(const TFrm_main&) = delete;

  // While the window is created: the music player loads its three tracks.
  void FormCreate();
  // Reads the settings and sets everything up; true when the frame step was installed.
  bool DDDD1Init();
  // One frame.
  void AppIdle();
  // One frame of the rules alone: nothing drawn or shown, no sound effect, no pacing (a practice
  // start, a rewind's re-run of recorded frames). The music player still gets its calls unless
  // quiet.
  void StepUnseen();
  // A game started at the world's rank, as the title screen's button starts one.
  void StartGame();
  // True: neither sound effects nor the music's calls reach the devices (a rewind's frames,
  // shown backwards, while the music plays on). The call log still gets them.
  void SetQuiet(bool on) { quiet_ = on; }
  // What practice changes in the rules; normal play never sets it.
  GmPracticeRules& PracticeRules() { return game_.practice; }
  // A key press (auto-repeat included), as a Windows virtual-key code.
  void FormKeyDown(uint16_t key);
  // The end of the program: writes the hi score back (only if it was read). Runs once; later
  // calls do nothing.
  void FormDestroy();
  // Writes the hi score back now (only if it was read), as the end of the program does: for
  // front ends whose program has no end of its own (a page is closed without warning).
  void SaveHiScore();
  // The music player's 10 ms timer.
  void MusicTimer();

  // The frame step is installed and the program has not been told to end.
  bool Running() const { return idleInstalled_ && !terminated_; }
  bool Terminated() const { return terminated_; }

  GmWorld& World() { return world_; }
  const GmWorld& World() const { return world_; }
  const GmStage& Stage() const { return stage_; }
  const BackBuffer& Back() const { return back_; }
  const GmAssets& Assets() const { return assets_; }
  // The 8 x 8 font the texts are drawn in.
  const Surface& Font() const { return assets_.GmSurfaces[kFontSurface]; }
  MusicPlayer& Music() { return music_; }
  // The last start-up error shown, if any.
  const std::string& StartupError() const { return startupError_; }

  void SetCallLog(ICallLog* log) { log_ = log; }
  // The stage file's fingerprint, taken when it was loaded.
  uint64_t StageFingerprint() const { return stageFingerprint_; }
  // A replay played back is not the player's game: its score is never saved as the hi score.
  void SetSaveHiScore(bool on) { saveHiScore_ = on; }
  // Leaves out the drawing in AppIdle (for searches that only need the game's rules); the
  // picture then stays black.
  void SetDrawing(bool on) {
    drawing_ = on;
    if (!on) back_.Fill(0);
  }

 private:
  // IGmServices: what the behaviours call.
  void PlaySound(int32_t n) override;
  void MusicPlay(GmTrack track, bool repeat) override;
  void MusicStop(int32_t fade) override;
  InputState Poll() override;

  bool ReadInt(std::string_view section, std::string_view key, int32_t& out);
  bool ReadSwitch(std::string_view section, std::string_view key) const;

  void InitSurfaces();
  void InitSprites();
  void InitBG();
  bool InitStage();
  void InitSounds();

  void RunState();
  void TitleMain();
  void GameReset();
  void DrawPlayfield();
  void DrawHud();
  void DrawBanners();
  void DrawPause();
  void DrawDebug();
  void Text(int32_t col, int32_t row, std::string_view text, int32_t band);
  void Pace();

  Platform& p_;
  std::string iniPath_;
  TIniFile FIni;
  GmWorld world_{};
  GmStage stage_{};
  GmGame game_;
  GmAssets assets_;
  BackBuffer back_{};
  // The head-up display's two rows of text, and the score, hi score and ships they show.
  TextStrip hud_{2};
  std::optional<std::array<int32_t, 3>> hudShown_;
  MusicPlayer music_;
  ICallLog* log_ = nullptr;
  uint64_t stageFingerprint_ = 0;
  std::string startupError_;
  bool hiScoreRead_ = false;
  bool idleInstalled_ = false;
  bool terminated_ = false;
  bool destroyed_ = false;
  bool soundsLoaded_ = false;
  bool drawing_ = true;
  bool quiet_ = false;
  bool unseen_ = false;
  bool saveHiScore_ = true;
};

}  // namespace xelto
