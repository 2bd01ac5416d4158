// The game's music: a ScreamTracker 3 module composed and synthesized here.
#pragma once

#include "files.h"

namespace mkdata {

constexpr const char* MUSIC_PATH = "music/decision.s3m";

bytes make_music();

} // namespace mkdata
