/*
 * Builds a standard MIDI file in memory and can write bytes to disk. Each call on a track encodes
 * its message at once and stores it with its absolute tick, a rank and a serial number, so calls
 * may come in any order. Encode later sorts them, turns ticks into deltas and drops repeated
 * status bytes; EncodeSmf wraps each result in a chunk behind the file header, giving every track
 * the same end tick.
 */
#include "SmfWriter.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

namespace music {

namespace {

// Splits the value into groups of seven bits, lowest first, then writes them in reverse with the
// high bit set on all but the last byte: 480 becomes 0x83 0x60. Zero still gives one byte. Four
// bytes hold 28 bits, so values must stay below 2^28.
void PutVlq(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t buf[4];
  int32_t n = 0;
  do {
    buf[n++] = static_cast<uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v != 0 && n < 4);
  while (n > 1) out.push_back(static_cast<uint8_t>(buf[--n] | 0x80));
  out.push_back(buf[0]);
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int32_t shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

uint8_t Status(uint8_t kind, uint8_t channel) {
  return static_cast<uint8_t>(kind | (channel & 0x0F));
}

}  // namespace

void SmfTrack::Add(uint32_t tick, int32_t rank, std::vector<uint8_t> bytes) {
  events_.push_back({tick, rank, static_cast<uint32_t>(events_.size()), std::move(bytes)});
}

void SmfTrack::Name(const std::string& name) {
  std::vector<uint8_t> b = {0xFF, 0x03};
  PutVlq(b, static_cast<uint32_t>(name.size()));
  b.insert(b.end(), name.begin(), name.end());
  Add(0, 1, std::move(b));
}

void SmfTrack::Tempo(uint32_t tick, uint32_t us) {
  Add(tick, 1,
      {0xFF, 0x51, 0x03, static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 8),
       static_cast<uint8_t>(us)});
}

void SmfTrack::TimeSignature(uint32_t tick, uint8_t numerator, uint8_t denominatorPower) {
  Add(tick, 1, {0xFF, 0x58, 0x04, numerator, denominatorPower, 24, 8});
}

void SmfTrack::Program(uint32_t tick, uint8_t channel, uint8_t program) {
  Add(tick, 1, {Status(0xC0, channel), static_cast<uint8_t>(program & 0x7F)});
}

void SmfTrack::Control(uint32_t tick, uint8_t channel, uint8_t controller, uint8_t value) {
  Add(tick, 1,
      {Status(0xB0, channel), static_cast<uint8_t>(controller & 0x7F),
       static_cast<uint8_t>(value & 0x7F)});
}

void SmfTrack::PitchBend(uint32_t tick, uint8_t channel, uint16_t value14) {
  // The low seven bits go first: the centre, 8192, is sent as 0x00 0x40.
  Add(tick, 1,
      {Status(0xE0, channel), static_cast<uint8_t>(value14 & 0x7F),
       static_cast<uint8_t>((value14 >> 7) & 0x7F)});
}

void SmfTrack::Note(uint32_t tick, uint8_t channel, uint8_t key, uint8_t velocity,
                    uint32_t length) {
  // A note-on with velocity 0 means note-off in MIDI, and at length 0 the note-off would sort
  // ahead of its own note-on and leave the note sounding.
  if (length == 0 || velocity == 0) throw std::runtime_error("empty note");
  Add(tick, 2,
      {Status(0x90, channel), static_cast<uint8_t>(key & 0x7F),
       static_cast<uint8_t>(velocity & 0x7F)});
  Add(tick + length, 0, {Status(0x80, channel), static_cast<uint8_t>(key & 0x7F), 0x40});
}

std::vector<uint8_t> SmfTrack::Encode(uint32_t endTick) const {
  std::vector<const Event*> order;
  for (const Event& e : events_) {
    if (e.tick > endTick) throw std::runtime_error("event after the end of the song");
    order.push_back(&e);
  }
  // std::sort is not stable, so the serial keeps events of equal tick and rank in the order they
  // were added.
  std::sort(order.begin(), order.end(), [](const Event* a, const Event* b) {
    if (a->tick != b->tick) return a->tick < b->tick;
    if (a->rank != b->rank) return a->rank < b->rank;
    return a->serial < b->serial;
  });
  std::vector<uint8_t> out;
  uint32_t last = 0;
  uint8_t running = 0;
  for (const Event* e : order) {
    // Sorting comes first so that this unsigned difference cannot wrap.
    PutVlq(out, e->tick - last);
    last = e->tick;
    const uint8_t status = e->bytes[0];
    if (status >= 0xF0) {
      running = 0;  // meta events cancel running status
      out.insert(out.end(), e->bytes.begin(), e->bytes.end());
    } else {
      // Successive note-ons on one channel need the status only once; a note-off has another
      // status, so it is written again.
      if (status != running) out.push_back(status);
      running = status;
      out.insert(out.end(), e->bytes.begin() + 1, e->bytes.end());
    }
  }
  // The rest after the last note is carried by the End-of-Track's own delta.
  PutVlq(out, endTick - last);
  out.insert(out.end(), {0xFF, 0x2F, 0x00});
  return out;
}

std::vector<uint8_t> EncodeSmf(std::span<const SmfTrack> tracks, uint16_t ticksPerBeat,
                               uint32_t endTick) {
  std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
  out.push_back(static_cast<uint8_t>(tracks.size() >> 8));
  out.push_back(static_cast<uint8_t>(tracks.size()));
  out.push_back(static_cast<uint8_t>(ticksPerBeat >> 8));
  out.push_back(static_cast<uint8_t>(ticksPerBeat));
  for (const SmfTrack& t : tracks) {
    const std::vector<uint8_t> body = t.Encode(endTick);
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    // The chunk length precedes the data, so the body is encoded first; it includes the
    // End-of-Track.
    Put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
  }
  return out;
}

bool WriteFile(const std::string& path, std::span<const uint8_t> bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

}  // namespace music
