#pragma once

// The answers of a case as the console reads them: the reader's own conversion of one answer to
// a single, for a front end that writes answers and must know that they read back to the same
// bits, and the reading of a whole case with its answers kept.

#include "console/answer_convert.hpp"
#include "console/list_io.hpp"
