// xelto in the browser: the game driven by the page's animation frames, its data bundled with the
// page, the player's settings and replays kept in the browser's storage
// (frontends/web/PageExports).
#include "frontends/web/PageExports.h"

int main(int argc, char** argv) { return xelto::RunPage(xelto::ReadPageArguments(argc, argv)); }
