#pragma once

// The report of a run, "Results": 30 + N lines for N separator stages, laid out from the case
// and the train's result as they stand.

#include <string>
#include <string_view>

#include <sepflash/sepflash.hpp>

#include <memory>
#include <optional>
#include <vector>
#include "core/fluid_case.hpp"
#include "core/train_result.hpp"

#include "core/fatal_error.hpp"
#include "report/output_file.hpp"

namespace sepflash {

inline constexpr std::string_view kReportFileName = "Results";

// formatResultsReport, the report's exact bytes, is declared with its contract in the public
// header.

// The same report, each line laid out by reading its format's text through a RecordWriter as the
// record-format notation reads: the reference that formatResultsReport, which places what each
// format was compiled to, must equal byte for byte (the tests and a fuzz target check it).
std::string formatResultsReportFromFormatTexts(const FluidCase& fluidCase,
                                               const TrainResult& result);

// Puts the bytes of a report in place of the file at path, replacing an earlier file only once
// the new one is complete (see OutputFile). Throws the "Device full" error of the report file
// (codes 1003, 1008, 1000) if it cannot be created or written; an earlier file then stays as it
// was. The bytes go to disk in the blocks a report written line by line would take, so a full
// disk is met at the same block and reported with the same code.
void writeReportFile(const std::string& path, std::string_view report,
                     DiskCalls& disk = systemDiskCalls());

// Reports put in place as a group, for a batch of many: each is written whole under a temporary
// name beside its own, the data of them all is synced at once, each is then renamed over its
// name, and the folder is synced once, where writeReportFile syncs each report and its folder.
// A crash leaves every report complete under its name, or not there at all (its temporary
// file, which nothing else removes, may be left beside it).
class ReportGroup {
public:
    explicit ReportGroup(DiskCalls& disk = systemDiskCalls()) : disk_(&disk) {}

    // Writes the report under its temporary name; nothing is under path yet. Throws as
    // writeReportFile does, and then the group holds nothing of it; a path that is a symbolic
    // link is refused (kCannotCreateCode), where writeReportFile writes through it.
    void add(const std::string& path, std::string_view report);
    std::size_t size() const { return files_.size(); }

    // Syncs and puts in place every report added, in order, and empties the group. A report
    // that cannot be put in place is left out with its error, in the order added: one slot
    // for each report, empty for those in place.
    std::vector<std::optional<FatalError>> commit();

private:
    DiskCalls* disk_;
    std::vector<std::unique_ptr<OutputFile>> files_;
};

}  // namespace sepflash
