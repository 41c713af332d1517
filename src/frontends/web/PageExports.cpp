// The page's program: what the page's script calls, and the game's start on its animation
// frames. Built for the page alone, as a source of its program (never of a library the linker
// could leave out).
#include "frontends/web/PageExports.h"

#include <emscripten.h>
#include <emscripten/html5.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backends/web/WebKeys.h"
#include "backends/web/WebPlatform.h"
#include "files/GameFolders.h"
#include "files/IniFile.h"
#include "files/InputScript.h"
#include "files/OnlineSettings.h"
#include "frontends/headless/HeadlessRun.h"
#include "frontends/web/PageGame.h"
#include "frontends/web/PageOnline.h"
#include "lib/FileIo.h"
#include "lib/StrToInt.h"
#include "practice/Theatre.h"
#include "shell/Replays.h"

namespace xelto {
namespace {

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
  std::string settings;           // the player's settings file
  std::filesystem::path replays;  // the kept replays
  std::string answer;             // the text handed back to the page's script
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

// Where a replay handed to the page is put for the game to read.
constexpr const char* kHandedReplay = "/tmp/handed.xrp";

// A hi score another tab saved (or the storage holds besides the settings file): kept in the
// settings file when it is larger than the file's.
void MergeHiScore(const std::string& settings, int32_t hi) {
  if (hi <= 0) return;
  IniFile ini(settings);
  std::string error;
  const bool ok = ini.UpdateString(
      "env", "his",
      [hi](const std::string& now) -> std::optional<std::string> {
        const auto stored = ToInt32(now);
        if (stored && *stored >= hi) return std::nullopt;
        return std::to_string(hi);
      },
      &error);
  if (!ok)
    std::fprintf(stderr, "xelto: warning: the hi score could not be kept: %s\n", error.c_str());
}

const char* Answer(std::string text) {
  gPage->answer = std::move(text);
  return gPage->answer.c_str();
}

}  // namespace

extern "C" {

// A key went down or up: `code` names its place, `vk` is its Windows virtual-key code (the
// browser's keyCode), `repeat` is set for the keyboard's auto-repeat, `modifiers` the Shift (1),
// Ctrl (2), Alt (4) and Meta (8) held. 1 when the game takes the key (the page then keeps it from
// the browser), 2 when it started a new run, 0 otherwise.
EMSCRIPTEN_KEEPALIVE int xelto_key(const char* code, int vk, int down, int repeat, int modifiers) {
  if (!gPage || !gPage->game) return 0;
  const bool mapped = gPage->input.Key(code, down != 0);
  if (!down) {
    gPage->game->KeyUp(KeyCodeOfCode(code));
    return mapped && !gPage->game->Ended();
  }
  const auto answer =
      gPage->game->KeyDown(vk > 0 && vk < 256 ? static_cast<uint16_t>(vk) : 0, repeat != 0,
                           KeyCodeOfCode(code), static_cast<uint32_t>(modifiers));
  if (answer == PageGame::KeyAnswer::kRestarted) return 2;
  return answer == PageGame::KeyAnswer::kUsed ? 1 : 0;
}

// The page's touch controls: the stick (-1, 0, 1 on each axis) and the buttons held.
EMSCRIPTEN_KEEPALIVE void xelto_touch(int sx, int sy, int buttons) {
  if (gPage) gPage->input.Touch(InputState{sx, sy, static_cast<uint32_t>(buttons)});
}

// The page was hidden, or the window lost the focus.
EMSCRIPTEN_KEEPALIVE void xelto_hidden() {
  if (!gPage || !gPage->game) return;
  gPage->input.ReleaseAll();
  gPage->input.Touch({});
  gPage->game->Hidden();
}

// The page may be closed now: what the game would keep at its end is kept now.
EMSCRIPTEN_KEEPALIVE void xelto_save_now() {
  if (gPage && gPage->game) gPage->game->SaveNow();
}

// Another tab kept a hi score: the settings file keeps the larger.
EMSCRIPTEN_KEEPALIVE void xelto_merge_hi_score(int hi) {
  if (gPage) MergeHiScore(gPage->settings, hi);
}

// The hi score the settings file holds, -1 when it has none.
EMSCRIPTEN_KEEPALIVE int xelto_saved_hi_score() {
  if (!gPage) return -1;
  return ToInt32(IniFile(gPage->settings).ReadString("env", "his", "")).value_or(-1);
}

// Plays the replay at kHandedReplay (dropped onto the page, or fetched from its address) in the
// theatre; "" or the reason it cannot.
EMSCRIPTEN_KEEPALIVE const char* xelto_play_replay() {
  if (!gPage || !gPage->game) return "the game has not started";
  std::string why;
  const auto text = ReadFileOf(FileKind::kReplay, kHandedReplay, &why);
  std::remove(kHandedReplay);
  Replay r;
  if (!text || !ParseReplay(*text, r, &why)) return Answer(why);
  if (!gPage->game->Watch(std::move(r), &why)) return Answer(why);
  return "";
}

// The kept replays, as the theatre lists them: a JSON array, the most recent first.
EMSCRIPTEN_KEEPALIVE const char* xelto_replays() {
  if (!gPage || !gPage->game || !gPage->game->World()) return "[]";
  std::string out = "[";
  for (const TheatreEntry& t : TheatreEntries(gPage->replays, gPage->game->StageFingerprint())) {
    if (out.size() > 1) out += ",";
    out += "{\"name\":" + JsonQuoted(t.path.filename().string()) +
           ",\"when\":" + JsonQuoted(t.when) + ",\"score\":" + std::to_string(t.score) +
           ",\"rank\":" + std::to_string(t.rank) + ",\"frames\":" + std::to_string(t.frames) +
           ",\"cleared\":" + (t.cleared ? "true" : "false") +
           ",\"practice\":" + (t.practice ? "true" : "false") +
           ",\"refused\":" + JsonQuoted(t.refused) + "}";
  }
  return Answer(out + "]");
}

// The state of the game, for the page and its tests: frames run, the state, score, hi score,
// the ship's place in pixels, and what the shell is doing (a screen open, practice, a replay in
// the theatre: "watched" is none, playing, done, left or refused for the last replay handed to
// the page, "final" the hash of the game state after its last frame once done).
EMSCRIPTEN_KEEPALIVE const char* xelto_state() {
  if (!gPage || !gPage->game || !gPage->game->World()) return "{}";
  const PageGame& game = *gPage->game;
  const WorldState& w = *game.World();
  const GameObject& ship = w.objects[0];
  constexpr const char* kWatched[] = {"none", "playing", "done", "left", "refused"};
  const Theatre* t = game.Playing();
  const InputState in = gPage->input.Read();  // the keys, pads and touch of the last frame
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "{\"frames\":%lld,\"state\":%d,\"score\":%d,\"hi\":%d,\"left\":%d,\"rank\":%d,"
                "\"ship\":%d,\"x\":%d,\"y\":%d,\"ended\":%d,\"screen\":%d,\"practice\":%d,"
                "\"playback\":%d,\"watched\":\"%s\",\"final\":\"%016llx\",\"replayFrame\":%lld,"
                "\"replayFrames\":%lld,\"paused\":%d,\"fast\":%d,\"in\":[%d,%d,%u]}",
                static_cast<long long>(game.Frames()), w.state, w.score, w.hiScore, w.shipsLeft,
                w.rank, ship.Used, ship.X / 32, ship.Y / 32, game.Ended() ? 1 : 0,
                game.ScreenOpen() ? 1 : 0, game.Practising() ? 1 : 0, game.Watching() ? 1 : 0,
                kWatched[static_cast<int>(game.WatchState())],
                static_cast<unsigned long long>(game.WatchedFinal()),
                static_cast<long long>(t && t->Active() ? t->FrameNo() : 0),
                static_cast<long long>(t && t->Active() ? t->Frames() : 0),
                t && t->Active() && t->Paused() ? 1 : 0, t && t->Active() && t->Fast() ? 1 : 0,
                in.sx, in.sy, in.buttons);
  return Answer(buf);
}

// The settings file's [online] (the board's address, the player's name, the token it issued):
// {"server", "name", "token"}.
EMSCRIPTEN_KEEPALIVE const char* xelto_online() {
  if (!gPage) return "{}";
  return Answer(OnlineSettingsJson(gPage->settings));
}

// The name the player's games are sent under ("" for none); "" or why it was not kept.
EMSCRIPTEN_KEEPALIVE const char* xelto_set_online_name(const char* name) {
  if (!gPage) return "the game has not started";
  std::string why;
  if (!SetOnlineName(gPage->settings, name ? name : "", &why)) return Answer(why);
  return "";
}

// Keeps the token the board issued for the player's name; "" or why it was not kept.
EMSCRIPTEN_KEEPALIVE const char* xelto_keep_token(const char* token) {
  if (!gPage) return "the game has not started";
  std::string why;
  if (!SaveOnlineToken(gPage->settings, token ? token : "", &why)) return Answer(why);
  return "";
}

}  // extern "C"

PageArguments ReadPageArguments(int argc, char** argv) {
  PageArguments a;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--timedemo") == 0) a.timedemo = true;
    if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) a.stopAfter = std::atoll(argv[++i]);
    if (std::strcmp(argv[i], "--hi") == 0 && i + 1 < argc) {
      a.storedHi = ToInt32(argv[++i]).value_or(0);
    }
  }
  return a;
}

namespace {

// What the script is told of a game that ended: its replay and whether the board could list it.
void TellGameEnded(const Replay& r) {
  const auto why = WhyNotSentFromPage(r);
  const std::string about =
      "{\"score\":" + std::to_string(r.score) + ",\"rank\":" + std::to_string(r.rank) +
      ",\"frames\":" + std::to_string(r.frames) + ",\"date\":" + JsonQuoted(r.date) +
      ",\"notSent\":" + JsonQuoted(why.value_or("")) + "}";
  page::GameEnded(FormatReplay(r), about);
}

PageGame::Hooks PageHooks() {
  PageGame::Hooks hooks;
  hooks.latch = [] {
    gPage->input.Latch();
    return gPage->input.Read();
  };
  hooks.padButtons = [] { return gPage->input.PadButtons(); };
  hooks.padStick = [] { return gPage->input.PadStick(); };
  // Backspace, or the standard pad's left shoulder.
  hooks.rewindHeld = [] {
    return gPage->input.Held(42) || (gPage->input.PadButtons() >> 9 & 1u) != 0;
  };
  hooks.filesChanged = [] { page::FilesChanged(); };
  hooks.gameEnded = TellGameEnded;
  hooks.levels = [](int32_t music, int32_t effects) { page::Levels(music, effects); };
  hooks.options.setScale = [](int32_t factor) { return page::Scale(factor); };
  hooks.options.mostScale = [] { return page::MostScale(); };
  hooks.options.fullScreen = [] { return page::FullScreen(); };
  hooks.options.toggleFullScreen = [] { page::ToggleFullScreen(); };
  return hooks;
}

}  // namespace

int RunPage(const PageArguments& args) {
  static Page page;
  gPage = &page;
  if (::chdir(kDataFolder) != 0) {
    page.box.Error("the game's data is missing from the page");
    return 1;
  }
  if (args.timedemo) {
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
  page.settings = f.settings.string();
  page.replays = f.replays;
  if (saveHiScore) MergeHiScore(page.settings, args.storedHi);
  page.game = std::make_unique<PageGame>(page.devices, std::move(f), saveHiScore, PageHooks());
  page.game->OnWatched([](uint64_t hash) { page::Watched(hash); });
  page.input.SetMaps([](std::span<const uint8_t> held) { return gPage->game->Keyboard(held); },
                     [](const InputState& pad) { return gPage->game->Pad(pad); });
  page.game->StopAfter(args.stopAfter);
  page.game->Start();
  emscripten_request_animation_frame_loop(&AnimationFrame, nullptr);
  return 0;
}

}  // namespace xelto
