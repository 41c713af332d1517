// Replays as they travel and as the board keeps them: zstd both ways, the decoding bounded in
// the bytes it makes and the window it asks for. Native builds only (the page has the browser's
// own compression).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace xelto {

// Decodes one or more zstd frames into at most `maxBytes`; nullopt with the reason when the
// bytes are not zstd, are cut short, ask for a window over 16 MB or would decode to more (then
// `tooLarge`; nothing beyond the limit is ever held).
std::optional<std::string> ZstdDecode(std::string_view in, size_t maxBytes, std::string* error,
                                      bool* tooLarge = nullptr);
// Encodes at `level` (zstd's 1..22); empty when zstd fails.
std::string ZstdEncode(std::string_view in, int level);

}  // namespace xelto
