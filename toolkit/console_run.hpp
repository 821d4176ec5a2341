#pragma once

// The console run for the console program: the dialogue, the train, the report and the end
// line (runCase), the reading of a case for --explain, its error reports and its warnings.

#include "console/dialogue.hpp"
#include "console/error_report.hpp"
#include "run/run_case.hpp"
#include "run/warnings.hpp"
