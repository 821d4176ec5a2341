// sepflash-batch: many sepflash cases at once, on all cores.

#include <unistd.h>

#include <iostream>
#include <string_view>
#include <vector>

#include <sepflash/sepflash.hpp>

#include "batch/batch_tool.hpp"
#include "toolkit/interrupts.hpp"
#include "toolkit/program_start.hpp"

// Gathers the process's arguments, standard streams and descriptors into one BatchStreams, hands
// them to runBatchTool and returns its status; startProgram comes first because its result
// supplies outClosed.
int main(int argc, char** argv) {
    const sepflash::ClosedStandardDescriptors closed = sepflash::startProgram();
    // Reading the list must not flush the rows, which std::cin does to std::cout.
    std::cin.tie(nullptr);
    // Skips the program's name; the views point into argv, which lasts as long as the process.
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    sepflash::CheckedProgramOutput out;
    // Holds references to the streams, so out must be declared before it and outlive the run.
    const sepflash::BatchStreams streams{.in = std::cin,
                                         .out = out.stream(),
                                         .err = std::cerr,
                                         .progress = ::isatty(STDERR_FILENO) == 1,
                                         .inDescriptor = STDIN_FILENO,
                                         .outDescriptor = STDOUT_FILENO,
                                         .outClosed = closed.out,
                                         .disk = sepflash::interruptibleFileCalls()};
    try {
        return sepflash::runBatchTool(arguments, streams);
    } catch (const sepflash::FatalError& error) {
        // The 2 equals kBatchUsage, not kBatchFailed, which stands for a case's error row.
        return sepflash::reportEscapedFault("sepflash-batch", error, 2);
    }
}
