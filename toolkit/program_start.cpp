#include "toolkit/program_start.hpp"

#include <csignal>

#include "toolkit/interrupts.hpp"

// No stream here: the console program links this alone, and the set-up of the standard streams
// would cost its run more than all it computes.

namespace sepflash {

ClosedStandardDescriptors startProgram() {
    const ClosedStandardDescriptors closed = guardStandardDescriptors();
    removeTemporariesOnInterrupt();
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    return closed;
}

}  // namespace sepflash
