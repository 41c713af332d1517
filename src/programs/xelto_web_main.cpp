// xelto in the browser: the game driven by the page's animation frames, its data bundled with the
// page, the player's settings and replays kept in the browser's storage.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "backends/web/WebKeys.h"
#include "backends/web/WebPlatform.h"
#include "files/GameFolders.h"
#include "files/InputScript.h"
#include "frontends/headless/HeadlessRun.h"
#include "frontends/web/PageGame.h"
#include "shell/Replays.h"

namespace {

using namespace xelto;

// The page's file system: the game's data as bundled with the page, and the player's files, which
// the page keeps in the browser's storage (IndexedDB).
constexpr const char* kDataFolder = "/game";
constexpr const char* kPlayerFolder = "/save";
// The committed rank-3 clear, bundled for the timedemo, played from rank setting 1 as its test
// plays it.
constexpr const char* kTimedemoInput = "/game/timedemo/clear_rank3.txt";
constexpr const char* kTimedemoSettings = "/tmp/timedemo.ini";

struct Page {
  WebDisplay display;
  WebInput input;
  WebSound sound;
  WebMusic music;
  WebClock clock;
  WebMessageBox box;
  Platform devices{display, input, sound, music, clock, box};
  std::unique_ptr<PageGame> game;
  std::string answer;  // the text handed back to the page's script
};

Page* gPage = nullptr;

EM_BOOL AnimationFrame(double now, void*) {
  gPage->game->AnimationFrame(now);
  gPage->display.Show();
  return EM_TRUE;
}

// ?timedemo: the committed clear as fast as it runs, timed around the frame steps alone as
// xelto-sim --timedemo times them.
void Timedemo() {
  std::FILE* f = std::fopen(kTimedemoSettings, "w");
  if (f) {
    std::fputs("[button]\nshot=0\ndash=1\n[env]\nhis=0\ngamelv=1\n", f);
    std::fclose(f);
  }
  std::vector<FrameInput> input;
  std::string error;
  if (!LoadInputScript(kTimedemoInput, input, &error)) {
    page::Timedemo("timedemo: " + error);
    return;
  }
  HeadlessRun run(kTimedemoSettings);
  if (!run.Start()) {
    page::Timedemo("timedemo: the game did not start");
    return;
  }
  double stepMs = 0.0;
  for (const FrameInput& in : input) {
    const double t0 = emscripten_get_now();
    const bool ran = run.Step(in);
    stepMs += emscripten_get_now() - t0;
    if (!ran) break;
  }
  const int64_t frames = run.FramesRun();
  const uint64_t hash = StateHash(run.World());
  run.Finish();
  gPage->display.Present(run.Picture());
  gPage->display.Show();
  const double seconds = stepMs / 1000.0;
  char line[160];
  std::snprintf(line, sizeof line, "timedemo: %lld frames in %.3f s = %.1f fps; final %016" PRIx64,
                static_cast<long long>(frames), seconds,
                seconds > 0 ? static_cast<double>(frames) / seconds : 0.0, hash);
  page::Timedemo(line);
}

}  // namespace

extern "C" {

// A key went down or up: `code` names its place, `vk` is its Windows virtual-key code (the
// browser's keyCode), `repeat` is set for the keyboard's auto-repeat. 1 when the game uses the
// key (the page then keeps it from scrolling), 2 when it started a new run, 0 otherwise.
EMSCRIPTEN_KEEPALIVE int xelto_key(const char* code, int vk, int down, int repeat) {
  if (!gPage || !gPage->game) return 0;
  const bool mapped = gPage->input.Key(code, down != 0);
  if (!down) return mapped;
  const auto answer = gPage->game->KeyDown(vk > 0 && vk < 256 ? static_cast<uint16_t>(vk) : 0,
                                           repeat != 0, KeyCodeOfCode(code));
  if (answer == PageGame::KeyAnswer::kRestarted) return 2;
  return mapped || answer == PageGame::KeyAnswer::kUsed;
}

// The page was hidden, or the window lost the focus.
EMSCRIPTEN_KEEPALIVE void xelto_hidden() {
  if (!gPage || !gPage->game) return;
  gPage->input.ReleaseAll();
  gPage->game->Hidden();
}

// The page is being closed or put away.
EMSCRIPTEN_KEEPALIVE void xelto_page_hidden_for_good() {
  if (gPage && gPage->game) gPage->game->SaveNow();
}

// Plays the replay at `path` (a file dropped onto the page); "" or the reason it cannot.
EMSCRIPTEN_KEEPALIVE const char* xelto_play_replay(const char* path) {
  if (!gPage || !gPage->game) return "not started";
  Replay r;
  std::string error;
  if (!LoadReplay(path, r, &error)) {
    gPage->answer = error;
    return gPage->answer.c_str();
  }
  gPage->game->Start(std::move(r));
  return "";
}

// The state of the game, for the page's tests: frames run, the state, score, hi score and the
// ship's place in pixels.
EMSCRIPTEN_KEEPALIVE const char* xelto_state() {
  if (!gPage || !gPage->game || !gPage->game->World()) return "{}";
  const PageGame& game = *gPage->game;
  const WorldState& w = *game.World();
  const GameObject& ship = w.objects[0];
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "{\"frames\":%lld,\"state\":%d,\"score\":%d,\"hi\":%d,\"left\":%d,\"rank\":%d,"
                "\"ship\":%d,\"x\":%d,\"y\":%d,\"playback\":%d,\"ended\":%d}",
                static_cast<long long>(game.Frames()), w.state, w.score, w.hiScore, w.shipsLeft,
                w.rank, ship.Used, ship.X / 32, ship.Y / 32, game.Playback() ? 1 : 0,
                game.Ended() ? 1 : 0);
  gPage->answer = buf;
  return gPage->answer.c_str();
}

}  // extern "C"

int main(int argc, char** argv) {
  static Page page;
  gPage = &page;
  bool timedemo = false;
  int64_t stopAfter = -1;  // --frames N: the page stops after frame N (for tests and pictures)
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--timedemo") == 0) timedemo = true;
    if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) stopAfter = std::atoll(argv[++i]);
  }
  if (::chdir(kDataFolder) != 0) {
    page.box.Error("the game's data is missing from the page");
    return 1;
  }
  if (timedemo) {
    Timedemo();
    return 0;
  }
  GameFolders f;
  f.data = kDataFolder;
  f.defaults = std::string(kDataFolder) + "/data/Xelto.ini";
  f.settings = std::string(kPlayerFolder) + "/Xelto.ini";
  f.replays = std::string(kPlayerFolder) + "/replays";
  bool saveHiScore = true;
  std::string error;
  if (!MakeSettingsIfMissing(f, &error)) {
    std::fprintf(stderr,
                 "xelto: warning: %s; playing the default settings, the hi score is not saved\n",
                 error.c_str());
    f.settings = f.defaults;
    saveHiScore = false;
  }
  PageGame::Hooks hooks;
  hooks.latch = [] {
    gPage->input.Latch();
    return gPage->input.Read();
  };
  hooks.padButtons = [] { return gPage->input.PadButtons(); };
  hooks.filesChanged = [] { page::FilesChanged(); };
  page.game = std::make_unique<PageGame>(page.devices, std::move(f), saveHiScore, std::move(hooks));
  page.input.SetMaps([](std::span<const uint8_t> held) { return gPage->game->Keyboard(held); },
                     [](const InputState& pad) { return gPage->game->Pad(pad); });
  page.game->StopAfter(stopAfter);
  page.game->Start();
  emscripten_request_animation_frame_loop(&AnimationFrame, nullptr);
  return 0;
}
