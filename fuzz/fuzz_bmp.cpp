// The bitmap loader on any bytes, into surfaces smaller than, equal to and larger than what the
// file says, then drawn at the edges of the back buffer: nothing is read or written out of
// bounds, and a refused file leaves the surface black.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "FuzzCheck.h"
#include "render/Pixels.h"

namespace {

struct Size {
  int32_t w, h;
};
// Wider and taller than the back buffer too, but thin: large surfaces only slow the search.
constexpr std::array<Size, 5> kSizes = {{{1, 1}, {16, 16}, {40, 30}, {3, 250}, {330, 2}}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  static xelto::BackBuffer back;
  for (const Size s : kSizes) {
    xelto::Surface surface(s.w, s.h);
    std::string error;
    if (!surface.LoadBmpBytes(bytes, &error)) {
      FUZZ_CHECK(!error.empty());
      for (int32_t y = 0; y < s.h; ++y) {
        for (int32_t x = 0; x < s.w; ++x) FUZZ_CHECK(surface.At(x, y) == 0);
      }
      continue;
    }
    // Whole, partly off every edge, and a source rectangle reaching past the surface.
    surface.DrawKeyed(back, {0, 0, s.w, s.h}, 0, 0);
    surface.DrawKeyed(back, {0, 0, s.w, s.h}, -s.w / 2, -s.h / 2);
    surface.DrawKeyed(back, {0, 0, s.w, s.h}, xelto::kBackW - 1, xelto::kBackH - 1);
    surface.DrawKeyed(back, {-5, -5, s.w + 9, s.h + 9}, 100, 100);
    surface.DrawKeyed(back, {s.w, s.h, 0, 0}, 10, 10);
  }
  return 0;
}
