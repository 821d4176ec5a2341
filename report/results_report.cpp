#include "report/results_report.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "report/record_format.hpp"
#include "report/record_writer.hpp"

namespace sepflash {

namespace {

// A line's record format, with the number of values the report gives it. The two are checked
// against each other when the format is compiled, and writeLine takes exactly that many
// values, so a format edited to take one value more or less no longer builds. The text is
// compiled once, for the report's own writer; the text itself is the reference.
template <int ValueCount>
class LineFormat {
public:
    template <std::size_t N>
    consteval LineFormat(const char (&format)[N])  // NOLINT(google-explicit-constructor)
        : text_(format, N - 1), compiled_(text_) {
        if (countDataDescriptors(text_) != ValueCount) {
            formatTakesAnotherNumberOfValues();
        }
    }
    constexpr std::string_view text() const { return text_; }
    constexpr const CompiledFormat<ValueCount>& compiled() const { return compiled_; }

private:
    std::string_view text_;
    CompiledFormat<ValueCount> compiled_;
};

// The layout of the report, line by line, kept exactly as written, blanks included: blanks
// outside apostrophes place nothing.
constexpr LineFormat<0> kTitle = "(22X,'GAS-OIL SEPARATOR FLASH CALCULATIONS')";
constexpr LineFormat<0> kConditionsHeading = "(30X,'Pressure, Psia',4X,'Temperature, deg F')";
constexpr LineFormat<2> kReservoir = "('Reservoir Conditions',13X,F8.2,13x,F6.2)";
constexpr LineFormat<3> kStage = "('Stage',I2,26X,F8.2,13x,F6.2)";
constexpr LineFormat<2> kStandard = "('Standard Conditions',14X,F8.2,13x,F6.2)";
constexpr LineFormat<0> kCompositionsBanner =
    "(20X,'*******************Compositions*******************')";
constexpr LineFormat<0> kCompositionsHeading =
    "(20X,'Reservoir Fluid',4X,'Separator Gas',4X,'Stock Tank    Oil')";
// One row per component, in component order; each label with its blanks fills 23 columns.
constexpr std::array<LineFormat<3>, kComponentCount> kComponentRows = {{
    "('Carbon Dioxide',9X,F8.5,10X,F8.5,10X,F8.5)",
    "('Hydrogen Sulfide',7X,F8.5,10X,F8.5,10X,F8.5)",
    "('Nitrogen',15X,F8.5,10X,F8.5,10X,F8.5)",
    "('Methane',16X,F8.5,10X,F8.5,10X,F8.5)",
    "('Ethane',17X,F8.5,10X,F8.5,10X,F8.5)",
    "('Propane',16X,F8.5,10X,F8.5,10X,F8.5)",
    "('Isobutane',14X,F8.5,10X,F8.5,10X,F8.5)",
    "('n-Butane',15X,F8.5,10X,F8.5,10X,F8.5)",
    "('Isopentane',13X,F8.5,10X,F8.5,10X,F8.5)",
    "('n-Pentane',14X,F8.5,10X,F8.5,10X,F8.5)",
    "('Hexane',17X,F8.5,10X,F8.5,10X,F8.5)",
    "('Heptanes Plus',10X,F8.5,10X,F8.5,10X,F8.5)",
}};
constexpr LineFormat<1> kPlusSpecificGravity = "('Specific Gravity Heptanes Plus',5X,F8.4)";
constexpr LineFormat<1> kPlusMolecularWeight =
    "('Molecular Weight Heptanes Plus',6X,F8.2,2X,               'Lbs/(Lb*Mole)')";
constexpr LineFormat<1> kFormationVolumeFactor =
    "('Oil Formation Volume Factor',9X,F8.4,2X,'bbl/STB')";
constexpr LineFormat<1> kOilGravity = "('Stock Tank Oil Gravity',16X,F5.2,3X,'Deg. API')";
constexpr LineFormat<1> kGasOilRatio = "('Gas-Oil Ratio',22X,F8.1,3X,'SCF/STB')";
constexpr LineFormat<1> kGasGravity = "('Separator Gas Gravity',14X,F8.4)";
constexpr LineFormat<1> kHeatingValue =
    "('Separator Gas Gross Heating Value',3X,F8.1,2X,            'BTU/SCF')";

void put(RecordWriter& writer, std::int32_t value) {
    writer.putInteger(value);
}

void put(RecordWriter& writer, float value) {
    writer.putReal(value);
}

template <class... Values>
void writeLine(RecordWriter& writer, const LineFormat<sizeof...(Values)>& format,
               Values... values) {
    writer.beginRecord(format.text());
    (put(writer, values), ...);
    writer.endRecord();
}

template <class... Values>
void writeLine(CompiledRecordWriter& writer, const LineFormat<sizeof...(Values)>& format,
               Values... values) {
    writer.writeRecord(format.compiled(), values...);
}

// The report's lines, through either writer.
template <class Writer>
std::string layOutReport(const FluidCase& fluidCase, const TrainResult& result) {
    const FluidCase& c = fluidCase;
    const TrainResult& r = result;
    Writer report;

    writeLine(report, kTitle);
    report.writeBlankLine();
    report.writeBlankLine();
    writeLine(report, kConditionsHeading);
    writeLine(report, kReservoir, c.reservoirPressure, c.reservoirTemperature);
    // The stage arrays hold kMaxStages slots, and nothing upstream enforces that bound, so
    // the loop never reads past it. A count below 1 writes no stage line.
    const std::int32_t stageCount = std::min(c.stageCount, kMaxStages);
    for (std::int32_t stage = 1; stage <= stageCount; ++stage) {
        const auto slot = static_cast<std::size_t>(stage - 1);
        writeLine(report, kStage, stage, c.stagePressure[slot], c.stageTemperature[slot]);
    }
    writeLine(report, kStandard, c.standardPressure, c.standardTemperature);
    report.writeBlankLine();

    writeLine(report, kCompositionsBanner);
    writeLine(report, kCompositionsHeading);
    for (std::size_t i = 0; i < kComponentRows.size(); ++i) {
        writeLine(report, kComponentRows[i], c.feedComposition[i], r.gasComposition[i],
                  r.oilComposition[i]);
    }
    report.writeBlankLine();

    writeLine(report, kPlusSpecificGravity, c.plusSpecificGravity);
    writeLine(report, kPlusMolecularWeight, c.plusMolecularWeight);
    report.writeBlankLine();

    writeLine(report, kFormationVolumeFactor, r.oilFormationVolumeFactor);
    writeLine(report, kOilGravity, r.stockTankOilGravity);
    writeLine(report, kGasOilRatio, r.gasOilRatio);
    writeLine(report, kGasGravity, r.separatorGasGravity);
    writeLine(report, kHeatingValue, r.separatorGasHeatingValue);

    return report.takeBytes();
}

}  // namespace

std::string formatResultsReport(const FluidCase& fluidCase, const TrainResult& result) {
    return layOutReport<CompiledRecordWriter>(fluidCase, result);
}

std::string formatResultsReportFromFormatTexts(const FluidCase& fluidCase,
                                               const TrainResult& result) {
    return layOutReport<RecordWriter>(fluidCase, result);
}

void writeReportFile(const std::string& path, std::string_view report, DiskCalls& disk) {
    OutputFile file(path, disk);
    file.open();
    // Written line by line, a report had its full blocks written as its lines came, where a
    // failure is kWriteFailedCode, and its last block, never full since the end-of-file mark
    // was still to come, written at closing, where a failure is kCloseFailedCode. Holding the
    // last byte (the mark) back for commit gives the same codes: write sends every full block
    // before it, and the block commit writes always holds the mark, even when the lines end on
    // a block boundary.
    if (report.empty()) {
        file.commit();
        return;
    }
    file.write(report.substr(0, report.size() - 1));
    file.commit(report.substr(report.size() - 1));
}

void ReportGroup::add(const std::string& path, std::string_view report) {
    // The batch refuses a link before it starts; one made since is not written through either,
    // since it may lead to anything, an input of the batch among them.
    if (struct stat status{}; ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        FatalError error = FatalError::io(IoErrorKind::deviceFull, path, kCannotCreateCode);
        error.setContext("a symbolic link, which a report is never written through");
        throw error;
    }
    auto file = std::make_unique<OutputFile>(path, *disk_);
    file->open();
    // In the blocks writeReportFile writes, so that a full disk is met where it is met.
    if (!report.empty()) {
        file->write(report.substr(0, report.size() - 1));
        report.remove_prefix(report.size() - 1);
    }
    file->close(report);
    files_.push_back(std::move(file));
}

std::vector<std::optional<FatalError>> ReportGroup::commit() {
    std::vector<std::optional<FatalError>> errors(files_.size());
    if (files_.empty()) {
        return errors;
    }
    // One sync for the data of every file of the group, on their file system; where that
    // cannot be had, each file's own.
    const std::string folder = directoryOf(files_.front()->targetPath());
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = descriptor >= 0 && disk_->syncFileSystem(descriptor) == 0;
    for (std::size_t i = 0; i < files_.size(); ++i) {
        OutputFile& file = *files_[i];
        try {
            if (!synced) {
                const int own = ::open(file.temporaryPath().c_str(), O_RDONLY | O_CLOEXEC);
                const bool ok = own >= 0 && disk_->sync(own) == 0;
                if (own >= 0) {
                    ::close(own);
                }
                if (!ok) {
                    errors[i] = FatalError::io(IoErrorKind::deviceFull, file.targetPath(),
                                               kCloseFailedCode);
                    errors[i]->setContext(std::strerror(errno != 0 ? errno : EIO));
                    continue;
                }
            }
            file.putInPlace();
        } catch (const FatalError& error) {
            errors[i] = error;
        }
    }
    if (descriptor >= 0) {
        // Makes the renames durable; every report is complete and in place whatever it says.
        ::fsync(descriptor);
        ::close(descriptor);
    }
    // A report left out is removed with its file, as a failed writeReportFile leaves nothing.
    files_.clear();
    return errors;
}

}  // namespace sepflash
