// Software drawing in the display's format: RGB565 pixels, colour key 0 (black is transparent).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/Rect.h"

namespace xelto {

inline constexpr int32_t kBackW = 320;
inline constexpr int32_t kBackH = 240;

// 8-bit red, green and blue to the display's 16-bit pixel.
constexpr uint16_t Rgb565(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// The 16-bit pixel back to 8-bit channels by bit replication, so that white stays 255.
struct Rgb888 {
  uint8_t r, g, b;
};
constexpr Rgb888 ExpandRgb565(uint16_t p) {
  const uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
  return {static_cast<uint8_t>((r << 3) | (r >> 2)), static_cast<uint8_t>((g << 2) | (g >> 4)),
          static_cast<uint8_t>((b << 3) | (b >> 2))};
}

struct BackBuffer {
  std::array<uint16_t, kBackW * kBackH> px{};
  void Fill(uint16_t colour) { px.fill(colour); }
  uint16_t At(int32_t x, int32_t y) const { return px[static_cast<size_t>(y * kBackW + x)]; }
};

// A picture in display format with colour key 0. Created black at a fixed size; a bitmap loaded
// into it is placed at its top left corner and cut to its size.
class Surface {
 public:
  Surface() = default;
  Surface(int32_t width, int32_t height);

  int32_t Width() const { return w_; }
  int32_t Height() const { return h_; }
  uint16_t At(int32_t x, int32_t y) const { return px_[static_cast<size_t>(y * w_ + x)]; }
  void Set(int32_t x, int32_t y, uint16_t p);
  // Changes each time the pixels change (a pixel set, a bitmap loaded).
  uint64_t Version() const { return version_; }
  // Row y's pixels, 0 <= y < Height().
  const uint16_t* Row(int32_t y) const {
    return px_.data() + static_cast<size_t>(y) * static_cast<size_t>(w_);
  }

  // Per row, the span from its first to one past its last pixel that is not the colour key
  // ({0, 0} for a row of nothing else).
  std::span<const std::pair<uint16_t, uint16_t>> OpaqueSpans() const;

  // Loads a Windows BMP (1, 4, 8, 16, 24 or 32 bits per pixel). On failure the surface stays
  // black and `error` says why.
  bool LoadBmp(const std::string& path, std::string* error);
  bool LoadBmpBytes(std::span<const uint8_t> bytes, std::string* error);

  // Draws rectangle `src` of this surface with its top left corner at (x, y) on the back
  // buffer, leaving out pixels of colour 0, clipped to the back buffer and to the surface.
  void DrawKeyed(BackBuffer& back, Rect src, int32_t x, int32_t y) const;
  // The same at half strength: each pixel drawn is the mean of this surface's and the back
  // buffer's (a translucent copy the shell draws over a picture, never the game itself).
  void DrawKeyedHalf(BackBuffer& back, Rect src, int32_t x, int32_t y) const;

 private:
  void BuildSpans() const;

  int32_t w_ = 0, h_ = 0;
  std::vector<uint16_t> px_;
  // Per row, the span from its first to one past its last non-zero pixel (empty for a row that
  // is all colour key), so that drawing skips empty rows and transparent margins. Built on the
  // first draw after the pixels changed, so that filling a surface pixel by pixel costs nothing
  // extra.
  mutable std::vector<std::pair<uint16_t, uint16_t>> spans_;
  mutable bool spans_stale_ = true;
  uint64_t version_ = 0;
};

// A picture of the screen's size that repeats in both directions: `px` is its top left pixel,
// `pitch` the pixels from one of its rows to the next, and screen pixel (x, y) shows its pixel
// ((x + ox) mod 320, (y + oy) mod 240), with 0 <= ox < 320 and 0 <= oy < 240.
struct WrappedPicture {
  const uint16_t* px;
  size_t pitch;
  int32_t ox, oy;
  // Each of its rows' opaque span in the surface's columns (Surface::OpaqueSpans from its first
  // row), and the surface column of its left edge.
  const std::pair<uint16_t, uint16_t>* spans;
  int32_t left;
};

// Two pictures of the screen's size with at most 16 colours between them, the colour key one of
// them, as 8-bit numbers into one palette: the layer pass then reads half the bytes, and looks
// each pixel's colour up as it writes it.
struct IndexedLayers {
  std::array<uint16_t, 16> palette{};  // entry 0 is the colour key
  std::vector<uint8_t> top, bottom;    // kBackW x kBackH each, from the pictures' top left
  // The bottom picture as last drawn, in the screen's rows, both as colours and as numbers:
  // it scrolls rarely, so a frame copies it where the top picture's row is empty and reads it
  // without a wrap elsewhere. Made again by the drawing when the bottom picture's origin moves.
  struct Kept {
    int32_t ox = -1, oy = -1;
    std::vector<uint16_t> colours;
    std::vector<uint8_t> numbers;
  };
  mutable Kept kept;
};
// The pictures so numbered, or nothing when they have more than 16 colours between them.
std::optional<IndexedLayers> IndexLayers(const WrappedPicture& top, const WrappedPicture& bottom);

// The screen as `top` drawn with the colour key over `bottom` drawn on black: each pixel is
// top's where that is not 0, else bottom's. Every pixel is written once. With `indexed` (the
// same two pictures, numbered), the ways of drawing that look colours up from a palette in
// vector registers (AVX2 and wider) read those instead: the same pixels.
void DrawLayers(BackBuffer& back, const WrappedPicture& bottom, const WrappedPicture& top,
                const IndexedLayers* indexed = nullptr);

// The ways keyed drawing is built: every way draws the same pixels. The widest the processor runs
// is used, unless XELTO_DRAW (plain, avx2 or avx512) names another that it runs; a value that
// names none, or one the processor lacks, is said once on standard error.
enum class DrawPath { Plain, Avx2, Avx512 };
// The way XELTO_DRAW = `forced` asks for (null or empty: not set), or the widest the processor
// runs where it names none or one the processor lacks; then `why` says so.
DrawPath ChooseDrawPath(const char* forced, std::string* why);
std::string_view DrawPathName(DrawPath path);
bool DrawPathAvailable(DrawPath path);
DrawPath CurrentDrawPath();
// Draws from now on the given way; false, and nothing changes, when the processor cannot.
bool UseDrawPath(DrawPath path);

// Writes the back buffer as an 8-bit RGB PNG; false with `error` set on failure.
bool WritePng(const BackBuffer& back, const std::string& path, std::string* error);
// The same PNG in memory, for a writer that makes its own file.
std::optional<std::string> EncodePng(const BackBuffer& back, std::string* error);

}  // namespace xelto
