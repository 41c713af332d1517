// The stage loader on any text: it either refuses the file with a message or gives events that
// can never index a table out of range when they are carried out.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "world/GmGlobal.h"
#include "world/GmStage.h"

namespace {


// The types that steer, aim or pick a shape with Dir, and those that follow their Parent slot.
constexpr std::array<int32_t, 14> kDirTypes = {2, 3, 5, 10, 11, 12, 13, 14, 15, 19, 20, 29, 30, 32};
constexpr std::array<int32_t, 12> kParentTypes = {2, 3, 10, 11, 21, 22, 23, 24, 25, 26, 27, 28};

bool In(const auto& table, int32_t v) { return std::ranges::find(table, v) != table.end(); }

void CheckEvent(const xelto::TGmEvent& e) {
  if (e.Kind >= 1000) return;  // commands
  FUZZ_CHECK(e.Kind >= 1 && e.Kind <= 32);
  FUZZ_CHECK(xelto::GmObjTypes[static_cast<size_t>(e.Kind)].Priority >= 1);
  if (In(kDirTypes, e.Kind)) FUZZ_CHECK(e.Dir >= 0 && e.Dir <= 63);
  if (In(kParentTypes, e.Kind)) FUZZ_CHECK(e.Parent >= 0 && e.Parent < xelto::kObjSlots);
  if (e.Kind == 18) FUZZ_CHECK(e.Dir >= 1 && e.Dir <= 32);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  xelto::GmStage stage;
  std::string error;
  if (!xelto::GmParseStage(text, "data/stage01.dat", stage, &error)) {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK(stage.GmEventCount == 0);
    return 0;
  }
  FUZZ_CHECK(stage.GmEventCount >= 0 && stage.GmEventCount <= xelto::kMaxEvents);
  FUZZ_CHECK(static_cast<size_t>(stage.GmEventCount) == xelto::GmSplitLines(text).size());
  for (int32_t i = 0; i < stage.GmEventCount; ++i) CheckEvent(stage.GmEvents[static_cast<size_t>(i)]);
  // Rows past the last line stay empty.
  for (size_t i = static_cast<size_t>(stage.GmEventCount); i < stage.GmEvents.size(); ++i) {
    const xelto::TGmEvent& e = stage.GmEvents[i];
    FUZZ_CHECK(e.Time == 0 && e.Kind == 0 && e.X == 0 && e.Y == 0 && e.Dir == 0 && e.Parent == 0 &&
          e.VX == 0);
  }
  return 0;
}
