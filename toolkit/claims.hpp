#pragma once

// The files of one run, each with one part to play: no output may be another output, an input
// or a report the run will write, since writing it would destroy what it holds or what was
// written there first. Two names are the same file when they lead to the same device and inode
// (through links, "./", hard links); a file not there yet is known by its directory's real path
// and its name. A character device such as /dev/null may take several outputs: it keeps
// nothing.
//
// Every check is made before anything runs, so that a refusal touches no file.

#include <sys/stat.h>
#include <sys/types.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/files.hpp"

namespace sepflash {

class FileClaims {
public:
    // Each returns why the claim is refused, as a line for the user, or an empty string.
    //
    // An output named on the command line (what: "--csv"), which must go to a directory that
    // exists and may be written, as an existing file of that name must be.
    // checkDirectory false: only whether it is another file of the run (the default report
    // name, whose failure to be made is reported as the run's own error).
    std::string output(std::string_view what, const std::string& path, bool checkDirectory = true);
    // An output already open as a descriptor (what: "standard output").
    std::string outputDescriptor(std::string_view what, int descriptor);
    // Standard output as the table of a study, claimed first: refused when it is closed, since
    // the table is the run's answer; descriptor < 0 for a stream that is no descriptor.
    std::string tableOutput(bool closed, int descriptor);
    // An input: a case or a list, named or on a descriptor. Compared with the outputs so far.
    std::string input(std::string_view what, const std::string& path);
    std::string inputDescriptor(std::string_view what, int descriptor);
    // The same check for an input already open, by the file it was found to be: no look-up of
    // its name.
    std::string checkOpened(std::string_view what, const std::string& path, FileKey opened) const;
    // Whether an output that keeps what it is given is written as the run goes (a pipe, a
    // FIFO, standard output that is a file), rather than put in place at the end: an input
    // that is such an output must be refused before the run starts, not when it is opened.
    bool writesThrough() const;

    // The reports a batch writes into directory, NAME.results for each case; the outputs
    // claimed before this call must not be one of them. Returns the problem, as output does.
    std::string reportDirectory(const std::string& directory);
    // Whether the report of a case of this stem would be an output claimed before
    // reportDirectory; then which one.
    std::string reportTakenBy(std::string_view stem) const;
    // A report of a batch as its name stands before the run: refused when the name is a
    // symbolic link, which would be written through to whatever it leads to, or when a file
    // there is one of the run's inputs or outputs. The file there, if any, goes to there; the
    // caller compares it with the cases, which are not claimed here.
    std::string checkReport(const std::string& reportPath, const std::string& casePath,
                            std::optional<FileKey>& there) const;

private:
    struct Claim {
        std::string what;
        bool output = false;
        bool hasInode = false;
        dev_t device = 0;
        ino_t inode = 0;
        bool shareable = false;  // a character device
        std::string path;        // of a file replaced, links followed; empty for a descriptor

        // Takes the identity of what path, or descriptor, names; false when nothing is there.
        bool identify(const std::string& name);
        bool identify(int descriptor);
        void take(const struct stat& status);
    };

    std::string add(Claim claim);
    std::string conflict(const Claim& claim) const;

    std::vector<Claim> claims_;
    std::vector<std::pair<std::string, std::string>> reportsTaken_;  // stem, what
};

// The real path of the directory a path names a file in, with the file's name; empty when the
// directory cannot be resolved.
std::string realPathOfName(const std::string& path);

}  // namespace sepflash
