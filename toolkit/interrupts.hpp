#pragma once

// Ctrl-C, a kill or a closed terminal during a run must not leave hidden temporary files
// behind: the outputs not yet put in place are removed, those already in place stay, and the
// process ends with 130 (SIGINT), 143 (SIGTERM) or 129 (SIGHUP), as a shell reports a process
// ended by one. From the signal on, no thread makes, renames or removes a file.

#include "toolkit/files.hpp"

namespace sepflash {

// Installs the handlers of SIGINT, SIGTERM and SIGHUP. Called once, in main.
void removeTemporariesOnInterrupt();

// The system's calls, with every temporary file they make known to the handlers until it is
// renamed or removed, however many there are. Safe from many threads at once; once a signal
// has come, each fails with EINTR.
FileCalls& interruptibleFileCalls();

}  // namespace sepflash
