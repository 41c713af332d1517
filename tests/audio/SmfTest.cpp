// The MIDI file reader: tempo map, track merging, running status, and files that are cut short or
// corrupt (these must fail cleanly, never read past the end).
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "audio/Smf.h"

namespace xelto {
namespace {

using Bytes = std::vector<uint8_t>;

void Append(Bytes& out, std::initializer_list<uint8_t> bytes) { out.insert(out.end(), bytes); }

void Put32(Bytes& out, uint32_t v) {
  Append(out, {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
               static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
}

Bytes Header(uint16_t format, uint16_t tracks, uint16_t division) {
  return {'M',
          'T',
          'h',
          'd',
          0,
          0,
          0,
          6,
          static_cast<uint8_t>(format >> 8),
          static_cast<uint8_t>(format),
          static_cast<uint8_t>(tracks >> 8),
          static_cast<uint8_t>(tracks),
          static_cast<uint8_t>(division >> 8),
          static_cast<uint8_t>(division)};
}

void AddTrack(Bytes& file, const Bytes& body) {
  Append(file, {'M', 'T', 'r', 'k'});
  Put32(file, static_cast<uint32_t>(body.size()));
  file.insert(file.end(), body.begin(), body.end());
}

// 480 ticks per beat, default tempo (0.5 s per beat) until a tempo change to 0.25 s at beat 1.
// Uses running status for the note-on of velocity 0 as a note-off.
Bytes Format0File() {
  Bytes f = Header(0, 1, 480);
  AddTrack(f, {0x00, 0xF0, 0x03, 0x43, 0x12, 0xF7,              // SysEx, skipped
               0x00, 0x90, 60,   100,                           // note on at 0
               0x83, 0x60, 0xFF, 0x51, 0x03, 0x03, 0xD0, 0x90,  // tick 480: tempo 250000
               0x00, 0x90, 62,   90,                            // note on, tick 480
               0x83, 0x60, 60,   0,             // tick 960: running status, velocity 0 = note off
               0x00, 0xE0, 0x00, 0x40,          // pitch bend centre
               0x00, 0xC1, 0x05,                // program change (one data byte)
               0x83, 0x60, 0xFF, 0x2F, 0x00});  // End-of-Track at tick 1440
  return f;
}

TEST(Smf, Format0AppliesTempoMapAndRunningStatus) {
  SmfSong song;
  std::string error;
  ASSERT_TRUE(ParseSmf(Format0File(), song, error)) << error;
  const std::vector<SmfEvent> expected = {{0, 0x90, 60, 100},
                                          {500000, 0x90, 62, 90},
                                          {750000, 0x80, 60, 0},
                                          {750000, 0xE0, 0x00, 0x40},
                                          {750000, 0xC1, 0x05, 0}};
  EXPECT_EQ(song.events, expected);
  EXPECT_EQ(song.lengthUs, 1000000u);
  EXPECT_EQ(song.format, 0);
}

// Tempo lives in the first track, notes in the second; the tempo applies to both, events merge in
// time order, and the song ends at the later End-of-Track.
TEST(Smf, Format1MergesTracksUnderOneTempoMap) {
  Bytes f = Header(1, 2, 96);
  AddTrack(f, {0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40,  // 1 s per beat
               0x60, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,  // beat 1: 0.5 s per beat
               0x00, 0xFF, 0x2F, 0x00});
  AddTrack(f, {0x30, 0x99, 36, 120,             // half a beat: 0.5 s
               0x60, 0x89, 36, 64,              // tick 144: 1 s + 48 ticks at 0.5 s = 1.25 s
               0x81, 0x40, 0xFF, 0x2F, 0x00});  // tick 336: 1 s + 240 ticks = 2.25 s
  SmfSong song;
  std::string error;
  ASSERT_TRUE(ParseSmf(f, song, error)) << error;
  ASSERT_EQ(song.events.size(), 2u);
  EXPECT_EQ(song.events[0], (SmfEvent{500000, 0x99, 36, 120}));
  EXPECT_EQ(song.events[1], (SmfEvent{1250000, 0x89, 36, 64}));
  EXPECT_EQ(song.lengthUs, 2250000u);
  EXPECT_EQ(song.trackCount, 2);
}

TEST(Smf, SmpteDivisionCountsRealTime) {
  // 25 frames per second of 40 ticks: a millisecond per tick, whatever the tempo says.
  Bytes f = Header(0, 1, static_cast<uint16_t>((0xE7 << 8) | 40));
  AddTrack(f, {0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x87, 0x68, 0x90, 60, 1, 0x00, 0xFF, 0x2F,
               0x00});
  SmfSong song;
  std::string error;
  ASSERT_TRUE(ParseSmf(f, song, error)) << error;
  ASSERT_EQ(song.events.size(), 1u);
  EXPECT_EQ(song.events[0].timeUs, 1000000u);
}

TEST(Smf, TrackWithoutEndOfTrackEndsAtItsLastEvent) {
  Bytes f = Header(0, 1, 480);
  AddTrack(f, {0x83, 0x60, 0x90, 60, 100});
  SmfSong song;
  std::string error;
  ASSERT_TRUE(ParseSmf(f, song, error)) << error;
  EXPECT_EQ(song.lengthUs, 500000u);
}

TEST(Smf, EveryShortenedFileFailsWithAReason) {
  const Bytes full = Format0File();
  for (size_t n = 0; n < full.size(); ++n) {
    const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    SmfSong song;
    std::string error;
    EXPECT_FALSE(ParseSmf(cut, song, error)) << "cut at " << n;
    EXPECT_FALSE(error.empty()) << "cut at " << n;
    EXPECT_TRUE(song.events.empty());
  }
}

TEST(Smf, MalformedFilesAreRejected) {
  const auto track = [](Bytes body) {
    Bytes f = Header(0, 1, 480);
    AddTrack(f, body);
    return f;
  };
  Bytes alien = Header(1, 1, 480);
  Append(alien,
         {'X', 'Y', 'Z', 'W', 0, 0, 0, 0});  // a foreign chunk is skipped, but the track is missing
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"not a MIDI file", {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xE0}},
      {"format 2",
       [&] {
         Bytes f = Header(2, 1, 480);
         AddTrack(f, {0x00, 0xFF, 0x2F, 0x00});
         return f;
       }()},
      {"no tracks", Header(1, 0, 480)},
      {"format 0 with two tracks",
       [&] {
         Bytes f = Header(0, 2, 480);
         AddTrack(f, {0x00, 0xFF, 0x2F, 0x00});
         AddTrack(f, {0x00, 0xFF, 0x2F, 0x00});
         return f;
       }()},
      {"division of zero",
       [&] {
         Bytes f = Header(0, 1, 0);
         AddTrack(f, {0x00, 0xFF, 0x2F, 0x00});
         return f;
       }()},
      {"bad SMPTE rate",
       [&] {
         Bytes f = Header(0, 1, static_cast<uint16_t>((0xE4 << 8) | 4));
         AddTrack(f, {0x00, 0xFF, 0x2F, 0x00});
         return f;
       }()},
      {"data byte before any status", track({0x00, 60, 100})},
      {"five-byte delta", track({0x81, 0x81, 0x81, 0x81, 0x01, 0x90, 60, 100})},
      {"system message in a track", track({0x00, 0xF2, 0x00, 0x00})},
      {"tempo of wrong length", track({0x00, 0xFF, 0x51, 0x02, 0x07, 0xA1})},
      {"tempo of zero", track({0x00, 0xFF, 0x51, 0x03, 0x00, 0x00, 0x00})},
      {"meta longer than its track", track({0x00, 0xFF, 0x01, 0x7F, 'a'})},
      {"SysEx longer than its track", track({0x00, 0xF0, 0x10, 0x01})},
      {"data byte with the top bit", track({0x00, 0x90, 60, 0x80})},
      {"message cut at the end of the track", track({0x00, 0x90, 60})},
      {"missing track after a foreign chunk", alien},
  };
  for (const auto& c : cases) {
    SmfSong song;
    std::string error;
    EXPECT_FALSE(ParseSmf(c.file, song, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

// Corrupted bytes anywhere in a valid file: either parsed or refused, never a crash (the
// sanitizer build catches any read outside the buffer).
TEST(Smf, CorruptedBytesNeverCrash) {
  const Bytes good = Format0File();
  uint32_t seed = 12345;
  const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int32_t round = 0; round < 5000; ++round) {
    Bytes f = good;
    const int32_t flips = 1 + static_cast<int32_t>(next() % 4);
    for (int32_t k = 0; k < flips; ++k) f[next() % f.size()] = static_cast<uint8_t>(next() >> 24);
    SmfSong song;
    std::string error;
    if (ParseSmf(f, song, error)) {
      for (size_t i = 1; i < song.events.size(); ++i)
        ASSERT_LE(song.events[i - 1].timeUs, song.events[i].timeUs);
    }
  }
}

TEST(Smf, MissingFileIsAnError) {
  SmfSong song;
  std::string error;
  EXPECT_FALSE(LoadSmfFile("/nonexistent/odn201.mid", song, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace xelto
