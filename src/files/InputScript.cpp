/*
 * Turns the text of an input file into one FrameInput per frame, and a frame back into text.
 * LoadInputScript reads the file through ParseFileOf and hands the text to ParseInputScript, which
 * runs ParseFrameInput on each line that is no comment. FormatFrameInput goes the other way, in
 * the same notation.
 */
#include "files/InputScript.h"

#include <charconv>

#include "lib/FileIo.h"
#include "lib/TextLines.h"

namespace xelto {

namespace {

// CR counts as a blank, so one left at the end of a line does not stick to the last word.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    const size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

template <typename T>
bool ParseNumber(std::string_view word, T& out, int base) {
  const char* first = word.data();
  const char* last = word.data() + word.size();
  // from_chars takes no "0x" itself, so it is skipped here: "0x1F" gives 31. A bare "0x" is left
  // whole and fails at the 'x'.
  if (base == 16 && word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
    first += 2;
  }
  if (first == last) return false;
  const auto [ptr, ec] = std::from_chars(first, last, out, base);
  // The whole word must be used up; otherwise "12a" would pass as 12.
  return ec == std::errc() && ptr == last;
}

}  // namespace

// `why` must not be null. After a failure `in` is not to be used: it may hold the old frame or
// part of the new one.
bool ParseFrameInput(std::string_view line, FrameInput& in, std::string* why) {
  if (line.size() > kMaxLineBytes) {
    *why = "longer than " + std::to_string(kMaxLineBytes) + " bytes";
    return false;
  }
  const auto words = Words(line);
  in = FrameInput{};
  if (words.empty()) return true;
  if (words.size() < 3) {
    *why = "expected \"SX SY BUTTONS [KEY ...]\"";
    return false;
  }
  int32_t sx = 0, sy = 0;
  if (!ParseNumber(words[0], sx, 10) || sx < -1 || sx > 1 || !ParseNumber(words[1], sy, 10) ||
      sy < -1 || sy > 1) {
    *why = "the stick is -1, 0 or 1 on each axis";
    return false;
  }
  uint32_t buttons = 0;
  if (!ParseNumber(words[2], buttons, 16)) {
    *why = "the buttons are a hexadecimal mask of 32 bits";
    return false;
  }
  in.state = {sx, sy, buttons};
  for (size_t k = 3; k < words.size(); ++k) {
    uint32_t key = 0;
    if (!ParseNumber(words[k], key, 10) || key > 0xFFFF) {
      *why = "a key is a virtual-key code 0..65535";
      return false;
    }
    in.keys.push_back(static_cast<uint16_t>(key));
  }
  return true;
}

bool ParseInputScript(std::string_view text, std::vector<FrameInput>& frames, std::string* error) {
  frames.clear();
  // Twice through the text: the first pass checks every line and counts the frames, the second
  // keeps them, in memory taken at once.
  auto walk = [&](std::vector<FrameInput>* keep) {
    TextLines lines(text);
    size_t count = 0;
    FrameInput in;
    std::string why;
    std::string_view line;
    while (lines.Next(line)) {
      // Only a '#' in the first column makes a comment: " # note" is parsed as a frame and
      // refused.
      if (!line.empty() && line.front() == '#') continue;
      if (!ParseFrameInput(line, in, &why)) {
        if (error) *error = "line " + std::to_string(lines.Number()) + ": " + why;
        return false;
      }
      ++count;
      if (keep) keep->push_back(in);
    }
    if (!keep) frames.reserve(count);
    return true;
  };
  // A failed first pass stops here, with `frames` still empty from the clear above.
  return walk(nullptr) && walk(&frames);
}

bool LoadInputScript(const std::string& path, std::vector<FrameInput>& frames, std::string* error) {
  return ParseFileOf(
      FileKind::kInput, path, "",
      [&](std::string_view text, std::string* e) { return ParseInputScript(text, frames, e); },
      error);
}

std::string FormatFrameInput(const FrameInput& in) {
  char buf[48];
  // The mask is written in hexadecimal without a prefix, as ParseFrameInput reads it: stick -1, 0
  // with buttons 0x1f and key 37 gives "-1 0 1f 37".
  std::snprintf(buf, sizeof buf, "%d %d %x", in.state.sx, in.state.sy, in.state.buttons);
  std::string line = buf;
  for (uint16_t k : in.keys) line += " " + std::to_string(k);
  return line;
}

}  // namespace xelto
