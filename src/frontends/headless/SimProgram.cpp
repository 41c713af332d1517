/*
 * Takes the headless program from its command line to the session's final status. The options are
 * parsed and checked against each other, Prepare turns them into a session setup with its
 * callbacks, Step runs one frame and Frame reports it, and End closes the run. Step and Frame are
 * apart so that the timing covers the game's work and not the trace or the pictures. Frames count
 * from 1 throughout.
 */
#include "frontends/headless/SimProgram.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "files/GameFolders.h"
#include "lib/AtomicWrite.h"
#include "lib/StrToInt.h"
#include "practice/Practice.h"

namespace xelto {

namespace {

bool ParseInt64(const char* text, int64_t& out) {
  char* end = nullptr;
  // strtoll tells of an overflow through errno and does not reset it on success, so an old value
  // would look like a failure. The test below also refuses text without digits and text with a
  // tail, such as "12x"; `out` is then left alone.
  errno = 0;
  const long long v = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0') return false;
  out = v;
  return true;
}

// Splits K:FILE at the first colon, so the file name may hold more of them: "300:a:b.png" is frame
// 300 and file "a:b.png". An empty number or an empty name is refused.
bool ParseShot(const char* v, SimShot& s) {
  const char* colon = std::strchr(v, ':');
  if (!colon) return false;
  // The copy ends where the number does; ParseInt64 would refuse the colon behind it.
  const std::string k(v, colon);
  if (!ParseInt64(k.c_str(), s.frame) || colon[1] == '\0') return false;
  s.file = colon + 1;
  return true;
}

// The settings file beside the program file, whatever the working directory is. Where there is
// none, the shipped default settings are played, read-only: the hi score goes nowhere.
void ChooseSettings(SessionSetup& setup) {
  const GameFolders f = LocateProgramFolders();
  // With an error code the file check below does not throw on a failure; the path then counts as
  // no file.
  std::error_code ec;
  if (f.portable) {
    setup.settings = f.settings.string();
  } else if (!f.defaults.empty() && std::filesystem::is_regular_file(f.defaults, ec)) {
    std::fprintf(stderr,
                 "xelto-sim: warning: no Xelto.ini beside the program; playing the default "
                 "settings %s, the hi score is not saved (--ini FILE keeps one)\n",
                 f.defaults.string().c_str());
    setup.settings = f.defaults.string();
    setup.saveHiScore = false;
  } else {
    setup.settings = (f.program / "Xelto.ini").string();
  }
}

}  // namespace

// The options that take a file name.
struct FileOption {
  const char* name;
  // The member that receives the text, so another file option needs a row here and no branch in
  // the parser.
  std::string SimOptions::*field;
};
constexpr FileOption kFileOptions[] = {
    {"--ini", &SimOptions::ini},       {"--input", &SimOptions::input},
    {"--trace", &SimOptions::trace},   {"--replay", &SimOptions::replay},
    {"--record", &SimOptions::record},
};

// False gives no reason and may leave `opt` partly filled. A repeated option replaces its earlier
// value, except --shot, which adds a picture each time.
bool ParseSimOptions(std::span<char* const> args, SimOptions& opt) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string a = args[i];
    // The one option without a value, so it is tested before the next argument is taken; otherwise
    // it could not stand last.
    if (a == "--timedemo") {
      opt.timedemo = true;
      continue;
    }
    // Every other option takes the next argument as its value.
    if (i + 1 >= args.size()) return false;
    const char* v = args[++i];
    const auto file = std::find_if(std::begin(kFileOptions), std::end(kFileOptions),
                                   [&](const FileOption& o) { return a == o.name; });
    if (file != std::end(kFileOptions)) {
      opt.*(file->field) = v;
    } else if (a == "--frames") {
      // A negative count is refused here, because below 0 means that no count was given.
      if (!ParseInt64(v, opt.frames) || opt.frames < 0) return false;
    } else if (a == "--practice") {
      opt.practice = v;
    } else if (a == "--rank") {
      const auto r = ToInt32(v);
      if (!r || *r < 1 || *r > 99) return false;
      opt.rank = *r;
    } else if (a == "--shot") {
      SimShot s;
      if (!ParseShot(v, s)) return false;
      opt.shots.push_back(std::move(s));
    } else {
      return false;
    }
  }
  // A replay brings its own input, so a script beside it is refused.
  if (!opt.replay.empty() && !opt.input.empty()) return false;
  if (!opt.practice.empty() && (!opt.replay.empty() || !opt.record.empty())) return false;
  if (opt.rank != 0 && opt.practice.empty()) return false;
  // The frame count may be left out only with a replay, whose length Prepare then uses.
  return opt.frames >= 0 || !opt.replay.empty();
}

const char* SimUsage() {
  return "usage: xelto-sim --frames N [--ini FILE] [--input FILE] [--trace FILE|-]\n"
         "                 [--shot K:FILE.png]... [--timedemo] [--record FILE]\n"
         "                 [--practice stage|boss|N [--rank R]]\n"
         "       xelto-sim --replay FILE [--frames N] [--ini FILE] [--trace FILE|-]\n"
         "                 [--shot K:FILE.png]... [--timedemo]\n";
}

// Expects options that ParseSimOptions accepted, since the conflicts between them are not checked
// again. `error` must point to a string, as the trace branch writes to it without a test.
bool SimProgram::Prepare(SimOptions opt, std::string* error) {
  opt_ = std::move(opt);
  if (!opt_.replay.empty()) {
    Replay r;
    if (!LoadReplay(opt_.replay, r, error)) return false;
    // A count given with the replay stays, even a shorter one; End then says how far the check
    // went.
    if (opt_.frames < 0) opt_.frames = r.frames;
    // Taken from the replay before the next line moves it away.
    setup_.beforeFirstFrame = PracticePlaybackStart(r);
    setup_.playback = std::move(r);
  }
  if (!opt_.input.empty() && !LoadInputScript(opt_.input, input_, error)) return false;
  std::FILE* out = nullptr;
  if (opt_.trace == "-") {
    // Standard output stays out of owned_, which holds only a file opened here.
    out = stdout;
  } else if (!opt_.trace.empty()) {
    owned_.reset(std::fopen(opt_.trace.c_str(), "wb"));
    if (!owned_) {
      *error = "cannot write " + opt_.trace + ": " + std::strerror(errno);
      return false;
    }
    out = owned_.get();
  }
  // setvbuf must come before the stream's first write, and its buffer must last as long as the
  // stream uses it, hence static.
  static char buffer[1 << 16];
  if (out) std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
  // Made even without a trace, with a null stream, so that Frame and End can call it without a
  // test.
  trace_ = std::make_unique<TraceWriter>(out);
  if (opt_.ini.empty()) {
    ChooseSettings(setup_);
  } else {
    setup_.settings = opt_.ini;
  }
  if (!opt_.practice.empty()) {
    // A practice game: never the player's hi score.
    setup_.saveHiScore = false;
    // The start point can be looked up only in here, where there is a session whose stage lists
    // the points. The place and the rank are captured as copies.
    setup_.beforeFirstFrame = [where = opt_.practice, rank = opt_.rank](FrameSession& s,
                                                                        std::string* why) {
      const auto start = StartPointOf(where, StartPoints(s.Shell().Stage()));
      if (!start) {
        *why = "--practice " + where + ": the stage has no such start point";
        return false;
      }
      PracticeChoice c;
      c.start = *start;
      // Rank 0 means that --rank was not given, and the world's own rank is taken.
      c.rank = rank != 0 ? rank : s.World().rank;
      return MakeStartState(s, c, why);
    };
  }
  if (!opt_.record.empty()) {
    // The callback holds `this`, so this object must stay in place for as long as the session may
    // call it.
    setup_.onReplay = [this](const Replay& r) {
      if (recorded_) return;  // the first game only
      // Set before the write, so a later game does not take the place of one whose write failed.
      recorded_ = true;
      std::string why;
      if (!ReplaceFile(FileKind::kReplay, opt_.record, FormatReplay(r), &why)) {
        std::fprintf(stderr, "xelto-sim: %s\n", why.c_str());
      }
    };
  }
  return true;
}

// Frame 1 is the script's first entry. Frames past its end, or with no script at all, get an input
// with nothing pressed; it is static because a reference to it is returned.
const FrameInput& SimProgram::InputOf(int64_t k) const {
  static const FrameInput none{};
  return k >= 1 && static_cast<size_t>(k - 1) < input_.size() ? input_[static_cast<size_t>(k - 1)]
                                                              : none;
}

bool SimProgram::Step(HeadlessRun& run, int64_t k) {
  const auto t0 = Clock::now();
  const bool ran = run.Step(InputOf(k));
  stepTime_ += Clock::now() - t0;
  return ran;
}

void SimProgram::Frame(HeadlessRun& run, int64_t k) {
  // Traced before the status is tested, so the frame on which a replay falls out of sync is still
  // in the trace.
  trace_->Frame(k, run.World(), run.Calls());
  if (run.Session().Status() != 0) return;  // out of sync: checked, and pictured, no further
  // Goes through the whole list, since two pictures may ask for the same frame. A failed write is
  // reported and the run goes on.
  for (const SimShot& s : opt_.shots) {
    if (s.frame != k) continue;
    std::string why;
    if (!WritePng(run.Picture(), s.file, &why)) {
      std::fprintf(stderr, "xelto-sim: %s: %s\n", s.file.c_str(), why.c_str());
    }
  }
}

int SimProgram::End(HeadlessRun& run) {
  const ReplayPlayback* playback = run.Session().Playback();
  if (playback && run.Session().Status() == 0 && !playback->Done()) {
    std::fprintf(
        stderr, "xelto-sim: replay stopped after frame %lld of %lld (--frames): checked that far\n",
        static_cast<long long>(playback->Frame()),
        static_cast<long long>(playback->replay().frames));
  }
  const int64_t framesRun = run.FramesRun();
  run.Finish();
  trace_->End(framesRun);
  if (opt_.timedemo) {
    const double seconds = std::chrono::duration<double>(stepTime_).count();
    // With no time measured the rate is printed as 0.0 instead of dividing by zero; 600 frames in
    // 2 seconds give 300.0.
    std::fprintf(stderr, "timedemo: %lld frames in %.3f s = %.1f fps\n",
                 static_cast<long long>(framesRun), seconds,
                 seconds > 0 ? static_cast<double>(framesRun) / seconds : 0.0);
  }
  // Read after Finish, so a status set while ending counts too. The notice about a replay stopped
  // early does not change it.
  return run.Session().Status();
}

}  // namespace xelto
