// The picture on the screen as a PNG file (libpng), for screenshots and the headless runner.
#include <png.h>

#include <string>
#include <vector>

#include "render/Pixels.h"

namespace xelto {

namespace {

std::vector<uint8_t> BackBufferRgb(const BackBuffer& back) {
  std::vector<uint8_t> rgb(static_cast<size_t>(kBackW) * kBackH * 3);
  for (size_t i = 0; i < back.px.size(); ++i) {
    const Rgb888 c = ExpandRgb565(back.px[i]);
    rgb[3 * i] = c.r, rgb[3 * i + 1] = c.g, rgb[3 * i + 2] = c.b;
  }
  return rgb;
}

// libpng's simplified interface catches its own errors inside, so no longjmp crosses our frames
// and the pixels' vector is always freed.
png_image RgbImage() {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = kBackW;
  image.height = kBackH;
  image.format = PNG_FORMAT_RGB;
  return image;
}

}  // namespace

bool WritePng(const BackBuffer& back, const std::string& path, std::string* error) {
  const std::vector<uint8_t> rgb = BackBufferRgb(back);
  png_image image = RgbImage();
  const int ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), kBackW * 3, nullptr);
  if (!ok) {
    if (error) *error = path + ": cannot write PNG: " + image.message;
    png_image_free(&image);
    return false;
  }
  return true;
}

std::optional<std::string> EncodePng(const BackBuffer& back, std::string* error) {
  const std::vector<uint8_t> rgb = BackBufferRgb(back);
  png_image image = RgbImage();
  png_alloc_size_t size = 0;
  // The first call measures, the second writes.
  if (png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), kBackW * 3, nullptr)) {
    std::string png(size, '\0');
    if (png_image_write_to_memory(&image, png.data(), &size, 0, rgb.data(), kBackW * 3, nullptr)) {
      png.resize(size);
      return png;
    }
  }
  if (error) *error = std::string("cannot make the PNG: ") + image.message;
  png_image_free(&image);
  return std::nullopt;
}

}  // namespace xelto
