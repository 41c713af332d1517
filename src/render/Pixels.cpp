#include "render/Pixels.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace xelto {

namespace {

// The largest side a surface may have; run starts and lengths are kept in 16 bits.
constexpr int32_t kMaxSurfaceSide = 16384;

int32_t ClampSide(int32_t side) { return std::clamp(side, int32_t{0}, kMaxSurfaceSide); }

}  // namespace

Surface::Surface(int32_t width, int32_t height)
    : w_(ClampSide(width)),
      h_(ClampSide(height)),
      px_(static_cast<size_t>(w_) * static_cast<size_t>(h_), 0) {}

void Surface::Set(int32_t x, int32_t y, uint16_t p) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  px_[static_cast<size_t>(y) * static_cast<size_t>(w_) + static_cast<size_t>(x)] = p;
  spans_stale_ = true;
  ++version_;
}

void Surface::BuildSpans() const {
  spans_.assign(static_cast<size_t>(h_), {0, 0});
  for (int32_t y = 0; y < h_; ++y) {
    const uint16_t* row = px_.data() + static_cast<size_t>(y) * static_cast<size_t>(w_);
    int32_t lo = 0, hi = w_;
    while (lo < hi && row[lo] == 0) ++lo;
    while (hi > lo && row[hi - 1] == 0) --hi;
    spans_[static_cast<size_t>(y)] = {static_cast<uint16_t>(lo), static_cast<uint16_t>(hi)};
  }
  spans_stale_ = false;
}

namespace {

// Keyed drawing, pixel by pixel: a pixel of the picture on top that is not the colour key
// replaces the one below. Each way below gives exactly these pixels; they differ only in how
// many pixels an instruction handles and in what happens at the end of a row. The pictures are
// full of short rows (sprites 8 to 32 pixels wide, glyphs 8), so the ends of rows are much of
// the work.

// A block of `Lanes` pixels in one vector register, in the compiler's portable vector type: it
// becomes SSE2, AVX2 or any other machine's vectors, whichever the function is built for.
using Px2 = uint16_t __attribute__((vector_size(4)));
using Px4 = uint16_t __attribute__((vector_size(8)));
using Px8 = uint16_t __attribute__((vector_size(16)));
using Px16 = uint16_t __attribute__((vector_size(32)));
template <size_t Lanes>
using PixelBlock = std::conditional_t<
    Lanes == 16, Px16,
    std::conditional_t<Lanes == 8, Px8, std::conditional_t<Lanes == 4, Px4, Px2>>>;

// dst = top where top is not 0, else bottom, as a select without branches:
// top | (bottom & (top == 0)); without kBlend, dst = bottom. Drawing over the destination itself
// is bottom = dst.
template <size_t Lanes, bool kBlend>
[[gnu::always_inline]] inline void BlendBlock(PixelBlock<Lanes>& out, const uint16_t* top,
                                              const uint16_t* bottom) {
  using V = PixelBlock<Lanes>;
  std::memcpy(&out, bottom, sizeof out);
  if constexpr (kBlend) {
    V t;
    std::memcpy(&t, top, sizeof t);
    out = t == 0 ? out : t;
  }
}

template <size_t Lanes, bool kBlend>
[[gnu::always_inline]] inline void OverBlock(uint16_t* dst, const uint16_t* top,
                                             const uint16_t* bottom) {
  PixelBlock<Lanes> out;
  BlendBlock<Lanes, kBlend>(out, top, bottom);
  std::memcpy(dst, &out, sizeof out);
}

// A row of n pixels in blocks of at most `Lanes`: whole blocks, then one block that ends with the
// row and overlaps the one before it. Drawing a pixel twice leaves it as drawing it once (the
// top picture is never the destination), so no pixel needs a one-by-one loop; rows shorter than
// a block go to the next smaller block size. The block that ends the row is read first, before
// any store: drawn over the destination, reading it after the store of the block it overlaps
// would wait for that store to land (a sprite 24 pixels wide cost several times one 32 wide).
template <size_t Lanes, bool kBlend>
[[gnu::always_inline]] inline void OverRow(uint16_t* dst, const uint16_t* top,
                                           const uint16_t* bottom, size_t n) {
  if constexpr (Lanes == 1) {
    if (n != 0) dst[0] = kBlend && top[0] != 0 ? top[0] : bottom[0];
  } else {
    if (n < Lanes) return OverRow<Lanes / 2, kBlend>(dst, top, bottom, n);
    const size_t end = n - Lanes;
    PixelBlock<Lanes> last;
    BlendBlock<Lanes, kBlend>(last, top + end, bottom + end);
    for (size_t i = 0; i < end; i += Lanes) {
      OverBlock<Lanes, kBlend>(dst + i, top + i, bottom + i);
    }
    std::memcpy(dst + end, &last, sizeof last);
  }
}

// Each way's three row operations, for rows of n >= 1 pixels: Key draws src over dst, Over puts
// top over bottom into dst, Copy copies src. The drivers below are written once for all ways;
// these are built for each way's instruction set and inlined into its drivers.
template <size_t Lanes>
struct BlockRows {
  static void Key(uint16_t* dst, const uint16_t* src, size_t n) {
    OverRow<Lanes, true>(dst, src, dst, n);
  }
  static void Over(uint16_t* dst, const uint16_t* top, const uint16_t* bottom, size_t n) {
    OverRow<Lanes, true>(dst, top, bottom, n);
  }
  static void Copy(uint16_t* dst, const uint16_t* src, size_t n) {
    OverRow<Lanes, false>(dst, nullptr, src, n);
  }
};
using PlainRows = BlockRows<8>;

#if defined(__x86_64__)
struct Avx2Rows {
  [[gnu::target("avx2")]] static void Key(uint16_t* dst, const uint16_t* src, size_t n) {
    BlockRows<16>::Key(dst, src, n);
  }
  [[gnu::target("avx2")]] static void Over(uint16_t* dst, const uint16_t* top,
                                           const uint16_t* bottom, size_t n) {
    BlockRows<16>::Over(dst, top, bottom, n);
  }
  [[gnu::target("avx2")]] static void Copy(uint16_t* dst, const uint16_t* src, size_t n) {
    BlockRows<16>::Copy(dst, src, n);
  }
};

// With AVX-512 loads and stores take a mask: a row's last pixels are handled under one, so every
// row, however short, is one load and one store per 16 pixels. Drawn over the destination, only
// the pixels that are not the colour key are stored, and the destination is never read. 256-bit
// registers: rows are short, and they keep the processor's clock where the wider ones lower it.
struct Avx512Rows {
  [[gnu::target("avx512bw,avx512vl,bmi2")]] static __mmask16 FirstLanes(size_t n) {
    return static_cast<__mmask16>(_bzhi_u32(0xFFFF, static_cast<uint32_t>(n)));
  }
  [[gnu::target("avx512bw,avx512vl,bmi2")]] static __m256i Load(const uint16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  }

  [[gnu::target("avx512bw,avx512vl,bmi2")]] static void Key(uint16_t* dst, const uint16_t* src,
                                                            size_t n) {
    for (; n >= 16; n -= 16, dst += 16, src += 16) {
      const __m256i s = Load(src);
      _mm256_mask_storeu_epi16(dst, _mm256_test_epi16_mask(s, s), s);
    }
    if (n != 0) {
      const __m256i s = _mm256_maskz_loadu_epi16(FirstLanes(n), src);
      _mm256_mask_storeu_epi16(dst, _mm256_test_epi16_mask(s, s), s);
    }
  }

  [[gnu::target("avx512bw,avx512vl,bmi2")]] static void Over(uint16_t* dst, const uint16_t* top,
                                                             const uint16_t* bottom, size_t n) {
    for (; n >= 16; n -= 16, dst += 16, top += 16, bottom += 16) {
      const __m256i t = Load(top);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst),
                          _mm256_mask_mov_epi16(Load(bottom), _mm256_test_epi16_mask(t, t), t));
    }
    if (n != 0) {
      const __mmask16 tail = FirstLanes(n);
      const __m256i t = _mm256_maskz_loadu_epi16(tail, top);
      const __m256i b = _mm256_maskz_loadu_epi16(tail, bottom);
      _mm256_mask_storeu_epi16(dst, tail,
                               _mm256_mask_mov_epi16(b, _mm256_test_epi16_mask(t, t), t));
    }
  }

  [[gnu::target("avx512bw,avx512vl,bmi2")]] static void Copy(uint16_t* dst, const uint16_t* src,
                                                             size_t n) {
    for (; n >= 16; n -= 16, dst += 16, src += 16) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), Load(src));
    }
    if (n != 0) {
      const __mmask16 tail = FirstLanes(n);
      _mm256_mask_storeu_epi16(dst, tail, _mm256_maskz_loadu_epi16(tail, src));
    }
  }
};
#endif

// The rows of one clipped rectangle; one call per rectangle, so that the choice of instruction
// set costs one indirect call per sprite rather than one per row.
struct KeyedRows {
  uint16_t* dst;                               // where the rectangle's first row begins
  const uint16_t* src;                         // the surface's first row drawn
  const std::pair<uint16_t, uint16_t>* spans;  // the opaque span of each row, from the first
  size_t srcPitch;                             // pixels from one surface row to the next
  int32_t rows;
  int32_t left, right;  // the surface columns drawn, right exclusive
};

// Rectangles at most this wide are drawn whole, row after row: a row of a sprite is a block or
// two whatever its opaque span, and looking the span up costs more than it saves.
constexpr int32_t kNarrow = 32;

template <typename Rows>
[[gnu::always_inline]] inline void DrawKeyedRows(const KeyedRows& in) {
  const KeyedRows r = in;  // a local copy: the stores into the picture cannot change it
  if (r.right - r.left <= kNarrow) {
    const auto n = static_cast<size_t>(r.right - r.left);
    for (int32_t k = 0; k < r.rows; ++k) {
      Rows::Key(r.dst + static_cast<size_t>(k) * kBackW,
                r.src + static_cast<size_t>(k) * r.srcPitch + r.left, n);
    }
    return;
  }
  for (int32_t k = 0; k < r.rows; ++k) {
    const auto [lo, hi] = r.spans[k];
    const int32_t a = std::max<int32_t>(lo, r.left), b = std::min<int32_t>(hi, r.right);
    if (a < b) {
      Rows::Key(r.dst + static_cast<size_t>(k) * kBackW + (a - r.left),
                r.src + static_cast<size_t>(k) * r.srcPitch + a, static_cast<size_t>(b - a));
    }
  }
}

// Two pictures of the screen's size that repeat in both directions, the top one over the bottom
// one. Each screen row is cut where either picture wraps: at most three pieces, each a stretch
// of one row of each picture. A row of the top picture with nothing but the colour key is the
// bottom one's row, copied in its two pieces.
struct LayerPair {
  struct Piece {
    int32_t x, topColumn, bottomColumn, n;
  };
  BackBuffer* back;
  WrappedPicture top, bottom;
  std::array<Piece, 3> pieces;
  int32_t pieceCount;

  LayerPair(BackBuffer& b, const WrappedPicture& t, const WrappedPicture& u)
      : back(&b), top(t), bottom(u), pieces{}, pieceCount(0) {
    std::array<int32_t, 4> cuts = {0, kBackW - t.ox, kBackW - u.ox, kBackW};
    std::sort(cuts.begin(), cuts.end());
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
      if (cuts[k] == cuts[k + 1]) continue;
      pieces[static_cast<size_t>(pieceCount++)] = {
          cuts[k], (cuts[k] + t.ox) % kBackW, (cuts[k] + u.ox) % kBackW, cuts[k + 1] - cuts[k]};
    }
  }
  std::span<const Piece> Pieces() const { return {pieces.data(), static_cast<size_t>(pieceCount)}; }
};

template <typename Rows>
[[gnu::always_inline]] inline void DrawLayerRows(const LayerPair& p) {
  const WrappedPicture top = p.top, bottom = p.bottom;
  const auto bottomRight = static_cast<size_t>(kBackW - bottom.ox);
  uint16_t* dst = p.back->px.data();
  for (int32_t y = 0; y < kBackH; ++y, dst += kBackW) {
    const auto ty = static_cast<size_t>((y + top.oy) % kBackH);
    const uint16_t* b = bottom.px + static_cast<size_t>((y + bottom.oy) % kBackH) * bottom.pitch;
    const auto [lo, hi] = top.spans[ty];
    if (std::max<int32_t>(lo, top.left) >= std::min<int32_t>(hi, top.left + kBackW)) {
      Rows::Copy(dst, b + bottom.ox, bottomRight);
      if (bottom.ox != 0) Rows::Copy(dst + bottomRight, b, static_cast<size_t>(bottom.ox));
      continue;
    }
    const uint16_t* t = top.px + ty * top.pitch;
    for (const auto& c : p.Pieces()) {
      Rows::Over(dst + c.x, t + c.topColumn, b + c.bottomColumn, static_cast<size_t>(c.n));
    }
  }
}

void KeyedRowsPlain(const KeyedRows& r) { DrawKeyedRows<PlainRows>(r); }
void LayersPlain(const LayerPair& p) { DrawLayerRows<PlainRows>(p); }
#if defined(__x86_64__)
[[gnu::target("avx2")]] void KeyedRowsAvx2(const KeyedRows& r) { DrawKeyedRows<Avx2Rows>(r); }
[[gnu::target("avx2")]] void LayersAvx2(const LayerPair& p) { DrawLayerRows<Avx2Rows>(p); }
[[gnu::target("avx512bw,avx512vl,bmi2")]] void KeyedRowsAvx512(const KeyedRows& r) {
  DrawKeyedRows<Avx512Rows>(r);
}
[[gnu::target("avx512bw,avx512vl,bmi2")]] void LayersAvx512(const LayerPair& p) {
  DrawLayerRows<Avx512Rows>(p);
}
#endif

#if defined(__x86_64__)
// The layers from their numbered pictures: 32 pixels at a time, the number of the top picture's
// pixel where it is not 0 (the colour key), else the bottom one's, then both bytes of its colour
// looked up in the 16-entry palette held in two registers. A piece of a row is whole blocks and
// one block that ends with it (read from the pictures, so it may overlap the one before), then
// 16-pixel blocks, then pixel by pixel.
struct Palette16 {
  __m256i lo, hi;  // each colour's low and high byte, in both halves of the register
  const uint16_t* colours;
};

[[gnu::target("avx2")]] inline void IndexBlock32(uint16_t* dst, const uint8_t* top,
                                                 const uint8_t* bottom, const Palette16& pal) {
  const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom));
  const __m256i keyed = _mm256_cmpeq_epi8(t, _mm256_setzero_si256());
  // The quarters reordered so that each half's unpacking below gives 16 pixels in their order.
  const __m256i n = _mm256_permute4x64_epi64(_mm256_blendv_epi8(t, b, keyed), 0xD8);
  const __m256i lo = _mm256_shuffle_epi8(pal.lo, n), hi = _mm256_shuffle_epi8(pal.hi, n);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), _mm256_unpacklo_epi8(lo, hi));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 16), _mm256_unpackhi_epi8(lo, hi));
}

[[gnu::target("avx2")]] inline void IndexBlock16(uint16_t* dst, const uint8_t* top,
                                                 const uint8_t* bottom, const Palette16& pal) {
  const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom));
  const __m128i n = _mm_or_si128(t, _mm_and_si128(b, _mm_cmpeq_epi8(t, _mm_setzero_si128())));
  const __m128i lo = _mm_shuffle_epi8(_mm256_castsi256_si128(pal.lo), n);
  const __m128i hi = _mm_shuffle_epi8(_mm256_castsi256_si128(pal.hi), n);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_unpacklo_epi8(lo, hi));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 8), _mm_unpackhi_epi8(lo, hi));
}

[[gnu::target("avx2")]] inline void IndexRow(uint16_t* dst, const uint8_t* top,
                                             const uint8_t* bottom, size_t n,
                                             const Palette16& pal) {
  if (n >= 32) {
    for (size_t i = 0; i + 32 < n; i += 32) IndexBlock32(dst + i, top + i, bottom + i, pal);
    IndexBlock32(dst + n - 32, top + n - 32, bottom + n - 32, pal);
  } else if (n >= 16) {
    IndexBlock16(dst, top, bottom, pal);
    IndexBlock16(dst + n - 16, top + n - 16, bottom + n - 16, pal);
  } else {
    for (size_t k = 0; k < n; ++k) dst[k] = pal.colours[top[k] != 0 ? top[k] : bottom[k]];
  }
}

// The bottom picture laid out in the screen's rows for its origin, when that moved since the
// last frame (or the pictures were numbered anew): a rear layer that scrolls a pixel now and
// then is laid out once per move, not wrapped every frame. Its colours are looked up as a top
// picture of nothing but the colour key over it would be.
[[gnu::target("avx2")]] void KeepBottom(const IndexedLayers& ix, int32_t ox, int32_t oy,
                                        const Palette16& pal) {
  IndexedLayers::Kept& k = ix.kept;
  if (k.ox == ox && k.oy == oy) return;
  constexpr auto kPixels = static_cast<size_t>(kBackW) * kBackH;
  k.colours.resize(kPixels);
  k.numbers.resize(kPixels);
  constexpr std::array<uint8_t, kBackW> kNothing{};
  const auto right = static_cast<size_t>(kBackW - ox);
  for (size_t y = 0; y < static_cast<size_t>(kBackH); ++y) {
    const uint8_t* row = ix.bottom.data() + ((y + static_cast<size_t>(oy)) % kBackH) * kBackW;
    uint8_t* numbers = k.numbers.data() + y * kBackW;
    std::memcpy(numbers, row + ox, right);
    std::memcpy(numbers + right, row, static_cast<size_t>(ox));
    IndexRow(k.colours.data() + y * kBackW, kNothing.data(), numbers, kBackW, pal);
  }
  k.ox = ox;
  k.oy = oy;
}

[[gnu::target("avx2")]] void IndexedLayersAvx2(const LayerPair& p, const IndexedLayers& ix) {
  std::array<uint8_t, 32> lo{}, hi{};
  for (size_t k = 0; k < 32; ++k) {
    lo[k] = static_cast<uint8_t>(ix.palette[k % 16] & 0xFF);
    hi[k] = static_cast<uint8_t>(ix.palette[k % 16] >> 8);
  }
  const Palette16 pal{_mm256_loadu_si256(reinterpret_cast<const __m256i*>(lo.data())),
                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hi.data())),
                      ix.palette.data()};
  const WrappedPicture top = p.top, bottom = p.bottom;
  KeepBottom(ix, bottom.ox, bottom.oy, pal);
  const uint16_t* colours = ix.kept.colours.data();
  const uint8_t* numbers = ix.kept.numbers.data();
  uint16_t* dst = p.back->px.data();
  for (int32_t y = 0; y < kBackH; ++y, dst += kBackW, colours += kBackW, numbers += kBackW) {
    const auto ty = static_cast<size_t>((y + top.oy) % kBackH);
    // A row of the top picture with nothing but the colour key: the kept bottom row as it is.
    const auto [lo, hi] = top.spans[ty];
    if (std::max<int32_t>(lo, top.left) >= std::min<int32_t>(hi, top.left + kBackW)) {
      Avx2Rows::Copy(dst, colours, static_cast<size_t>(kBackW));
      continue;
    }
    // Else the top row in its two pieces either side of its wrap, over the kept bottom row,
    // which does not wrap.
    const uint8_t* t = ix.top.data() + ty * kBackW;
    const auto right = static_cast<size_t>(kBackW - top.ox);
    IndexRow(dst, t + top.ox, numbers, right, pal);
    if (top.ox != 0) IndexRow(dst + right, t, numbers + right, static_cast<size_t>(top.ox), pal);
  }
}
#endif

// Each way's drawing functions; the layers from numbered pictures where the way has them.
struct DrawOps {
  void (*keyedRows)(const KeyedRows&);
  void (*layers)(const LayerPair&);
  void (*indexedLayers)(const LayerPair&, const IndexedLayers&);
};

DrawOps OpsFor(DrawPath path) {
  switch (path) {
#if defined(__x86_64__)
    case DrawPath::Avx512: return {&KeyedRowsAvx512, &LayersAvx512, &IndexedLayersAvx2};
    case DrawPath::Avx2: return {&KeyedRowsAvx2, &LayersAvx2, &IndexedLayersAvx2};
#endif
    default: return {&KeyedRowsPlain, &LayersPlain, nullptr};
  }
}

// The widest way the processor runs, or the one XELTO_DRAW names (plain, avx2, avx512) when the
// processor runs that one: for measurements and for comparing the ways' pictures.
// Said once, on standard error, when XELTO_DRAW asks for what this processor cannot do.
DrawPath ChosenAtLoad() {
  std::string why;
  const DrawPath path = ChooseDrawPath(std::getenv("XELTO_DRAW"), &why);
  if (!why.empty()) std::fprintf(stderr, "warning: %s\n", why.c_str());
  return path;
}

DrawPath gPath = ChosenAtLoad();
DrawOps gOps = OpsFor(gPath);

}  // namespace

DrawPath ChooseDrawPath(const char* forced, std::string* why) {
  const DrawPath widest = DrawPathAvailable(DrawPath::Avx512) ? DrawPath::Avx512
                          : DrawPathAvailable(DrawPath::Avx2) ? DrawPath::Avx2
                                                              : DrawPath::Plain;
  if (forced == nullptr || *forced == '\0') return widest;
  const std::string widestName(DrawPathName(widest));
  for (const DrawPath p : {DrawPath::Plain, DrawPath::Avx2, DrawPath::Avx512}) {
    if (DrawPathName(p) != forced) continue;
    if (DrawPathAvailable(p)) return p;
    if (why) {
      *why = "XELTO_DRAW=" + std::string(forced) +
             ": this processor does not run that way of drawing; drawing " + widestName;
    }
    return widest;
  }
  if (why) {
    *why = "XELTO_DRAW=" + std::string(forced) +
           ": not a way of drawing (plain, avx2 or avx512); drawing " + widestName;
  }
  return widest;
}

std::string_view DrawPathName(DrawPath path) {
  switch (path) {
    case DrawPath::Avx512: return "avx512";
    case DrawPath::Avx2: return "avx2";
    default: return "plain";
  }
}

bool DrawPathAvailable(DrawPath path) {
#if defined(__x86_64__)
  // Run before main, where the processor's features may not have been read yet.
  __builtin_cpu_init();
  switch (path) {
    case DrawPath::Avx512:
      return __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
             __builtin_cpu_supports("bmi2");
    case DrawPath::Avx2: return __builtin_cpu_supports("avx2");
    default: return true;
  }
#else
  return path == DrawPath::Plain;
#endif
}

DrawPath CurrentDrawPath() { return gPath; }

bool UseDrawPath(DrawPath path) {
  if (!DrawPathAvailable(path)) return false;
  gPath = path;
  gOps = OpsFor(path);
  return true;
}

std::span<const std::pair<uint16_t, uint16_t>> Surface::OpaqueSpans() const {
  if (spans_stale_) BuildSpans();
  return spans_;
}

void Surface::DrawKeyed(BackBuffer& back, Rect src, int32_t x, int32_t y) const {
  if (spans_stale_) BuildSpans();
  // 64-bit throughout: positions far off the screen must not overflow while being clipped.
  int64_t left = src.left, top = src.top, right = src.right, bottom = src.bottom;
  int64_t dx = x, dy = y;
  // The part of the rectangle outside the surface has no pixels; cutting it moves the
  // destination with it, so that every pixel still lands where the whole rectangle puts it.
  if (left < 0) dx -= left, left = 0;
  if (top < 0) dy -= top, top = 0;
  right = std::min<int64_t>(right, w_);
  bottom = std::min<int64_t>(bottom, h_);
  if (dx < 0) left -= dx, dx = 0;
  if (dy < 0) top -= dy, dy = 0;
  right = std::min<int64_t>(right, left + (kBackW - dx));
  bottom = std::min<int64_t>(bottom, top + (kBackH - dy));
  if (left >= right || top >= bottom) return;

  const auto row0 = static_cast<size_t>(top);
  gOps.keyedRows({back.px.data() + static_cast<size_t>(dy) * kBackW + static_cast<size_t>(dx),
                  px_.data() + row0 * static_cast<size_t>(w_), spans_.data() + row0,
                  static_cast<size_t>(w_), static_cast<int32_t>(bottom - top),
                  static_cast<int32_t>(left), static_cast<int32_t>(right)});
}

void Surface::DrawKeyedHalf(BackBuffer& back, Rect src, int32_t x, int32_t y) const {
  // Half of each channel, the low bits dropped so that no channel carries into the next.
  constexpr uint16_t kHalfMask = 0xF7DE;
  const int64_t left = std::max<int64_t>(src.left, 0), top = std::max<int64_t>(src.top, 0);
  const int64_t right = std::min<int64_t>(src.right, w_),
                bottom = std::min<int64_t>(src.bottom, h_);
  for (int64_t sy = top; sy < bottom; ++sy) {
    const int64_t dy = int64_t{y} + (sy - src.top);
    if (dy < 0 || dy >= kBackH) continue;
    for (int64_t sx = left; sx < right; ++sx) {
      const int64_t dx = int64_t{x} + (sx - src.left);
      if (dx < 0 || dx >= kBackW) continue;
      const uint16_t p = px_[static_cast<size_t>(sy * w_ + sx)];
      if (p == 0) continue;
      uint16_t& d = back.px[static_cast<size_t>(dy * kBackW + dx)];
      d = static_cast<uint16_t>(((p & kHalfMask) >> 1) + ((d & kHalfMask) >> 1));
    }
  }
}

std::optional<IndexedLayers> IndexLayers(const WrappedPicture& top, const WrappedPicture& bottom) {
  IndexedLayers out;
  size_t colours = 1;  // entry 0, the colour key, is always there
  auto number = [&](const WrappedPicture& pic, std::vector<uint8_t>& into) {
    into.resize(static_cast<size_t>(kBackW) * kBackH);
    for (size_t y = 0; y < static_cast<size_t>(kBackH); ++y) {
      for (size_t x = 0; x < static_cast<size_t>(kBackW); ++x) {
        const uint16_t p = pic.px[y * pic.pitch + x];
        size_t k = 0;
        while (k < colours && out.palette[k] != p) ++k;
        if (k == colours) {
          if (colours == out.palette.size()) return false;
          out.palette[colours++] = p;
        }
        into[y * kBackW + x] = static_cast<uint8_t>(k);
      }
    }
    return true;
  };
  if (!number(top, out.top) || !number(bottom, out.bottom)) return std::nullopt;
  return out;
}

void DrawLayers(BackBuffer& back, const WrappedPicture& bottom, const WrappedPicture& top,
                const IndexedLayers* indexed) {
  if (indexed != nullptr && gOps.indexedLayers != nullptr) {
    gOps.indexedLayers(LayerPair(back, top, bottom), *indexed);
  } else {
    gOps.layers(LayerPair(back, top, bottom));
  }
}

}  // namespace xelto
