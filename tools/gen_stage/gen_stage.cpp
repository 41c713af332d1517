// Writes stage 1's script: one event per line, "Time,Kind,X,Y,Dir,Parent,VX".
//
// Time counts steps of the stage clock, 16 frames each (about 3.75 a second). Enemies come in from
// the right edge; spawners and formations wait just beyond it (their centres at x 340, where their
// own pictures stay off the screen) and release their enemies from there.
#include <cstdio>
#include <filesystem>
#include <vector>

#include "world/World.h"

namespace {

using namespace xelto;

struct Event {
  int time, kind, x, y, dir, parent, vx;
};

constexpr int kEdge = 340;  // just right of the screen
constexpr int kLeft = 32;   // heading due left

std::vector<Event> Stage() {
  std::vector<Event> s;
  auto at = [&s](int t, int kind, int x, int y, int dir = 0, int parent = 0, int vx = 0) {
    s.push_back({t, kind, x, y, dir, parent, vx});
  };
  auto formation = [&](int t, int y) { at(t, kKindFormation, kEdge, y); };
  auto spawner = [&](int t, int y, int kind, int interval, int count) {
    at(t, kKindSpawner, kEdge, y, kind, interval - 1, count - 1);
  };

  // Opening: formations of five while the player finds the controls.
  formation(24, 80);
  formation(44, 160);
  at(62, kKindSine, kEdge, 60, 0);
  at(66, kKindSine, kEdge, 120, 16);
  at(70, kKindSine, kEdge, 180, 32);
  formation(84, 120);
  at(100, kKindDive, kEdge, 50);
  at(104, kKindDive, kEdge, 190);
  at(118, kKindZigzag, kEdge, 40, 0, 0, -64);
  at(126, kKindZigzag, kEdge, 70, 0, 0, -64);
  spawner(140, 100, kKindSine, 24, 5);

  // First heavy: the hovering gunship, with a formation above it.
  at(160, kKindHover, 380, 120, 0);
  formation(176, 40);
  at(196, kKindHoming, kEdge, 60, kLeft, 0, -64);
  at(204, kKindHoming, kEdge, 180, kLeft, 0, -64);
  formation(222, 200);
  at(236, kKindLoop, kEdge, 80, kLeft);
  at(240, kKindLoop, kEdge, 160, kLeft);
  spawner(256, 60, kKindDive, 40, 4);
  spawner(258, 180, kKindDive, 40, 4);

  // Faster scrolling, everything at once.
  at(270, kCmdScroll, 6, 0);
  formation(276, 100);
  at(290, kKindZigzag, kEdge, 30, 0, 0, -48);
  at(294, kKindZigzag, kEdge, 50, 0, 0, -48);
  at(298, kKindZigzag, kEdge, 70, 0, 0, -48);
  at(316, kKindHoming, kEdge, 40, kLeft, 0, -64);
  at(318, kKindHoming, kEdge, 120, kLeft, 0, -64);
  at(320, kKindHoming, kEdge, 200, kLeft, 0, -64);
  formation(336, 180);
  spawner(350, 120, kKindLoop, 48, 3);
  at(372, kKindHover, 380, 70, 0);
  at(380, kKindHover, 380, 170, 32);
  formation(400, 120);
  at(430, kKindSine, kEdge, 40, 0);
  at(432, kKindSine, kEdge, 100, 8);
  at(434, kKindSine, kEdge, 160, 16);
  at(436, kKindSine, kEdge, 220, 24);
  at(450, kCmdScroll, 4, 0);
  formation(456, 60);
  formation(464, 180);
  at(486, kKindDive, kEdge, 30);
  at(488, kKindDive, kEdge, 210);
  at(494, kKindLoop, kEdge, 120, kLeft);
  at(510, kKindHoming, kEdge, 60, kLeft, 0, -64);
  at(514, kKindHoming, kEdge, 180, kLeft, 0, -64);
  spawner(526, 120, kKindSine, 20, 6);
  formation(540, 100);

  // The approach to the boss: the stage music fades, the scrolling slows, the boss theme starts.
  at(570, kCmdFadeMusic, 0, 0);
  at(580, kCmdScroll, 2, 0);
  at(590, kCmdBossMusic, 0, 0);
  at(600, kKindBossCore, 360, 130, 0);
  at(610, kCmdScroll, 1, 0);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_stage OUT.dat\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out.parent_path());
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  for (const Event& e : Stage()) {
    std::fprintf(f, "%d,%d,%d,%d,%d,%d,%d\r\n", e.time, e.kind, e.x, e.y, e.dir, e.parent, e.vx);
  }
  return std::fclose(f) == 0 ? 0 : 1;
}
