// sepflash: gas-oil separator flash calculations on the console.

#include <unistd.h>
#include <csignal>

#include <string_view>
#include <vector>

#include "sepflash/program.hpp"
#include "toolkit/descriptors.hpp"
#include "toolkit/files.hpp"
#include "toolkit/interrupts.hpp"

int main(int argc, char** argv) {
    // A closed standard descriptor would be taken by the report's temporary file.
    sepflash::guardStandardDescriptors();
    sepflash::removeTemporariesOnInterrupt();
    // A console that cannot be written to goes unnoticed: a reader that has gone away must not
    // end the run before "Results" is written.
    std::signal(SIGPIPE, SIG_IGN);
    // Under a file-size limit (ulimit -f) a write past it must fail and end in the error report,
    // with the unfinished report file removed, rather than kill the process and leave it behind.
    std::signal(SIGXFSZ, SIG_IGN);
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    // The descriptors themselves, not std::cin and std::cout: the streams' set-up alone would
    // cost a run more than all it computes.
    sepflash::FileInput in(STDIN_FILENO);
    sepflash::FileOutput out(STDOUT_FILENO);
    sepflash::FileOutput err(STDERR_FILENO);
    return sepflash::runProgram(arguments, {.in = in,
                                            .out = out,
                                            .err = err,
                                            .inDescriptor = STDIN_FILENO,
                                            .outDescriptor = STDOUT_FILENO,
                                            .disk = sepflash::interruptibleDiskCalls()});
}
