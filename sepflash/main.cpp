// sepflash: gas-oil separator flash calculations on the console.

#include <unistd.h>

#include <string_view>
#include <vector>

#include "sepflash/program.hpp"
#include "toolkit/console_run.hpp"
#include "toolkit/interrupts.hpp"
#include "toolkit/program_start.hpp"

int main(int argc, char** argv) {
    // A closed standard descriptor would be taken by the report's temporary file; a console
    // that cannot be written to goes unnoticed, so a reader that has gone away must not end the
    // run before "Results" is written; under a file-size limit a write past it must fail and
    // end in the error report, with the unfinished report file removed.
    sepflash::startProgram();
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    // The descriptors themselves, not std::cin and std::cout: the streams' set-up alone would
    // cost a run more than all it computes.
    sepflash::ConsoleIn in(STDIN_FILENO);
    sepflash::ConsoleOut out(STDOUT_FILENO);
    sepflash::ConsoleOut err(STDERR_FILENO);
    return sepflash::runProgram(arguments, {.in = in,
                                            .out = out,
                                            .err = err,
                                            .inDescriptor = STDIN_FILENO,
                                            .outDescriptor = STDOUT_FILENO,
                                            .disk = sepflash::interruptibleFileCalls()});
}
