#pragma once

// The ordered runner (runChunksInOrder, OrderedRunPlan) is the public header's, so that the front
// ends run on it as the studies do.

#include <sepflash/sepflash.hpp>
