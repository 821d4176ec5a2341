// sepflash: gas-oil separator flash calculations on the console. No command line, no
// environment, no configuration: the program is one run of one case.

#include <csignal>
#include <iostream>

#include "run/run_case.hpp"

int main() {
    // A console that cannot be written to goes unnoticed: a reader that has gone away must not
    // end the run before "Results" is written.
    std::signal(SIGPIPE, SIG_IGN);
    return sepflash::runCase(std::cin, std::cout);
}
