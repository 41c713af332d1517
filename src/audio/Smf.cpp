#include "audio/Smf.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "lib/FileIo.h"

namespace xelto {

namespace {

// Ticks beyond this would overflow the microsecond arithmetic (tick x tempo must fit 64 bits);
// at 480 ticks per beat it is still more than a year of music.
constexpr uint64_t kMaxTicks = uint64_t{1} << 36;
constexpr uint32_t kDefaultTempo = 500000;  // microseconds per beat: 120 beats per minute

// Bounds-checked reading of big-endian fields; every read reports whether the bytes were there.
class Reader {
 public:
  explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t left() const { return bytes_.size() - pos_; }

  bool Byte(uint8_t& v) {
    if (pos_ >= bytes_.size()) return false;
    v = bytes_[pos_++];
    return true;
  }
  bool Word(uint32_t& v, int32_t count) {
    if (left() < static_cast<size_t>(count)) return false;
    v = 0;
    for (int32_t i = 0; i < count; ++i) v = (v << 8) | bytes_[pos_++];
    return true;
  }
  // A variable-length quantity: at most four bytes of seven bits.
  bool Vlq(uint32_t& v) {
    v = 0;
    for (int32_t i = 0; i < 4; ++i) {
      uint8_t c = 0;
      if (!Byte(c)) return false;
      v = (v << 7) | (c & 0x7Fu);
      if ((c & 0x80u) == 0) return true;
    }
    return false;
  }
  bool Take(size_t count, std::span<const uint8_t>& out) {
    if (left() < count) return false;
    out = bytes_.subspan(pos_, count);
    pos_ += count;
    return true;
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

// An event before the tempo map is applied; tempo changes travel in the same list so that they
// take effect in tick order across all tracks.
struct TickEvent {
  uint64_t tick = 0;
  bool isTempo = false;
  uint32_t tempo = 0;
  SmfEvent event;
};

bool HasTwoDataBytes(uint8_t status) {
  const uint8_t kind = status & 0xF0u;
  return kind != 0xC0u && kind != 0xD0u;
}

bool Fail(std::string& error, std::string_view why) {
  error = std::string(why);
  return false;
}

bool ParseMeta(Reader& r, uint64_t tick, std::vector<TickEvent>& out, bool& endOfTrack,
               std::string& error) {
  uint8_t type = 0;
  uint32_t length = 0;
  std::span<const uint8_t> data;
  if (!r.Byte(type) || !r.Vlq(length) || !r.Take(length, data)) {
    return Fail(error, "truncated meta event");
  }
  if (type == 0x2F) endOfTrack = true;
  if (type == 0x51) {
    if (length != 3) return Fail(error, "bad tempo event");
    const uint32_t tempo = (uint32_t{data[0]} << 16) | (uint32_t{data[1]} << 8) | data[2];
    if (tempo == 0) return Fail(error, "tempo of zero");
    out.push_back({tick, true, tempo, {}});
  }
  return true;
}

bool ParseTrack(std::span<const uint8_t> data, std::vector<TickEvent>& out, uint64_t& endTick,
                std::string& error) {
  Reader r(data);
  uint64_t tick = 0;
  uint8_t running = 0;
  while (r.left() > 0) {
    uint32_t delta = 0;
    if (!r.Vlq(delta)) return Fail(error, "bad delta time");
    tick += delta;
    if (tick > kMaxTicks) return Fail(error, "track too long");
    uint8_t first = 0;
    if (!r.Byte(first)) return Fail(error, "truncated event");
    if (first == 0xFF) {
      bool end = false;
      if (!ParseMeta(r, tick, out, end, error)) return false;
      if (end) break;  // whatever follows End-of-Track is not part of the track
      continue;
    }
    if (first == 0xF0 || first == 0xF7) {  // SysEx: the synth needs none of it
      uint32_t length = 0;
      std::span<const uint8_t> skipped;
      if (!r.Vlq(length) || !r.Take(length, skipped)) return Fail(error, "truncated SysEx");
      continue;
    }
    if (first > 0xF0) return Fail(error, "system message inside a track");
    uint8_t status = running;
    uint8_t d1 = first;
    if (first & 0x80u) {
      status = running = first;
      if (!r.Byte(d1)) return Fail(error, "truncated channel message");
    } else if (running == 0) {
      return Fail(error, "data byte without a status");
    }
    uint8_t d2 = 0;
    if (HasTwoDataBytes(status) && !r.Byte(d2)) return Fail(error, "truncated channel message");
    if ((d1 | d2) & 0x80u) return Fail(error, "bad data byte");
    if ((status & 0xF0u) == 0x90u && d2 == 0)
      status = static_cast<uint8_t>(0x80u | (status & 0x0Fu));
    out.push_back({tick, false, 0, {0, status, d1, d2}});
  }
  endTick = tick;
  return true;
}

// Turns ticks into microseconds. With a beat-based division the tempo events in effect count;
// an SMPTE division (frames per second x ticks per frame) fixes the tick length outright.
class TickClock {
 public:
  explicit TickClock(uint32_t division) {
    if (division & 0x8000u) {
      const int32_t fps = -static_cast<int8_t>(division >> 8);
      const double rate = fps == 29 ? 30000.0 / 1001.0 : fps;
      smpteUsPerTick_ = 1e6 / (rate * static_cast<double>(division & 0xFFu));
    } else {
      ticksPerBeat_ = division;
    }
  }
  static bool Valid(uint32_t division) {
    if ((division & 0x8000u) == 0) return division != 0;
    const int32_t fps = -static_cast<int8_t>(division >> 8);
    return (fps == 24 || fps == 25 || fps == 29 || fps == 30) && (division & 0xFFu) != 0;
  }
  uint64_t ToUs(uint64_t tick) const {
    if (ticksPerBeat_ == 0) return static_cast<uint64_t>(std::llround(tick * smpteUsPerTick_));
    return baseUs_ + (tick - baseTick_) * tempo_ / ticksPerBeat_;
  }
  void SetTempo(uint64_t tick, uint32_t tempo) {
    baseUs_ = ToUs(tick);
    baseTick_ = tick;
    tempo_ = tempo;
  }

 private:
  uint32_t ticksPerBeat_ = 0;
  double smpteUsPerTick_ = 0.0;
  uint64_t baseTick_ = 0;
  uint64_t baseUs_ = 0;
  uint64_t tempo_ = kDefaultTempo;
};

bool ReadChunks(Reader& r, uint32_t trackCount, std::vector<TickEvent>& events, uint64_t& endTick,
                std::string& error) {
  for (uint32_t found = 0; found < trackCount;) {
    std::span<const uint8_t> id, body;
    uint32_t length = 0;
    if (!r.Take(4, id) || !r.Word(length, 4))
      return Fail(error, "fewer tracks than the header says");
    if (!r.Take(length, body)) return Fail(error, "truncated track");
    if (std::memcmp(id.data(), "MTrk", 4) != 0) continue;  // chunks of other kinds are skipped
    uint64_t trackEnd = 0;
    if (!ParseTrack(body, events, trackEnd, error)) return false;
    endTick = std::max(endTick, trackEnd);
    ++found;
  }
  return true;
}

}  // namespace

bool ParseSmf(std::span<const uint8_t> bytes, SmfSong& song, std::string& error) {
  song = {};
  Reader r(bytes);
  std::span<const uint8_t> id;
  uint32_t headerLength = 0, format = 0, trackCount = 0, division = 0;
  if (!r.Take(4, id) || std::memcmp(id.data(), "MThd", 4) != 0) {
    return Fail(error, "not a standard MIDI file");
  }
  std::span<const uint8_t> header;
  if (!r.Word(headerLength, 4) || headerLength < 6 || !r.Take(headerLength, header)) {
    return Fail(error, "truncated header");
  }
  Reader h(header);
  h.Word(format, 2);
  h.Word(trackCount, 2);
  h.Word(division, 2);
  if (format > 1) return Fail(error, "only formats 0 and 1 are played");
  if (trackCount == 0 || (format == 0 && trackCount != 1)) return Fail(error, "bad track count");
  if (!TickClock::Valid(division)) return Fail(error, "bad time division");

  std::vector<TickEvent> events;
  uint64_t endTick = 0;
  if (!ReadChunks(r, trackCount, events, endTick, error)) return false;

  // Tracks were appended one after another, so a stable sort keeps file order at equal ticks.
  std::stable_sort(events.begin(), events.end(),
                   [](const TickEvent& a, const TickEvent& b) { return a.tick < b.tick; });
  TickClock clock(division);
  SmfSong result;
  result.format = static_cast<int32_t>(format);
  result.trackCount = static_cast<int32_t>(trackCount);
  result.events.reserve(events.size());
  for (const TickEvent& e : events) {
    if (e.isTempo) {
      clock.SetTempo(e.tick, e.tempo);
      continue;
    }
    SmfEvent out = e.event;
    out.timeUs = clock.ToUs(e.tick);
    result.events.push_back(out);
  }
  result.lengthUs = clock.ToUs(endTick);
  song = std::move(result);
  return true;
}

bool LoadSmfFile(const std::string& path, SmfSong& song, std::string& error) {
  song = {};
  std::string why;
  const auto bytes = ReadFileOf(FileKind::kMusic, path, &why);
  if (!bytes) return Fail(error, why);
  return ParseSmf({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()}, song, error);
}

}  // namespace xelto
