#pragma once

// sepflash-batch as a function of its arguments and streams, so that a whole run can be made
// in-process:
//
//   sepflash-batch [OPTIONS] CASE...
//
// Each CASE is a case file in the answer format, or a directory standing for its *.case files
// in name order; --list FILE adds the paths FILE holds, one per line. Cases run on many
// threads, and their rows are written in the order given as they complete, with a bounded
// number of cases in flight, so memory stays bounded whatever the number of cases.

#include <iosfwd>
#include <span>
#include <string_view>

#include "toolkit/files.hpp"

namespace sepflash {

inline constexpr int kBatchDone = 0;    // every case ran
inline constexpr int kBatchFailed = 1;  // some case ended in an error row
inline constexpr int kBatchUsage = 2;   // bad usage, no case, an output that failed

struct BatchStreams {
    std::istream& in;       // the list, for --list -
    std::ostream& out;      // the CSV, unless --csv names a file; --help, --version
    std::ostream& err;      // problems and the progress line
    bool progress = false;  // show a progress line (standard error is a terminal)
    // The descriptors under in and out, where they are the process's own, so that a file
    // named as an output can be told from them; -1 where they are not descriptors.
    int inDescriptor = -1;
    int outDescriptor = -1;
    bool outClosed = false;               // the process started with standard output closed
    FileCalls& disk = systemFileCalls();  // for the outputs and the reports
};

// Returns the exit status.
int runBatchTool(std::span<const std::string_view> arguments, const BatchStreams& streams);

}  // namespace sepflash
