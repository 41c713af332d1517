// The main window: start-up, settings, the frame step, the keys the window handles, the title
// screen, the head-up display, the asset set-up and the debug overlay.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/MusicPlayer.h"
#include "files/IniFile.h"
#include "platform/KeyCodes.h"
#include "platform/Platform.h"
#include "render/FontText.h"
#include "render/Pixels.h"
#include "render/Sprites.h"
#include "world/Game.h"
#include "world/Shapes.h"
#include "world/World.h"

namespace xelto {

// The font's picture among the surfaces.
inline constexpr int32_t kFontSurface = 0;

// Everything loaded at start-up that lives until the end.
struct GameAssets {
  std::array<Surface, kSurfaceCount> surfaces;
  SpriteRegistry sprites;
  BgLayer frontLayer, rearLayer;
};

// A game that runs the rules alone, as a verifier re-plays a replay: nothing is read from files
// (the stage comes with it), nothing is drawn, sounded or saved. The settings are the game's
// defaults (buttons 0 and 1, rank 1, no switch); a replay brings its own.
struct RulesOnly {
  StageScript stage;
  uint64_t stageFingerprint = 0;
};

class GameShell final {
 public:
  // `iniPath` is the settings file (beside the program file); every other data file is opened
  // relative to the working directory.
  GameShell(Platform& platform, std::string iniPath);
  ~GameShell();
  GameShell(const GameShell&) = delete;
  GameShell& operator=(const GameShell&) = delete;

  // While the window is created: the music player loads its three tracks.
  void LoadMusic();
  // Reads the settings and sets everything up; true when the frame step was installed.
  bool Start();
  // Sets up a game of the rules alone (no file is read, no music loaded); the frame step is
  // installed.
  void StartRulesOnly(const RulesOnly& rules);
  // One frame with the player's input: the rules, the picture, the present, then the frame's
  // sounds and music.
  void Frame(const InputState& input);
  // One frame of the rules alone: nothing drawn or shown, no sound effect, no pacing (a practice
  // start, a rewind's re-run of recorded frames). The music player still gets its calls unless
  // quiet.
  void StepUnseen(const InputState& input);
  // A game started at the world's rank, as the title screen's button starts one.
  void StartGame();
  // The game being played is given up (a fault inside its frame): back to the title screen, the
  // music stopped, the frame's sounds forgotten.
  void AbandonGame();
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

  // The sounds and music of the last frame, in the order the rules asked for them.
  std::span<const Effect> Effects() const { return game_.effects; }
  // A frame that does not run leaves no sounds or music behind.
  void ForgetEffects() { game_.effects.clear(); }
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
  void RunRules(const InputState& input);
  void PlayEffects();

  Platform& p_;
  std::string iniPath_;
  IniFile ini_;
  WorldState world_{};
  StageScript stage_{};
  Game game_;
  GameAssets assets_;
  BackBuffer back_{};
  // The head-up display's two rows of text, and the score, hi score and ships they show.
  TextStrip hud_{2};
  std::optional<std::array<int32_t, 3>> hudShown_;
  MusicPlayer music_;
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
  bool rulesOnly_ = false;
  bool saveHiScore_ = true;
};

}  // namespace xelto
