// sepflash-fit: the heptanes plus of a sepflash case fitted to laboratory separator tests.

#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string_view>
#include <vector>

#include <sepflash/sepflash.hpp>

#include "fit/fit_tool.hpp"
#include "toolkit/checked_output.hpp"
#include "toolkit/descriptors.hpp"
#include "toolkit/interrupts.hpp"

int main(int argc, char** argv) {
    const sepflash::ClosedStandardDescriptors closed = sepflash::guardStandardDescriptors();
    sepflash::removeTemporariesOnInterrupt();
    // A reader that has gone away is a failed write (EPIPE), which ends the run with its error
    // report and the temporary files removed; a file-size limit ends in the file's error
    // report: neither may kill the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    std::ios::sync_with_stdio(false);
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    // Every write of the table is checked: std::cout would only set a flag.
    sepflash::CheckedOutputBuffer outBuffer(STDOUT_FILENO, "standard output");
    std::ostream out(&outBuffer);
    out.exceptions(std::ios::badbit);
    const sepflash::FitStreams streams{.in = std::cin,
                                       .out = out,
                                       .err = std::cerr,
                                       .disk = sepflash::interruptibleDiskCalls(),
                                       .inDescriptor = STDIN_FILENO,
                                       .outDescriptor = STDOUT_FILENO,
                                       .outClosed = closed.out};
    try {
        return sepflash::runFitTool(arguments, streams);
    } catch (const sepflash::FatalError& error) {
        // Standard output failed where the tool writes outside its own checks (--help).
        std::cerr << "sepflash-fit: " << error.message() << ": " << error.context() << '\n';
        return 1;
    }
}
