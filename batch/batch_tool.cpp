#include "batch/batch_tool.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <sepflash/sepflash.hpp>

#include "batch/batch_case.hpp"
#include "core/line_end.hpp"
#include "report/output_file.hpp"
#include "report/results_report.hpp"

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
    "  --tvp               the stock tank oil's true vapour pressure at 100 deg F\n"
    "  --units metric      metric columns beside the field ones (default: --units field)\n"
    "  --results-dir DIR   also DIR/NAME.results, the report of each case that runs\n"
    "  -j N                N cases at a time (default: all cores)\n"
    "  -q, --quiet         no progress line\n"
    "  -h, --help          show this text\n"
    "  --version           show the version\n"
    "\n"
    "exit status: 0 every case ran, 1 some case ended in an error, 2 a bad option, no case,\n"
    "or an output that cannot be written\n";

struct BatchOptions {
    std::vector<std::string> cases;  // as given: files and directories
    std::vector<std::string> lists;
    std::string csvPath;  // empty: standard output
    std::string jsonPath;
    std::string stagesPath;
    std::string resultsDir;
    bool vaporPressure = false;  // --tvp
    bool metric = false;         // --units metric
    unsigned jobs = 0;           // 0: all cores
    bool quiet = false;
    bool help = false;
    bool version = false;
};

struct Parsed {
    BatchOptions options;
    std::string error;
};

Parsed parseArguments(std::span<const std::string_view> arguments) {
    Parsed parsed;
    BatchOptions& o = parsed.options;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size() && parsed.error.empty(); ++i) {
        const std::string_view argument = arguments[i];
        if (optionsEnded || !argument.starts_with('-') || argument == "-") {
            o.cases.emplace_back(argument);
            continue;
        }
        const std::size_t equals = argument.find('=');
        // "-j8" is "-j 8".
        const bool attachedJobs = argument.starts_with("-j") && argument.size() > 2;
        const std::string_view name = argument.starts_with("--") ? argument.substr(0, equals)
                                      : attachedJobs             ? argument.substr(0, 2)
                                                                 : argument;
        const auto value = [&]() -> std::optional<std::string> {
            if (argument.starts_with("--") && equals != std::string_view::npos) {
                return std::string(argument.substr(equals + 1));
            }
            if (attachedJobs) {
                return std::string(argument.substr(2));
            }
            if (i + 1 < arguments.size()) {
                return std::string(arguments[++i]);
            }
            parsed.error = std::string(name) + " needs a value";
            return std::nullopt;
        };
        const auto path = [&](std::string& target) {
            if (const std::optional<std::string> v = value()) {
                if (v->empty()) {
                    parsed.error = std::string(name) + " needs a file name";
                }
                target = *v;
            }
        };
        if (name == "--") {
            optionsEnded = true;
        } else if (name == "-h" || name == "--help") {
            o.help = true;
            return parsed;
        } else if (name == "--version") {
            o.version = true;
        } else if (name == "-q" || name == "--quiet") {
            o.quiet = true;
        } else if (name == "--csv") {
            path(o.csvPath);
        } else if (name == "--json") {
            path(o.jsonPath);
        } else if (name == "--stages") {
            path(o.stagesPath);
        } else if (name == "--tvp") {
            o.vaporPressure = true;
        } else if (name == "--units") {
            if (const std::optional<std::string> v = value()) {
                if (*v != "field" && *v != "metric") {
                    parsed.error = "--units needs field or metric, not '" + *v + "'";
                }
                o.metric = *v == "metric";
            }
        } else if (name == "--results-dir") {
            path(o.resultsDir);
        } else if (name == "--list") {
            std::string list;
            path(list);
            o.lists.push_back(list);
        } else if (name == "-j" || name == "--jobs") {
            if (const std::optional<std::string> v = value()) {
                unsigned jobs = 0;
                const auto [end, error] = std::from_chars(v->data(), v->data() + v->size(), jobs);
                if (error != std::errc() || end != v->data() + v->size() || jobs < 1
                    || jobs > 1024) {
                    parsed.error = "-j needs a number of jobs from 1 to 1024, not '" + *v + "'";
                }
                o.jobs = jobs;
            }
        } else {
            parsed.error = "unknown option '" + std::string(argument) + "'";
        }
    }
    return parsed;
}

// The case paths in the order given, one at a time, so that a list of any length is never held
// whole: a directory's *.case files in name order, then each --list file's lines.
class CaseSource {
public:
    CaseSource(const BatchOptions& options, std::istream& in) : options_(options), in_(in) {
        for (const std::string& list : options.lists) {
            if (list == "-") {
                continue;
            }
            auto& file = lists_.emplace_back(std::make_unique<std::ifstream>());
            file->open(list, std::ios::binary);
            if (!file->is_open()) {
                error_ = "--list '" + list + "' cannot be read";
            }
        }
    }

    // Why the source cannot be read, or nothing.
    const std::string& error() const { return error_; }

    // Whether a list comes on standard input, which can be read only once.
    bool readsStandardInput() const {
        return std::find(options_.lists.begin(), options_.lists.end(), "-") != options_.lists.end();
    }

    // Whether there is a next path, which next then gives.
    bool empty() {
        if (!pending_ && !read(pending_.emplace())) {
            pending_.reset();
            return true;
        }
        return false;
    }

    // The next path, or false after the last.
    bool next(std::string& path) {
        if (pending_) {
            path = std::move(*pending_);
            pending_.reset();
            return true;
        }
        return read(path);
    }

private:
    bool read(std::string& path) {
        for (;;) {
            if (!directory_.empty()) {
                path = std::move(directory_.back());
                directory_.pop_back();
                return true;
            }
            if (given_ < options_.cases.size()) {
                const std::string& given = options_.cases[given_++];
                std::error_code ignored;
                if (!fs::is_directory(given, ignored)) {
                    path = given;
                    return true;
                }
                for (const auto& entry : fs::directory_iterator(given, ignored)) {
                    if (entry.path().extension() == ".case" && !entry.is_directory(ignored)) {
                        directory_.push_back((fs::path(given) / entry.path().filename()).string());
                    }
                }
                // Taken from the back: the last name first in the vector.
                std::sort(directory_.begin(), directory_.end(), std::greater<>());
                continue;
            }
            if (list_ < options_.lists.size()) {
                std::istream& lines = currentList();
                while (std::getline(lines, path)) {
                    if (!path.empty() && path.back() == '\r') {
                        path.pop_back();
                    }
                    if (!path.empty()) {
                        return true;
                    }
                }
                ++list_;
                continue;
            }
            return false;
        }
    }

    std::istream& currentList() {
        if (options_.lists[list_] == "-") {
            return in_;
        }
        std::size_t file = 0;
        for (std::size_t l = 0; l < list_; ++l) {
            file += options_.lists[l] == "-" ? 0 : 1;
        }
        return *lists_[file];
    }

    const BatchOptions& options_;
    std::istream& in_;
    std::vector<std::unique_ptr<std::ifstream>> lists_;
    std::string error_;
    std::size_t given_ = 0;
    std::size_t list_ = 0;
    std::vector<std::string> directory_;  // what is left of the directory being read
    std::optional<std::string> pending_;  // a path read ahead by empty()
};

// Two cases whose reports would land in the same file, or nothing. Holds every name: only with
// --results-dir, where a clash must be refused before any case runs.
std::string sameReportName(CaseSource& source, const std::string& dir, std::size_t& count) {
    std::unordered_map<std::string, std::string> seen;
    count = 0;
    for (std::string path; source.next(path); ++count) {
        std::string name = fs::path(path).stem().string();
        const auto [at, fresh] = seen.emplace(std::move(name), path);
        if (!fresh) {
            return "'" + at->second + "' and '" + path + "' would both write '"
                   + (fs::path(dir) / (at->first + ".results")).string() + "'";
        }
    }
    return {};
}

// An output: a file put in place when the batch is done, or a stream.
class Output {
public:
    Output(std::ostream* stream, const std::string& path) : stream_(stream) {
        if (!path.empty()) {
            file_ = std::make_unique<OutputFile>(path);
            file_->open();
        }
    }
    bool active() const { return stream_ != nullptr || file_ != nullptr; }
    void write(std::string_view bytes) {
        if (file_) {
            file_->write(bytes);
        } else if (stream_ != nullptr) {
            stream_->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
    }
    void finish() {
        if (file_) {
            file_->commit();
        } else if (stream_ != nullptr) {
            stream_->flush();
        }
    }

private:
    std::ostream* stream_;
    std::unique_ptr<OutputFile> file_;
};

// What a case leaves for the outputs: its rows, already formatted, so that the cases in flight
// hold a few hundred bytes each.
struct CaseRows {
    bool ok = false;
    std::string csv;
    std::string json;
    std::string stages;
};

// Runs produce on each case on jobs threads and hands the rows to take, in order. A worker takes
// a chunk of cases at a time, so that threads meet once per chunk rather than once per case
// (a wake-up costs more than a case); at most window chunks are taken ahead of the one take
// waits for.
template <class Produce, class Take>
void runInOrder(CaseSource& source, unsigned jobs, std::size_t chunkSize, Produce produce,
                Take take) {
    if (jobs <= 1) {
        for (std::string path; source.next(path);) {
            take(produce(path));
        }
        return;
    }
    const std::size_t window = std::size_t{jobs} + 2;
    std::vector<std::optional<std::vector<CaseRows>>> slots(window);
    std::mutex mutex;
    std::condition_variable ready;
    std::condition_variable space;
    std::size_t taken = 0;    // chunks taken by the workers
    std::size_t written = 0;  // chunks handed to take
    bool sourceEnded = false;
    const auto work = [&] {
        std::vector<std::string> paths;
        for (;;) {
            std::size_t chunk = 0;
            {
                std::unique_lock lock(mutex);
                space.wait(lock, [&] { return sourceEnded || taken < written + window; });
                if (sourceEnded) {
                    return;
                }
                paths.clear();
                for (std::string path; paths.size() < chunkSize && source.next(path);) {
                    paths.push_back(std::move(path));
                }
                if (paths.empty()) {
                    sourceEnded = true;
                    ready.notify_all();
                    space.notify_all();
                    return;
                }
                chunk = taken++;
            }
            std::vector<CaseRows> rows;
            rows.reserve(paths.size());
            for (const std::string& path : paths) {
                rows.push_back(produce(path));
            }
            {
                const std::lock_guard lock(mutex);
                slots[chunk % window] = std::move(rows);
            }
            ready.notify_all();
        }
    };
    std::vector<std::jthread> workers;
    for (unsigned t = 0; t < jobs; ++t) {
        workers.emplace_back(work);
    }
    try {
        for (;;) {
            std::vector<CaseRows> rows;
            {
                std::unique_lock lock(mutex);
                ready.wait(lock, [&] {
                    return slots[written % window].has_value() || (sourceEnded && written == taken);
                });
                if (!slots[written % window].has_value()) {
                    break;
                }
                rows = std::move(*slots[written % window]);
                slots[written % window].reset();
                ++written;
            }
            space.notify_all();
            for (CaseRows& row : rows) {
                take(std::move(row));
            }
        }
    } catch (...) {
        // An output failed: the workers waiting for room would wait for ever, and the threads'
        // destructors for them. Stop them all, then let the failure go on to be reported.
        {
            const std::lock_guard lock(mutex);
            sourceEnded = true;
        }
        space.notify_all();
        throw;
    }
}

// "1200/10000 cases, 3400/s, 3 s left", rewritten in place.
class Progress {
public:
    Progress(std::ostream& err, bool shown, std::size_t total)
        : err_(err), shown_(shown), total_(total), start_(Clock::now()), last_(start_) {}

    void caseDone(std::size_t done) {
        if (!shown_) {
            return;
        }
        const Clock::time_point now = Clock::now();
        if (done != total_ && now - last_ < std::chrono::milliseconds(200)) {
            return;
        }
        last_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
        err_ << "\r" << done;
        // A list on standard input is not counted ahead: no total, no time left.
        if (total_ != 0) {
            const double left = rate > 0 ? static_cast<double>(total_ - done) / rate : 0;
            err_ << "/" << total_ << " cases, " << static_cast<long long>(rate) << "/s, "
                 << std::llround(left) << " s left  ";
        } else {
            err_ << " cases, " << static_cast<long long>(rate) << "/s  ";
        }
        if (done == total_) {
            err_ << '\n';
        }
        err_.flush();
    }

    // Ends the line of a count without a total.
    void finish() {
        if (shown_ && total_ == 0) {
            err_ << '\n';
            err_.flush();
        }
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

int usageProblem(std::ostream& err, std::string_view problem) {
    err << "sepflash-batch: " << problem << " (see --help)\n";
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
    if (options.help) {
        streams.out << kUsage;
        streams.out.flush();
        return kBatchDone;
    }
    if (options.version) {
        streams.out << "sepflash-batch " << version() << '\n';
        streams.out.flush();
        return kBatchDone;
    }
    CaseSource source(options, streams.in);
    if (!source.error().empty()) {
        return usageProblem(streams.err, source.error());
    }
    const bool withReports = !options.resultsDir.empty();
    std::size_t total = 0;
    if (withReports) {
        CaseSource names(options, streams.in);
        if (const std::string twice = sameReportName(names, options.resultsDir, total);
            !twice.empty()) {
            return usageProblem(streams.err, twice);
        }
        std::error_code error;
        fs::create_directories(options.resultsDir, error);
        if (!fs::is_directory(options.resultsDir)) {
            return usageProblem(streams.err,
                                "--results-dir '" + options.resultsDir + "' cannot be made");
        }
    } else if (!source.readsStandardInput()) {
        // Counted without holding them: the paths are read again as the cases run.
        CaseSource counting(options, streams.in);
        for (std::string path; counting.next(path);) {
            ++total;
        }
    }
    if (source.empty()) {
        return usageProblem(streams.err, "no cases");
    }
    const unsigned jobs =
        options.jobs != 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());

    std::optional<Output> csv;
    std::optional<Output> json;
    std::optional<Output> stages;
    try {
        csv.emplace(options.csvPath.empty() ? &streams.out : nullptr, options.csvPath);
        json.emplace(nullptr, options.jsonPath);
        stages.emplace(nullptr, options.stagesPath);
    } catch (const FatalError& error) {
        return usageProblem(streams.err,
                            std::string("an output cannot be written: ") + error.what());
    }

    int status = kBatchDone;
    try {
        // A stage's own figures are worked out only where stages are written.
        const BatchExtras extras{.stageFigures = stages->active() || json->active(),
                                 .vaporPressure = options.vaporPressure,
                                 .metric = options.metric};
        csv->write(csvHeader(extras) + std::string(kLineEnd));
        if (stages->active()) {
            stages->write(stagesHeader(extras) + std::string(kLineEnd));
        }
        Progress progress(streams.err, streams.progress && !options.quiet, total);
        std::size_t done = 0;
        const bool withJson = json->active();
        const bool withStages = stages->active();
        // On the workers: the case, its report in place, its rows. A report is put in place by
        // the worker that made it; OutputFile needs nothing shared to do so.
        const auto produce = [&](const std::string& path) {
            BatchCase c = runBatchCase(path, withReports, extras);
            if (withReports && c.ok) {
                const std::string name = fs::path(c.path).stem().string() + ".results";
                try {
                    writeReportFile((fs::path(options.resultsDir) / name).string(), c.report);
                } catch (const FatalError& error) {
                    // The case ran; its report did not land. The row says so.
                    c.ok = false;
                    c.code = std::to_string(error.code());
                    c.message = error.what();
                }
            }
            CaseRows rows;
            rows.ok = c.ok;
            appendCsvRow(rows.csv, c, extras);
            if (withJson) {
                appendJsonLine(rows.json, c, extras);
            }
            if (withStages) {
                appendStageRows(rows.stages, c, extras);
            }
            return rows;
        };
        // Chunks of up to kLargestChunk cases: a wake-up of a thread costs more than a case. Fewer
        // cases share them out among all the threads, so that what the threads hold does not grow
        // with the number of cases.
        const std::size_t chunkSize =
            total == 0 ? kLargestChunk
                       : std::clamp<std::size_t>(total / (std::size_t{4} * jobs), 1, kLargestChunk);
        runInOrder(source, jobs, chunkSize, produce, [&](const CaseRows& rows) {
            if (!rows.ok) {
                status = kBatchFailed;
            }
            csv->write(rows.csv);
            if (withJson) {
                json->write(rows.json);
            }
            if (withStages) {
                stages->write(rows.stages);
            }
            progress.caseDone(++done);
        });
        progress.finish();
        csv->finish();
        json->finish();
        stages->finish();
    } catch (const FatalError& error) {
        // An output file failed while it was written; what was not put in place is removed.
        streams.err << "sepflash-batch: " << error.what() << " (Error Code " << error.code()
                    << ")\n";
        streams.err.flush();
        return kBatchFailed;
    }
    return status;
}

}  // namespace sepflash
