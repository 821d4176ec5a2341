// sepflash-sweep: one separator stage's pressure swept over a range, on a sepflash case.

#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string_view>
#include <vector>

#include "sweep/sweep_tool.hpp"

int main(int argc, char** argv) {
    // As in sepflash: a reader that has gone away must not end the run before the files are in
    // place, and a file-size limit must end in the file's error report, with its temporary file
    // removed, rather than kill the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    std::ios::sync_with_stdio(false);
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    // A person watching a terminal sees each row as it comes; a pipe or file gets full blocks.
    const sepflash::SweepStreams streams{.in = std::cin,
                                         .out = std::cout,
                                         .err = std::cerr,
                                         .flushEachRow = ::isatty(STDOUT_FILENO) == 1};
    return sepflash::runSweepTool(arguments, streams);
}
