// The one owner of a running game: its start-up, every frame in one order, and its end. Each
// front end (the window, xelto-sim, the bot, the benchmarks) is a thin driver: it makes the
// devices, hands the session what the player did in a frame and takes out what the frame made.
//
//   FrameSession session(devices, setup);
//   if (!session.Start()) ...                       // said already, through the message box
//   while (session.Running() && <the player's input for the frame> && session.RunFrame(input)) {
//     <show or write what the frame made: Picture(), Calls(), World()>
//   }
//   session.End();                                  // the replay completed, the hi score saved
//
// One frame, RunFrame, in this order:
//   1. the frame's keys, one by one, to the window's key handler, until one ends the program (Esc
//      on the pause screen): then the frame does not run and RunFrame returns false;
//   2. the input state, latched for the frame: every poll of the game reads it;
//   3. the music player's 10 ms timer, once for every 10 ms the platform clock has moved on;
//   4. the recorder sees the world the frame step will find, and the frame's input;
//   5. the frame step Frame: the game's update, the picture, the present;
//   6. the recorder sees the world after it, and hands on a game that ended;
//   7. a replay played back checks the state against its hashes.
// Steps 1 and 3 touch nothing in common: the keys change only the game state, the timer only the
// music player (which makes no call the game's trace shows). So the window, which used to take
// the keys first, and the headless runner, which took the timer first, play the same game and the
// same music in this one order (tests/session shows it frame by frame).
//
// What lies between a driver and the session, and what plugs in there:
//   - a screen of the shell over the frozen game (options, a menu) is a frame in which the driver
//     does not call RunFrame: Picture() is the last frame's, to draw over and present;
//   - a save state is a copy of World(); assigning one back restores it (a rewind re-runs
//     recorded FrameInputs from there);
//   - Calls() are the sound and music calls of the last frame, for a trace or a second output.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "audio/MusicPlayer.h"
#include "files/InputScript.h"
#include "platform/Platform.h"
#include "shell/GameShell.h"
#include "shell/Replays.h"

namespace xelto {

// One sound or music call that the game made in a frame (the trace's E lines).
struct FrameCall {
  enum class Kind { Sound, Play, Stop };
  Kind kind = Kind::Sound;
  int32_t value = 0;  // the sound's number, or the fade
  std::string track;  // Play: the track's name
  bool repeat = false;
  bool operator==(const FrameCall&) const = default;
};

class FrameSession;

// How a session plays: from which settings, whether the hi score is kept, and where its games go.
struct SessionSetup {
  SessionSetup() = default;
  explicit SessionSetup(std::string settingsFile) : settings(std::move(settingsFile)) {}

  // The settings file; every other data file is read from the working folder.
  std::string settings;
  // False: the hi score is never written back (the shipped default settings, read-only).
  bool saveHiScore = true;
  // A replay to play instead of the player's input: its keys and input are the frames', the
  // player's are not handed to the game, and its score is never saved as the hi score.
  std::optional<Replay> playback;
  // Runs once the game has started (and a replay been prepared), before the first frame: makes
  // a practice game's start state (in unseen frames, which take nothing of a replay). False
  // with the reason, which ends the start.
  std::function<bool(FrameSession&, std::string* error)> beforeFirstFrame;
  // When set, every game played is recorded and handed here once it has ended (the end of the
  // program included).
  std::function<void(const Replay&)> onReplay;
};

// How a frame runs. Seen: as in play. Quiet: drawn and shown, but neither the sound effects nor
// the music's calls reach the devices (a rewind's frames, shown backwards). Unseen: the rules
// alone, nothing drawn or shown, no sound effect (a re-run of recorded frames, a practice
// start); the music's calls reach the player unless the game is quiet (GameShell::SetQuiet).
// Only seen frames run the music's timer: it stands still through the others.
enum class FrameMode { kSeen, kQuiet, kUnseen };

class FrameSession final : private ICallLog {
 public:
  // `devices` are the machine's; the session reads the input itself only to set it up again
  // (IInputDevice::Reinit): the game reads the input handed to RunFrame.
  FrameSession(Platform& devices, SessionSetup setup);
  ~FrameSession() override;
  FrameSession(const FrameSession&) = delete;
  FrameSession& operator=(const FrameSession&) = delete;

  // The game's start-up (settings, pictures, stage, sounds) and a replay's preparation. False on
  // a start-up error, already shown by the message box. After a failed start the driver decides
  // whether End runs: the headless runner ends as the program always has (the hi score written
  // back if it was read), the window leaves the settings file alone.
  bool Start();

  // Runs one frame with the player's input (see above). False when it did not run: the program
  // ended (by a key of this frame, or earlier), or a replay has no frame left.
  bool RunFrame(const FrameInput& player, FrameMode mode = FrameMode::kSeen);

  // False: the games played are not recorded as the player's (a practice game keeps its own
  // record). Only a seen frame is ever recorded.
  void SetRecording(bool on) { recording_ = on; }

  // The end of the program: the game being recorded is completed and handed on, the hi score is
  // written back. Runs once; later calls do nothing. Safe from a handler of a lost display.
  void End();

  // More frames may run: started, not ended by the game, and no replay finished or out of sync.
  bool Running() const;
  // The game is paused, or an Esc among `keys` (those waiting for the next frame) pauses it: a
  // front end that pauses the game for the player must then add none (a second Esc ends it).
  bool Pausing(const std::vector<uint16_t>& keys) const;
  // The program's status so far: 0, or 1 once a replay went out of sync (said by the box).
  int Status() const { return status_; }
  // The frames run and shown (unseen frames are not counted).
  int64_t FramesRun() const { return framesRun_; }

  // What the last frame made.
  const BackBuffer& Picture() const { return frm_.Back(); }
  std::span<const FrameCall> Calls() const { return calls_; }
  // The whole game state: a copy is a save state.
  WorldState& World() { return frm_.World(); }
  const WorldState& World() const { return frm_.World(); }
  // The main window's rules (the frame step, the keys, the settings read at start-up).
  GameShell& Shell() { return frm_; }
  // The replay being played back, or null.
  const ReplayPlayback* Playback() const { return playback_.get(); }

 private:
  // The input the game reads: the frame's, handed in by the driver.
  class FrameInputDevice final : public IInputDevice {
   public:
    explicit FrameInputDevice(IInputDevice& device) : device_(device) {}
    void Reinit() override {
      device_.Reinit();
      state = {};
    }
    InputState Read() override { return state; }
    InputState state{};

   private:
    IInputDevice& device_;
  };

  // ICallLog: the calls of the frame.
  void Sound(int32_t n) override;
  void MusicPlay(std::string_view name, bool repeat) override;
  void MusicStop(int32_t fade) override;

  void HandleKeys(const std::vector<uint16_t>& keys);
  void Step(const FrameInput& in, FrameMode mode);
  void Fail(const std::string& error);

  Platform& devices_;
  SessionSetup setup_;
  FrameInputDevice input_;
  Platform game_;  // the devices as the game sees them: the input is the frame's
  GameShell frm_;
  std::unique_ptr<ReplayPlayback> playback_;
  std::unique_ptr<ReplayRecorder> recorder_;
  TenMsTimer timer_;
  std::vector<FrameCall> calls_;
  std::vector<uint16_t> keys_;  // the keys handled in this frame, as the recorder keeps them
  int64_t framesRun_ = 0;
  int status_ = 0;
  bool started_ = false;
  bool ended_ = false;
  bool recording_ = true;
};

}  // namespace xelto
