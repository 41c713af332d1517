/*
 * Checks how Surface loads BMP data by building files in memory with MakeBmp, loading them and
 * comparing the surface pixel by pixel with colours worked out separately. Colour supplies the
 * picture, and each FormatCase pairs the values written into the file with the 16-bit pixels the
 * surface must show. The same cases serve twice: loaded whole, and cut at each shorter length.
 * BrokenCases supplies damaged or unsupported files, each with a word its error must contain. A
 * refused file must also leave the surface black, even if it held a picture before.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "BmpBuilder.h"
#include "render/Pixels.h"

namespace xelto {
namespace {

using test::BmpParams;
using test::MakeBmp;

// A picture whose every pixel differs from its neighbours, never black.
uint32_t Colour(int32_t x, int32_t y) {
  // Red follows x, green y and blue their sum, so swapped axes or channels change the value. The
  // masks keep a sum from spilling into the next channel: at x = 6 red reaches 256 and wraps to 0.
  // Colour(0, 0) is 0x100864.
  const auto r = static_cast<uint32_t>(40 * x + 16) & 0xFF;
  const auto g = static_cast<uint32_t>(60 * y + 8) & 0xFF;
  const auto b = static_cast<uint32_t>(23 * (x + y) + 100) & 0xFF;
  return (r << 16) | (g << 8) | b;
}
uint16_t Expected565(uint32_t rgb) {
  // The narrowing casts drop the higher channels, so no masks are needed. Rgb565's packing is
  // taken as given here.
  return Rgb565(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                static_cast<uint8_t>(rgb));
}
// Widens five bits to eight by repeating the top three at the bottom, which keeps both ends of the
// range: 0 stays 0, 31 gives 248 | 7 = 255, and 12 gives 96 | 3 = 99.
uint32_t Replicate5(uint32_t v) { return (v << 3) | (v >> 2); }

// Every pixel of a surface the size of the picture, against the expected colour.
void ExpectPicture(const Surface& s, const std::function<uint16_t(int32_t, int32_t)>& expected) {
  // The bounds come from the surface, so `expected` must also answer for pixels outside the
  // picture when the surface is larger.
  for (int32_t y = 0; y < s.Height(); ++y) {
    for (int32_t x = 0; x < s.Width(); ++x) {
      // Inside a helper ASSERT_EQ returns from the helper alone: the first wrong pixel is
      // reported, the rest are skipped, and the calling test goes on.
      ASSERT_EQ(s.At(x, y), expected(x, y)) << "pixel " << x << "," << y;
    }
  }
}

void ExpectBlack(const Surface& s) {
  ExpectPicture(s, [](int32_t, int32_t) -> uint16_t { return 0; });
}

// Entry i is Colour(i % 6, i / 6), so a test can work out the colour behind an index without
// keeping the palette: entry 7 is Colour(1, 1), or 0x384492.
std::vector<uint32_t> Palette(size_t n) {
  std::vector<uint32_t> p(n);
  for (size_t i = 0; i < n; ++i)
    p[i] = Colour(static_cast<int32_t>(i % 6), static_cast<int32_t>(i / 6));
  return p;
}

// Both functions count y from the top. MakeBmp does the flipping for bottom-up files, so the same
// pair fits either row order.
struct FormatCase {
  const char* name;
  BmpParams params;
  std::function<uint32_t(int32_t, int32_t)> stored;    // what the file holds at (x, y)
  std::function<uint16_t(int32_t, int32_t)> expected;  // what the surface must show
};

// Widths 5 and 11 leave padding at the end of every row at each depth.
std::vector<FormatCase> FormatCases() {
  const auto direct = [](int32_t x, int32_t y) { return Expected565(Colour(x, y)); };
  const auto pal16 = Palette(16);
  // In a 5 x 3 picture this gives each pixel an index of its own, 0 to 14. At width 11 it wraps:
  // (10, 2) has index 20 % 16 = 4.
  const auto index16 = [](int32_t x, int32_t y) { return static_cast<uint32_t>(x + 5 * y) % 16; };
  // The captures are copies because the lambda is returned inside a FormatCase and outlives this
  // function's locals.
  const auto from_pal16 = [pal16, index16](int32_t x, int32_t y) {
    return Expected565(pal16[index16(x, y)]);
  };
  // Keeps the top five bits of each channel. Colour(0, 0) = 0x100864 has red 2, green 1 and blue
  // 12, stored as 0x082C.
  const auto raw555 = [](int32_t x, int32_t y) {
    const uint32_t c = Colour(x, y);
    return ((c >> 19) << 10) | (((c >> 11) & 31) << 5) | ((c >> 3) & 31);
  };
  // The expected pixel goes through eight bits: each five-bit channel is widened by Replicate5
  // before Rgb565 packs it, so (2, 1, 12) becomes (16, 8, 99).
  const auto from555 = [raw555](int32_t x, int32_t y) {
    const uint32_t v = raw555(x, y);
    return Rgb565(static_cast<uint8_t>(Replicate5(v >> 10)),
                  static_cast<uint8_t>(Replicate5((v >> 5) & 31)),
                  static_cast<uint8_t>(Replicate5(v & 31)));
  };
  // A 5-6-5 file already holds the surface's own pixel format, so the stored word must come
  // through bit for bit.
  const auto raw565 = [](int32_t x, int32_t y) -> uint32_t { return Expected565(Colour(x, y)); };
  const auto exact565 = [](int32_t x, int32_t y) { return Expected565(Colour(x, y)); };
  // Channels in an unusual order: blue in the top byte, red in the second.
  const auto rotated = [](int32_t x, int32_t y) {
    // The low byte 0x5A lies outside all three masks, so it must not reach the surface. Colour(0,
    // 0) = 0x100864 is stored as 0x6408105A.
    const uint32_t c = Colour(x, y);
    return ((c & 0xFF) << 24) | ((c >> 16) << 8) | (((c >> 8) & 0xFF) << 16) | 0x5A;
  };
  const auto bw = [](int32_t x, int32_t y) { return static_cast<uint32_t>(x + y) % 2; };
  // Palette entry 0 is dark blue instead of black, so a pixel of index 0 can be told from one that
  // was not drawn.
  const auto from_bw = [](int32_t x, int32_t y) -> uint16_t {
    return (x + y) % 2 ? 0xFFFF : Rgb565(0, 0, 0x40);
  };

  std::vector<FormatCase> c;
  c.push_back({"24 bits bottom-up", BmpParams().Size(5, 3).Bpp(24), Colour, direct});
  c.push_back({"24 bits top-down", BmpParams().Size(5, -3).Bpp(24), Colour, direct});
  c.push_back({"32 bits, alpha byte ignored", BmpParams().Size(5, 3).Bpp(32),
               [](int32_t x, int32_t y) { return Colour(x, y) | 0x7F000000; }, direct});
  c.push_back({"32 bits with masks",
               BmpParams().Size(5, -3).Bpp(32).Masks(0x0000FF00, 0x00FF0000, 0xFF000000), rotated,
               direct});
  c.push_back({"16 bits 5-5-5", BmpParams().Size(5, 3).Bpp(16), raw555, from555});
  c.push_back({"16 bits 5-6-5 masks", BmpParams().Size(5, 3).Bpp(16).Masks(0xF800, 0x07E0, 0x001F),
               raw565, exact565});
  c.push_back({"16 bits 5-5-5 masks", BmpParams().Size(5, -3).Bpp(16).Masks(0x7C00, 0x03E0, 0x001F),
               raw555, from555});
  // Only 16 entries are stored and the header says so, which puts the pixels at 14 + 40 + 64 =
  // 118. A loader that assumed 256 entries would look for them in the wrong place.
  c.push_back({"8 bits, 16 colours used", BmpParams().Size(5, 3).Bpp(8).Palette(pal16, 16), index16,
               from_pal16});
  // A count of 0 stands for all 256 entries. The indices run from 200 to 230, so the upper part of
  // the palette is used.
  c.push_back({"8 bits, full palette", BmpParams().Size(5, -3).Bpp(8).Palette(Palette(256)),
               [](int32_t x, int32_t y) { return static_cast<uint32_t>(200 + 7 * x + y); },
               [](int32_t x, int32_t y) {
                 const uint32_t i = static_cast<uint32_t>(200 + 7 * x + y);
                 return Expected565(
                     Colour(static_cast<int32_t>(i % 6), static_cast<int32_t>(i / 6)));
               }});
  c.push_back({"4 bits", BmpParams().Size(5, 3).Bpp(4).Palette(pal16), index16, from_pal16});
  c.push_back({"4 bits top-down, width 11", BmpParams().Size(11, -3).Bpp(4).Palette(pal16), index16,
               from_pal16});
  // Eleven pixels fill one byte and three bits of the next, so the last pixels of a row test the
  // bit order within a partly used byte.
  c.push_back({"1 bit, width 11", BmpParams().Size(11, 3).Bpp(1).Palette({0x000040, 0xFFFFFF}), bw,
               from_bw});
  // The 12-byte header has 16-bit sides and three-byte palette entries, so the pixels start at 14
  // + 12 + 768 = 794.
  c.push_back({"core header, 8 bits",
               BmpParams().Size(5, 3).Bpp(8).Header(12).Palette(Palette(256)), index16,
               [](int32_t x, int32_t y) {
                 const int32_t i = (x + 5 * y) % 16;
                 return Expected565(Colour(i % 6, i / 6));
               }});
  c.push_back({"core header, 24 bits", BmpParams().Size(5, 3).Bpp(24).Header(12), Colour, direct});
  // Here the masks lie inside the 108-byte header, with the pixels at 122. After a 40-byte header
  // the masks follow it as 12 extra bytes and the pixels start at 66.
  c.push_back({"V4 header, 32 bits with masks",
               BmpParams().Size(5, 3).Bpp(32).Header(108).Masks(0x0000FF00, 0x00FF0000, 0xFF000000),
               rotated, direct});
  c.push_back({"V5 header, 24 bits", BmpParams().Size(5, -3).Bpp(24).Header(124), Colour, direct});
  return c;
}

TEST(BmpLoad, ReadsEveryFormatWithPaddingAndBothRowOrders) {
  for (const FormatCase& fc : FormatCases()) {
    SCOPED_TRACE(fc.name);
    const auto bytes = MakeBmp(fc.params, fc.stored);
    // The sign of the height gives only the row order, so the surface takes its absolute value.
    Surface s(fc.params.width, fc.params.height < 0 ? -fc.params.height : fc.params.height);
    std::string error;
    ASSERT_TRUE(s.LoadBmpBytes(bytes, &error)) << error;
    ExpectPicture(s, fc.expected);
  }
}

TEST(BmpLoad, PlacesThePictureAtTheTopLeftCutToTheSurface) {
  const auto bytes = MakeBmp(BmpParams().Size(5, 3), Colour);
  std::string error;
  Surface big(8, 6);
  ASSERT_TRUE(big.LoadBmpBytes(bytes, &error)) << error;
  ExpectPicture(big, [](int32_t x, int32_t y) -> uint16_t {
    return x < 5 && y < 3 ? Expected565(Colour(x, y)) : 0;
  });
  // The file is bottom-up, so the two rows that must be kept are the last two stored. Cutting by
  // file order would show the bottom of the picture instead.
  Surface small(2, 2);
  ASSERT_TRUE(small.LoadBmpBytes(bytes, &error)) << error;
  ExpectPicture(small, [](int32_t x, int32_t y) { return Expected565(Colour(x, y)); });
}

TEST(BmpLoad, SidesUpTo16384AreAcceptedAndLongerOnesRefused) {
  // Stripes three pixels wide put a colour change between columns 2 and 3, so the checks below
  // would notice a shift of one pixel there.
  const auto stripes = [](int32_t x, int32_t) { return static_cast<uint32_t>(x / 3) % 2; };
  const auto params = BmpParams().Bpp(1).Palette({0x0000FF, 0x00FF00});
  Surface s(4, 2);
  std::string error;
  ASSERT_TRUE(s.LoadBmpBytes(MakeBmp(params.Size(16384, -1), stripes), &error)) << error;
  EXPECT_EQ(s.At(2, 0), Rgb565(0, 0, 255));
  EXPECT_EQ(s.At(3, 0), Rgb565(0, 255, 0));
  EXPECT_EQ(s.At(0, 1), 0);
  EXPECT_FALSE(s.LoadBmpBytes(MakeBmp(params.Size(16385, 1), stripes), &error));
  EXPECT_NE(error.find("large"), std::string::npos) << error;
  EXPECT_FALSE(s.LoadBmpBytes(MakeBmp(params.Size(1, -16385), stripes), &error));
  // This pixel was blue after the first load, so black here shows that a refused load clears the
  // earlier picture.
  EXPECT_EQ(s.At(2, 0), 0);
}

TEST(BmpLoad, PaletteIndexBeyondTheStoredEntriesIsBlack) {
  // Two entries declared, index 3 used.
  const auto bytes = MakeBmp(BmpParams().Size(2, 1).Bpp(8).Palette({0xFFFFFF, 0xFF0000}, 2),
                             [](int32_t x, int32_t) { return x == 0 ? 1u : 3u; });
  Surface s(2, 1);
  std::string error;
  // A bad index does not fail the load. Entry 3 would start at byte 54 + 12 = 66, exactly where
  // this file ends, so looking it up unchecked would read past the data.
  ASSERT_TRUE(s.LoadBmpBytes(bytes, &error)) << error;
  EXPECT_EQ(s.At(0, 0), Rgb565(255, 0, 0));
  EXPECT_EQ(s.At(1, 0), 0);
}

TEST(BmpLoad, ReadsFromAFileAndNamesTheFileInErrors) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("xelto_bmp_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto path = (dir / "pic.bmp").string();
  const auto bytes = MakeBmp(BmpParams().Size(5, 3), Colour);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // LoadBmp opens the file.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  Surface s(5, 3);
  std::string error;
  ASSERT_TRUE(s.LoadBmp(path, &error)) << error;
  ExpectPicture(s, [](int32_t x, int32_t y) { return Expected565(Colour(x, y)); });

  const auto missing = (dir / "missing.bmp").string();
  EXPECT_FALSE(s.LoadBmp(missing, &error));
  EXPECT_NE(error.find("missing.bmp"), std::string::npos) << error;
  // The surface still held pic.bmp, so a file that cannot be opened must clear it too.
  ExpectBlack(s);
  std::filesystem::remove_all(dir);
}

struct BrokenCase {
  const char* name;
  std::vector<uint8_t> bytes;
  const char* reason;  // a word the error must contain
};

// `b` is a copy, so the caller's file stays intact for the next case. Four bytes are written even
// over a 16-bit field: setting the depth at 28 also zeroes the low half of the compression at 30,
// which is already 0 in `good`.
std::vector<uint8_t> With32(std::vector<uint8_t> b, size_t at, uint32_t v) {
  test::Put32(b, at, v);
  return b;
}

std::vector<BrokenCase> BrokenCases() {
  const auto good = MakeBmp(BmpParams().Size(5, 3), Colour);
  auto bad_magic = good;
  bad_magic[0] = 'M';
  auto rle8 = MakeBmp(BmpParams().Size(4, 2).Bpp(8).Compression(1).Palette(Palette(4)),
                      [](int32_t, int32_t) { return 1u; });
  auto rle4 = MakeBmp(BmpParams().Size(4, 2).Bpp(4).Compression(2).Palette(Palette(4)),
                      [](int32_t, int32_t) { return 1u; });
  // `good` has 54 header bytes and three rows of 16, 102 in all. The byte cut off is only row
  // padding, yet the file must be refused.
  std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
  std::vector<BrokenCase> c;
  c.push_back({"empty file", {}, "empty"});
  c.push_back({"bad magic", bad_magic, "BM"});
  c.push_back({"RLE 8", rle8, "RLE"});
  c.push_back({"RLE 4", rle4, "RLE"});
  c.push_back({"last byte missing", truncated, "truncated"});
  c.push_back({"huge width", With32(good, 18, 100000), "large"});
  c.push_back({"huge height", With32(good, 22, 20000), "large"});
  // This is INT32_MIN, whose absolute value does not fit in 32 bits, so the size check must not
  // depend on negating it there.
  c.push_back({"most negative height", With32(good, 22, 0x80000000u), "large"});
  c.push_back({"width 0", With32(good, 18, 0), "size"});
  c.push_back({"negative width", With32(good, 18, 0xFFFFFFFBu), "size"});
  c.push_back({"height 0", With32(good, 22, 0), "size"});
  c.push_back({"depth 7", With32(good, 28, 7), "depth"});
  // The offset is 16 short of 2^32. Adding the 48 bytes of pixels in 32 bits would wrap to 32 and
  // seem to fit.
  c.push_back({"offset past the end", With32(good, 10, 0xFFFFFFF0u), "truncated"});
  c.push_back({"offset inside the headers", With32(good, 10, 20), "offset"});
  const auto masked = MakeBmp(BmpParams().Size(2, 1).Bpp(16).Masks(0xF800, 0x07E0, 0x001F),
                              [](int32_t, int32_t) { return 0xFFFFu; });
  // The masks fill bytes 54 to 65, so an offset of 60 is past the header and still too early.
  c.push_back({"offset inside the bit masks", With32(masked, 10, 60), "offset"});
  c.push_back({"odd header size", With32(good, 14, 41), "header"});
  c.push_back({"header longer than the file", With32(good, 14, 124), "header"});
  c.push_back({"JPEG inside", With32(good, 30, 4), "JPEG"});
  c.push_back({"masks on 24 bits", With32(good, 30, 3), "mask"});
  // Bit 0 of the red mask is cut off from bits 11 to 15. Blue gives up that bit, so the masks do
  // not overlap and the gap is the only thing wrong.
  c.push_back({"scattered mask",
               MakeBmp(BmpParams().Size(2, 1).Bpp(16).Masks(0xF801, 0x07E0, 0x001E),
                       [](int32_t, int32_t) { return 0xFFFFu; }),
               "mask"});
  // A 16384 x 16384 picture at 32 bits needs a gigabyte: the file must hold it all.
  auto big = With32(With32(good, 18, 16384), 22, 16384);
  c.push_back({"largest size, tiny file", With32(big, 28, 32), "truncated"});
  return c;
}

TEST(BmpLoad, RefusesBrokenFilesAndLeavesTheSurfaceBlack) {
  for (const BrokenCase& bc : BrokenCases()) {
    SCOPED_TRACE(bc.name);
    Surface s(5, 3);
    s.Set(1, 1, 0xFFFF);  // the surface had a picture before
    std::string error;
    EXPECT_FALSE(s.LoadBmpBytes(bc.bytes, &error));
    EXPECT_NE(error.find(bc.reason), std::string::npos) << error;
    ExpectBlack(s);
  }
}

TEST(BmpLoad, EveryTruncationOfAFileIsRefused) {
  // Each format's file cut at every length; the sanitizers catch any read past the end.
  for (const FormatCase& fc : FormatCases()) {
    SCOPED_TRACE(fc.name);
    const auto bytes = MakeBmp(fc.params, fc.stored);
    Surface s(16, 4);
    // The loop stops one byte short of the whole file, which would load. Length 0 is the empty
    // file.
    for (size_t n = 0; n < bytes.size(); ++n) {
      // A copy of exactly n bytes, so that AddressSanitizer sees a read past its end.
      const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(n));
      std::string error;
      ASSERT_FALSE(s.LoadBmpBytes(cut, &error)) << n;
      ASSERT_FALSE(error.empty());
    }
    ExpectBlack(s);
  }
}

}  // namespace
}  // namespace xelto
