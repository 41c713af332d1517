/*
 * Works out which samples of a soundfont a set of MIDI notes can sound, and shortens the header
 * records of the others as a reader takes them in, leaving the file itself alone. NotesOf reduces
 * a song to its distinct notes, Read turns the font's tables into presets, instruments and raw
 * sample headers, and Keep follows notes through both levels of zones to mark samples. Keeps puts
 * the same question for further notes without marking anything. Patch acts on the marks, and
 * straight after Read no sample has one, so Keep has to come first. A note without a preset makes
 * Keep clear usable_, and from then on Patch changes nothing.
 */
#include "backends/fluid/SoundFontPlan.h"

#include <sys/types.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string_view>

namespace xelto {

namespace {

constexpr int32_t kChannels = 16;
// Channels count from 0 here, so this is MIDI channel 10, whose drum kits a soundfont files under
// bank 128.
constexpr int32_t kDrumChannel = 9;
constexpr int32_t kDrumBank = 128;

// The generators a zone is picked by, and what it plays.
constexpr uint16_t kGenInstrument = 41;
constexpr uint16_t kGenKeyRange = 43;
constexpr uint16_t kGenVelRange = 44;
constexpr uint16_t kGenSampleId = 53;

// The record sizes of the tables.
constexpr size_t kPresetSize = 38, kBagSize = 4, kGenSize = 4, kInstSize = 22, kSampleSize = 46;
// No table of a soundfont is near this; a header claiming more is not followed.
constexpr uint32_t kLargestTable = 64u << 20;
// A cut sample keeps this many frames, with a loop inside them, so that it stays a valid sample.
constexpr uint32_t kCutFrames = 64;

// Soundfont numbers are little-endian whatever the host. Nothing is checked here: the caller must
// know that the bytes from `at` on lie inside the vector.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  // Each byte is widened to unsigned before its shift, since a top byte of 0x80 or more shifted by
  // 24 would not fit a signed int.
  return static_cast<uint32_t>(b[at]) | (static_cast<uint32_t>(b[at + 1]) << 8) |
         (static_cast<uint32_t>(b[at + 2]) << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (size_t k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// Seeks every time, so no caller depends on where the last read ended. A short read counts as a
// failure and may leave `out` partly filled.
bool ReadAt(std::FILE* f, int64_t at, void* out, size_t n) {
  return ::fseeko(f, static_cast<off_t>(at), SEEK_SET) == 0 && std::fread(out, 1, n, f) == n;
}

struct Chunk {
  std::array<char, 4> id{};
  int64_t at = 0;  // where its data begins
  // Neither the 8-byte header nor the padding byte is counted.
  uint32_t size = 0;
};

// The chunks inside [begin, end), as RIFF lays them out (each padded to an even size).
std::vector<Chunk> ChunksIn(std::FILE* f, int64_t begin, int64_t end) {
  std::vector<Chunk> out;
  for (int64_t at = begin; at + 8 <= end;) {
    std::array<uint8_t, 8> head{};
    if (!ReadAt(f, at, head.data(), head.size())) break;
    Chunk c;
    std::memcpy(c.id.data(), head.data(), 4);
    c.at = at + 8;
    c.size = static_cast<uint32_t>(head[4]) | (static_cast<uint32_t>(head[5]) << 8) |
             (static_cast<uint32_t>(head[6]) << 16) | (static_cast<uint32_t>(head[7]) << 24);
    // c.at is 64 bits wide, so a size near 4 GiB cannot wrap round and pass. The walk ends at the
    // first chunk that does not fit and returns those before it.
    if (c.at + c.size > end) break;
    out.push_back(c);
    // Data at 20 with size 5 ends at 25, and the padding byte puts the next header at 26.
    at = c.at + c.size + (c.size & 1);
  }
  return out;
}

bool Is(const std::array<char, 4>& id, std::string_view name) {
  return std::string_view(id.data(), 4) == name;
}

// The zones of one preset or instrument: bags [first, last) of `bags`, each a run of `gens`.
// Zones without what they play (global zones) are left out. A key range counts only as the
// first generator and a velocity range only first or after the key range, as the synthesizer
// reads them.
bool ZonesOf(const std::vector<uint8_t>& bags, const std::vector<uint8_t>& gens, size_t first,
             size_t last, uint16_t targetGen, auto&& add) {
  const size_t bagCount = bags.size() / kBagSize, genCount = gens.size() / kGenSize;
  // The bag at `last` must exist too, because it tells where the final zone's generators end. With
  // first equal to last there are no zones, which is no error.
  if (first > last || last >= bagCount) return false;
  for (size_t b = first; b < last; ++b) {
    // A bag holds the index of its first generator, and the next bag's index is the end: 3
    // followed by 7 means generators 3 to 6.
    const size_t g0 = U16(bags, b * kBagSize), g1 = U16(bags, (b + 1) * kBagSize);
    if (g0 > g1 || g1 > genCount) return false;
    uint8_t keyLo = 0, keyHi = 127, velLo = 0, velHi = 127;
    // Stays -1 when the zone names no target, which is how a global zone is told apart below.
    int32_t target = -1;
    for (size_t g = g0; g < g1; ++g) {
      const uint16_t op = U16(gens, g * kGenSize);
      const uint8_t lo = gens[g * kGenSize + 2], hi = gens[g * kGenSize + 3];
      const size_t nth = g - g0;
      if (op == kGenKeyRange && nth == 0) {
        keyLo = lo, keyHi = hi;
      } else if (op == kGenVelRange &&
                 (nth == 0 || (nth == 1 && U16(gens, g0 * kGenSize) == kGenKeyRange))) {
        velLo = lo, velHi = hi;
      } else if (op == targetGen) {
        target = U16(gens, g * kGenSize + 2);
      }
    }
    if (target >= 0) add(keyLo, keyHi, velLo, velHi, target);
  }
  return true;
}

}  // namespace

std::vector<SoundFontPlan::Note> SoundFontPlan::NotesOf(const SmfSong& song) {
  std::array<int32_t, kChannels> bank{}, program{};
  // Channels start at bank 0 and program 0, except for the drum channel's bank.
  bank[kDrumChannel] = kDrumBank;
  std::vector<Note> out;
  for (const SmfEvent& e : song.events) {
    const auto c = static_cast<size_t>(e.status & 0x0F);
    switch (e.status & 0xF0) {
      case 0xB0:
        // Only controller 0 selects a bank here, and the drum channel stays on its own bank
        // whatever the song sends.
        if (e.data1 == 0 && c != kDrumChannel) bank[c] = e.data2 & 0x7F;
        break;
      case 0xC0: program[c] = e.data1 & 0x7F; break;
      case 0x90: {
        // A note-on with velocity 0 is a note-off in MIDI and sounds nothing.
        if (e.data2 == 0) break;
        const Note n{bank[c], program[c], static_cast<uint8_t>(e.data1 & 0x7F),
                     static_cast<uint8_t>(e.data2 & 0x7F)};
        if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
        break;
      }
      default: break;
    }
  }
  return out;
}

// Gives nullopt on failure, with the reason in `why` unless that is null. The file is left open,
// at whatever position the last read reached.
std::optional<SoundFontPlan> SoundFontPlan::Read(std::FILE* f, std::string* why) {
  auto fail = [why](const char* what) {
    if (why) *why = what;
    return std::nullopt;
  };
  if (f == nullptr) return fail("no file");
  std::array<uint8_t, 12> head{};
  if (!ReadAt(f, 0, head.data(), head.size()) || std::memcmp(head.data(), "RIFF", 4) != 0 ||
      std::memcmp(head.data() + 8, "sfbk", 4) != 0) {
    return fail("not a soundfont (no RIFF sfbk header)");
  }
  // The RIFF size counts from just after its own 8 bytes. The chunks begin at 12, behind the
  // "sfbk" form name.
  const int64_t riffEnd =
      8 + (static_cast<int64_t>(head[4]) | (static_cast<int64_t>(head[5]) << 8) |
           (static_cast<int64_t>(head[6]) << 16) | (static_cast<int64_t>(head[7]) << 24));
  std::map<std::string, Chunk> tables;
  for (const Chunk& list : ChunksIn(f, 12, riffEnd)) {
    std::array<char, 4> form{};
    if (!Is(list.id, "LIST") || list.size < 4 || !ReadAt(f, list.at, form.data(), 4)) continue;
    // Other lists, the sample data among them, are stepped over without being read into memory.
    if (!Is(form, "pdta")) continue;
    for (const Chunk& c : ChunksIn(f, list.at + 4, list.at + list.size)) {
      tables[std::string(c.id.data(), 4)] = c;
    }
  }
  auto table = [&](const char* name, size_t record, std::vector<uint8_t>& out, int64_t* at) {
    const auto it = tables.find(name);
    // Each table closes with a terminal record, so a usable one has at least two: 76 bytes of phdr
    // hold one preset, and 38 hold none.
    if (it == tables.end() || it->second.size > kLargestTable || it->second.size % record != 0 ||
        it->second.size < 2 * record) {
      return false;
    }
    out.resize(it->second.size);
    if (at) *at = it->second.at;
    return ReadAt(f, it->second.at, out.data(), out.size());
  };
  SoundFontPlan plan;
  std::vector<uint8_t> phdr, pbag, pgen, inst, ibag, igen;
  if (!table("phdr", kPresetSize, phdr, nullptr) || !table("pbag", kBagSize, pbag, nullptr) ||
      !table("pgen", kGenSize, pgen, nullptr) || !table("inst", kInstSize, inst, nullptr) ||
      !table("ibag", kBagSize, ibag, nullptr) || !table("igen", kGenSize, igen, nullptr) ||
      !table("shdr", kSampleSize, plan.headers_, &plan.headersAt_)) {
    return fail("its preset, instrument or sample tables are missing or malformed");
  }
  // The terminal record is not counted, but its bag index is still read, as the end of the last
  // preset's or instrument's zones.
  const size_t presets = phdr.size() / kPresetSize - 1, insts = inst.size() / kInstSize - 1;
  for (size_t p = 0; p < presets; ++p) {
    Preset preset{U16(phdr, p * kPresetSize + 22), U16(phdr, p * kPresetSize + 20), {}};
    const bool ok = ZonesOf(pbag, pgen, U16(phdr, p * kPresetSize + 24),
                            U16(phdr, (p + 1) * kPresetSize + 24), kGenInstrument,
                            [&](uint8_t kl, uint8_t kh, uint8_t vl, uint8_t vh, int32_t target) {
                              preset.zones.push_back({kl, kh, vl, vh, target});
                            });
    if (!ok) return fail("a preset's zones lie outside the tables");
    plan.presets_.push_back(std::move(preset));
  }
  const size_t samples = plan.headers_.size() / kSampleSize - 1;
  for (size_t i = 0; i < insts; ++i) {
    std::vector<Zone> zones;
    const bool ok =
        ZonesOf(ibag, igen, U16(inst, i * kInstSize + 20), U16(inst, (i + 1) * kInstSize + 20),
                kGenSampleId, [&](uint8_t kl, uint8_t kh, uint8_t vl, uint8_t vh, int32_t target) {
                  zones.push_back({kl, kh, vl, vh, target});
                });
    if (!ok) return fail("an instrument's zones lie outside the tables");
    plan.instruments_.push_back(std::move(zones));
  }
  // Checking every target once here lets Reach and Keep index instruments_ and kept_ without
  // checks of their own.
  for (const Preset& p : plan.presets_) {
    for (const Zone& z : p.zones) {
      if (static_cast<size_t>(z.target) >= insts) return fail("a preset names no instrument");
    }
  }
  for (const auto& zones : plan.instruments_) {
    for (const Zone& z : zones) {
      if (static_cast<size_t>(z.target) >= samples) return fail("an instrument names no sample");
    }
  }
  plan.kept_.assign(samples, false);
  return plan;
}

// Appends to `out`, possibly the same sample several times. The result says whether the preset
// exists, not whether anything sounds: a note outside all its zones returns true and adds nothing.
bool SoundFontPlan::Reach(const Note& n, std::vector<int32_t>& out) const {
  bool found = false;
  for (const Preset& p : presets_) {
    if (p.bank != n.bank || p.program != n.program) continue;
    found = true;
    for (const Zone& pz : p.zones) {
      if (!Inside(pz, n)) continue;
      for (const Zone& iz : instruments_[static_cast<size_t>(pz.target)]) {
        if (Inside(iz, n)) out.push_back(iz.target);
      }
    }
  }
  return found;
}

// Marks add up over several calls, while one note without a preset turns usable_ off for good.
bool SoundFontPlan::Keep(std::span<const Note> notes) {
  std::vector<int32_t> reached;
  for (const Note& n : notes) {
    if (!Reach(n, reached)) usable_ = false;
  }
  for (const int32_t s : reached) kept_[static_cast<size_t>(s)] = true;
  return usable_;
}

bool SoundFontPlan::Keeps(std::span<const Note> notes) const {
  if (!usable_) return true;  // nothing is cut
  std::vector<int32_t> reached;
  for (const Note& n : notes) {
    // A note whose preset is absent counts as not covered, even though no sample was found missing
    // for it.
    if (!Reach(n, reached)) return false;
  }
  return std::all_of(reached.begin(), reached.end(),
                     [&](int32_t s) { return kept_[static_cast<size_t>(s)]; });
}

uint64_t SoundFontPlan::KeptBytes() const {
  uint64_t n = 0;
  for (size_t s = 0; s < kept_.size(); ++s) {
    const uint32_t start = U32(headers_, s * kSampleSize + 20);
    const uint32_t end = U32(headers_, s * kSampleSize + 24);
    // Start and end count 16-bit frames, so 1000 to 1500 makes 1000 bytes. Testing the order first
    // keeps a reversed pair from wrapping to a huge length.
    if (kept_[s] && end > start) n += 2ull * (end - start);
  }
  return n;
}

uint64_t SoundFontPlan::CutBytes() const {
  uint64_t n = 0;
  for (size_t s = 0; s < kept_.size(); ++s) {
    const uint32_t start = U32(headers_, s * kSampleSize + 20);
    const uint32_t end = U32(headers_, s * kSampleSize + 24);
    // The stub of kCutFrames stays in memory, so a cut sample from 1000 to 1500 saves (500 - 64) *
    // 2 = 872 bytes.
    if (!kept_[s] && end > start + kCutFrames) n += 2ull * (end - start - kCutFrames);
  }
  return n;
}

// `at` is the file offset that `bytes` was read from, and the bytes are changed in place. Reads
// that miss the sample headers pass through untouched.
void SoundFontPlan::Patch(int64_t at, std::span<uint8_t> bytes) const {
  const int64_t end = at + static_cast<int64_t>(bytes.size());
  const auto size = static_cast<int64_t>(kSampleSize);
  if (!usable_ || end <= headersAt_ ||
      at >= headersAt_ + size * static_cast<int64_t>(kept_.size())) {
    return;
  }
  // Only the records the read overlaps.
  const auto first = static_cast<size_t>(std::max<int64_t>(0, (at - headersAt_) / size));
  // Rounds up, so that a record touched only at its start still counts. With the headers at 1000,
  // a read of 50 bytes at 1050 gives first = 50 / 46 = 1 and last = (100 + 45) / 46 = 3, so
  // records 1 and 2.
  const auto last =
      std::min(kept_.size(), static_cast<size_t>((end - headersAt_ + size - 1) / size));
  for (size_t s = first; s < last; ++s) {
    if (kept_[s]) continue;
    const int64_t recordAt = headersAt_ + static_cast<int64_t>(s * kSampleSize);
    // The whole record is patched in a copy, so a field split between two reads comes out right in
    // both, and headers_ keeps the true lengths for later calls.
    std::vector<uint8_t> record(
        headers_.begin() + static_cast<std::ptrdiff_t>(s * kSampleSize),
        headers_.begin() + static_cast<std::ptrdiff_t>((s + 1) * kSampleSize));
    const uint32_t start = U32(record, 20), stop = U32(record, 24);
    if (stop <= start + kCutFrames) continue;  // already short: kept as it is
    // End, loop start and loop end, in frames: a sample starting at 1000 now ends at 1064 and
    // loops from 1008 to 1056, 8 frames clear of either edge.
    Put32(record, 24, start + kCutFrames);
    Put32(record, 28, start + 8);
    Put32(record, 32, start + kCutFrames - 8);
    for (size_t k = 0; k < kSampleSize; ++k) {
      const int64_t pos = recordAt + static_cast<int64_t>(k);
      // A read may begin or end in the middle of a record, so only the bytes that fall inside it
      // are written.
      if (pos >= at && pos < end) bytes[static_cast<size_t>(pos - at)] = record[k];
    }
  }
}

}  // namespace xelto
