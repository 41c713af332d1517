/*
 * Runs the shell's game in the window until either of them ends it. Run pumps the window's events
 * into one FrameInput that is reused for every frame; the online side and then the practice keys
 * take theirs out of it, and the game gets what is left. StartPractice belongs before Run, since
 * it sets up the game that Run then plays.
 */
#include "frontends/window/WindowGame.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace xelto {

bool WindowGame::StartPractice(const WindowOptions& options) {
  // No practice asked for counts as success, so the caller goes on to Run.
  if (options.practice.empty()) return true;
  const auto t0 = std::chrono::steady_clock::now();
  std::string why, name;
  switch (game_.StartPractice(options.practice, options.rank, &why, &name)) {
    case ShellGame::PracticeStart::kNoSuchPoint:
      std::fprintf(stderr, "xelto: --practice %s: %s\n", options.practice.c_str(), why.c_str());
      return false;
    case ShellGame::PracticeStart::kFailed:
      std::fprintf(stderr, "xelto: practice: %s\n", why.c_str());
      return false;
    case ShellGame::PracticeStart::kStarted: break;
  }
  // For measuring: how long the start state took (XELTO_STATS=1).
  if (const char* stats = std::getenv("XELTO_STATS"); stats && std::string_view(stats) == "1") {
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::fprintf(stderr, "xelto: practice start %s made in %.1f ms\n", name.c_str(), ms);
  }
  return true;
}

// F4 stays among the frame's keys unless there is an online side and the title is free. Otherwise
// each F4 press is erased, so two in one frame still ask once.
void WindowGame::TakeDailyKey(FrameInput& in) {
  constexpr uint16_t kF4 = 115;
  if (!online_ || !game_.TitleIsFree()) return;
  if (std::erase(in.keys, kF4) > 0) online_->AskDaily();
}

void WindowGame::Run() {
  FrameInput in;
  while (game_.Running() && window_.Pump(in)) {
    if (online_) {
      TakeDailyKey(in);
      online_->Frame(game_, session_);
    }
    const ShellKeys keys = window_.TakeShellKeys(in, game_.Practising());
    // The frame that ends the game skips FrameDone.
    if (!game_.Frame(in, keys)) break;
    window_.FrameDone();
  }
  // Reached on each way out of the loop, while the session still runs: the caller ends it
  // afterwards.
  game_.Leave();
  // For measuring (XELTO_STATS=1): what reading the replays folder took, off the frames' way.
  if (const char* stats = std::getenv("XELTO_STATS"); stats && std::string_view(stats) == "1") {
    const ReplayShelf& shelf = game_.Shelf();
    const ReplayShelf::Timings t = shelf.ReadingTimes();
    std::fprintf(stderr,
                 "xelto: replays read by their headers: %lld, %llu readings of the folder, the "
                 "first in %.1f ms, the longest %.1f ms\n",
                 static_cast<long long>(shelf.HeadersRead()),
                 static_cast<unsigned long long>(shelf.Readings()), t.firstMs, t.longestMs);
  }
}

}  // namespace xelto
