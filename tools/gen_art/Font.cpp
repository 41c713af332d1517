// The 8 x 8 font: 7 x 7 glyphs with two-pixel verticals, so that text stays bold at 1x, and a
// one-pixel drop shadow in the cell's last column and row.
#include <string_view>

#include "Art.h"

namespace art {
namespace {

// Characters 32..95, seven rows of seven pixels each.
constexpr std::array<std::array<std::string_view, 7>, 64> kGlyphArt = {{
    {".......", ".......", ".......", ".......", ".......", ".......", "......."},  // space
    {"..XX...", "..XX...", "..XX...", "..XX...", "..XX...", ".......", "..XX..."},  // !
    {"XX.XX..", "XX.XX..", ".X..X..", ".......", ".......", ".......", "......."},  // "
    {".XX.XX.", "XXXXXXX", ".XX.XX.", ".XX.XX.", ".XX.XX.", "XXXXXXX", ".XX.XX."},  // #
    {"...X...", ".XXXXXX", "XX.X...", ".XXXXX.", "...X.XX", "XXXXXX.", "...X..."},  // $
    {"XX...XX", "XX..XX.", "...XX..", "..XX...", ".XX....", "XX..XX.", "X...XX."},  // %
    {".XXX...", "XX.XX..", ".XXX...", "XXX.X.X", "XX.XXX.", "XX..XX.", ".XXX.XX"},  // &
    {"..XX...", "..XX...", ".XX....", ".......", ".......", ".......", "......."},  // '
    {"...XX..", "..XX...", ".XX....", ".XX....", ".XX....", "..XX...", "...XX.."},  // (
    {".XX....", "..XX...", "...XX..", "...XX..", "...XX..", "..XX...", ".XX...."},  // )
    {".......", ".XX.XX.", "..XXX..", "XXXXXXX", "..XXX..", ".XX.XX.", "......."},  // *
    {".......", "..XX...", "..XX...", "XXXXXX.", "..XX...", "..XX...", "......."},  // +
    {".......", ".......", ".......", ".......", "..XX...", "..XX...", ".XX...."},  // ,
    {".......", ".......", ".......", "XXXXXX.", ".......", ".......", "......."},  // -
    {".......", ".......", ".......", ".......", ".......", "..XX...", "..XX..."},  // .
    {".....XX", "....XX.", "...XX..", "..XX...", ".XX....", "XX.....", "X......"},  // /
    {".XXXXX.", "XX...XX", "XX..XXX", "XX.X.XX", "XXX..XX", "XX...XX", ".XXXXX."},  // 0
    {"...XX..", "..XXX..", "...XX..", "...XX..", "...XX..", "...XX..", "..XXXX."},  // 1
    {".XXXXX.", "XX...XX", ".....XX", "..XXXX.", ".XX....", "XX.....", "XXXXXXX"},  // 2
    {"XXXXXX.", ".....XX", ".....XX", "..XXXX.", ".....XX", ".....XX", "XXXXXX."},  // 3
    {"...XXX.", "..XXXX.", ".XX.XX.", "XX..XX.", "XXXXXXX", "....XX.", "....XX."},  // 4
    {"XXXXXXX", "XX.....", "XXXXXX.", ".....XX", ".....XX", "XX...XX", ".XXXXX."},  // 5
    {"..XXXX.", ".XX....", "XX.....", "XXXXXX.", "XX...XX", "XX...XX", ".XXXXX."},  // 6
    {"XXXXXXX", "XX...XX", "....XX.", "...XX..", "..XX...", "..XX...", "..XX..."},  // 7
    {".XXXXX.", "XX...XX", "XX...XX", ".XXXXX.", "XX...XX", "XX...XX", ".XXXXX."},  // 8
    {".XXXXX.", "XX...XX", "XX...XX", ".XXXXXX", ".....XX", "....XX.", ".XXXX.."},  // 9
    {".......", "..XX...", "..XX...", ".......", "..XX...", "..XX...", "......."},  // :
    {".......", "..XX...", "..XX...", ".......", "..XX...", "..XX...", ".XX...."},  // ;
    {"....XX.", "...XX..", "..XX...", ".XX....", "..XX...", "...XX..", "....XX."},  // <
    {".......", ".......", "XXXXXX.", ".......", "XXXXXX.", ".......", "......."},  // =
    {".XX....", "..XX...", "...XX..", "....XX.", "...XX..", "..XX...", ".XX...."},  // >
    {".XXXXX.", "XX...XX", ".....XX", "...XXX.", "..XX...", ".......", "..XX..."},  // ?
    {".XXXXX.", "XX...XX", "XX.XXXX", "XX.XXXX", "XX.XXX.", "XX.....", ".XXXXX."},  // @
    {"..XXX..", ".XX.XX.", "XX...XX", "XX...XX", "XXXXXXX", "XX...XX", "XX...XX"},  // A
    {"XXXXXX.", "XX...XX", "XX...XX", "XXXXXX.", "XX...XX", "XX...XX", "XXXXXX."},  // B
    {"..XXXX.", ".XX..XX", "XX.....", "XX.....", "XX.....", ".XX..XX", "..XXXX."},  // C
    {"XXXXX..", "XX..XX.", "XX...XX", "XX...XX", "XX...XX", "XX..XX.", "XXXXX.."},  // D
    {"XXXXXXX", "XX.....", "XX.....", "XXXXXX.", "XX.....", "XX.....", "XXXXXXX"},  // E
    {"XXXXXXX", "XX.....", "XX.....", "XXXXXX.", "XX.....", "XX.....", "XX....."},  // F
    {"..XXXXX", ".XX....", "XX.....", "XX..XXX", "XX...XX", ".XX..XX", "..XXXXX"},  // G
    {"XX...XX", "XX...XX", "XX...XX", "XXXXXXX", "XX...XX", "XX...XX", "XX...XX"},  // H
    {"XXXXXX.", "..XX...", "..XX...", "..XX...", "..XX...", "..XX...", "XXXXXX."},  // I
    {"....XXX", ".....XX", ".....XX", ".....XX", "XX...XX", "XX...XX", ".XXXXX."},  // J
    {"XX...XX", "XX..XX.", "XX.XX..", "XXXX...", "XXXXX..", "XX..XX.", "XX...XX"},  // K
    {"XX.....", "XX.....", "XX.....", "XX.....", "XX.....", "XX.....", "XXXXXXX"},  // L
    {"XX...XX", "XXX.XXX", "XXXXXXX", "XX.X.XX", "XX...XX", "XX...XX", "XX...XX"},  // M
    {"XX...XX", "XXX..XX", "XXXX.XX", "XX.XXXX", "XX..XXX", "XX...XX", "XX...XX"},  // N
    {".XXXXX.", "XX...XX", "XX...XX", "XX...XX", "XX...XX", "XX...XX", ".XXXXX."},  // O
    {"XXXXXX.", "XX...XX", "XX...XX", "XX...XX", "XXXXXX.", "XX.....", "XX....."},  // P
    {".XXXXX.", "XX...XX", "XX...XX", "XX...XX", "XX.XXXX", "XX..XX.", ".XXXX.X"},  // Q
    {"XXXXXX.", "XX...XX", "XX...XX", "XX..XXX", "XXXXX..", "XX.XXX.", "XX..XXX"},  // R
    {".XXXXX.", "XX...XX", "XX.....", ".XXXXX.", ".....XX", "XX...XX", ".XXXXX."},  // S
    {"XXXXXX.", "..XX...", "..XX...", "..XX...", "..XX...", "..XX...", "..XX..."},  // T
    {"XX...XX", "XX...XX", "XX...XX", "XX...XX", "XX...XX", "XX...XX", ".XXXXX."},  // U
    {"XX...XX", "XX...XX", "XX...XX", "XXX.XXX", ".XXXXX.", "..XXX..", "...X..."},  // V
    {"XX...XX", "XX...XX", "XX.X.XX", "XXXXXXX", "XXXXXXX", "XXX.XXX", "XX...XX"},  // W
    {"XX...XX", "XXX.XXX", ".XXXXX.", "..XXX..", ".XXXXX.", "XXX.XXX", "XX...XX"},  // X
    {"XX..XX.", "XX..XX.", "XX..XX.", ".XXXX..", "..XX...", "..XX...", "..XX..."},  // Y
    {"XXXXXXX", "....XXX", "...XXX.", "..XXX..", ".XXX...", "XXX....", "XXXXXXX"},  // Z
    {".XXXX..", ".XX....", ".XX....", ".XX....", ".XX....", ".XX....", ".XXXX.."},  // [
    {"XX.....", ".XX....", ".XX....", "..XX...", "...XX..", "...XX..", "....XX."},  // backslash
    {".XXXX..", "...XX..", "...XX..", "...XX..", "...XX..", "...XX..", ".XXXX.."},  // ]
    {"..XX...", ".XXXX..", "XX..XX.", ".......", ".......", ".......", "......."},  // ^
    {".......", ".......", ".......", ".......", ".......", ".......", "XXXXXXX"},  // _
}};

// Packs each row of a glyph into one byte, with column x in bit x, so the leftmost pixel is the
// lowest bit and the value reads reversed against the picture. The top row of L, "XX.....",
// becomes 3, the top row of J, "....XXX", becomes 16 + 32 + 64 = 112, and a full row becomes 127.
// Bit 7 stays clear, as the glyphs are seven pixels wide.
std::array<std::array<uint8_t, 7>, 64> BuildGlyphs() {
  // The braces zero the table, which matters because the loop below only ever sets bits.
  std::array<std::array<uint8_t, 7>, 64> g{};
  // Indexing a string_view is unchecked, so each of the 64 entries needs seven rows of at least
  // seven characters; a row left out would be an empty view and would be read past its end. Only a
  // capital X counts as ink, and any other character is background.
  for (size_t c = 0; c < 64; ++c)
    for (size_t y = 0; y < 7; ++y)
      for (size_t x = 0; x < 7; ++x)
        if (kGlyphArt[c][y][x] == 'X') g[c][y] = static_cast<uint8_t>(g[c][y] | (1u << x));
  return g;
}

}  // namespace

// Returns the seven row bytes for character code c, top row first. The caller must keep c within
// 32..95, because nothing is checked here: lower-case letters lie beyond the table and have to be
// turned into capitals first.
const std::array<uint8_t, 7>& Glyph(int c) {
  // Built on the first call and kept for the rest of the program, so later calls only index the
  // table and the returned reference does not go stale. The language makes this initialisation
  // happen once even if several threads arrive together.
  static const auto glyphs = BuildGlyphs();
  // The table starts at the space, so A, code 65, is entry 33. A code below 32 would turn into a
  // huge index through the unsigned cast.
  return glyphs[static_cast<size_t>(c - 32)];
}

// Lays the character set out three times, once for each colour band. A band lists seven colours,
// one for each glyph row from top to bottom, so its length has to match the glyph height.
Img MakeFont() {
  // Each band shades its glyphs from a bright top to a deeper foot, like lit metal type.
  const std::array<std::array<uint8_t, 7>, 3> bands = {{
      {kW, kW, kB4, kB4, kS3, kS3, kS3},    // plain
      {kR3, kR3, kR2, kR2, kR2, kR1, kR1},  // alarm
      {kO3, kO3, kO3, kO2, kO2, kO2, kO1},  // accent
  }};
  // 32 cells of 8 pixels make the width of 256; three bands of two rows each make the height of 6
  // * 8 = 48.
  Img img(256, 48);
  // Character c goes to column (c - 32) % 32 and row (c - 32) / 32 of its band, and each band
  // starts 16 pixels below the last. A has offset 33, so it is drawn at (8, 8) in the first band
  // and at (8, 40) in the third. The loop starts at 33 because a space has no ink, yet its cell
  // stays reserved at the start of each band, and code 95 fills the last cell at x = 248. Each
  // character is drawn as its own one-letter string, so its place depends on its code alone.
  for (int b = 0; b < 3; ++b)
    for (int c = 33; c <= 95; ++c)
      DrawText(img, 8 * ((c - 32) % 32), 8 * ((c - 32) / 32) + 16 * b,
               std::string(1, static_cast<char>(c)), bands[static_cast<size_t>(b)]);
  return img;
}

}  // namespace art
