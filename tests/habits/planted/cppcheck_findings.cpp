// What habits_cppcheck must find: cppcheck with the test's options finds the id named on each
// line marked "finds:", one of each kind it is asked for, and nothing else; the suppressed line
// stays quiet. Never part of the build.
#include <cstdint>
#include <string>

namespace planted {

struct Counter {
  Counter() {}  // finds: uninitMemberVar
  int32_t count;
};

size_t Copied(const std::string s) { return s.size(); }  // finds: passedByValue

int32_t Bits(float* f) { return *reinterpret_cast<int32_t*>(f); }  // finds: invalidPointerCast

// cppcheck-suppress passedByValue ; the suppression that must hold
size_t Kept(const std::string s) { return s.size(); }

}  // namespace planted
