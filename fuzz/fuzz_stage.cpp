// The stage loader on any text: it either refuses the file with a message or gives events that
// can never index a table out of range when they are carried out.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "world/Stage.h"
#include "world/World.h"

namespace {

// Every event the loader keeps is safe for the behaviours that read it: a heading 0..63 for the
// types that steer with Dir, a slot for those that follow their Parent, a type for the spawner.
void CheckEvent(const xelto::StageEvent& e) {
  using namespace xelto;
  if (e.Kind >= kCmdFirst) return;  // commands
  FUZZ_CHECK(e.Kind >= 1 && e.Kind < kTypeCount);
  const ObjectType& t = TypeOf(e.Kind);
  FUZZ_CHECK(t.Priority >= 1);
  if (t.DirUse == kDirHeading) FUZZ_CHECK(e.Dir >= 0 && e.Dir <= 63);
  if (t.DirUse == kDirType) FUZZ_CHECK(e.Dir >= 1 && e.Dir < kTypeCount);
  if (t.ParentUse != kParentNone) FUZZ_CHECK(e.Parent >= 0 && e.Parent < kObjSlots);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  xelto::StageScript stage;
  std::string error;
  if (!xelto::ParseStage(text, "data/stage01.dat", stage, &error)) {
    FUZZ_CHECK(!error.empty());
    FUZZ_CHECK(stage.eventCount == 0);
    return 0;
  }
  FUZZ_CHECK(stage.eventCount >= 0 && stage.eventCount <= xelto::kMaxEvents);
  FUZZ_CHECK(static_cast<size_t>(stage.eventCount) == xelto::SplitLines(text).size());
  for (int32_t i = 0; i < stage.eventCount; ++i) CheckEvent(stage.events[static_cast<size_t>(i)]);
  // Rows past the last line stay empty.
  for (size_t i = static_cast<size_t>(stage.eventCount); i < stage.events.size(); ++i) {
    const xelto::StageEvent& e = stage.events[i];
    FUZZ_CHECK(e.Time == 0 && e.Kind == 0 && e.X == 0 && e.Y == 0 && e.Dir == 0 && e.Parent == 0 &&
               e.VX == 0);
  }
  return 0;
}
