// xelto-sim: the game without a window, a sound device or pacing. It runs the same start-up and
// frame step as the game and writes what happened as a text trace.
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frontends/headless/HeadlessRun.h"
#include "shell/InputScript.h"
#include "frontends/headless/Trace.h"
#include "shell/GameFolders.h"
#include "shell/GmMain.h"

namespace {

using namespace xelto;

struct Shot {
  int64_t frame;
  std::string file;
};

struct Options {
  int64_t frames = -1;
  std::string ini;
  std::string input;
  std::string trace;
  std::vector<Shot> shots;
  bool timedemo = false;
  std::string replay;  // play this replay back instead of an input file
  std::string record;  // write the first game played as a replay file
};

void Usage() {
  std::fprintf(stderr,
               "usage: xelto-sim --frames N [--ini FILE] [--input FILE] [--trace FILE|-]\n"
               "                 [--shot K:FILE.png]... [--timedemo] [--record FILE]\n"
               "       xelto-sim --replay FILE [--frames N] [--ini FILE] [--trace FILE|-]\n"
               "                 [--shot K:FILE.png]... [--timedemo]\n");
}

bool ParseInt64(const char* text, int64_t& out) {
  char* end = nullptr;
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0') return false;
  out = v;
  return true;
}

bool ParseOptions(int argc, char** argv, Options& opt) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](const char*& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    const char* v = nullptr;
    if (a == "--frames") {
      if (!value(v) || !ParseInt64(v, opt.frames) || opt.frames < 0) return false;
    } else if (a == "--ini") {
      if (!value(v)) return false;
      opt.ini = v;
    } else if (a == "--input") {
      if (!value(v)) return false;
      opt.input = v;
    } else if (a == "--trace") {
      if (!value(v)) return false;
      opt.trace = v;
    } else if (a == "--shot") {
      if (!value(v)) return false;
      const char* colon = std::strchr(v, ':');
      if (!colon) return false;
      Shot s;
      const std::string k(v, colon);
      if (!ParseInt64(k.c_str(), s.frame) || colon[1] == '\0') return false;
      s.file = colon + 1;
      opt.shots.push_back(std::move(s));
    } else if (a == "--timedemo") {
      opt.timedemo = true;
    } else if (a == "--replay") {
      if (!value(v)) return false;
      opt.replay = v;
    } else if (a == "--record") {
      if (!value(v)) return false;
      opt.record = v;
    } else {
      return false;
    }
  }
  if (!opt.replay.empty() && !opt.input.empty()) return false;
  return opt.frames >= 0 || !opt.replay.empty();
}

// The settings file lies beside the program file, whatever the working directory is. Where
// there is none, the shipped default settings are played, read-only: the hi score goes nowhere.
struct SimSettings {
  std::string path;
  bool readOnly = false;
};

SimSettings DefaultSettings() {
  const std::filesystem::path dir = ProgramFolder();
  const std::filesystem::path beside = dir / "Xelto.ini";
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(beside, ec))) return {beside.string()};
  if (const auto data = FindDataFolder(dir, XELTO_DATA_FROM_PROGRAM)) {
    const std::filesystem::path shipped = DefaultSettingsIn(*data, dir);
    if (std::filesystem::is_regular_file(shipped, ec)) {
      std::fprintf(stderr,
                   "xelto-sim: warning: no Xelto.ini beside the program; playing the default "
                   "settings %s, the hi score is not saved (--ini FILE keeps one)\n",
                   shipped.string().c_str());
      return {shipped.string(), true};
    }
  }
  return {beside.string()};
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!ParseOptions(argc, argv, opt)) {
    Usage();
    return 2;
  }
  std::vector<FrameInput> input;
  std::unique_ptr<ReplayPlayback> playback;
  if (!opt.replay.empty()) {
    Replay r;
    std::string error;
    if (!LoadReplay(opt.replay, r, &error)) {
      std::fprintf(stderr, "xelto-sim: %s\n", error.c_str());
      return 2;
    }
    if (opt.frames < 0) opt.frames = r.frames;
    playback = std::make_unique<ReplayPlayback>(std::move(r));
  }
  if (!opt.input.empty()) {
    std::string error;
    if (!LoadInputScript(opt.input, input, &error)) {
      std::fprintf(stderr, "xelto-sim: %s\n", error.c_str());
      return 2;
    }
  }
  std::FILE* traceFile = nullptr;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> owned(nullptr, &std::fclose);
  if (opt.trace == "-") {
    traceFile = stdout;
  } else if (!opt.trace.empty()) {
    owned.reset(std::fopen(opt.trace.c_str(), "wb"));
    if (!owned) {
      std::fprintf(stderr, "xelto-sim: cannot write %s: %s\n", opt.trace.c_str(),
                   std::strerror(errno));
      return 2;
    }
    traceFile = owned.get();
  }
  static char traceBuffer[1 << 16];
  if (traceFile) std::setvbuf(traceFile, traceBuffer, _IOFBF, sizeof traceBuffer);

  TraceWriter trace(traceFile);
  const SimSettings settings = opt.ini.empty() ? DefaultSettings() : SimSettings{opt.ini};
  HeadlessRun run(settings.path, &trace);
  if (settings.readOnly) run.Frm().SetSaveHiScore(false);
  if (!run.Start()) {
    run.Finish();
    return 1;
  }
  bool recorded = false;
  if (!opt.record.empty()) {
    // The recorder takes the stage's fingerprint, known only once the stage is loaded.
    run.Frm().SetRecorder(std::make_unique<ReplayRecorder>(run.Frm().StageFingerprint()),
                          [&](const Replay& r) {
                            if (recorded) return;
                            recorded = true;
                            std::string error;
                            if (!WriteFileAtomically(opt.record, FormatReplay(r), &error)) {
                              std::fprintf(stderr, "xelto-sim: %s: %s\n", opt.record.c_str(),
                                           error.c_str());
                            }
                          });
  }
  if (playback) {
    run.Frm().SetSaveHiScore(false);
    std::string error;
    if (!playback->Prepare(run.World(), run.Frm().StageFingerprint(), &error)) {
      std::fprintf(stderr, "xelto-sim: %s\n", error.c_str());
      run.Finish();
      return 1;
    }
  }
  int status = 0;

  using Clock = std::chrono::steady_clock;
  Clock::duration stepTime{};
  const FrameInput none{};
  for (int64_t k = 1; k <= opt.frames; ++k) {
    if (playback && playback->Done()) break;
    const FrameInput& in = playback ? playback->Next()
                           : (static_cast<size_t>(k - 1) < input.size()) ? input[static_cast<size_t>(k - 1)]
                                                                          : none;
    const auto t0 = Clock::now();
    const bool ran = run.Step(in);
    stepTime += Clock::now() - t0;
    if (!ran) {
      trace.DropCalls();
      std::string error;
      if (playback && playback->EndedEarly(&error)) {
        std::fprintf(stderr, "xelto-sim: %s\n", error.c_str());
        status = 1;
      }
      break;
    }
    trace.Frame(k, run.World());
    if (playback) {
      std::string error;
      if (!playback->Check(run.World(), &error)) {
        std::fprintf(stderr, "xelto-sim: %s\n", error.c_str());
        status = 1;
        break;
      }
    }
    for (const Shot& s : opt.shots) {
      if (s.frame != k) continue;
      std::string error;
      if (!WritePng(run.Frm().Back(), s.file, &error)) {
        std::fprintf(stderr, "xelto-sim: %s: %s\n", s.file.c_str(), error.c_str());
      }
    }
  }
  if (playback && status == 0 && !playback->Done()) {
    std::fprintf(stderr, "xelto-sim: replay stopped after frame %lld of %lld (--frames): checked that far\n",
                 static_cast<long long>(playback->Frame()), static_cast<long long>(playback->replay().frames));
  }
  const int64_t framesRun = run.FramesRun();
  run.Finish();
  trace.End(framesRun);
  if (opt.timedemo) {
    const double seconds = std::chrono::duration<double>(stepTime).count();
    std::fprintf(stderr, "timedemo: %lld frames in %.3f s = %.1f fps\n",
                 static_cast<long long>(framesRun), seconds,
                 seconds > 0 ? static_cast<double>(framesRun) / seconds : 0.0);
  }
  return status;
}
