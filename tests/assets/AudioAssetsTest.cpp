// The generated sound effects and music tracks in the game folder: formats, lengths, levels, and
// the music's loop points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "audio/Smf.h"

namespace xelto {
namespace {

struct Wave {
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  std::vector<int16_t> samples;
};

uint32_t Le(const std::vector<uint8_t>& b, size_t at, int32_t bytes) {
  uint32_t v = 0;
  for (int32_t i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<size_t>(i)];
  return v;
}

// Reads the "fmt " and "data" chunks of a RIFF WAVE file, skipping any others.
bool ReadWave(const std::string& path, Wave& w) {
  std::ifstream f(path, std::ios::binary);
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)),
                               std::istreambuf_iterator<char>());
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
      std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
    return false;
  }
  bool haveFormat = false, haveData = false;
  for (size_t at = 12; at + 8 <= b.size();) {
    const uint32_t size = Le(b, at + 4, 4);
    if (size > b.size() - at - 8) return false;
    if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16) {
      w.format = static_cast<uint16_t>(Le(b, at + 8, 2));
      w.channels = static_cast<uint16_t>(Le(b, at + 10, 2));
      w.rate = Le(b, at + 12, 4);
      w.bits = static_cast<uint16_t>(Le(b, at + 22, 2));
      haveFormat = true;
    } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
      for (size_t i = 0; i + 1 < size; i += 2) {
        w.samples.push_back(static_cast<int16_t>(Le(b, at + 8 + i, 2)));
      }
      haveData = true;
    }
    at += 8 + size + (size & 1);
  }
  return haveFormat && haveData;
}

double PeakDb(const std::vector<int16_t>& s) {
  int32_t peak = 0;
  for (int16_t v : s) peak = std::max(peak, std::abs(static_cast<int32_t>(v)));
  return 20.0 * std::log10(std::max(peak, 1) / 32768.0);
}

std::string GamePath(const std::string& name) { return std::string(XELTO_GAME_DIR) + "/" + name; }

TEST(AudioAssets, SoundEffectsArePcmOfTheirLengthAndLevel) {
  const struct {
    const char* file;
    double minSeconds, maxSeconds;
    double minPeakDb, maxPeakDb;
  } cases[] = {
      {"wav/bom1.wav", 0.6, 1.0, -4.5, -1.5},
      {"wav/shot.wav", 0.05, 0.15, -12.0, -6.0},  // repeats eight times a second: quieter
      {"wav/powitem.wav", 0.15, 0.6, -6.0, -1.5},
      {"wav/hit01.wav", 0.05, 0.3, -6.0, -1.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Wave w;
    ASSERT_TRUE(ReadWave(GamePath(c.file), w));
    EXPECT_EQ(w.format, 1);
    EXPECT_EQ(w.bits, 16);
    EXPECT_EQ(w.rate, 32000u);
    ASSERT_TRUE(w.channels == 1 || w.channels == 2);
    const double seconds = static_cast<double>(w.samples.size()) / w.channels / w.rate;
    EXPECT_GE(seconds, c.minSeconds);
    EXPECT_LE(seconds, c.maxSeconds);
    const double peak = PeakDb(w.samples);
    EXPECT_GE(peak, c.minPeakDb);
    EXPECT_LE(peak, c.maxPeakDb);
    // Fades at both ends: no click when the sound starts or is cut off by its restart.
    EXPECT_LT(std::abs(w.samples.front()), 100);
    EXPECT_LT(std::abs(w.samples.back()), 100);
  }
}

struct TrackFacts {
  const char* file;
  double minSeconds, maxSeconds;
  int32_t bpm;
  bool loops;
};

constexpr TrackFacts kTracks[] = {
    {"odn201.mid", 90.0, 120.0, 150, true},
    {"odn202.mid", 50.0, 70.0, 160, true},
    {"odn203.mid", 8.0, 12.0, 140, false},
};

SmfSong LoadTrack(const char* file) {
  SmfSong song;
  std::string error;
  EXPECT_TRUE(LoadSmfFile(GamePath(file), song, error)) << file << ": " << error;
  return song;
}

TEST(AudioAssets, MusicTracksHaveTheirLengthDrumsAndWholeBars) {
  for (const TrackFacts& t : kTracks) {
    SCOPED_TRACE(t.file);
    const SmfSong song = LoadTrack(t.file);
    const double seconds = static_cast<double>(song.lengthUs) / 1e6;
    EXPECT_GE(seconds, t.minSeconds);
    EXPECT_LE(seconds, t.maxSeconds);
    const uint64_t barUs =
        4u * (60000000u / static_cast<uint64_t>(t.bpm));  // as the tempo is stored
    EXPECT_LE(song.lengthUs % barUs, 1u) << "the track should end on a bar line";
    const auto drums = std::count_if(song.events.begin(), song.events.end(),
                                     [](const SmfEvent& e) { return e.status == 0x99; });
    EXPECT_GT(drums, 8) << "drums on channel 10";
    ASSERT_FALSE(song.events.empty());
    EXPECT_LE(song.events.back().timeUs, song.lengthUs);
  }
}

// Notes sounding at each moment, by channel and key: every note-on must be released by the end.
TEST(AudioAssets, EveryNoteEndsByTheEndAndTheMusicPlaysUpToIt) {
  for (const TrackFacts& t : kTracks) {
    SCOPED_TRACE(t.file);
    const SmfSong song = LoadTrack(t.file);
    std::map<int32_t, int32_t> held;
    uint64_t lastOn = 0, lastOff = 0;
    for (const SmfEvent& e : song.events) {
      const int32_t id = (e.status & 0x0F) * 128 + e.data1;
      if ((e.status & 0xF0) == 0x90) {
        ++held[id];
        lastOn = e.timeUs;
      }
      if ((e.status & 0xF0) == 0x80 && held[id] > 0) {
        --held[id];
        lastOff = e.timeUs;
      }
    }
    for (const auto& [id, count] : held)
      EXPECT_EQ(count, 0) << "channel " << id / 128 << " key " << id % 128;
    if (t.loops) {
      // No trailing silence: the music plays into the last beat and comes straight back round.
      EXPECT_LE(song.lengthUs - lastOn, 60000000u / static_cast<uint64_t>(t.bpm));
    } else {
      EXPECT_EQ(lastOff, song.lengthUs) << "the played-once track holds its last notes to its end";
    }
  }
}

// A loop is heard as one piece: no gap of more than two seconds without a new note, counting the
// way round from the end back to the start.
TEST(AudioAssets, LoopingTracksNeverGoQuietForLong) {
  for (const TrackFacts& t : kTracks) {
    if (!t.loops) continue;
    SCOPED_TRACE(t.file);
    const SmfSong song = LoadTrack(t.file);
    std::vector<uint64_t> onsets;
    for (const SmfEvent& e : song.events) {
      if ((e.status & 0xF0) == 0x90) onsets.push_back(e.timeUs);
    }
    ASSERT_GT(onsets.size(), 100u);
    for (size_t i = 1; i < onsets.size(); ++i) EXPECT_LE(onsets[i] - onsets[i - 1], 2000000u);
    EXPECT_LE(song.lengthUs - onsets.back() + onsets.front(), 2000000u);
  }
}

// The fanfare closes on a chord held through its last second.
TEST(AudioAssets, FanfareEndsOnAHeldChord) {
  const SmfSong song = LoadTrack("odn203.mid");
  const uint64_t lastSecond = song.lengthUs - 1000000;
  std::map<int32_t, int32_t> held;
  for (const SmfEvent& e : song.events) {
    if (e.timeUs > lastSecond) break;
    const int32_t id = (e.status & 0x0F) * 128 + e.data1;
    if ((e.status & 0xF0) == 0x90) ++held[id];
    if ((e.status & 0xF0) == 0x80) --held[id];
  }
  std::vector<int32_t> pitchClasses;
  for (const auto& [id, count] : held) {
    if (count > 0 && id / 128 != 9) pitchClasses.push_back(id % 128 % 12);
  }
  std::sort(pitchClasses.begin(), pitchClasses.end());
  pitchClasses.erase(std::unique(pitchClasses.begin(), pitchClasses.end()), pitchClasses.end());
  EXPECT_EQ(pitchClasses, (std::vector<int32_t>{0, 4, 7})) << "C major";
}

}  // namespace
}  // namespace xelto
