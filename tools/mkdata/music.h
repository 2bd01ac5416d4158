// The game's music: a ScreamTracker 3 module composed and synthesized here.
#pragma once

#include "files.h"

namespace mkdata {

bytes make_music();

} // namespace mkdata
