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

// A band-limited pulse oscillator whose frequency may change every sample, centred on zero: a
// narrow pulse's average would otherwise come through as a low thump under the envelope.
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
    return v - (2.0 * duty_ - 1.0);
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

// Explosion: noise behind a low-pass that closes from a bright crack to a rumble, held at full
// strength for its first fifth of a second before it dies away, over a sine thump that drops
// from 150 Hz to 50 Hz. The hold puts the blast's weight in its body rather than its first
// instant: the boss's death restarts it every nine frames, and a stream of those first instants
// alone would stand far above the rest of play.
Signal Explosion() {
  constexpr double kHold = 0.35;
  Signal s = MakeSignal(0.85);
  Noise noise;
  LowPass lp1, lp2;
  double thumpPhase = 0.0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = TimeOf(i);
    const double cutoff = 700.0 + 5500.0 * std::exp(-t / 0.25);
    // The filtered noise loses power as the filter closes: made up, so the body stays as strong.
    const double rumble =
        lp2.Next(lp1.Next(noise.Next(), cutoff), cutoff) * std::sqrt(6200.0 / cutoff);
    const double noiseEnv = t < kHold ? 1.0 : std::exp(-(t - kHold) / 0.15);
    thumpPhase += kTwoPi * (50.0 + 100.0 * std::exp(-t / 0.045)) / kRate;
    const double thump = std::sin(thumpPhase) * std::exp(-t / 0.12);
    // Soft saturation rounds off the loudest peaks of the noise.
    s[i] = std::tanh(0.7 * (1.6 * rumble * noiseEnv + 0.5 * thump));
  }
  Fade(s, 0.003, 0.15);
  NormalizeTo(s, -3.0);
  return s;
}

// Shot: a thin pulse that falls from 2.4 kHz to 600 Hz in a few hundredths of a second; short and
// soft-edged so that it can repeat eight times a second without tiring the ear, and high enough
// to be heard over the bass and drums.
Signal Shot() {
  Signal s = MakeSignal(0.10);
  Pulse pulse(0.25);
  LowPass soften;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = TimeOf(i);
    const double freq = 600.0 + 1800.0 * std::exp(-t / 0.022);
    s[i] = soften.Next(pulse.Next(freq), 7000.0) * std::exp(-t / 0.04);
  }
  Fade(s, 0.002, 0.015);
  NormalizeTo(s, -6.5);
  return s;
}

// Item: a quick A major arpeggio upwards, each note a soft square that keeps ringing under the
// next.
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
      s[i] += soften.Next(square.Next(kNotes[n]), 5000.0) * attack * std::exp(-t / 0.13);
    }
  }
  Fade(s, 0.002, 0.05);
  NormalizeTo(s, -2.0);
  return s;
}

// Ping: a bell-like sine at G6 and its octave, with a faster-fading inharmonic partial for the
// strike; it rings long enough to be heard through a stream of shots and explosions.
Signal Ping() {
  Signal s = MakeSignal(0.20);
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = TimeOf(i);
    s[i] = std::sin(kTwoPi * 1568.0 * t) * std::exp(-t / 0.12) +
           0.3 * std::sin(kTwoPi * 3136.0 * t) * std::exp(-t / 0.06) +
           0.25 * std::sin(kTwoPi * 1568.0 * 2.76 * t) * std::exp(-t / 0.02);
  }
  Fade(s, 0.002, 0.03);
  NormalizeTo(s, -1.5);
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
