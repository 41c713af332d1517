/*
 * Passes a picture straight on when nothing lies over it; otherwise draws the overlay, then the
 * notice, on a copy and presents that.
 */
#include "play/ShellDisplay.h"

#include <algorithm>

#include "render/FontText.h"

namespace xelto {

void ShellDisplay::Notice(std::string text, const Surface* font) {
  notice_ = std::move(text);
  noticeFont_ = font;
  noticeLeft_ = kNoticeFrames;
}

void ShellDisplay::Show(const BackBuffer& back, bool overlay) {
  const bool drawOver = overlay && overlay_;
  if (!drawOver && noticeLeft_ == 0) {
    display_.Present(back);
    return;
  }
  *copy_ = back;
  if (drawOver) overlay_(*copy_);
  if (noticeLeft_ > 0 && noticeFont_) {
    // On a black line across the top of the playfield, under the head-up display.
    constexpr int32_t kY = 20;
    for (int32_t y = kY - 2; y < kY + 10; ++y) {
      std::fill_n(copy_->px.begin() + static_cast<ptrdiff_t>(y) * kBackW, kBackW, uint16_t{0});
    }
    // Centred at 8 pixels a character: 20 characters on a 320-pixel row start at 80.
    const auto x = (kBackW - 8 * static_cast<int32_t>(notice_.size())) / 2;
    DrawFontTextAt(*copy_, x, kY, notice_, 2, *noticeFont_);
    // Counts pictures shown, not time, so either kind of Show uses the notice up.
    --noticeLeft_;
  }
  display_.Present(*copy_);
}

}  // namespace xelto
