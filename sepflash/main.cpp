// sepflash: gas-oil separator flash calculations on the console. No command line, no
// environment, no configuration: the program is one run of one case.

#include <csignal>
#include <iostream>

#include "run/run_case.hpp"

int main() {
    // A console that cannot be written to goes unnoticed: a reader that has gone away must not
    // end the run before "Results" is written.
    std::signal(SIGPIPE, SIG_IGN);
    // Under a file-size limit (ulimit -f) a write past it must fail and end in the error report,
    // with the unfinished report file removed, rather than kill the process and leave it behind.
    std::signal(SIGXFSZ, SIG_IGN);
    return sepflash::runCase(std::cin, std::cout);
}
