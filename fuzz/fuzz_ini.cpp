// The settings reader and the hi-score writer on any text: reading the game's keys never fails
// or reads past the text, and writing "env"/"his" changes that value and no other key.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "FuzzCheck.h"
#include "files/IniFile.h"

namespace {

using Key = std::pair<std::string_view, std::string_view>;

// Every key the game reads, "his" first; two more that the player may add.
constexpr std::array<Key, 11> kKeys = {{
    {"env", "his"},
    {"disp", "fullscreen"},
    {"disp", "scale"},
    {"button", "shot"},
    {"button", "dash"},
    {"env", "60fps"},
    {"env", "60fps2"},
    {"env", "gamelv"},
    {"env", "testflg"},
    {"env", "soundfont"},
    {"ENV", "His"},
}};

constexpr std::string_view kMissing = "\x01missing";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte picks the hi score to write, so negative, huge and small values all occur.
  int32_t score = 0;
  if (size >= 4) {
    score = static_cast<int32_t>(uint32_t{data[0]} | uint32_t{data[1]} << 8 |
                                 uint32_t{data[2]} << 16 | uint32_t{data[3]} << 24);
    data += 4;
    size -= 4;
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  const xelto::IniFile before = xelto::IniFile::FromText("Xelto.ini", text);
  std::array<std::string, kKeys.size()> old;
  for (size_t i = 0; i < kKeys.size(); ++i) {
    old[i] = before.ReadString(kKeys[i].first, kKeys[i].second, kMissing);
    (void)xelto::ToInt32(old[i]);
  }

  const std::string value = std::to_string(score);
  const std::string written = xelto::IniFile::WithValue(text, "env", "his", value);
  const xelto::IniFile after = xelto::IniFile::FromText("Xelto.ini", written);
  // The value read back is the one written, and it reads back as the same integer.
  const std::string his = after.ReadString("env", "his", kMissing);
  FUZZ_CHECK(his == value);
  FUZZ_CHECK(xelto::ToInt32(his) == score);
  // Every other key reads as before ("ENV"/"His" is the same key as "env"/"his").
  for (size_t i = 1; i + 1 < kKeys.size(); ++i) {
    FUZZ_CHECK(after.ReadString(kKeys[i].first, kKeys[i].second, kMissing) == old[i]);
  }
  // Writing the same value again changes nothing.
  FUZZ_CHECK(xelto::IniFile::WithValue(written, "env", "his", value) == written);
  return 0;
}
