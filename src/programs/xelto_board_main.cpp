// xelto-board: the online score board that re-plays every entry before it lists it (src/board/).
#include "board/BoardProgram.h"

int main(int argc, char** argv) { return xelto::BoardMain(argc, argv); }
