// xelto: the game in a window, with sound, music, keyboard and joystick.
#include <string>
#include <utility>
#include <vector>

#include "frontends/window/Window.h"
#include "frontends/window/WindowGame.h"

int main(int argc, char** argv) {
  using namespace xelto;
  const WindowOptions options = ParseWindowOptions(std::vector<std::string>(argv + 1, argv + argc));
  GameFolders folders = LocateProgramFolders();
  if (options.action != WindowOptions::Action::kPlay) return AnswerWithoutPlaying(options, folders);
  SessionSetup setup;
  if (!PrepareWindowGame(options, folders, setup)) return 1;
  Window window(folders);
  const bool playback = setup.playback.has_value();
  if (!window.Open(setup.settings, playback, options, setup.saveHiScore && !playback)) return 1;
  FrameSession session(window.Devices(), std::move(setup));
  if (!session.Start()) return 1;
  window.Watch(session);
  // A replay played back makes no practice game; a practice game's replay is kept.
  WindowGame game(window, session, ReplayKeeper(folders.replays), folders.replays);
  if (!game.StartPractice(options)) {
    window.End(session);
    return 2;
  }
  game.Run();
  return window.End(session);
}
