// xelto-verify: proves a replay, or says why not (verify/VerifyProgram.h).
#include <span>

#include "verify/VerifyProgram.h"

int main(int argc, char** argv) {
  return xelto::RunVerifyProgram(std::span<char* const>(argv + 1, static_cast<size_t>(argc - 1)));
}
