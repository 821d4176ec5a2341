/*
 * Ties a throwing stream to standard output's descriptor, and reports an escaped fault on standard
 * error.
 */
#include <unistd.h>

#include <iostream>

#include "toolkit/program_start.hpp"

namespace sepflash {

CheckedProgramOutput::CheckedProgramOutput()
    : buffer_(STDOUT_FILENO, "standard output"), out_(&buffer_) {
    std::ios::sync_with_stdio(false);
    // An ostream swallows what its buffer throws and just sets badbit; with this mask it rethrows.
    out_.exceptions(std::ios::badbit);
}

int reportEscapedFault(std::string_view program, const FatalError& error, int status) {
    std::cerr << program << ": " << error.message() << ": " << error.context() << '\n';
    return status;
}

}  // namespace sepflash
