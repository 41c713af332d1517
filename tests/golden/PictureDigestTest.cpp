// Every picture of the committed stage clears, fingerprinted: each frame's back buffer is hashed
// and the hashes folded into one digest per clear, recorded from a build known to be right. A
// drawing change that moves a single pixel of a single frame fails here.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "SimFixture.h"

namespace xelto::test {
namespace {

// FNV-1a's step over 64-bit words (four pixels at a time), fed the back buffer frame after
// frame: quick enough to hash every frame of a clear, and any changed pixel changes it.
class PictureDigest {
 public:
  void Add(const BackBuffer& back) {
    static_assert(sizeof back.px % sizeof(uint64_t) == 0);
    for (size_t i = 0; i < back.px.size(); i += 4) {
      uint64_t word;
      std::memcpy(&word, &back.px[i], sizeof word);
      h_ = (h_ ^ word) * 1099511628211ull;
    }
  }
  uint64_t Value() const { return h_; }

 private:
  uint64_t h_ = 1469598103934665603ull;
};

struct Clear {
  const char* input;
  uint64_t digest;
};
void PrintTo(const Clear& c, std::ostream* os) { *os << c.input; }

class PictureDigestOfClear : public ::testing::TestWithParam<Clear> {};

TEST_P(PictureDigestOfClear, EveryFrameDrawsAsRecorded) {
  const Clear c = GetParam();
  std::vector<FrameInput> input;
  std::string error;
  ASSERT_TRUE(
      LoadInputScript(std::string(XELTO_SOURCE_DIR) + "/tests/scenarios/" + c.input, input, &error))
      << error;
  // Played from the built game folder's data with a settings file of its own, as xelto-sim
  // plays the clears.
  char ini[] = "/tmp/xelto-picture-XXXXXX";
  const int fd = mkstemp(ini);
  ASSERT_GE(fd, 0);
  const std::string text = DefaultIni(1);
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
  HeadlessRun run(ini);
  ASSERT_TRUE(run.Start());
  PictureDigest digest;
  const FrameInput none{};
  for (size_t k = 0; k < 12500; ++k) {
    if (!run.Step(k < input.size() ? input[k] : none)) break;
    digest.Add(run.Shell().Back());
  }
  run.Finish();
  std::remove(ini);
  EXPECT_EQ(run.FramesRun(), 12500);
  EXPECT_EQ(digest.Value(), c.digest) << std::hex << "digest now 0x" << digest.Value();
}

INSTANTIATE_TEST_SUITE_P(Clears, PictureDigestOfClear,
                         ::testing::Values(Clear{"clear_rank1.txt", 0x36b59648580f8517},
                                           Clear{"clear_rank3.txt", 0x52fc311a2458e557}),
                         [](const auto& info) {
                           return std::string(info.param.input).substr(0, 11);
                         });

}  // namespace
}  // namespace xelto::test
