// What habits_clang_tidy must find: the committed .clang-tidy finds the check named on each line
// marked "finds:", one of each family it runs, and nothing else; the suppressed one stays quiet.
// Never part of the build.
#include <cstddef>
#include <string>
#include <utility>

namespace planted {

size_t Copied(std::string s) { return s.size(); }  // finds: performance-unnecessary-value-param

size_t Moved() {
  std::string a = "planted";
  std::string b = std::move(a);
  return a.size() + b.size();  // finds: bugprone-use-after-move clang-analyzer-cplusplus.Move
}

int Divided(int n) {
  const int zero = 0;
  return n / zero;  // finds: clang-analyzer-core.DivideZero
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the suppression that must hold
size_t Kept(std::string s) { return s.size(); }

}  // namespace planted
