// Replays, in parts: the file's format (ReplayFormat), the replays folder (ReplayFolder), the
// recorder (ReplayRecorder), the playback and its checks (ReplayPlayback), and the state hash
// they check (world/StateHash). Include the part you need; this header brings them all.
#pragma once

#include "files/ReplayFolder.h"
#include "files/ReplayFormat.h"
#include "lib/Fingerprint.h"
#include "shell/ReplayPlayback.h"
#include "shell/ReplayRecorder.h"
#include "world/StateHash.h"
