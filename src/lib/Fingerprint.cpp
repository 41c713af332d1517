/*
 * Hashes bytes in one pass with Fnv; a file is first read whole, within the stage file limit.
 */
#include "lib/Fingerprint.h"

#include "lib/FileIo.h"

namespace xelto {

uint64_t Fingerprint(std::string_view bytes) {
  Fnv f;
  f.Bytes(bytes);
  return f.Value();
}

std::optional<uint64_t> FileFingerprint(const std::string& path) {
  const auto bytes = ReadFileOf(FileKind::kStage, path, nullptr);
  if (!bytes) return std::nullopt;
  return Fingerprint(*bytes);
}

}  // namespace xelto
