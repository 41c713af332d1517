// Draws the game's 19 pictures and writes them as 24-bit BMP files.
//
//   gen_art <folder>                 writes <folder>/<file> for every surface
//   gen_art --boss-preview <file>    writes the assembled boss at four swing phases
//   gen_art --palette                lists the master palette
//   gen_art --icons <folder>         writes the program's icon as <folder>/<N>x<N>/xelto.png
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "Art.h"
#include "render/Pixels.h"
#include "world/Shapes.h"

namespace {

using Maker = art::Img (*)();

// One maker per surface, in surface order.
constexpr std::array<Maker, xelto::kSurfaceCount> kMakers = {
    art::MakeFont,     art::MakeShip,      art::MakeShots,   art::MakeExplosion, art::MakeHoming,
    art::MakeBackRear, art::MakeTitle,     art::MakeDiver,   art::MakeBullet,    art::MakeHover,
    art::MakeWave,     art::MakeBackFront, art::MakeSine,    art::MakeZigzag,    art::MakeLooper,
    art::MakeBoss,     art::MakeSmoke,     art::MakeMissile, art::MakeBossBullet};

// Whatever a drawing routine left outside every shape of its surface is cleared, so the sheet
// holds nothing that the game could not show.
void ClearOutsideShapes(art::Img& img, int32_t surface) {
  art::Img kept(img.w, img.h);
  bool any = false;
  for (const auto& s : xelto::kShapes) {
    if (s.surface != surface || s.rect.Width() == 0) continue;
    any = true;
    for (int y = s.rect.top; y < s.rect.bottom; ++y)
      for (int x = s.rect.left; x < s.rect.right; ++x) kept.Set(x, y, img.Get(x, y));
  }
  if (any) img = kept;  // the font and the backgrounds are whole pictures, not shapes
}

// Every palette colour but the key must stay non-zero in the display's 16-bit format, or it
// would turn see-through in the game.
bool PaletteSurvives16Bit() {
  for (size_t c = 1; c < art::kColCount; ++c) {
    const auto& p = art::kPalette[c];
    if (xelto::Rgb565(p.r, p.g, p.b) == 0) {
      std::fprintf(stderr, "gen_art: colour %s vanishes in 16 bits\n",
                   art::ColName(static_cast<uint8_t>(c)));
      return false;
    }
  }
  return true;
}

int WritePictures(const std::filesystem::path& dir) {
  if (!PaletteSurvives16Bit()) return 1;
  std::filesystem::create_directories(dir);
  for (int32_t i = 0; i < xelto::kSurfaceCount; ++i) {
    const auto& def = xelto::kSurfaceFiles[static_cast<size_t>(i)];
    art::Img img = kMakers[static_cast<size_t>(i)]();
    if (img.w != def.width || img.h != def.height) {
      std::fprintf(stderr, "gen_art: %s drawn at %dx%d, needs %dx%d\n", def.file, img.w, img.h,
                   def.width, def.height);
      return 1;
    }
    ClearOutsideShapes(img, i);
    const auto path = dir / std::filesystem::path(def.file).filename();
    if (!art::WriteBmp(path.string(), img)) {
      std::fprintf(stderr, "gen_art: cannot write %s\n", path.string().c_str());
      return 1;
    }
  }
  return 0;
}

int WriteBossPreview(const std::string& file) {
  art::Img sheet = art::MakeBoss();
  ClearOutsideShapes(sheet, 15);
  constexpr std::array<int, 4> phases = {0, 16, 32, 48};
  art::Img out(4 * 160, 190);
  for (size_t k = 0; k < phases.size(); ++k)
    out.Blit(art::ComposeBoss(sheet, phases[k]), static_cast<int>(k) * 160, 0);
  return art::WriteBmp(file, out) ? 0 : 1;
}

}  // namespace

// The sizes of the hicolor icon theme that desktops look up.
constexpr std::array<int, 8> kIconSizes = {16, 22, 24, 32, 48, 64, 128, 256};

int WriteIcons(const std::filesystem::path& dir) {
  for (int n : kIconSizes) {
    const auto folder = dir / (std::to_string(n) + "x" + std::to_string(n));
    std::filesystem::create_directories(folder);
    if (!art::WriteIcon((folder / "xelto.png").string(), n)) {
      std::fprintf(stderr, "gen_art: cannot write the %dx%d icon in %s\n", n, n,
                   folder.string().c_str());
      return 1;
    }
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--icons") == 0) return WriteIcons(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "--boss-preview") == 0) return WriteBossPreview(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "--palette") == 0) {
    for (size_t c = 1; c < art::kColCount; ++c) {
      const auto& p = art::kPalette[c];
      std::printf("%-3s #%02X%02X%02X\n", art::ColName(static_cast<uint8_t>(c)), p.r, p.g, p.b);
    }
    return 0;
  }
  if (argc != 2) {
    std::fprintf(
        stderr, "usage: gen_art <folder> | --boss-preview <file> | --palette | --icons <folder>\n");
    return 2;
  }
  return WritePictures(argv[1]);
}
