// Writes stage 1's script: one event per line, "Time,Kind,X,Y,Dir,Parent,VX".
//
// Time counts steps of the stage clock, 16 frames each (about 3.75 a second). Enemies come in from
// the right edge; spawners and formations wait just beyond it (their centres at x 340, where their
// own pictures stay off the screen) and release their enemies from there.
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

enum Kind : int {
  kFormation = 8,
  kHoming = 13,
  kHover = 15,
  kDive = 16,
  kZigzag = 17,
  kSpawner = 18,
  kSine = 19,
  kLoop = 20,
  kBoss = 29,
  kScroll = 1000,
  kFadeMusic = 1001,
  kBossMusic = 1002,
};

struct Event {
  int time, kind, x, y, dir, parent, vx;
};

constexpr int kEdge = 340;   // just right of the screen
constexpr int kLeft = 32;    // heading due left

std::vector<Event> Stage() {
  std::vector<Event> s;
  auto at = [&s](int t, int kind, int x, int y, int dir = 0, int parent = 0, int vx = 0) {
    s.push_back({t, kind, x, y, dir, parent, vx});
  };
  auto formation = [&](int t, int y) { at(t, kFormation, kEdge, y); };
  auto spawner = [&](int t, int y, int kind, int interval, int count) {
    at(t, kSpawner, kEdge, y, kind, interval - 1, count - 1);
  };

  // Opening: formations of five while the player finds the controls.
  formation(24, 80);
  formation(44, 160);
  at(62, kSine, kEdge, 60, 0);
  at(66, kSine, kEdge, 120, 16);
  at(70, kSine, kEdge, 180, 32);
  formation(84, 120);
  at(100, kDive, kEdge, 50);
  at(104, kDive, kEdge, 190);
  at(118, kZigzag, kEdge, 40, 0, 0, -64);
  at(126, kZigzag, kEdge, 70, 0, 0, -64);
  spawner(140, 100, kSine, 24, 5);

  // First heavy: the hovering gunship, with a formation above it.
  at(160, kHover, 380, 120, 0);
  formation(176, 40);
  at(196, kHoming, kEdge, 60, kLeft, 0, -64);
  at(204, kHoming, kEdge, 180, kLeft, 0, -64);
  formation(222, 200);
  at(236, kLoop, kEdge, 80, kLeft);
  at(240, kLoop, kEdge, 160, kLeft);
  spawner(256, 60, kDive, 40, 4);
  spawner(258, 180, kDive, 40, 4);

  // Faster scrolling, everything at once.
  at(270, kScroll, 6, 0);
  formation(276, 100);
  at(290, kZigzag, kEdge, 30, 0, 0, -48);
  at(294, kZigzag, kEdge, 50, 0, 0, -48);
  at(298, kZigzag, kEdge, 70, 0, 0, -48);
  at(316, kHoming, kEdge, 40, kLeft, 0, -64);
  at(318, kHoming, kEdge, 120, kLeft, 0, -64);
  at(320, kHoming, kEdge, 200, kLeft, 0, -64);
  formation(336, 180);
  spawner(350, 120, kLoop, 48, 3);
  at(372, kHover, 380, 70, 0);
  at(380, kHover, 380, 170, 32);
  formation(400, 120);
  at(430, kSine, kEdge, 40, 0);
  at(432, kSine, kEdge, 100, 8);
  at(434, kSine, kEdge, 160, 16);
  at(436, kSine, kEdge, 220, 24);
  at(450, kScroll, 4, 0);
  formation(456, 60);
  formation(464, 180);
  at(486, kDive, kEdge, 30);
  at(488, kDive, kEdge, 210);
  at(494, kLoop, kEdge, 120, kLeft);
  at(510, kHoming, kEdge, 60, kLeft, 0, -64);
  at(514, kHoming, kEdge, 180, kLeft, 0, -64);
  spawner(526, 120, kSine, 20, 6);
  formation(540, 100);

  // The approach to the boss: the stage music fades, the scrolling slows, the boss theme starts.
  at(570, kFadeMusic, 0, 0);
  at(580, kScroll, 2, 0);
  at(590, kBossMusic, 0, 0);
  at(600, kBoss, 360, 130, 0);
  at(610, kScroll, 1, 0);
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
