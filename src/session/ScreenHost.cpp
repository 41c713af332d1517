#include "session/ScreenHost.h"

#include <utility>

namespace xelto {

void ScreenHost::Open(std::unique_ptr<ShellScreen> screen) {
  if (screen) stack_.push_back(std::move(screen));
}

bool ScreenHost::Offer(const std::vector<Opener>& openers, int32_t code) {
  if (Active()) return false;
  for (const Opener& o : openers) {
    if (o.code != code) continue;
    if (auto screen = o.make()) {
      Open(std::move(screen));
      return true;
    }
  }
  return false;
}

// A screen that closes itself and opens another hands over to it.
void ScreenHost::Settle() {
  auto opened = stack_.back()->TakeOpened();
  while (!stack_.empty() && stack_.back()->Closed()) stack_.pop_back();
  Open(std::move(opened));
}

void ScreenHost::Frame(FrameSession& session, std::span<const ScreenEvent> events) {
  for (const ScreenEvent& e : events) {
    if (stack_.empty()) break;
    stack_.back()->Handle(e);
    Settle();
  }
  // A screen may close itself, or open another, by what goes on meanwhile as well.
  if (!stack_.empty()) {
    stack_.back()->Tick();
    Settle();
  }
  *picture_ = session.Picture();
  if (!stack_.empty()) {
    ScreenCanvas canvas(*picture_, session.Shell().Font());
    stack_.back()->Draw(canvas);
  }
  display_.Present(*picture_);
}

}  // namespace xelto
