// The main window: start-up, settings, the frame step, the keys the window handles, the title
// screen, the head-up display, the asset set-up and the debug overlay.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "audio/MusicPlayer.h"
#include "files/IniFile.h"
#include "platform/Platform.h"
#include "render/Pixels.h"
#include "render/Sprites.h"
#include "world/Game.h"
#include "world/Shapes.h"
#include "world/World.h"

namespace xelto {

// Windows virtual-key codes the window handles itself.
inline constexpr uint16_t kKeyEscape = 27;
inline constexpr uint16_t kKeyR = 82;

// The font's picture among the surfaces.
inline constexpr int32_t kFontSurface = 0;

// Everything loaded at start-up that lives until the end.
struct GameAssets {
  std::array<Surface, kSurfaceCount> surfaces;
  SpriteRegistry sprites;
  BgLayer frontLayer, rearLayer;
};

class GameShell final : private GameServices {
 public:
  // `iniPath` is the settings file (beside the program file); every other data file is opened
  // relative to the working directory.
  GameShell(Platform& platform, std::string iniPath);
  ~GameShell() override;
  GameShell(const GameShell&) = delete;
  GameShell& operator=(const GameShell&) = delete;

  // While the window is created: the music player loads its three tracks.
  void LoadMusic();
  // Reads the settings and sets everything up; true when the frame step was installed.
  bool Start();
  // One frame.
  void Frame();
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
  PracticeRules& Practice() { return game_.practice; }
  // A key press (auto-repeat included), as a Windows virtual-key code.
  void KeyDown(uint16_t key);
  // The end of the program: writes the hi score back (only if it was read). Runs once; later
  // calls do nothing.
  void End();
  // Writes the hi score back now (only if it was read), as the end of the program does: for
  // front ends whose program has no end of its own (a page is closed without warning).
  void SaveHiScore();
  // The music player's 10 ms timer.
  void MusicTimer();

  // The frame step is installed and the program has not been told to end.
  bool Running() const { return idleInstalled_ && !terminated_; }
  bool Terminated() const { return terminated_; }

  WorldState& World() { return world_; }
  const WorldState& World() const { return world_; }
  const StageScript& Stage() const { return stage_; }
  const BackBuffer& Back() const { return back_; }
  const GameAssets& Assets() const { return assets_; }
  // The 8 x 8 font the texts are drawn in.
  const Surface& Font() const { return assets_.surfaces[kFontSurface]; }
  MusicPlayer& Music() { return music_; }
  // The last start-up error shown, if any.
  const std::string& StartupError() const { return startupError_; }

  void SetCallLog(ICallLog* log) { log_ = log; }
  // The stage file's fingerprint, taken when it was loaded.
  uint64_t StageFingerprint() const { return stageFingerprint_; }
  // A replay played back is not the player's game: its score is never saved as the hi score.
  void SetSaveHiScore(bool on) { saveHiScore_ = on; }
  // Leaves out the drawing in Frame (for searches that only need the game's rules); the
  // picture then stays black.
  void SetDrawing(bool on) {
    drawing_ = on;
    if (!on) back_.Fill(0);
  }

 private:
  // GameServices: what the behaviours call.
  void PlaySound(int32_t n) override;
  void MusicPlay(MusicTrack track, bool repeat) override;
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
  void TitleScreen();
  void NewGame();
  void DrawPlayfield();
  void DrawHud();
  void DrawBanners();
  void DrawPause();
  void DrawDebug();
  void Text(int32_t col, int32_t row, std::string_view text, int32_t band);
  void Pace();

  Platform& p_;
  std::string iniPath_;
  IniFile ini_;
  WorldState world_{};
  StageScript stage_{};
  Game game_;
  GameAssets assets_;
  BackBuffer back_{};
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
