// The stage loader on any text: it either refuses the file with a message or gives events that
// can never index a table out of range when they are carried out.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "world/GmGlobal.h"
#include "world/GmStage.h"

namespace {

// Every event the loader keeps is safe for the behaviours that read it: a heading 0..63 for the
// types that steer with Dir, a slot for those that follow their Parent, a type for the spawner.
void CheckEvent(const xelto::TGmEvent& e) {
  using namespace xelto;
  if (e.Kind >= kCmdFirst) return;  // commands
  FUZZ_CHECK(e.Kind >= 1 && e.Kind < kTypeCount);
  const TGmObjType& t = GmType(e.Kind);
  FUZZ_CHECK(t.Priority >= 1);
  if (t.DirUse == kDirHeading) FUZZ_CHECK(e.Dir >= 0 && e.Dir <= 63);
  if (t.DirUse == kDirType) FUZZ_CHECK(e.Dir >= 1 && e.Dir < kTypeCount);
  if (t.ParentUse != kParentNone) FUZZ_CHECK(e.Parent >= 0 && e.Parent < kObjSlots);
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
  for (int32_t i = 0; i < stage.GmEventCount; ++i)
    CheckEvent(stage.GmEvents[static_cast<size_t>(i)]);
  // Rows past the last line stay empty.
  for (size_t i = static_cast<size_t>(stage.GmEventCount); i < stage.GmEvents.size(); ++i) {
    const xelto::TGmEvent& e = stage.GmEvents[i];
    FUZZ_CHECK(e.Time == 0 && e.Kind == 0 && e.X == 0 && e.Y == 0 && e.Dir == 0 && e.Parent == 0 &&
               e.VX == 0);
  }
  return 0;
}
