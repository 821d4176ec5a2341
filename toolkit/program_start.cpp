#include "toolkit/program_start.hpp"

#include <unistd.h>

#include <csignal>
#include <iostream>

#include "toolkit/interrupts.hpp"

namespace sepflash {

ClosedStandardDescriptors startProgram() {
    const ClosedStandardDescriptors closed = guardStandardDescriptors();
    removeTemporariesOnInterrupt();
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    return closed;
}

CheckedProgramOutput::CheckedProgramOutput()
    : buffer_(STDOUT_FILENO, "standard output"), out_(&buffer_) {
    std::ios::sync_with_stdio(false);
    out_.exceptions(std::ios::badbit);
}

int reportEscapedFault(std::string_view program, const FatalError& error, int status) {
    std::cerr << program << ": " << error.message() << ": " << error.context() << '\n';
    return status;
}

}  // namespace sepflash
