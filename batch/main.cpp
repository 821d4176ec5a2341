// sepflash-batch: many sepflash cases at once, on all cores.

#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string_view>
#include <vector>

#include "batch/batch_tool.hpp"

int main(int argc, char** argv) {
    // As in sepflash: a reader that has gone away must not end the batch before the files are in
    // place, and a file-size limit must end in the file's error, not kill the process.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
    std::ios::sync_with_stdio(false);
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const sepflash::BatchStreams streams{.in = std::cin,
                                         .out = std::cout,
                                         .err = std::cerr,
                                         .progress = ::isatty(STDERR_FILENO) == 1};
    return sepflash::runBatchTool(arguments, streams);
}
