// Synthesizes the game's four sound effects into RIFF WAVE files (16-bit PCM, mono, 32000 Hz,
// the rate the game mixes at, so that the mixer plays them as they are).
// Usage: make_sfx OUTDIR. Every run writes the same bytes: the noise comes from our own generator,
// never from the library's random distributions.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int32_t kRate = 32000;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

using Signal = std::vector<double>;

Signal MakeSignal(double seconds) { return Signal(static_cast<size_t>(seconds * kRate), 0.0); }

double TimeOf(size_t i) { return static_cast<double>(i) / kRate; }

// xorshift32: white noise in -1..1 that is the same on every machine.
class Noise {
 public:
  double Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }

 private:
  uint32_t state_ = 0x2545F491u;
};

// Smooths the corners of a naive pulse wave so the shot does not alias into a hiss.
double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// A band-limited pulse oscillator whose frequency may change every sample.
class Pulse {
 public:
  explicit Pulse(double duty) : duty_(duty) {}
  double Next(double freq) {
    const double dt = freq / kRate;
    double v = phase_ < duty_ ? 1.0 : -1.0;
    v += PolyBlep(phase_, dt);
    v -= PolyBlep(std::fmod(phase_ + 1.0 - duty_, 1.0), dt);
    phase_ += dt;
    if (phase_ >= 1.0) phase_ -= 1.0;
    return v;
  }

 private:
  double duty_;
  double phase_ = 0.0;
};

// One-pole low-pass; two in a row give the explosion's 12 dB per octave roll-off.
class LowPass {
 public:
  double Next(double x, double cutoffHz) {
    const double a = 1.0 - std::exp(-kTwoPi * cutoffHz / kRate);
    y_ += a * (x - y_);
    return y_;
  }

 private:
  double y_ = 0.0;
};

// Raised-cosine fades at both ends keep the speaker from clicking when a sound starts or is cut.
void Fade(Signal& s, double inSeconds, double outSeconds) {
  const size_t in = static_cast<size_t>(inSeconds * kRate);
  const size_t out = static_cast<size_t>(outSeconds * kRate);
  for (size_t i = 0; i < in && i < s.size(); ++i) {
    s[i] *= 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / in);
  }
  for (size_t i = 0; i < out && i < s.size(); ++i) {
    s[s.size() - 1 - i] *= 0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(i) / out);
  }
}

void NormalizeTo(Signal& s, double peakDb) {
  double peak = 0.0;
  for (double v : s) peak = std::max(peak, std::abs(v));
  if (peak <= 0.0) return;
  const double gain = std::pow(10.0, peakDb / 20.0) / peak;
  for (double& v : s) v *= gain;
}

void Put16(std::ofstream& f, uint16_t v) {
  const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
  f.write(b, 2);
}
void Put32(std::ofstream& f, uint32_t v) {
  Put16(f, static_cast<uint16_t>(v & 0xFFFF));
  Put16(f, static_cast<uint16_t>(v >> 16));
}

bool WriteWave(const std::string& path, const Signal& s) {
  std::ofstream f(path, std::ios::binary);
  if (!f) return false;
  const uint32_t dataBytes = static_cast<uint32_t>(s.size() * 2);
  f.write("RIFF", 4);
  Put32(f, 36 + dataBytes);
  f.write("WAVE", 4);
  f.write("fmt ", 4);
  Put32(f, 16);
  Put16(f, 1);  // PCM
  Put16(f, 1);  // mono
  Put32(f, kRate);
  Put32(f, kRate * 2);
  Put16(f, 2);
  Put16(f, 16);
  f.write("data", 4);
  Put32(f, dataBytes);
  for (double v : s) {
    const double scaled = std::round(std::clamp(v, -1.0, 1.0) * 32767.0);
    Put16(f, static_cast<uint16_t>(static_cast<int16_t>(scaled)));
  }
  return static_cast<bool>(f);
}

// Explosion: noise behind a low-pass that closes from a bright crack to a dull rumble, over a
// sine thump that drops from 150 Hz to 40 Hz.
Signal Explosion() {
  Signal s = MakeSignal(0.85);
  Noise noise;
  LowPass lp1, lp2;
  double thumpPhase = 0.0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = TimeOf(i);
    const double cutoff = 150.0 + 5500.0 * std::exp(-t / 0.12);
    const double rumble = lp2.Next(lp1.Next(noise.Next(), cutoff), cutoff);
    const double noiseEnv = std::exp(-t / 0.28);
    thumpPhase += kTwoPi * (40.0 + 110.0 * std::exp(-t / 0.045)) / kRate;
    const double thump = std::sin(thumpPhase) * std::exp(-t / 0.16);
    // Soft saturation thickens the blast without raising its peak.
    s[i] = std::tanh(2.2 * (1.6 * rumble * noiseEnv + 0.9 * thump));
  }
  Fade(s, 0.003, 0.12);
  NormalizeTo(s, -3.0);
  return s;
}

// Shot: a thin pulse that falls from 1.4 kHz to 300 Hz in a few hundredths of a second; short and
// soft-edged so that it can repeat eight times a second without tiring the ear.
Signal Shot() {
  Signal s = MakeSignal(0.10);
  Pulse pulse(0.25);
  LowPass soften;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = TimeOf(i);
    const double freq = 300.0 + 1100.0 * std::exp(-t / 0.022);
    s[i] = soften.Next(pulse.Next(freq), 5000.0) * std::exp(-t / 0.04);
  }
  Fade(s, 0.002, 0.015);
  NormalizeTo(s, -9.0);
  return s;
}

// Item: a quick A major arpeggio upwards, each note a soft square that keeps ringing under the next.
Signal Item() {
  constexpr double kStep = 0.055;
  constexpr double kNotes[] = {880.0, 1108.73, 1318.51, 1760.0};
  Signal s = MakeSignal(0.40);
  for (size_t n = 0; n < std::size(kNotes); ++n) {
    Pulse square(0.5);
    LowPass soften;
    const size_t start = static_cast<size_t>(kStep * static_cast<double>(n) * kRate);
    for (size_t i = start; i < s.size(); ++i) {
      const double t = TimeOf(i - start);
      const double attack = std::min(1.0, t / 0.002);
      s[i] += soften.Next(square.Next(kNotes[n]), 4000.0) * attack * std::exp(-t / 0.09);
    }
  }
  Fade(s, 0.002, 0.05);
  NormalizeTo(s, -4.0);
  return s;
}

// Ping: a bell-like sine at G6 with a faster-fading inharmonic partial for the strike.
Signal Ping() {
  Signal s = MakeSignal(0.16);
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = TimeOf(i);
    s[i] = std::sin(kTwoPi * 1568.0 * t) * std::exp(-t / 0.05) +
           0.4 * std::sin(kTwoPi * 1568.0 * 2.76 * t) * std::exp(-t / 0.015);
  }
  Fade(s, 0.002, 0.03);
  NormalizeTo(s, -4.0);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sfx OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const struct {
    const char* name;
    Signal signal;
  } sounds[] = {
      {"bom1.wav", Explosion()},
      {"shot.wav", Shot()},
      {"powitem.wav", Item()},
      {"hit01.wav", Ping()},
  };
  for (const auto& sound : sounds) {
    const std::string path = dir + "/" + sound.name;
    if (!WriteWave(path, sound.signal)) {
      std::fprintf(stderr, "make_sfx: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
