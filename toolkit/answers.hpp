#pragma once

// The reader's own conversion of one answer to a single, for a front end that writes answers
// and must know that they read back to the same bits.

#include "console/answer_convert.hpp"
