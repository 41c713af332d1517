/*
 * Checks only that a music file can be opened, and prints warnings and errors alike to stderr as
 * one prefixed line.
 */
#include "platform/headless/Headless.h"

#include <cstdio>
#include <fstream>

namespace xelto {

bool SilentMusic::Load(int32_t, const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return f.good();
}

void StderrBox::Warning(std::string_view text) {
  std::fprintf(stderr, "%s: %.*s\n", prefix_.c_str(), static_cast<int>(text.size()), text.data());
}

void StderrBox::Error(std::string_view text) { Warning(text); }

}  // namespace xelto
