// render_music IN.mid OUT.wav [--soundfont F] [--seconds S] [--loops N] [--channels MASK]
// Renders a track through FluidMusicOutput with no audio device (Render is called directly) and
// prints its length, RMS and peak, the loudness of each stretch of ten seconds, the longest
// near-silence, and with --loops the level on both sides of each loop join.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "backends/fluid/FluidMusic.h"

namespace {

constexpr int32_t kRate = 32000;

struct Options {
  std::string in, out, font = xelto::DefaultSoundFont();
  double seconds = 0.0;
  int32_t loops = 0;
  uint16_t channels = 0xFFFF;
};

bool ParseArgs(int argc, char** argv, Options& o) {
  std::vector<std::string> plain;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--soundfont" && hasValue)
      o.font = argv[++i];
    else if (a == "--seconds" && hasValue)
      o.seconds = std::atof(argv[++i]);
    else if (a == "--loops" && hasValue)
      o.loops = std::atoi(argv[++i]);
    else if (a == "--channels" && hasValue)
      o.channels = static_cast<uint16_t>(std::strtoul(argv[++i], nullptr, 0));
    else if (a.rfind("--", 0) == 0)
      return false;
    else
      plain.push_back(a);
  }
  // Long renders are held in memory: an hour, or a hundred times round, is the most asked for.
  if (plain.size() != 2 || o.loops < 0 || o.loops > 100 || o.seconds < 0 || o.seconds > 3600)
    return false;
  o.in = plain[0];
  o.out = plain[1];
  return true;
}

void Put(std::ofstream& f, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) f.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool WriteWave(const std::string& path, const std::vector<int16_t>& s) {
  std::ofstream f(path, std::ios::binary);
  const uint32_t bytes = static_cast<uint32_t>(s.size() * 2);
  f.write("RIFF", 4);
  Put(f, 36 + bytes, 4);
  f.write("WAVEfmt ", 8);
  Put(f, 16, 4);
  Put(f, 1, 2);
  Put(f, 2, 2);
  Put(f, kRate, 4);
  Put(f, kRate * 4, 4);
  Put(f, 4, 2);
  Put(f, 16, 2);
  f.write("data", 4);
  Put(f, bytes, 4);
  for (int16_t v : s) Put(f, static_cast<uint16_t>(v), 2);
  return static_cast<bool>(f);
}

double Db(double v) { return v > 0 ? 20.0 * std::log10(v) : -200.0; }

// RMS and peak of frames [from, to) over both channels, relative to full scale.
void Levels(const std::vector<int16_t>& s, size_t from, size_t to, double& rms, double& peak) {
  double sum = 0.0;
  peak = 0.0;
  to = std::min(to, s.size() / 2);
  for (size_t i = 2 * from; i < 2 * to; ++i) {
    const double v = s[i] / 32768.0;
    sum += v * v;
    peak = std::max(peak, std::abs(v));
  }
  rms = to > from ? std::sqrt(sum / (2.0 * static_cast<double>(to - from))) : 0.0;
}

void Report(const std::vector<int16_t>& s, uint64_t loopFrames, int32_t loops) {
  const double loopSeconds = static_cast<double>(loopFrames) / kRate;
  const size_t frames = s.size() / 2;
  double rms = 0, peak = 0;
  Levels(s, 0, frames, rms, peak);
  std::printf("length %.2f s  RMS %.1f dBFS  peak %.1f dBFS\n", static_cast<double>(frames) / kRate,
              Db(rms), Db(peak));
  std::printf("per 10 s (RMS/peak dBFS):");
  for (size_t at = 0; at < frames; at += 10 * kRate) {
    Levels(s, at, at + 10 * kRate, rms, peak);
    std::printf(" %.0f/%.0f", Db(rms), Db(peak));
  }
  std::printf("\n");
  size_t longest = 0, run = 0;
  const size_t window = kRate / 10;
  for (size_t at = 0; at + window <= frames; at += window) {
    Levels(s, at, at + window, rms, peak);
    run = Db(rms) < -50.0 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  std::printf("longest stretch below -50 dBFS: %.1f s\n", static_cast<double>(longest) / 10.0);
  for (int32_t k = 1; k < loops; ++k) {
    const size_t join = static_cast<size_t>(loopFrames * static_cast<uint64_t>(k));
    std::printf("loop join %d at %.2f s, RMS of 50 ms windows:", k, loopSeconds * k);
    for (int32_t w = -3; w < 3; ++w) {
      const size_t from = join + static_cast<size_t>(w * static_cast<int32_t>(kRate / 20));
      Levels(s, from, from + kRate / 20, rms, peak);
      std::printf(" %.1f", Db(rms));
    }
    std::printf("\n");
  }
}

// How many frames to render, counted in whole frames: a count taken from a product of seconds
// and the rate came out a hair above the whole number, and the last block of 0 frames never ended.
uint64_t RenderFrames(const Options& o, uint64_t loopFrames) {
  if (o.seconds > 0) return static_cast<uint64_t>(std::llround(o.seconds * kRate));
  if (o.loops > 0) return loopFrames * static_cast<uint64_t>(o.loops);
  return 600u * kRate;  // a track played once ends by itself well before
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseArgs(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: render_music IN.mid OUT.wav [--soundfont F] [--seconds S] [--loops N] "
                 "[--channels MASK]\n");
    return 2;
  }
  const auto begin = std::chrono::steady_clock::now();
  xelto::FluidMusicOutput music(o.font, kRate);
  const std::chrono::duration<double> created = std::chrono::steady_clock::now() - begin;
  // The track first, as the game loads its tracks before the font is read: the font is then read
  // with only the samples the track's notes can sound, as the game reads it.
  if (!music.Available() || !music.Load(0, o.in)) {
    std::fprintf(stderr, "render_music: soundfont %s not usable or cannot read %s\n",
                 o.font.c_str(), o.in.c_str());
    return 1;
  }
  if (!music.WaitUntilReady(std::chrono::seconds(60))) {
    std::fprintf(stderr, "render_music: soundfont %s not usable\n", o.font.c_str());
    return 1;
  }
  std::printf(
      "soundfont %s: constructor %.1f ms, background load %.0f ms, %.1f MB of samples "
      "left out\n",
      o.font.c_str(), created.count() * 1000.0, music.FontLoadSeconds() * 1000.0,
      static_cast<double>(music.SamplesLeftOut()) / 1e6);
  const double loopSeconds = music.TrackSeconds(0);
  // The track's length in whole frames (it is stored so; the seconds are that over the rate).
  const uint64_t loopFrames = static_cast<uint64_t>(std::llround(loopSeconds * kRate));
  std::printf("track %s: %.2f s (%llu frames) to its end\n", o.in.c_str(), loopSeconds,
              static_cast<unsigned long long>(loopFrames));
  music.SetChannelMask(o.channels);
  music.Start(0, o.loops > 0);
  const uint64_t total = RenderFrames(o, loopFrames);

  std::vector<int16_t> samples;
  std::vector<int16_t> block(2 * 1024);
  for (uint64_t done = 0; done < total && (o.loops > 0 || music.Playing());) {
    const int frames = static_cast<int>(std::min<uint64_t>(1024, total - done));
    music.Render(block.data(), frames);
    samples.insert(samples.end(), block.begin(), block.begin() + 2 * frames);
    done += static_cast<uint64_t>(frames);
  }
  if (!WriteWave(o.out, samples)) {
    std::fprintf(stderr, "render_music: cannot write %s\n", o.out.c_str());
    return 1;
  }
  Report(samples, loopFrames, o.loops);
  return 0;
}
