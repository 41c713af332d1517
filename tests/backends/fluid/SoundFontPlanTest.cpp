// Which samples of a soundfont the notes of our tracks can sound: a small soundfont made here,
// its sample headers cut as the synthesizer reads them, and fonts whose tables cannot be followed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "backends/fluid/SoundFontPlan.h"

namespace xelto {
namespace {

using Note = SoundFontPlan::Note;
using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
void PutName(Bytes& b, const std::string& name, size_t size) {
  for (size_t k = 0; k < size; ++k) b.push_back(k < name.size() ? name[k] : 0);
}
Bytes Chunk(const std::string& id, const Bytes& data) {
  Bytes out(id.begin(), id.end());
  Put32(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() % 2 != 0) out.push_back(0);
  return out;
}
Bytes List(const std::string& form, const std::vector<Bytes>& chunks) {
  Bytes data(form.begin(), form.end());
  for (const Bytes& c : chunks) data.insert(data.end(), c.begin(), c.end());
  return Chunk("LIST", data);
}

// Two presets: program 5 (one zone, instrument 0: keys 0..59 sample 0, keys 60..127 sample 1)
// and the drum kit (bank 128: instrument 1, soft notes sample 2, loud ones sample 3).
struct Font {
  Bytes bytes;
  size_t headersAt = 0;  // where the sample headers begin in it
};
Font MakeFont(uint16_t badBag = 0) {
  Bytes phdr, pbag, pgen, inst, ibag, igen, shdr;
  auto preset = [&](const std::string& name, uint16_t program, uint16_t bank, uint16_t bag) {
    PutName(phdr, name, 20);
    Put16(phdr, program);
    Put16(phdr, bank);
    Put16(phdr, bag);
    Put32(phdr, 0), Put32(phdr, 0), Put32(phdr, 0);
  };
  preset("Lead", 5, 0, 0);
  preset("Drums", 0, 128, 1);
  preset("EOP", 0, 0, badBag != 0 ? badBag : 2);
  // Preset zones: each names its instrument.
  Put16(pbag, 0), Put16(pbag, 0);
  Put16(pbag, 1), Put16(pbag, 0);
  Put16(pbag, 2), Put16(pbag, 0);
  Put16(pgen, 41), Put16(pgen, 0);
  Put16(pgen, 41), Put16(pgen, 1);
  Put16(pgen, 0), Put16(pgen, 0);
  auto instrument = [&](const std::string& name, uint16_t bag) {
    PutName(inst, name, 20);
    Put16(inst, bag);
  };
  instrument("LeadInst", 0);
  instrument("DrumInst", 2);
  instrument("EOI", 4);
  uint16_t gen = 0;
  auto zone = [&](uint16_t rangeGen, uint8_t lo, uint8_t hi, uint16_t sample) {
    Put16(ibag, gen), Put16(ibag, 0);
    Put16(igen, rangeGen), igen.push_back(lo), igen.push_back(hi);
    Put16(igen, 53), Put16(igen, sample);
    gen += 2;
  };
  zone(43, 0, 59, 0);
  zone(43, 60, 127, 1);
  zone(44, 0, 63, 2);
  zone(44, 64, 127, 3);
  Put16(ibag, gen), Put16(ibag, 0);
  Put16(igen, 0), Put16(igen, 0);
  for (uint32_t s = 0; s < 5; ++s) {
    PutName(shdr, s < 4 ? "S" + std::to_string(s) : "EOS", 20);
    const uint32_t start = 1000 * s;
    Put32(shdr, start), Put32(shdr, start + 900), Put32(shdr, start + 100),
        Put32(shdr, start + 800);
    Put32(shdr, 44100);
    shdr.push_back(60), shdr.push_back(0);
    Put16(shdr, 0), Put16(shdr, 1);
  }
  const Bytes info = List("INFO", {Chunk("ifil", {2, 0, 1, 0})});
  const Bytes sdta = List("sdta", {Chunk("smpl", Bytes(2 * 5000, 0))});
  const Bytes pdta = List(
      "pdta", {Chunk("phdr", phdr), Chunk("pbag", pbag), Chunk("pgen", pgen), Chunk("inst", inst),
               Chunk("ibag", ibag), Chunk("igen", igen), Chunk("shdr", shdr)});
  Bytes body = {'s', 'f', 'b', 'k'};
  body.insert(body.end(), info.begin(), info.end());
  body.insert(body.end(), sdta.begin(), sdta.end());
  Font f;
  f.headersAt = 8 + body.size() + 12 + phdr.size() + pbag.size() + pgen.size() + inst.size() +
                ibag.size() + igen.size() + 6 * 8 + 8;
  body.insert(body.end(), pdta.begin(), pdta.end());
  f.bytes = Chunk("RIFF", body);
  return f;
}

struct TempFile {
  explicit TempFile(const Bytes& bytes) : file(std::tmpfile()) {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fflush(file);
  }
  ~TempFile() { std::fclose(file); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  std::FILE* file;
};

uint32_t HeaderWord(const Bytes& b, size_t headersAt, size_t sample, size_t field) {
  const size_t at = headersAt + 46 * sample + 20 + 4 * field;
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

TEST(SoundFontPlan, KeepsTheSamplesTheNotesReachAndCutsTheOthersHeaders) {
  const Font font = MakeFont();
  TempFile file(font.bytes);
  std::string why;
  auto plan = SoundFontPlan::Read(file.file, &why);
  ASSERT_TRUE(plan) << why;
  // A low lead note and a loud drum: samples 0 and 3.
  const std::vector<Note> notes = {{0, 5, 40, 100}, {128, 0, 36, 127}};
  ASSERT_TRUE(plan->Keep(notes));
  EXPECT_TRUE(plan->Keeps(notes));
  EXPECT_FALSE(plan->Keeps(std::vector<Note>{{0, 5, 72, 100}})) << "sample 1 was cut";
  EXPECT_FALSE(plan->Keeps(std::vector<Note>{{128, 0, 36, 20}})) << "sample 2 was cut";
  EXPECT_EQ(plan->KeptBytes(), 2u * 2 * 900);
  EXPECT_EQ(plan->CutBytes(), 2u * 2 * (900 - 64));

  // The headers as read in pieces of any size: the kept ones as they are, the cut ones a few
  // frames long with their loop inside, starting where they did.
  for (const size_t piece : {size_t{1}, size_t{7}, size_t{46}, font.bytes.size()}) {
    SCOPED_TRACE(piece);
    Bytes read = font.bytes;
    for (size_t at = 0; at < read.size(); at += piece) {
      const size_t n = std::min(piece, read.size() - at);
      plan->Patch(static_cast<int64_t>(at), {read.data() + at, n});
    }
    for (const size_t s : {size_t{0}, size_t{3}}) {
      for (size_t w = 0; w < 4; ++w) {
        EXPECT_EQ(HeaderWord(read, font.headersAt, s, w),
                  HeaderWord(font.bytes, font.headersAt, s, w));
      }
    }
    for (const size_t s : {size_t{1}, size_t{2}}) {
      const uint32_t start = HeaderWord(read, font.headersAt, s, 0);
      EXPECT_EQ(start, 1000 * s);
      EXPECT_EQ(HeaderWord(read, font.headersAt, s, 1), start + 64);
      EXPECT_GE(HeaderWord(read, font.headersAt, s, 2), start);
      EXPECT_LE(HeaderWord(read, font.headersAt, s, 3), start + 64);
    }
    // Nothing outside the headers is touched.
    EXPECT_TRUE(std::equal(read.begin(), read.begin() + static_cast<ptrdiff_t>(font.headersAt),
                           font.bytes.begin()));
  }
}

// A note of an instrument the font lacks would sound another one: nothing is cut then.
TEST(SoundFontPlan, AnInstrumentNotInTheFontLeavesTheFontWhole) {
  const Font font = MakeFont();
  TempFile file(font.bytes);
  auto plan = SoundFontPlan::Read(file.file, nullptr);
  ASSERT_TRUE(plan);
  EXPECT_FALSE(plan->Keep(std::vector<Note>{{0, 5, 40, 100}, {0, 6, 40, 100}}));
  EXPECT_FALSE(plan->Usable());
  Bytes read = font.bytes;
  plan->Patch(0, read);
  EXPECT_EQ(read, font.bytes);
  EXPECT_TRUE(plan->Keeps(std::vector<Note>{{0, 5, 72, 1}}));
}

// Each of these is refused with a reason, never followed outside the file or its tables.
TEST(SoundFontPlan, FontsWhoseTablesCannotBeFollowedAreRefused) {
  const Font good = MakeFont();
  std::vector<std::pair<std::string, Bytes>> cases = {
      {"empty", {}},
      {"not RIFF", Bytes(64, 'x')},
      {"cut short", Bytes(good.bytes.begin(), good.bytes.begin() + 200)},
      {"a bag past the table", MakeFont(60).bytes},
  };
  Bytes noHeaders = good.bytes;
  noHeaders[good.headersAt - 8] = 'X';  // the "shdr" chunk renamed
  cases.emplace_back("no sample headers", noHeaders);
  Bytes badSample = good.bytes;
  badSample[good.headersAt - 8 - 5] = 0x7F;  // the last zone's sample: far past the headers
  cases.emplace_back("a sample past the headers", badSample);
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    TempFile file(bytes);
    std::string why;
    EXPECT_FALSE(SoundFontPlan::Read(file.file, &why));
    EXPECT_FALSE(why.empty());
  }
  EXPECT_FALSE(SoundFontPlan::Read(nullptr, nullptr));
}

TEST(SoundFontPlan, NotesOfASongWithTheirChannelsBankAndProgram) {
  SmfSong song;
  song.events = {
      {0, 0x90, 60, 100},                                         // program 0 before any change
      {1, 0xC1, 33, 0},   {2, 0x91, 40, 90},  {3, 0x91, 40, 90},  // the same note once
      {4, 0xB1, 0, 8},    {5, 0x91, 40, 90},                      // bank 8
      {6, 0x99, 36, 127},                                         // drums: bank 128
      {7, 0xB9, 0, 3},    {8, 0x99, 38, 127},                     // no bank select on drums
      {9, 0x90, 61, 0},                                           // velocity 0: a release
  };
  const std::vector<Note> want = {
      {0, 0, 60, 100}, {0, 33, 40, 90}, {8, 33, 40, 90}, {128, 0, 36, 127}, {128, 0, 38, 127}};
  EXPECT_EQ(SoundFontPlan::NotesOf(song), want);
}

}  // namespace
}  // namespace xelto
