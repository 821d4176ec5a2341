// sepflash-sweep: one separator stage's pressure swept over a range, on a sepflash case.

#include <unistd.h>

#include <iostream>
#include <string_view>
#include <vector>

#include <sepflash/sepflash.hpp>

#include "sweep/sweep_tool.hpp"
#include "toolkit/interrupts.hpp"
#include "toolkit/program_start.hpp"

int main(int argc, char** argv) {
    const sepflash::ClosedStandardDescriptors closed = sepflash::startProgram();
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    sepflash::CheckedProgramOutput out;
    // A person watching a terminal sees each row as it comes; a pipe or file gets full blocks.
    const sepflash::SweepStreams streams{.in = std::cin,
                                         .out = out.stream(),
                                         .err = std::cerr,
                                         .flushEachRow = ::isatty(STDOUT_FILENO) == 1,
                                         .disk = sepflash::interruptibleFileCalls(),
                                         .inDescriptor = STDIN_FILENO,
                                         .outDescriptor = STDOUT_FILENO,
                                         .outClosed = closed.out};
    try {
        return sepflash::runSweepTool(arguments, streams);
    } catch (const sepflash::FatalError& error) {
        return sepflash::reportEscapedFault("sepflash-sweep", error, 1);
    }
}
