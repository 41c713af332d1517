// The version of the game's rules. It changes whenever the game's behaviour does (a rule, a random
// draw, a sound call, an object's word: anything tests/golden's trace digests would show), so that
// a replay says which rules made it and a build with other rules refuses it instead of losing
// step with it. The golden test holds this number against the digests: when they change and the
// number did not, it fails (tests/golden/rules.txt says what to do).
#pragma once

#include <cstdint>

namespace xelto {

inline constexpr int32_t kRulesVersion = 1;

}  // namespace xelto
