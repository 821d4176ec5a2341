#pragma once

// The files of the front ends, as the layers below open and write them: a case or a list opened
// without waiting (InputFile), an output replaced whole or written through (OutputFile), the
// console's ends, and a report put in place (writeReportFile). The front ends reach them here.

#include "console/console_ends.hpp"
#include "console/input_file.hpp"
#include "report/output_file.hpp"
#include "report/results_report.hpp"
