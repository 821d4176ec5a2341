#include "batch/batch_tool.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <istream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include <sepflash/sepflash.hpp>

#include "batch/batch_case.hpp"
#include "toolkit/claims.hpp"
#include "toolkit/command_line.hpp"
#include "toolkit/files.hpp"
#include "toolkit/text.hpp"

namespace sepflash {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUsage =
    "usage: sepflash-batch [OPTIONS] CASE...\n"
    "\n"
    "Runs many sepflash cases on all cores and writes one row per case, in the order given.\n"
    "Each CASE is a case file in the answer format (one answer per line), or a directory\n"
    "standing for its *.case files in name order.\n"
    "\n"
    "options:\n"
    "  --list FILE         also the case files named in FILE, one per line (- : standard input)\n"
    "  --csv FILE          the rows as CSV to FILE (default: standard output)\n"
    "  --json FILE         the rows as JSON Lines to FILE, with each case's stages\n"
    "  --stages FILE       one CSV row per case and stage to FILE, with each stage's\n"
    "                      cumulative gas-oil ratio, liquid density and shrinkage factor\n"
    "                      (also in the stages of --json)\n"
    "@figures"
    "  --units metric      metric columns beside the field ones (default: --units field)\n"
    "  --results-dir DIR   also DIR/NAME.results, the report of each case that runs\n"
    "  -j N                N cases at a time (default: all cores)\n"
    "  -q, --quiet         no progress line\n"
    "  -h, --help          show this text\n"
    "  --version           show the version\n"
    "\n"
    "exit status: 0 every case ran, 1 some case ended in an error, 2 a bad option, no case,\n"
    "or an output that cannot be written\n";

std::string batchUsage() {
    return usageWithFigures(kUsage, 22, false);
}

struct BatchOptions {
    std::vector<std::string> cases;  // as given: files and directories
    std::vector<std::string> lists;
    std::string csvPath;  // empty: standard output
    std::string jsonPath;
    std::string stagesPath;
    std::string resultsDir;
    Wanted figures;                     // --tvp, --vl4, --pb: the figure table's options
    const UnitSystem* units = nullptr;  // --units, but for field
    unsigned jobs = 0;                  // 0: all cores
    CommonOptions common;
};

struct Parsed {
    BatchOptions options;
    std::string error;
};

Parsed parseArguments(std::span<const std::string_view> arguments) {
    Parsed parsed;
    BatchOptions& o = parsed.options;
    // "-j8" is "-j 8".
    CommandLine line(arguments, "j");
    for (CommandLine::Argument argument; parsed.error.empty() && line.next(argument);) {
        const std::string_view name = argument.name;
        const auto path = [&](std::string& target) {
            if (const std::optional<std::string_view> v = line.path(argument)) {
                target = std::string(*v);
            }
        };
        if (argument.operand) {
            o.cases.emplace_back(argument.text);
        } else if (const CommonOption common = takeCommonOption(line, argument, o.common);
                   common == CommonOption::help) {
            parsed.error = line.error();
            return parsed;
        } else if (common == CommonOption::taken || takeFigureOption(line, argument, o.figures)) {
            continue;
        } else if (name == "--csv") {
            path(o.csvPath);
        } else if (name == "--json") {
            path(o.jsonPath);
        } else if (name == "--stages") {
            path(o.stagesPath);
        } else if (name == "--units") {
            if (const std::optional<std::string_view> v = line.value(argument)) {
                const UnitSystem* units = findUnitSystem(*v);
                if (units == nullptr) {
                    std::string names;
                    for (const UnitSystem& each : unitSystems()) {
                        names += (names.empty() ? "" : " or ") + std::string(each.name);
                    }
                    parsed.error = "--units needs " + names + ", not '" + std::string(*v) + "'";
                }
                o.units = units != nullptr && units->name != "field" ? units : nullptr;
            }
        } else if (name == "--results-dir") {
            path(o.resultsDir);
        } else if (name == "--list") {
            std::string list;
            path(list);
            o.lists.push_back(list);
        } else if (isJobsOption(name)) {
            if (const std::optional<unsigned> jobs = takeJobs(line, argument)) {
                o.jobs = *jobs;
            }
        } else {
            parsed.error = "unknown option '" + std::string(argument.text) + "'";
        }
    }
    if (parsed.error.empty()) {
        parsed.error = line.error();
    }
    return parsed;
}

// The case paths in the order given, gathered once before any case runs: a directory's *.case
// files in name order, then each --list file's lines. A list is read only once, since a pipe
// cannot be read again; the paths are held in memory up to kSpoolInMemory bytes and go on to
// an unnamed temporary file beyond, so that a list of millions of cases holds little memory.
class CaseList {
public:
    void add(std::string_view path) {
        reading_ = false;
        ++count_;
        // A string costs its bytes, itself and its allocation's bookkeeping.
        const std::size_t cost = path.size() + sizeof(std::string) + 16;
        if (spill_ == nullptr && held_ + cost <= kSpoolInMemory) {
            held_ += cost;
            paths_.emplace_back(path);
            return;
        }
        if (spill_ == nullptr) {
            spill_.reset(std::tmpfile());
            if (spill_ == nullptr) {
                throw FatalError(
                    std::string("no temporary file for the list of cases: ") + std::strerror(errno),
                    kCannotCreateCode, kListFailedStatus);
            }
            for (const std::string& held : paths_) {
                spool(held);
            }
            paths_.clear();
            paths_.shrink_to_fit();
        }
        spool(path);
    }

    std::size_t size() const { return count_; }

    // Back to the first path.
    void rewind() {
        next_ = 0;
        reading_ = true;
        if (spill_ != nullptr) {
            std::fflush(spill_.get());
            std::rewind(spill_.get());
        }
    }

    // The next path, or false after the last. The first read after the paths were added starts
    // from the first: a spooled list is read from where it was written to otherwise, its end.
    // With last, the list is read for the last time: a path held in memory is moved out rather
    // than copied, since the runner reads the list under its lock, which every worker waits for.
    bool next(std::string& path, bool last = false) {
        if (!reading_) {
            rewind();
        }
        if (next_ == count_) {
            return false;
        }
        ++next_;
        if (spill_ == nullptr) {
            if (last) {
                path = std::move(paths_[next_ - 1]);
            } else {
                path = paths_[next_ - 1];
            }
            return true;
        }
        std::uint32_t length = 0;
        path.resize(0);
        if (std::fread(&length, sizeof length, 1, spill_.get()) == 1) {
            path.resize(length);
            if (length == 0 || std::fread(path.data(), length, 1, spill_.get()) == 1) {
                return true;
            }
        }
        throw FatalError("the list of cases could not be read back", kWriteFailedCode,
                         kListFailedStatus);
    }

private:
    static constexpr std::size_t kSpoolInMemory = std::size_t{16} << 20;
    static constexpr auto kListFailedStatus = static_cast<std::uint16_t>(IoErrorKind::deviceFull);

    void spool(std::string_view path) {
        const auto length = static_cast<std::uint32_t>(path.size());
        if (std::fwrite(&length, sizeof length, 1, spill_.get()) != 1
            || (length > 0 && std::fwrite(path.data(), length, 1, spill_.get()) != 1)) {
            throw FatalError(
                std::string("the list of cases cannot be spooled: ") + std::strerror(errno),
                kWriteFailedCode, kListFailedStatus);
        }
    }

    struct CloseFile {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::vector<std::string> paths_;
    std::size_t held_ = 0;
    std::size_t count_ = 0;
    std::size_t next_ = 0;
    bool reading_ = false;
    std::unique_ptr<std::FILE, CloseFile> spill_;
};

// Where --results-dir puts the report of the case at path.
std::string reportPath(const std::string& resultsDir, const std::string& path) {
    return (fs::path(resultsDir) / (fs::path(path).stem().string() + ".results")).string();
}

// What the cases are checked against as they are gathered: the outputs, and with --results-dir
// the reports' names, which must differ. A case is compared with the outputs here only where
// finding it when it is opened would be too late (an output written as the run goes, reports
// put in place as they are made); otherwise it is compared once open, by the file its
// descriptor leads to, which saves a look-up of every name: on many threads, those of one
// directory's files contend in the kernel, and they were a third of the batch's file calls.
class CaseChecks {
public:
    CaseChecks(const FileClaims& claims, const std::string& resultsDir, unsigned jobs)
        : claims_(claims),
          resultsDir_(resultsDir),
          jobs_(jobs),
          atGathering_(!resultsDir.empty() || claims.writesThrough()) {}

    // The outputs a case must be compared with once open, or nullptr.
    const FileClaims* outputsAtOpening() const { return atGathering_ ? nullptr : &claims_; }

    // Takes the case to be checked: the first problem of the cases taken so far, in their
    // order, or nothing. The cases are checked a block at a time, the look-up of each file on
    // many threads: one by one, for a list of 100,000 cases, it kept every worker waiting for
    // a seventh of a batch's time.
    std::string add(std::string path, CaseList& cases) {
        pending_.push_back(std::move(path));
        return pending_.size() == kCheckedAtOnce ? flush(cases) : std::string();
    }

    // Checks the cases taken and not yet checked; those before the first problem go to cases.
    std::string flush(CaseList& cases) {
        std::vector<std::string> problems(pending_.size());
        std::vector<Found> found(atGathering_ ? pending_.size() : 0);
        if (atGathering_) {
            // Each chunk's cases have slots of their own: nothing is handed back.
            const std::size_t chunks = (pending_.size() + kCheckedByOne - 1) / kCheckedByOne;
            runChunksInOrder(
                {.chunkCount = chunks, .jobs = jobs_}, [](std::size_t chunk) { return chunk; },
                [&](std::size_t chunk) {
                    const std::size_t end = std::min(pending_.size(), (chunk + 1) * kCheckedByOne);
                    for (std::size_t i = chunk * kCheckedByOne; i < end; ++i) {
                        if (pending_[i].find('\0') == std::string::npos) {  // else its row says so
                            problems[i] = check(pending_[i], found[i]);
                        }
                    }
                    return chunk;
                },
                [](std::size_t /*chunk*/) {});
        }
        std::string problem;
        for (std::size_t i = 0; i < pending_.size() && problem.empty(); ++i) {
            problem = problems[i].empty() ? reportProblem(pending_[i]) : std::move(problems[i]);
            if (problem.empty()) {
                cases.add(pending_[i]);
                if (!found.empty() && found[i].caseFile) {
                    caseKeys_.push_back(keyOf(*found[i].caseFile));
                }
                if (!found.empty() && found[i].report) {
                    reportKeys_.push_back(keyOf(*found[i].report));
                }
            }
        }
        pending_.clear();
        return problem;
    }

    // Why the case's report cannot be written, or nothing.
    std::string reportProblem(const std::string& path) {
        if (path.find('\0') != std::string::npos) {
            return {};
        }
        if (resultsDir_.empty()) {
            return {};
        }
        const std::string stem = fs::path(path).stem().string();
        if (const std::string taken = claims_.reportTakenBy(stem); !taken.empty()) {
            return "the report of '" + path + "' would be " + taken;
        }
        stems_.push_back(std::hash<std::string>{}(stem));
        return {};
    }

    // Two cases whose reports would land in the same file, or a report that would land on a
    // case, or nothing. Only hashes are held while the cases are gathered (of the reports'
    // stems, and of the files the cases and the reports already there are); the list of the
    // cases is read again only where two hashes agree, to find the names and rule out a chance
    // agreement.
    std::string clashes(CaseList& cases) {
        if (resultsDir_.empty()) {
            return {};
        }
        const std::vector<std::size_t> twice = repeated(stems_);
        std::vector<std::uint64_t> shared;
        std::sort(caseKeys_.begin(), caseKeys_.end());
        std::sort(reportKeys_.begin(), reportKeys_.end());
        std::set_intersection(caseKeys_.begin(), caseKeys_.end(), reportKeys_.begin(),
                              reportKeys_.end(), std::back_inserter(shared));
        if (twice.empty() && shared.empty()) {
            return {};
        }
        std::unordered_map<std::string, std::string> seen;
        std::map<std::pair<dev_t, ino_t>, std::string> caseAt;
        std::vector<std::pair<std::pair<dev_t, ino_t>, std::string>> reportsAt;
        std::string problem;
        cases.rewind();
        for (std::string path; problem.empty() && cases.next(path);) {
            if (path.find('\0') != std::string::npos) {
                continue;
            }
            std::string stem = fs::path(path).stem().string();
            if (std::binary_search(twice.begin(), twice.end(), std::hash<std::string>{}(stem))) {
                const auto [at, fresh] = seen.emplace(std::move(stem), path);
                if (!fresh) {
                    problem = "'" + at->second + "' and '" + path + "' would both write '"
                              + reportPath(resultsDir_, path) + "'";
                }
            }
            if (shared.empty()) {
                continue;
            }
            Found found;
            check(path, found);
            if (found.caseFile
                && std::binary_search(shared.begin(), shared.end(), keyOf(*found.caseFile))) {
                caseAt.try_emplace({found.caseFile->device, found.caseFile->inode}, path);
            }
            if (found.report
                && std::binary_search(shared.begin(), shared.end(), keyOf(*found.report))) {
                reportsAt.emplace_back(std::pair{found.report->device, found.report->inode}, path);
            }
        }
        cases.rewind();
        for (const auto& [file, path] : reportsAt) {
            if (!problem.empty()) {
                break;
            }
            if (const auto at = caseAt.find(file); at != caseAt.end()) {
                problem = "the report '" + reportPath(resultsDir_, path) + "' of the case '" + path
                          + "' is the same file as the case '" + at->second + "'";
            }
        }
        return problem;
    }

private:
    // A block of cases is some milliseconds of look-ups, handed to the threads kCheckedByOne at
    // a time.
    static constexpr std::size_t kCheckedAtOnce = 8192;
    static constexpr std::size_t kCheckedByOne = 256;

    // What a case's name leads to, and its report's, where files are there.
    struct Found {
        std::optional<FileKey> caseFile;
        std::optional<FileKey> report;
    };

    static std::uint64_t keyOf(FileKey file) {
        return (static_cast<std::uint64_t>(file.device) * 0x9E3779B97F4A7C15ULL)
               ^ static_cast<std::uint64_t>(file.inode);
    }

    static std::vector<std::size_t> repeated(std::vector<std::size_t> hashes) {
        std::sort(hashes.begin(), hashes.end());
        std::vector<std::size_t> twice;
        for (std::size_t i = 1; i < hashes.size(); ++i) {
            if (hashes[i] == hashes[i - 1] && (twice.empty() || twice.back() != hashes[i])) {
                twice.push_back(hashes[i]);
            }
        }
        return twice;
    }

    // The case against the outputs, and its report against every file of the run but the
    // cases, which clashes compares once all are known.
    std::string check(const std::string& path, Found& found) const {
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0) {
            found.caseFile = FileKey{status.st_dev, status.st_ino};
            if (std::string problem = claims_.checkOpened("the case", path, *found.caseFile);
                !problem.empty()) {
                return problem;
            }
        }
        return resultsDir_.empty()
                   ? std::string()
                   : claims_.checkReport(reportPath(resultsDir_, path), path, found.report);
    }

    const FileClaims& claims_;
    const std::string& resultsDir_;
    unsigned jobs_;
    bool atGathering_;
    std::vector<std::string> pending_;
    std::vector<std::size_t> stems_;
    std::vector<std::uint64_t> caseKeys_;
    std::vector<std::uint64_t> reportKeys_;
};

// Gathers every case, or says why the batch cannot run.
std::string gatherCases(const BatchOptions& options, const BatchStreams& streams,
                        CaseChecks& checks, CaseList& cases) {
    const auto add = [&](const std::string& path) { return checks.add(path, cases); };
    for (const std::string& given : options.cases) {
        std::error_code error;
        if (!fs::is_directory(given, error)) {
            if (std::string problem = add(given); !problem.empty()) {
                return problem;
            }
            continue;
        }
        std::vector<std::string> found;
        fs::directory_iterator entries(given, error);
        for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
            const fs::directory_entry& entry = *entries;
            std::error_code kind;
            if (entry.path().extension() == ".case" && !entry.is_directory(kind)) {
                found.push_back((fs::path(given) / entry.path().filename()).string());
            }
        }
        if (error) {
            return "the directory '" + given + "' cannot be read: " + error.message();
        }
        std::sort(found.begin(), found.end());
        for (const std::string& path : found) {
            if (std::string problem = add(path); !problem.empty()) {
                return problem;
            }
        }
    }
    for (const std::string& list : options.lists) {
        NamedInput file;
        std::optional<LineInput> read;
        if (list == "-") {
            read.emplace(streams.in);
        } else {
            file = NamedInput::open(list);
            if (!file.isOpen()) {
                return "--list '" + list + "' cannot be read: " + file.problem();
            }
            read.emplace(file);
        }
        LineInput& lines = *read;
        bool endedByLineFeed = false;
        std::size_t lineNumber = 0;
        for (std::string path; lines.readLine(path, endedByLineFeed);) {
            // An editor's byte order mark before the first path, as before a case's first answer.
            if (++lineNumber == 1 && path.starts_with(kUtf8Mark)) {
                path.erase(0, kUtf8Mark.size());
            }
            if (!path.empty() && path.back() == '\r') {
                path.pop_back();
            }
            if (path.empty()) {
                continue;
            }
            if (std::string problem = add(path); !problem.empty()) {
                return problem;
            }
        }
        // What ended the list must be its end: a list cut short would run part of the batch
        // as if it were the whole.
        if (lines.stop() == LineInput::Stop::lineTooLong) {
            return "--list '" + list + "': " + lineTooLongProblem(lineNumber + 1);
        }
        if (lines.stop() == LineInput::Stop::readFailed) {
            return "--list '" + list + "' cannot be read after line " + std::to_string(lineNumber)
                   + ": " + std::strerror(errno != 0 ? errno : EIO);
        }
    }
    if (std::string problem = checks.flush(cases); !problem.empty()) {
        return problem;
    }
    return checks.clashes(cases);
}

// An output: a file put in place when the batch is done, or a stream (standard output).
class Output {
public:
    Output(std::ostream* stream, const std::string& path, FileCalls& disk) : stream_(stream) {
        if (!path.empty()) {
            file_ = std::make_unique<NamedOutput>(path, disk, kRowBlock);
            file_->open();
        }
    }
    bool active() const { return stream_ != nullptr || file_ != nullptr; }
    void write(std::string_view bytes) {
        if (file_) {
            file_->write(bytes);
        } else if (stream_ != nullptr) {
            stream_->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            failIfBad();
        }
    }
    // A reader of the rows sees them as far as the progress line says.
    void flush() {
        if (file_) {
            file_->flush();
        } else if (stream_ != nullptr) {
            stream_->flush();
            failIfBad();
        }
    }
    void finish() {
        if (file_) {
            file_->commit();
        } else if (stream_ != nullptr) {
            stream_->flush();
            failIfBad();
        }
    }

private:
    // A stream that reports its failures by its state alone (one of the tests' string streams).
    void failIfBad() const {
        if (!stream_->good()) {
            throw FatalError::io(IoErrorKind::deviceFull, "standard output", kWriteFailedCode);
        }
    }

    std::ostream* stream_;
    std::unique_ptr<NamedOutput> file_;
};

// What a case leaves for the outputs: its rows, already formatted, so that the cases in flight
// hold a few hundred bytes each.
struct CaseRows {
    std::string refusal;  // the case is an output: the batch stops
    bool ok = false;
    std::string failure;  // for a case that failed: its path and why, for the summary
    std::string csv;
    std::string json;
    std::string stages;
};

// "1200/10000 cases, 3400/s, 3 s left", rewritten in place.
class Progress {
public:
    Progress(std::ostream& err, bool shown, std::size_t total)
        : err_(err), shown_(shown), total_(total), start_(Clock::now()), last_(start_) {}

    // Whether the line was shown.
    bool caseDone(std::size_t done) {
        if (!shown_) {
            return false;
        }
        const Clock::time_point now = Clock::now();
        if (done != total_ && now - last_ < std::chrono::milliseconds(200)) {
            return false;
        }
        last_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
        // Every case is gathered before the first runs, so the total is always known.
        const double left = rate > 0 ? static_cast<double>(total_ - done) / rate : 0;
        err_ << "\r" << done << "/" << total_ << " cases, " << static_cast<long long>(rate)
             << "/s, " << std::llround(left) << " s left  ";
        if (done == total_) {
            err_ << '\n';
        }
        err_.flush();
        return true;
    }

private:
    using Clock = std::chrono::steady_clock;
    std::ostream& err_;
    bool shown_;
    std::size_t total_;
    Clock::time_point start_;
    Clock::time_point last_;
};

constexpr std::size_t kLargestChunk = 64;
// Reports synced and put in place at a time: one sync of their data and one of their folder
// for so many, and few enough temporary files at once, over every worker, for the clean-up of
// an interrupted run to know them all.
constexpr std::size_t kReportsPerGroup = 16;

// "Device full error in file rows.csv (Error Code 1008): No space left on device".
std::string outputFailure(const FatalError& error) {
    std::string text = error.message() + " (Error Code " + std::to_string(error.code()) + ")";
    if (!error.context().empty()) {
        text += ": " + error.context();
    }
    return text;
}

int usageProblem(std::ostream& err, std::string_view problem) {
    err << usageProblemLine("sepflash-batch", problem);
    err.flush();
    return kBatchUsage;
}

}  // namespace

int runBatchTool(std::span<const std::string_view> arguments, const BatchStreams& streams) {
    const Parsed parsed = parseArguments(arguments);
    if (!parsed.error.empty()) {
        return usageProblem(streams.err, parsed.error);
    }
    const BatchOptions& options = parsed.options;
    if (const std::optional<std::string> text =
            prologueText(options.common, "sepflash-batch", batchUsage())) {
        return writePrologue(streams.out, streams.err, "sepflash-batch", *text);
    }
    // Every file of the batch is claimed before anything is touched: an output that is
    // another output, a case, a list or a report is refused, as is one that cannot be made.
    FileClaims claims;
    std::string toStandardOutput;  // which output goes there
    const auto claimOutput = [&](std::string_view what, const std::string& path) -> std::string {
        if (path.empty()) {
            return {};
        }
        if (path != "-") {
            return claims.output(what, path);
        }
        if (!toStandardOutput.empty()) {
            return std::string(what) + " and " + toStandardOutput
                   + " would both go to standard output";
        }
        toStandardOutput = what;
        if (streams.outClosed) {
            return std::string(what) + " goes to standard output, which is closed";
        }
        return streams.outDescriptor >= 0
                   ? claims.outputDescriptor("standard output", streams.outDescriptor)
                   : std::string();
    };
    const std::string csvPath = options.csvPath.empty() ? "-" : options.csvPath;
    for (const auto& [what, path] :
         {std::pair<std::string_view, const std::string&>{"--csv", csvPath},
          {"--json", options.jsonPath},
          {"--stages", options.stagesPath}}) {
        if (std::string problem = claimOutput(what, path); !problem.empty()) {
            return usageProblem(streams.err, problem);
        }
    }
    const bool withReports = !options.resultsDir.empty();
    if (withReports) {
        if (std::string problem = claims.reportDirectory(options.resultsDir); !problem.empty()) {
            return usageProblem(streams.err, problem);
        }
    }
    bool standardInputTaken = false;
    for (const std::string& list : options.lists) {
        std::string problem;
        if (list == "-") {
            if (std::exchange(standardInputTaken, true)) {
                problem = "--list - names standard input twice";
            } else if (streams.inDescriptor >= 0) {
                problem = claims.inputDescriptor("--list -", streams.inDescriptor);
            }
        } else {
            problem = claims.input("--list", list);
        }
        if (!problem.empty()) {
            return usageProblem(streams.err, problem);
        }
    }
    const unsigned jobs = jobsOrDefault(options.jobs);
    CaseList source;
    CaseChecks checks(claims, options.resultsDir, jobs);
    try {
        if (std::string problem = gatherCases(options, streams, checks, source); !problem.empty()) {
            return usageProblem(streams.err, problem);
        }
    } catch (const FatalError& error) {
        return usageProblem(streams.err, outputFailure(error));
    }
    if (source.size() == 0) {
        return usageProblem(streams.err, "no cases");
    }
    const std::size_t total = source.size();
    if (withReports) {
        std::error_code error;
        fs::create_directories(options.resultsDir, error);
        if (!fs::is_directory(options.resultsDir, error)) {
            return usageProblem(
                streams.err,
                "--results-dir '" + options.resultsDir + "' cannot be made: "
                    + (error ? error : std::make_error_code(std::errc::not_a_directory)).message());
        }
        if (::faccessat(AT_FDCWD, options.resultsDir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
            return usageProblem(
                streams.err, "--results-dir '" + options.resultsDir + "': " + std::strerror(errno));
        }
    }
    const auto pathOf = [](const std::string& path) { return path == "-" ? std::string() : path; };
    const auto streamOf = [&](const std::string& path) {
        return path == "-" ? &streams.out : nullptr;
    };
    std::optional<Output> csv;
    std::optional<Output> json;
    std::optional<Output> stages;
    try {
        csv.emplace(streamOf(csvPath), pathOf(csvPath), streams.disk);
        json.emplace(streamOf(options.jsonPath), pathOf(options.jsonPath), streams.disk);
        stages.emplace(streamOf(options.stagesPath), pathOf(options.stagesPath), streams.disk);
    } catch (const FatalError& error) {
        return usageProblem(streams.err, outputFailure(error));
    }

    int status = kBatchDone;
    std::size_t failed = 0;
    std::string firstFailure;
    try {
        // A stage's own figures are worked out only where stages are written.
        BatchExtras extras;
        extras.figures = options.figures;
        extras.figures.ask("stage_figures", stages->active() || json->active());
        extras.units = options.units;
        extras.outputs = checks.outputsAtOpening();
        const BatchColumns columns(extras);
        csv->write(csvHeader(columns) + std::string(kRecordEnd));
        if (stages->active()) {
            stages->write(stagesHeader(columns) + std::string(kRecordEnd));
        }
        Progress progress(streams.err, streams.progress && !options.common.quiet, total);
        std::size_t done = 0;
        const bool withJson = json->active();
        const bool withStages = stages->active();
        // On the workers: the cases of a chunk, their reports put in place in groups, their
        // rows. A worker puts its own reports in place; NamedOutput needs nothing shared to do so.
        const auto reportFailed = [](BatchCase& c, const FatalError& error) {
            // The case ran; its report did not land. The row says so.
            c.ok = false;
            c.code = std::to_string(error.code());
            c.message = error.messageText();
            if (!error.context().empty()) {
                c.message += ": " + error.context();
            }
        };
        const auto rowsOf = [&](const BatchCase& c) {
            CaseRows rows;
            rows.refusal = c.refusal;
            rows.ok = c.ok;
            if (!c.ok) {
                rows.failure = "'" + c.path + "': " + c.message;
                if (c.errorLine > 0) {
                    rows.failure += " (line " + std::to_string(c.errorLine) + ")";
                }
            }
            appendCsvRow(rows.csv, c, columns);
            if (withJson) {
                appendJsonLine(rows.json, c, columns);
            }
            if (withStages) {
                appendStageRows(rows.stages, c, columns);
            }
            return rows;
        };
        const auto produce = [&](const std::vector<std::string>& paths) {
            std::vector<BatchCase> cases;
            cases.reserve(paths.size());
            ReportSet group(streams.disk);
            std::vector<std::size_t> grouped;  // the cases whose reports the group holds
            const auto putInPlace = [&] {
                const std::vector<std::optional<FatalError>> errors = group.commit();
                for (std::size_t k = 0; k < errors.size(); ++k) {
                    if (errors[k]) {
                        reportFailed(cases[grouped[k]], *errors[k]);
                    }
                }
                grouped.clear();
            };
            for (const std::string& path : paths) {
                BatchCase& c = cases.emplace_back(runBatchCase(path, withReports, extras));
                if (withReports && c.ok) {
                    try {
                        group.add(reportPath(options.resultsDir, c.path), c.report);
                        grouped.push_back(cases.size() - 1);
                    } catch (const FatalError& error) {
                        reportFailed(c, error);
                    }
                    c.report = std::string();
                }
                if (group.size() == kReportsPerGroup) {
                    putInPlace();
                }
            }
            putInPlace();
            std::vector<CaseRows> rows;
            rows.reserve(cases.size());
            for (const BatchCase& c : cases) {
                rows.push_back(rowsOf(c));
            }
            return rows;
        };
        // Chunks of up to kLargestChunk cases: a wake-up of a thread costs more than a case. Fewer
        // cases share them out among all the threads, so that what the threads hold does not grow
        // with the number of cases.
        const std::size_t chunkSize =
            std::clamp<std::size_t>(total / (std::size_t{4} * jobs), 1, kLargestChunk);
        const std::size_t chunkCount = (total + chunkSize - 1) / chunkSize;
        // Once a case turns out to be an output, no case is started or written, and nothing is
        // put in place.
        std::string refusal;
        std::atomic<bool> refused{false};
        const auto write = [&](const CaseRows& rows) {
            if (!refusal.empty()) {
                return;
            }
            if (!rows.refusal.empty()) {
                refusal = rows.refusal;
                refused = true;
                return;
            }
            if (!rows.ok) {
                status = kBatchFailed;
                if (failed++ == 0) {
                    firstFailure = rows.failure;
                }
            }
            csv->write(rows.csv);
            if (withJson) {
                json->write(rows.json);
            }
            if (withStages) {
                stages->write(rows.stages);
            }
            if (progress.caseDone(++done)) {
                // The rows go out in large blocks; those the line counts are there to be read.
                csv->flush();
                json->flush();
                stages->flush();
            }
        };
        // The list is read in order, a chunk's paths at a time, under the runner's lock. Up to
        // 16 chunks in flight per worker, so that one slow case never holds the others up, and
        // 256 in all: each holds up to 64 cases' rows, some megabytes at most.
        runChunksInOrder(
            {.chunkCount = chunkCount, .jobs = jobs, .windowPerJob = 16, .mostInFlight = 256},
            [&](std::size_t /*chunk*/) {
                std::vector<std::string> paths;
                paths.reserve(chunkSize);
                for (std::string path;
                     !refused && paths.size() < chunkSize && source.next(path, true);) {
                    paths.push_back(std::move(path));
                }
                return paths;
            },
            produce,
            [&](const std::vector<CaseRows>& rows) {
                for (const CaseRows& row : rows) {
                    write(row);
                }
            });
        if (!refusal.empty()) {
            return usageProblem(streams.err, refusal);
        }
        csv->finish();
        json->finish();
        stages->finish();
        // A status of 1 alone says nothing of which cases, or how many.
        if (failed > 0 && !options.common.quiet) {
            streams.err << "sepflash-batch: " << failed << " of " << total
                        << (total == 1 ? " case" : " cases") << " failed, the first "
                        << validUtf8Text(firstFailure) << '\n';
            streams.err.flush();
        }
    } catch (const FatalError& error) {
        // An output file failed while it was written; what was not put in place is removed.
        streams.err << "sepflash-batch: " << outputFailure(error) << '\n';
        streams.err.flush();
        return kBatchUsage;
    }
    return status;
}

}  // namespace sepflash
