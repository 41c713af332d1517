// xelto_bench: the frame step over the recorded rank-3 stage clear, and the busiest frame of it
// drawn three ways in the same run: by our sprite registry and layers, by SDL's own blitter on an
// RGB565 surface with the colour key and RLE acceleration, and as a plain memcpy of the bytes the
// frame writes (what the memory allows at best), beside a memcpy of the bytes of the frame
// painted picture over picture (the yardstick of the figures before the layers were drawn in one
// pass). Our drawing is measured in each way the processor runs (AVX-512, AVX2, plain), so that a
// machine without the widest one is seen too.
//
// Run from the game folder. Options beside Google Benchmark's own:
//   --input=FILE   the replay's input file (default: the committed rank-3 clear)
//   --frames=N     only the first N frames of it (default: all)
//   --passes=N     plays of the whole replay for the frame-step figures (default: 5)
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BenchScene.h"
#include "world/Shapes.h"

namespace {

using namespace xelto;
using namespace xelto::bench;
using Clock = std::chrono::steady_clock;

struct Options {
  std::string input = XELTO_SOURCE_DIR "/tests/scenarios/clear_rank3.txt";
  int64_t frames = 0;
  int64_t passes = 5;
};

// Takes our own options out of argv, leaving the rest to Google Benchmark.
bool TakeOptions(int& argc, char** argv, Options& opt) {
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    auto number = [&](std::string_view prefix, int64_t& out) {
      if (!a.starts_with(prefix)) return false;
      out = std::strtoll(argv[i] + prefix.size(), nullptr, 10);
      return true;
    };
    if (a.starts_with("--input=")) {
      opt.input = std::string(a.substr(8));
    } else if (number("--frames=", opt.frames) || number("--passes=", opt.passes)) {
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  return opt.frames >= 0 && opt.passes >= 1;
}

// ---------------------------------------------------------------------------------------------
// The whole frame step, frame by frame

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  const auto k = static_cast<size_t>(p * static_cast<double>(v.size() - 1));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
  return v[k];
}

// What the summary at the end prints: each figure of every run of a benchmark, by name, with the
// run's iterations. Google Benchmark first runs a benchmark briefly to choose its iterations;
// only the runs with the most iterations (the measured ones, one per repetition) are kept.
struct Figure {
  int64_t iterations;
  double value;
};
std::map<std::string, std::vector<Figure>>& Figures() {
  static std::map<std::string, std::vector<Figure>> figures;
  return figures;
}

void Note(const std::string& name, const benchmark::State& state, double value) {
  Figures()[name].push_back({static_cast<int64_t>(state.iterations()), value});
}

// Sets a way of drawing for the length of a benchmark.
class DrawPathFor {
 public:
  explicit DrawPathFor(DrawPath path) : ok_(UseDrawPath(path)) {}
  ~DrawPathFor() { UseDrawPath(before_); }
  DrawPathFor(const DrawPathFor&) = delete;
  DrawPathFor& operator=(const DrawPathFor&) = delete;
  bool Ok() const { return ok_; }

 private:
  const DrawPath before_ = CurrentDrawPath();
  const bool ok_;
};

// Each iteration plays the replay from start-up (not timed) through its last frame. Every step of
// every pass counts: the median and the mean are of all of them. The worst frame is the one
// whose median over the passes is highest, so that one disturbed step does not name it.
void BM_FrameStep(benchmark::State& state, const std::string& ini,
                  const std::vector<FrameInput>* frames, bool drawing, DrawPath path,
                  std::string name) {
  const DrawPathFor use(path);
  if (!use.Ok()) return state.SkipWithError("this processor does not run that way of drawing");
  std::vector<std::vector<double>> byFrame(frames->size());
  std::vector<double> all;
  double slowest = 0, seconds = 0;
  size_t ran = 0;
  for (auto _ : state) {
    auto run = StartGame(ini);
    run->Shell().SetDrawing(drawing);
    Clock::duration total{};
    ran = 0;
    for (const FrameInput& in : *frames) {
      const auto t0 = Clock::now();
      const bool ok = run->Step(in);
      const auto dt = Clock::now() - t0;
      if (!ok) break;
      total += dt;
      const double us = std::chrono::duration<double, std::micro>(dt).count();
      byFrame[ran].push_back(us);
      all.push_back(us);
      slowest = std::max(slowest, us);
      ++ran;
    }
    run->Finish();
    seconds += std::chrono::duration<double>(total).count();
    state.SetIterationTime(std::chrono::duration<double>(total).count());
  }
  byFrame.resize(ran);
  double worstUs = 0;
  size_t worstFrame = 0;
  // Beside the honest figures, the median of each frame's fastest pass: the measure older
  // figures of this benchmark were given in, so that they can be compared.
  std::vector<double> fastest;
  fastest.reserve(byFrame.size());
  for (size_t k = 0; k < byFrame.size(); ++k) {
    const double m = Percentile(byFrame[k], 0.5);
    if (m > worstUs) worstUs = m, worstFrame = k + 1;
    fastest.push_back(*std::min_element(byFrame[k].begin(), byFrame[k].end()));
  }
  const double mean = all.empty() ? 0 : seconds * 1e6 / static_cast<double>(all.size());
  const double median = Percentile(all, 0.5);
  state.counters["frames"] = static_cast<double>(ran);
  state.counters["median_us"] = median;
  state.counters["mean_us"] = mean;
  state.counters["p99_us"] = Percentile(all, 0.99);
  state.counters["fastest_pass_median_us"] = Percentile(fastest, 0.5);
  state.counters["max_us"] = slowest;
  state.counters["worst_frame"] = static_cast<double>(worstFrame);
  state.counters["worst_frame_us"] = worstUs;
  Note(name + " median", state, median);
  Note(name + " mean", state, mean);
  Note(name + " fastest", state, Percentile(fastest, 0.5));
}

// ---------------------------------------------------------------------------------------------
// The busiest frame, drawn three ways

struct SdlFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SdlSurface = std::unique_ptr<SDL_Surface, SdlFree>;

SdlSurface MakeRgb565(int32_t w, int32_t h) {
  SdlSurface s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 16, SDL_PIXELFORMAT_RGB565));
  if (!s)
    throw std::runtime_error(std::string("SDL_CreateRGBSurfaceWithFormat: ") + SDL_GetError());
  return s;
}

uint16_t* Row(SDL_Surface* s, int32_t y) {
  return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
}

SdlSurface CopyOf(const Surface& src) {
  SdlSurface s = MakeRgb565(std::max(src.Width(), 1), std::max(src.Height(), 1));
  for (int32_t y = 0; y < src.Height(); ++y) {
    for (int32_t x = 0; x < src.Width(); ++x) Row(s.get(), y)[x] = src.At(x, y);
  }
  return s;
}

// The game's surfaces copied into SDL's, black as the colour key, RLE-encoded at the first blit;
// and each once more without the key, for the rear layer, which SDL copies onto the screen
// instead of clearing it first (its best way to our one pass over both layers).
struct SdlScene {
  std::vector<SdlSurface> keyed, plain;
  SdlSurface target;

  explicit SdlScene(const GameAssets& assets) : target(MakeRgb565(kBackW, kBackH)) {
    for (const Surface& src : assets.surfaces) {
      SdlSurface s = CopyOf(src);
      SDL_SetColorKey(s.get(), SDL_TRUE, 0);
      SDL_SetSurfaceRLE(s.get(), 1);
      keyed.push_back(std::move(s));
      plain.push_back(CopyOf(src));
    }
  }

  void Draw(const std::vector<Blit>& blits) {
    for (const Blit& b : blits) {
      SDL_Rect src{b.src.left, b.src.top, b.src.Width(), b.src.Height()};
      SDL_Rect dst{b.x, b.y, 0, 0};
      auto& from = b.kind == BlitKind::Copy ? plain : keyed;
      SDL_BlitSurface(from[static_cast<size_t>(b.surface)].get(), &src, target.get(), &dst);
    }
  }

  BackBuffer Picture() const {
    BackBuffer out;
    for (int32_t y = 0; y < kBackH; ++y) {
      std::memcpy(&out.px[static_cast<size_t>(y * kBackW)], Row(target.get(), y),
                  kBackW * sizeof(uint16_t));
    }
    return out;
  }
};

struct DrawScene {
  std::unique_ptr<HeadlessRun> run;  // owns the assets
  Busiest busiest;
  std::vector<Blit> blits;
  size_t bytes = 0;    // what our drawing writes
  size_t painted = 0;  // the frame painted picture over picture
  std::unique_ptr<SdlScene> sdl;
};

template <typename F>
void TimeDraw(benchmark::State& state, const std::string& name, size_t bytes, F&& draw) {
  const auto t0 = Clock::now();
  for (auto _ : state) {
    draw();
    benchmark::ClobberMemory();
  }
  const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
  Note(name, state, ns / 1000 / static_cast<double>(std::max<int64_t>(state.iterations(), 1)));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
  state.counters["frame_bytes"] = static_cast<double>(bytes);
}

void BM_DrawOurs(benchmark::State& state, DrawScene* scene, DrawPath path) {
  const DrawPathFor use(path);
  if (!use.Ok()) return state.SkipWithError("this processor does not run that way of drawing");
  BackBuffer back;
  TimeDraw(state, std::string("draw ") + std::string(DrawPathName(path)), scene->bytes,
           [&] { DrawOurs(scene->run->Shell().Assets(), scene->busiest.world, back); });
  benchmark::DoNotOptimize(back.px.data());
}

void BM_DrawSdl(benchmark::State& state, DrawScene* scene) {
  TimeDraw(state, "draw SDL", scene->bytes, [&] { scene->sdl->Draw(scene->blits); });
}

void BM_Memcpy(benchmark::State& state, size_t bytes, const char* name) {
  std::vector<uint8_t> from(bytes, 0x5a), to(bytes);
  TimeDraw(state, name, bytes, [&] {
    benchmark::DoNotOptimize(from.data());
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
  });
}

// Every way must give the picture the game itself showed; otherwise the race is not fair.
bool SamePictures(DrawScene& scene, const std::vector<DrawPath>& paths) {
  bool ok = true;
  for (const DrawPath p : paths) {
    const DrawPathFor use(p);
    BackBuffer ours;
    DrawOurs(scene.run->Shell().Assets(), scene.busiest.world, ours);
    if (ours.px != scene.busiest.picture.px) {
      std::fprintf(stderr, "xelto_bench: our redraw (%s) differs from the game's frame\n",
                   std::string(DrawPathName(p)).c_str());
      ok = false;
    }
  }
  scene.sdl->Draw(scene.blits);
  if (scene.sdl->Picture().px != scene.busiest.picture.px) {
    std::fprintf(stderr, "xelto_bench: SDL's picture differs from the game's\n");
    ok = false;
  }
  return ok;
}

// The median of a figure's repetitions, 0 when it was not measured.
double Median(const std::string& name) {
  const auto it = Figures().find(name);
  if (it == Figures().end()) return 0;
  int64_t most = 0;
  for (const Figure& f : it->second) most = std::max(most, f.iterations);
  std::vector<double> measured;
  for (const Figure& f : it->second) {
    if (f.iterations == most) measured.push_back(f.value);
  }
  return Percentile(measured, 0.5);
}

// The figures the targets are set in, for each way of drawing: the busiest frame's draw against
// memcpy of the bytes it writes (and of the bytes painted picture over picture) and against SDL,
// and the frame step's median and mean.
void PrintSummary(const std::vector<DrawPath>& paths) {
  const double memcpyUs = Median("draw memcpy"), paintedUs = Median("draw memcpy painted");
  const double sdlUs = Median("draw SDL");
  std::printf(
      "\nbusiest frame: memcpy of the bytes it writes %.2f us (of the bytes painted %.2f us), "
      "SDL_BlitSurface %.2f us\n",
      memcpyUs, paintedUs, sdlUs);
  std::printf("%-8s %9s %9s %10s %8s %15s %13s %16s\n", "way", "draw us", "/ memcpy", "/ painted",
              "/ SDL", "step median us", "step mean us", "fastest-pass us");
  auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
  for (const DrawPath p : paths) {
    const std::string way(DrawPathName(p));
    const double draw = Median("draw " + way);
    std::printf("%-8s %9.2f %9.3f %10.3f %8.3f %15.2f %13.2f %16.2f%s\n", way.c_str(), draw,
                ratio(draw, memcpyUs), ratio(draw, paintedUs), ratio(draw, sdlUs),
                Median("step " + way + " median"), Median("step " + way + " mean"),
                Median("step " + way + " fastest"),
                p == CurrentDrawPath() ? "   (the game's)" : "");
  }
  std::printf("frame step without drawing: median %.2f us, mean %.2f us\n",
              Median("step no_drawing median"), Median("step no_drawing mean"));
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!TakeOptions(argc, argv, opt)) {
    std::fprintf(stderr, "xelto_bench: --frames wants N >= 0 and --passes N >= 1\n");
    return 2;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  try {
    const BenchIni ini;
    const std::vector<FrameInput> frames = LoadClear(opt.input, opt.frames);

    DrawScene scene;
    scene.run = StartGame(ini.Path());
    scene.busiest = FindBusiest(*scene.run, frames);
    scene.blits = FrameBlits(scene.busiest.world);
    scene.bytes = BytesWritten(scene.run->Shell().Assets(), scene.blits);
    scene.painted = BytesPainted(scene.run->Shell().Assets(), scene.blits);
    scene.sdl = std::make_unique<SdlScene>(scene.run->Shell().Assets());
    std::printf(
        "busiest frame: %lld of %zu, %d sprites drawn, %zu blits, %zu bytes written "
        "(%zu painted picture over picture)\n",
        static_cast<long long>(scene.busiest.frame), frames.size(), scene.busiest.slots,
        scene.blits.size(), scene.bytes, scene.painted);
    std::vector<DrawPath> paths;
    for (const DrawPath p : {DrawPath::Avx512, DrawPath::Avx2, DrawPath::Plain}) {
      if (DrawPathAvailable(p)) paths.push_back(p);
    }
    if (!SamePictures(scene, paths)) return 1;

    auto frameStep = [&](const std::string& bench, const std::string& figure, bool drawing,
                         DrawPath path) {
      benchmark::RegisterBenchmark(bench.c_str(), BM_FrameStep, ini.Path(), &frames, drawing, path,
                                   figure)
          ->UseManualTime()
          ->Iterations(opt.passes)
          ->Unit(benchmark::kMillisecond);
    };
    for (const DrawPath p : paths) {
      const std::string way(DrawPathName(p));
      frameStep("FrameStep/full/" + way, "step " + way, true, p);
    }
    frameStep("FrameStep/no_drawing", "step no_drawing", false, CurrentDrawPath());
    for (const DrawPath p : paths) {
      benchmark::RegisterBenchmark(("BusiestFrame/ours/" + std::string(DrawPathName(p))).c_str(),
                                   BM_DrawOurs, &scene, p);
    }
    benchmark::RegisterBenchmark("BusiestFrame/SDL_BlitSurface", BM_DrawSdl, &scene);
    benchmark::RegisterBenchmark("BusiestFrame/memcpy", BM_Memcpy, scene.bytes, "draw memcpy");
    benchmark::RegisterBenchmark("BusiestFrame/memcpy_painted", BM_Memcpy, scene.painted,
                                 "draw memcpy painted");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintSummary(paths);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "xelto_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
