// xelto_bench: the frame step over the recorded rank-3 stage clear, and the busiest frame of it
// drawn three ways in the same run: by our sprite registry and layers, by SDL's own blitter on an
// RGB565 surface with the colour key and RLE acceleration, and as a plain memcpy of the bytes the
// frame writes (what the memory allows at best).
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
#include "world/GmShapes.h"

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

// Each iteration plays the replay from start-up (not timed) through its last frame. A frame's
// figure is its fastest over all passes, so that a pass disturbed by the machine does not make a
// frame look slow; the slowest single step seen is reported beside it.
void BM_FrameStep(benchmark::State& state, const std::string& ini,
                  const std::vector<FrameInput>* frames, bool drawing) {
  std::vector<double> best(frames->size(), 1e30);
  double slowestSeen = 0, seconds = 0;
  size_t ran = 0;
  for (auto _ : state) {
    auto run = StartGame(ini);
    run->Frm().SetDrawing(drawing);
    Clock::duration total{};
    ran = 0;
    for (const FrameInput& in : *frames) {
      const auto t0 = Clock::now();
      const bool ok = run->Step(in);
      const auto dt = Clock::now() - t0;
      if (!ok) break;
      total += dt;
      const double us = std::chrono::duration<double, std::micro>(dt).count();
      best[ran] = std::min(best[ran], us);
      slowestSeen = std::max(slowestSeen, us);
      ++ran;
    }
    run->Finish();
    seconds += std::chrono::duration<double>(total).count();
    state.SetIterationTime(std::chrono::duration<double>(total).count());
  }
  best.resize(ran);
  const auto worst = std::max_element(best.begin(), best.end());
  state.counters["frames"] = static_cast<double>(ran);
  state.counters["median_us"] = Percentile(best, 0.5);
  state.counters["p99_us"] = Percentile(best, 0.99);
  state.counters["worst_us"] = worst != best.end() ? *worst : 0;
  state.counters["worst_frame"] = static_cast<double>(worst - best.begin() + 1);
  state.counters["slowest_seen_us"] = slowestSeen;
  const double plays = static_cast<double>(state.iterations());
  state.counters["fps"] = seconds > 0 ? static_cast<double>(ran) * plays / seconds : 0;
}

// ---------------------------------------------------------------------------------------------
// The busiest frame, drawn three ways

struct SdlFree {
  void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SdlSurface = std::unique_ptr<SDL_Surface, SdlFree>;

SdlSurface MakeRgb565(int32_t w, int32_t h) {
  SdlSurface s(SDL_CreateRGBSurfaceWithFormat(0, w, h, 16, SDL_PIXELFORMAT_RGB565));
  if (!s) throw std::runtime_error(std::string("SDL_CreateRGBSurfaceWithFormat: ") + SDL_GetError());
  return s;
}

uint16_t* Row(SDL_Surface* s, int32_t y) {
  return reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
}

// The game's surfaces copied into SDL's, black as the colour key, RLE-encoded at the first blit.
struct SdlScene {
  std::vector<SdlSurface> surfaces;
  SdlSurface target;

  explicit SdlScene(const GmAssets& assets) : target(MakeRgb565(kBackW, kBackH)) {
    for (const Surface& src : assets.GmSurfaces) {
      SdlSurface s = MakeRgb565(std::max(src.Width(), 1), std::max(src.Height(), 1));
      for (int32_t y = 0; y < src.Height(); ++y) {
        for (int32_t x = 0; x < src.Width(); ++x) Row(s.get(), y)[x] = src.At(x, y);
      }
      SDL_SetColorKey(s.get(), SDL_TRUE, 0);
      SDL_SetSurfaceRLE(s.get(), 1);
      surfaces.push_back(std::move(s));
    }
  }

  void Draw(const std::vector<Blit>& blits) {
    SDL_FillRect(target.get(), nullptr, 0);
    for (const Blit& b : blits) {
      SDL_Rect src{b.src.left, b.src.top, b.src.Width(), b.src.Height()};
      SDL_Rect dst{b.x, b.y, 0, 0};
      SDL_BlitSurface(surfaces[static_cast<size_t>(b.surface)].get(), &src, target.get(), &dst);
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
  size_t bytes = 0;
  std::unique_ptr<SdlScene> sdl;
};

// Mean time of one iteration of each drawing benchmark, for the ratios printed at the end.
std::map<std::string, double>& DrawTimes() {
  static std::map<std::string, double> times;
  return times;
}

template <typename F>
void TimeDraw(benchmark::State& state, const char* name, size_t bytes, F&& draw) {
  const auto t0 = Clock::now();
  for (auto _ : state) {
    draw();
    benchmark::ClobberMemory();
  }
  const double ns = std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
  DrawTimes()[name] = ns / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
  state.counters["frame_bytes"] = static_cast<double>(bytes);
}

void BM_DrawOurs(benchmark::State& state, DrawScene* scene) {
  BackBuffer back;
  TimeDraw(state, "ours", scene->bytes,
           [&] { DrawOurs(scene->run->Frm().Assets(), scene->busiest.world, back); });
  benchmark::DoNotOptimize(back.px.data());
}

void BM_DrawSdl(benchmark::State& state, DrawScene* scene) {
  TimeDraw(state, "sdl", scene->bytes, [&] { scene->sdl->Draw(scene->blits); });
}

void BM_Memcpy(benchmark::State& state, DrawScene* scene) {
  std::vector<uint8_t> from(scene->bytes, 0x5a), to(scene->bytes);
  TimeDraw(state, "memcpy", scene->bytes, [&] {
    benchmark::DoNotOptimize(from.data());
    std::memcpy(to.data(), from.data(), from.size());
    benchmark::DoNotOptimize(to.data());
  });
}

// Both ways must give the picture the game itself showed; otherwise the race is not fair.
bool SamePictures(DrawScene& scene) {
  BackBuffer ours;
  DrawOurs(scene.run->Frm().Assets(), scene.busiest.world, ours);
  scene.sdl->Draw(scene.blits);
  const BackBuffer theirs = scene.sdl->Picture();
  const bool gameOk = ours.px == scene.busiest.picture.px;
  const bool sdlOk = ours.px == theirs.px;
  if (!gameOk) std::fprintf(stderr, "xelto_bench: our redraw differs from the game's frame\n");
  if (!sdlOk) std::fprintf(stderr, "xelto_bench: SDL's picture differs from ours\n");
  return gameOk && sdlOk;
}

void PrintRatios() {
  const auto& t = DrawTimes();
  auto has = [&](const char* k) { return t.count(k) != 0 && t.at(k) > 0; };
  if (has("ours") && has("sdl")) {
    std::printf("draw of the busiest frame: ours / SDL_BlitSurface = %.3f\n",
                t.at("ours") / t.at("sdl"));
  }
  if (has("ours") && has("memcpy")) {
    std::printf("draw of the busiest frame: ours / memcpy of its bytes = %.3f\n",
                t.at("ours") / t.at("memcpy"));
  }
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
    scene.bytes = BytesWritten(scene.run->Frm().Assets(), scene.blits);
    scene.sdl = std::make_unique<SdlScene>(scene.run->Frm().Assets());
    std::printf("busiest frame: %lld of %zu, %d sprites drawn, %zu blits, %zu bytes written\n",
                static_cast<long long>(scene.busiest.frame), frames.size(), scene.busiest.slots,
                scene.blits.size(), scene.bytes);
    if (!SamePictures(scene)) return 1;

    for (const bool drawing : {true, false}) {
      benchmark::RegisterBenchmark(drawing ? "FrameStep/full" : "FrameStep/no_drawing",
                                   BM_FrameStep, ini.Path(), &frames, drawing)
          ->UseManualTime()
          ->Iterations(opt.passes)
          ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("BusiestFrame/ours", BM_DrawOurs, &scene);
    benchmark::RegisterBenchmark("BusiestFrame/SDL_BlitSurface", BM_DrawSdl, &scene);
    benchmark::RegisterBenchmark("BusiestFrame/memcpy", BM_Memcpy, &scene);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatios();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "xelto_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
