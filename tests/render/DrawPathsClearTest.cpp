// The committed rank-3 clear played once for each way of drawing the processor runs, all games
// in step: every frame's picture must be the same pixels whichever way drew it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SimFixture.h"

namespace xelto::test {
namespace {

TEST(DrawPaths, EveryWayDrawsEveryFrameOfTheClearAlike) {
  std::vector<DrawPath> paths;
  for (const DrawPath p : {DrawPath::Plain, DrawPath::Avx2, DrawPath::Avx512}) {
    if (DrawPathAvailable(p)) paths.push_back(p);
  }
  if (paths.size() < 2) GTEST_SKIP() << "this processor runs only the plain way";
  std::vector<FrameInput> input;
  std::string error;
  ASSERT_TRUE(LoadInputScript(std::string(XELTO_SOURCE_DIR) + "/tests/scenarios/clear_rank3.txt",
                              input, &error))
      << error;
  // A game folder of its own with the built game's stage, pictures, sounds and music.
  GameFolder folder;
  folder.Write("Xelto.ini", DefaultIni(1));
  const std::filesystem::path built(XELTO_GAME_DIR);
  std::filesystem::copy_file(built / "data" / "stage01.dat", folder.Path("data/stage01.dat"));
  for (const auto& entry : std::filesystem::directory_iterator(built)) {
    if (entry.path().extension() == ".mid") {
      std::filesystem::create_symlink(entry.path(), folder.Path(entry.path().filename().string()));
    }
  }
  const std::string ini = folder.Path("Xelto.ini").string();

  const DrawPath loaded = CurrentDrawPath();
  std::vector<std::unique_ptr<HeadlessRun>> runs;
  for (size_t i = 0; i < paths.size(); ++i) {
    runs.push_back(std::make_unique<HeadlessRun>(ini));
    ASSERT_TRUE(runs.back()->Start());
  }
  int64_t differing = 0, first = 0;
  for (size_t k = 0; k < input.size(); ++k) {
    for (size_t i = 0; i < paths.size(); ++i) {
      UseDrawPath(paths[i]);
      ASSERT_TRUE(runs[i]->Step(input[k]));
    }
    for (size_t i = 1; i < paths.size(); ++i) {
      if (runs[i]->Shell().Back().px == runs[0]->Shell().Back().px) continue;
      if (differing++ == 0) first = static_cast<int64_t>(k) + 1;
      ADD_FAILURE() << DrawPathName(paths[i]) << " differs from " << DrawPathName(paths[0])
                    << " at frame " << k + 1;
    }
    if (differing > 5) break;
  }
  UseDrawPath(loaded);
  for (auto& run : runs) run->Finish();
  EXPECT_EQ(differing, 0) << "first at frame " << first;
}

}  // namespace
}  // namespace xelto::test
