#pragma once

// Ctrl-C or a kill during a run must not leave hidden temporary files behind: the outputs not
// yet put in place are removed, those already in place stay, and the process ends with 130
// (SIGINT) or 143 (SIGTERM), as a shell reports a process ended by either.

#include "report/output_file.hpp"

namespace sepflash {

// Installs the handlers of SIGINT and SIGTERM. Called once, in main.
void removeTemporariesOnInterrupt();

// The system's calls, with every temporary file they make known to the handlers until it is
// renamed or removed. Safe from many threads at once.
DiskCalls& interruptibleDiskCalls();

}  // namespace sepflash
