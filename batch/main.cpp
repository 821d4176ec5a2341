// sepflash-batch: many sepflash cases at once, on all cores.

#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string_view>
#include <vector>

#include <sepflash/sepflash.hpp>

#include "batch/batch_tool.hpp"
#include "toolkit/checked_output.hpp"
#include "toolkit/descriptors.hpp"
#include "toolkit/interrupts.hpp"

int main(int argc, char** argv) {
    const sepflash::ClosedStandardDescriptors closed = sepflash::guardStandardDescriptors();
    sepflash::removeTemporariesOnInterrupt();
    // A reader that has gone away is a failed write (EPIPE), reported and ending the batch
    // with the temporary files removed, and a file-size limit ends in the file's error: neither
    // may kill the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    std::ios::sync_with_stdio(false);
    // Reading the list must not flush the rows, which std::cin does to std::cout.
    std::cin.tie(nullptr);
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    // Every write of the rows is checked: std::cout would only set a flag.
    sepflash::CheckedOutputBuffer outBuffer(STDOUT_FILENO, "standard output");
    std::ostream out(&outBuffer);
    out.exceptions(std::ios::badbit);
    const sepflash::BatchStreams streams{.in = std::cin,
                                         .out = out,
                                         .err = std::cerr,
                                         .progress = ::isatty(STDERR_FILENO) == 1,
                                         .inDescriptor = STDIN_FILENO,
                                         .outDescriptor = STDOUT_FILENO,
                                         .outClosed = closed.out,
                                         .disk = sepflash::interruptibleDiskCalls()};
    try {
        return sepflash::runBatchTool(arguments, streams);
    } catch (const sepflash::FatalError& error) {
        // Standard output failed where the tool writes outside its own checks (--help).
        std::cerr << "sepflash-batch: " << error.message() << ": " << error.context() << '\n';
        return 2;
    }
}
