#pragma once

// Work spread over threads whose results come back in order: the library's runner, which the
// studies use too.

#include "run/ordered_runner.hpp"
