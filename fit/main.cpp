// sepflash-fit: the heptanes plus of a sepflash case fitted to laboratory separator tests.

#include <unistd.h>

#include <iostream>
#include <string_view>
#include <vector>

#include <sepflash/sepflash.hpp>

#include "fit/fit_tool.hpp"
#include "toolkit/interrupts.hpp"
#include "toolkit/program_start.hpp"

// Hands the process's arguments and standard streams to runFitTool and returns its status as the
// exit code, with start-up done first because its record of closed descriptors goes into the
// streams.
int main(int argc, char** argv) {
    const sepflash::ClosedStandardDescriptors closed = sepflash::startProgram();
    // The views skip the program name and point into argv without copying it.
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    sepflash::CheckedProgramOutput out;
    const sepflash::FitStreams streams{.in = std::cin,
                                       .out = out.stream(),
                                       .err = std::cerr,
                                       .disk = sepflash::interruptibleFileCalls(),
                                       .inDescriptor = STDIN_FILENO,
                                       .outDescriptor = STDOUT_FILENO,
                                       .outClosed = closed.out};
    try {
        return sepflash::runFitTool(arguments, streams);
    } catch (const sepflash::FatalError& error) {
        // runFitTool reports faults from reading the case and fitting itself, so this catches a
        // FatalError thrown outside that block; 1 equals kFitFailed.
        return sepflash::reportEscapedFault("sepflash-fit", error, 1);
    }
}
