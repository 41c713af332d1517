#include "frontends/window/WindowProgram.h"

#include <functional>
#include <memory>
#include <utility>

#include "frontends/window/Window.h"
#include "frontends/window/WindowGame.h"
#include "frontends/window/WindowOnline.h"

namespace xelto {

int RunWindowProgram(const std::vector<std::string>& args) {
  const WindowOptions options = ParseWindowOptions(args);
  GameFolders folders = LocateProgramFolders();
  if (options.action != WindowOptions::Action::kPlay) return AnswerWithoutPlaying(options, folders);
  SessionSetup setup;
  if (!PrepareWindowGame(options, folders, setup)) return 1;
  // Each game of the player's, once kept, goes on to the board's side (made once the window is).
  auto ended = std::make_shared<std::function<void(const Replay&)>>();
  if (setup.onReplay) {
    setup.onReplay = [keep = std::move(setup.onReplay), ended](const Replay& r) {
      keep(r);
      if (*ended) (*ended)(r);
    };
  }
  Window window(folders);
  const bool playback = setup.playback.has_value();
  const std::string settings = setup.settings;
  if (!window.Open(settings, playback, options, setup.saveHiScore && !playback)) return 1;
  FrameSession session(window.Devices(), std::move(setup));
  if (!session.Start()) return 1;
  window.Watch(session);
  // A replay played back sends nothing and fetches nothing.
  std::unique_ptr<WindowOnline> online;
  if (!playback) {
    online = std::make_unique<WindowOnline>(folders, settings);
    online->Start();
    *ended = [o = online.get()](const Replay& r) { o->Ended(r); };
    window.OnOnlineChanged([o = online.get()] { o->Start(); });
    if (options.daily) online->AskDaily();
  }
  // A replay played back makes no practice game; a practice game's replay is kept.
  WindowGame game(window, session, ReplayKeeper(folders.replays), folders.replays, online.get());
  if (!game.StartPractice(options)) {
    window.End(session);
    return 2;
  }
  game.Run();
  const int status = window.End(session);
  *ended = nullptr;
  return status;
}

}  // namespace xelto
