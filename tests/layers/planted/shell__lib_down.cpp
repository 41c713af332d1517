// The shell includes the floors far below it.
#include "audio/MusicPlayer.h"
#include "lib/FileIo.h"
#include "render/Sprites.h"
