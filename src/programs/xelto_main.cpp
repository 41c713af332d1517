// xelto: the game in a window, with sound, music, keyboard and joystick.
#include <string>
#include <vector>

#include "frontends/window/WindowProgram.h"

int main(int argc, char** argv) {
  return xelto::RunWindowProgram(std::vector<std::string>(argv + 1, argv + argc));
}
