#pragma once

// What every program does before it reads its command line, and its last catch.

#include <ostream>
#include <string_view>

#include <sepflash/sepflash.hpp>

#include "toolkit/checked_output.hpp"
#include "toolkit/descriptors.hpp"

namespace sepflash {

// Opens /dev/null on a closed standard descriptor, so that no file takes its place; removes the
// temporary files of the outputs on SIGINT and SIGTERM; makes a reader that has gone away
// (SIGPIPE) and a file-size limit (SIGXFSZ) failed writes, which end in the file's error and
// leave no temporary file, rather than signals that kill the process. A program whose standard
// output is a stream builds one with every write checked (CheckedProgramOutput).
ClosedStandardDescriptors startProgram();

// Standard output as a stream whose every write is checked and throws: std::cout would only set
// a flag.
class CheckedProgramOutput {
public:
    CheckedProgramOutput();
    std::ostream& stream() { return out_; }

private:
    CheckedOutputBuffer buffer_;
    std::ostream out_;
};

// The line of a fault that escaped the program's own reports (standard output failing where
// the program writes outside its checks, as for --help): "NAME: message: context".
int reportEscapedFault(std::string_view program, const FatalError& error, int status);

}  // namespace sepflash
