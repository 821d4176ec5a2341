/*
 * Keeps the list of files a run reads and writes, and refuses one that clashes with a file claimed
 * earlier. Most calls build a Claim from a path or a descriptor and pass it to add, which keeps it
 * only when conflict finds nothing. Comparison looks only backwards, so the order of calls
 * matters: reportDirectory sees just the outputs claimed before it, and reportTakenBy answers from
 * what that call noted. checkOpened and checkReport compare without keeping anything. An empty
 * result means no refusal, which can also be the answer for a file that could not be looked at.
 */
#include "toolkit/claims.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "report/output_file.hpp"

namespace sepflash {

namespace {

std::string quoted(std::string_view what, const std::string& path) {
    return std::string(what) + " '" + path + "'";
}

// A null second argument makes realpath allocate the result, which is copied and freed here. A
// real path is absolute, so the empty string can stand for failure.
std::string realPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        return {};
    }
    std::string text(real);
    std::free(real);  // NOLINT(cppcoreguidelines-no-malloc): realpath's own
    return text;
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Resolves only the directory, so the file itself need not exist, and a link in the last place is
// not followed. The root is special because it already ends in a slash: "/a/../x.csv", with a an
// ordinary directory, gives "/x.csv" and not "//x.csv".
std::string realPathOfName(const std::string& path) {
    const std::string directory = realPath(directoryOf(path));
    if (directory.empty()) {
        return {};
    }
    return (directory == "/" ? "" : directory) + "/" + baseName(path);
}

// Reports the first earlier claim that is the same file, when at least one of the two is an
// output. If only one has an inode they differ, since one exists and the other does not. A claim
// with neither inode nor path matches nothing.
std::string FileClaims::conflict(const Claim& claim) const {
    for (const Claim& earlier : claims_) {
        if (!claim.output && !earlier.output) {
            continue;  // a file may be read twice
        }
        // Two files not there yet are known by where they would be made, worked out only
        // then, since it takes a call for every folder of the path.
        const bool same = claim.hasInode || earlier.hasInode
                              ? claim.hasInode && earlier.hasInode && claim.device == earlier.device
                                    && claim.inode == earlier.inode
                              : !claim.path.empty() && !earlier.path.empty()
                                    && realPathOfName(claim.path) == realPathOfName(earlier.path);
        // Both sides must be character devices to share, so a terminal may be input and output at
        // once.
        if (same && !(claim.shareable && earlier.shareable)) {
            return claim.what + " is the same file as " + earlier.what;
        }
    }
    return {};
}

// A refused claim is not kept, so later files are not compared with it.
std::string FileClaims::add(Claim claim) {
    std::string problem = conflict(claim);
    if (problem.empty()) {
        claims_.push_back(std::move(claim));
    }
    return problem;
}

std::string FileClaims::output(std::string_view what, const std::string& path,
                               bool checkDirectory) {
    const OutputTarget target = locateOutput(path);
    Claim claim;
    claim.what = quoted(what, path);
    claim.output = true;
    if (target.error != 0) {
        // Without the directory check the error is dropped and nothing is claimed; the write
        // itself will report it.
        return checkDirectory ? claim.what + ": " + std::strerror(target.error) : std::string();
    }
    if (target.exists) {
        claim.hasInode = true;
        claim.device = target.device;
        claim.inode = target.inode;
        claim.shareable = target.characterDevice;
    }
    // An output written directly keeps an empty path. writesThrough and reportDirectory rely on
    // that to tell it from a file that is replaced by a rename.
    if (!target.direct) {
        claim.path = target.path;
    }
    if (!target.direct && checkDirectory) {
        // The temporary file is made in the directory, and then renamed over the file.
        const std::string directory = directoryOf(target.path);
        struct stat status {};
        if (::stat(directory.c_str(), &status) != 0) {
            return claim.what + ": " + std::strerror(errno);
        }
        // The stat call succeeded, so errno says nothing here and the reason is named outright.
        if (!S_ISDIR(status.st_mode)) {
            return claim.what + ": " + std::strerror(ENOTDIR);
        }
        // Making and renaming a file needs write and search permission on the directory. A rename
        // would also replace a read-only file, so an existing file is asked about separately.
        // AT_EACCESS judges by the effective user, as opening a file does. The tests stop at the
        // first failure, so errno belongs to the call that failed.
        if (::faccessat(AT_FDCWD, directory.c_str(), W_OK | X_OK, AT_EACCESS) != 0
            || (target.exists
                && ::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0)) {
            return claim.what + ": " + std::strerror(errno);
        }
    }
    return add(std::move(claim));
}

// Inode numbers repeat across file systems, so the device is always kept with them.
void FileClaims::Claim::take(const struct stat& status) {
    hasInode = true;
    device = status.st_dev;
    inode = status.st_ino;
    shareable = S_ISCHR(status.st_mode);
}

// Nothing there is nothing to destroy: opening it says why it cannot be read.
bool FileClaims::Claim::identify(const std::string& name) {
    struct stat status {};
    // stat follows links, so a link and its target get the same identity.
    if (::stat(name.c_str(), &status) != 0) {
        return false;
    }
    take(status);
    return true;
}

bool FileClaims::Claim::identify(int descriptor) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        return false;
    }
    take(status);
    return true;
}

std::string FileClaims::outputDescriptor(std::string_view what, int descriptor) {
    Claim claim;
    claim.what = std::string(what);
    claim.output = true;
    // The result is ignored on purpose of the flow: a descriptor that cannot be examined is still
    // added, but with no inode and no path it clashes with nothing.
    claim.identify(descriptor);
    return add(std::move(claim));
}

std::string FileClaims::tableOutput(bool closed, int descriptor) {
    // Tested before the descriptor, so a closed output is refused whatever number comes with it. A
    // negative descriptor claims nothing.
    if (closed) {
        return "standard output, where the table goes, is closed";
    }
    return descriptor >= 0 ? outputDescriptor("standard output", descriptor) : std::string();
}

std::string FileClaims::input(std::string_view what, const std::string& path) {
    Claim claim;
    claim.what = quoted(what, path);
    // A file that cannot be found is neither claimed nor refused.
    return claim.identify(path) ? add(std::move(claim)) : std::string();
}

std::string FileClaims::checkOpened(std::string_view what, const std::string& path,
                                    FileKey opened) const {
    // Run for every case of a batch, almost always for no output: the quoted name is made only
    // for a case that is one.
    const bool isAnOutput = std::any_of(claims_.begin(), claims_.end(), [&](const Claim& earlier) {
        return earlier.output && earlier.hasInode && earlier.device == opened.device
               && earlier.inode == opened.inode;
    });
    if (!isAnOutput) {
        return {};
    }
    // The claim is left as an input, so conflict compares it with outputs only, and its message
    // names the output that was hit.
    Claim claim;
    claim.what = quoted(what, path);
    claim.hasInode = true;
    claim.device = opened.device;
    claim.inode = opened.inode;
    return conflict(claim);
}

bool FileClaims::writesThrough() const {
    return std::any_of(claims_.begin(), claims_.end(), [](const Claim& claim) {
        // An inode with no path marks an existing output written in place. Character devices are
        // left out because they keep nothing.
        return claim.output && claim.hasInode && !claim.shareable && claim.path.empty();
    });
}

std::string FileClaims::inputDescriptor(std::string_view what, int descriptor) {
    Claim claim;
    claim.what = std::string(what);
    return claim.identify(descriptor) ? add(std::move(claim)) : std::string();
}

std::string FileClaims::reportDirectory(const std::string& directory) {
    struct stat status {};
    // Only something there that is not a directory is refused; a missing directory passes, and its
    // real path is then built from its parent's.
    if (::stat(directory.c_str(), &status) == 0 && !S_ISDIR(status.st_mode)) {
        return quoted("--results-dir", directory) + ": " + std::strerror(ENOTDIR);
    }
    std::string real = realPath(directory);
    if (real.empty()) {
        real = realPathOfName(directory);  // made later
    }
    if (real.empty()) {
        return {};
    }
    // The closing slash keeps "/out" from matching "/outer/a.results".
    const std::string prefix = (real == "/" ? "" : real) + "/";
    constexpr std::string_view kSuffix = ".results";
    for (const Claim& claim : claims_) {
        if (!claim.output) {
            continue;
        }
        if (claim.path.empty()) {
            continue;  // a device or a pipe: no report is written there
        }
        // Empty when the directory cannot be resolved; the prefix test below then fails, since the
        // prefix holds at least a slash.
        const std::string path = realPathOfName(claim.path);
        // An existing output is known by inode; its name in the directory is what a report
        // would take.
        if (path.starts_with(prefix) && path.find('/', prefix.size()) == std::string::npos
            && path.ends_with(kSuffix)) {
            // Only files directly in the directory get here. For directory "/out" and output
            // "/out/a.results" the lengths are 14 - 5 - 8 = 1, which leaves the stem "a". The
            // suffix has no slash, so it cannot overlap the prefix and the length cannot fall
            // below zero.
            reportsTaken_.emplace_back(
                path.substr(prefix.size(), path.size() - prefix.size() - kSuffix.size()),
                claim.what);
        }
    }
    return {};
}

std::string FileClaims::checkReport(const std::string& reportPath, const std::string& casePath,
                                    std::optional<FileKey>& there) const {
    // Cleared first, so that an early return does not leave the key of the case before.
    there.reset();
    struct stat status {};
    // lstat looks at the name itself; stat would follow a link and hide it from the test below.
    if (::lstat(reportPath.c_str(), &status) != 0) {
        return {};  // nothing there, or nothing to look at: writing it says why
    }
    const std::string what = "the report '" + reportPath + "' of the case '" + casePath + "'";
    if (S_ISLNK(status.st_mode)) {
        return what + " is a symbolic link, which a report is never written through";
    }
    there = FileKey{status.st_dev, status.st_ino};
    Claim claim;
    claim.what = what;
    // Marked as an output so that conflict compares it with the run's inputs too, not just its
    // outputs.
    claim.output = true;
    claim.take(status);
    return conflict(claim);
}

std::string FileClaims::reportTakenBy(std::string_view stem) const {
    for (const auto& [taken, what] : reportsTaken_) {
        if (taken == stem) {
            return what;
        }
    }
    return {};
}

}  // namespace sepflash
