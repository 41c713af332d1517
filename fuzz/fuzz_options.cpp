// The reader of [options] and the names of keys and pad buttons on any text: reading never fails
// or reads past the text; a key or button found by its name is named so again; and the options
// read, written back as the options screen writes them, read back the same.
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "files/Controls.h"
#include "platform/KeyCodes.h"

namespace {

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  // The whole text, and each of its first lines, as a name of a key and of a pad button.
  std::vector<std::string_view> names = {text};
  for (size_t at = 0, n = 0; at < text.size() && n < 4; ++n) {
    const size_t end = std::min(text.find('\n', at), text.size());
    names.push_back(std::string_view(text).substr(at, end - at));
    at = end + 1;
  }
  for (const std::string_view name : names) {
    if (const auto code = xelto::KeyOfName(name)) {
      FUZZ_CHECK(*code > 0 && *code < 512);
      FUZZ_CHECK(xelto::KeyName(*code) == Upper(name));
    }
    if (const auto button = xelto::PadButtonOfName(name)) {
      FUZZ_CHECK(*button >= 0 && *button < xelto::padbutton::kCount);
      FUZZ_CHECK(xelto::PadButtonName(*button) == Upper(name));
    }
  }

  const xelto::IniFile ini = xelto::IniFile::FromText("Xelto.ini", text);
  std::vector<std::string> warnings;
  const xelto::Options o = xelto::ReadOptions(ini, &warnings);
  for (const std::string& w : warnings) FUZZ_CHECK(w.starts_with("Xelto.ini [options]"));
  FUZZ_CHECK(o.music >= 0 && o.music <= xelto::kMostLevel);
  FUZZ_CHECK(o.effects >= 0 && o.effects <= xelto::kMostLevel);
  FUZZ_CHECK(!o.scale || (*o.scale >= 1 && *o.scale <= 8));
  for (const int32_t key : o.keys) FUZZ_CHECK(key >= 0 && key < 512);
  FUZZ_CHECK(o.padFire >= -1 && o.padFire < xelto::padbutton::kCount);
  FUZZ_CHECK(o.padDash >= -1 && o.padDash < xelto::padbutton::kCount);

  // What was read, written over the text as the options screen writes what changed, reads
  // back the same.
  std::string written = text;
  for (const auto& [key, value] : xelto::ChangedOptions(xelto::Options{}, o)) {
    written = xelto::IniFile::WithValue(written, "options", key, value);
  }
  FUZZ_CHECK(xelto::ReadOptions(xelto::IniFile::FromText("Xelto.ini", written), nullptr) == o);
  return 0;
}
