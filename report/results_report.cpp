#include "report/results_report.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace sepflash {

namespace {

// The record formats, kept exactly as written, blanks included: blanks outside apostrophes
// place nothing.
constexpr std::string_view kTitleFormat = "(22X,'GAS-OIL SEPARATOR FLASH CALCULATIONS')";
constexpr std::string_view kConditionsHeadingFormat =
    "(30X,'Pressure, Psia',4X,'Temperature, deg F')";
constexpr std::string_view kReservoirFormat = "('Reservoir Conditions',13X,F8.2,13x,F6.2)";
constexpr std::string_view kStageFormat = "('Stage',I2,26X,F8.2,13x,F6.2)";
constexpr std::string_view kStandardFormat = "('Standard Conditions',14X,F8.2,13x,F6.2)";
constexpr std::string_view kCompositionsBannerFormat =
    "(20X,'*******************Compositions*******************')";
constexpr std::string_view kCompositionsHeadingFormat =
    "(20X,'Reservoir Fluid',4X,'Separator Gas',4X,'Stock Tank    Oil')";
// One row per component, in component order; each label with its blanks fills 23 columns.
constexpr std::array<std::string_view, kComponentCount> kComponentRowFormats = {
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
};
constexpr std::string_view kPlusSpecificGravityFormat =
    "('Specific Gravity Heptanes Plus',5X,F8.4)";
constexpr std::string_view kPlusMolecularWeightFormat =
    "('Molecular Weight Heptanes Plus',6X,F8.2,2X,               'Lbs/(Lb*Mole)')";
constexpr std::string_view kFormationVolumeFactorFormat =
    "('Oil Formation Volume Factor',9X,F8.4,2X,'bbl/STB')";
constexpr std::string_view kOilGravityFormat = "('Stock Tank Oil Gravity',16X,F5.2,3X,'Deg. API')";
constexpr std::string_view kGasOilRatioFormat = "('Gas-Oil Ratio',22X,F8.1,3X,'SCF/STB')";
constexpr std::string_view kGasGravityFormat = "('Separator Gas Gravity',14X,F8.4)";
constexpr std::string_view kHeatingValueFormat =
    "('Separator Gas Gross Heating Value',3X,F8.1,2X,            'BTU/SCF')";

// Every format must be well formed and take exactly the values the report gives it.
static_assert(countDataDescriptors(kTitleFormat) == 0);
static_assert(countDataDescriptors(kConditionsHeadingFormat) == 0);
static_assert(countDataDescriptors(kReservoirFormat) == 2);
static_assert(countDataDescriptors(kStageFormat) == 3);
static_assert(countDataDescriptors(kStandardFormat) == 2);
static_assert(countDataDescriptors(kCompositionsBannerFormat) == 0);
static_assert(countDataDescriptors(kCompositionsHeadingFormat) == 0);
static_assert(std::all_of(kComponentRowFormats.begin(), kComponentRowFormats.end(),
                          [](std::string_view f) { return countDataDescriptors(f) == 3; }));
static_assert(countDataDescriptors(kPlusSpecificGravityFormat) == 1);
static_assert(countDataDescriptors(kPlusMolecularWeightFormat) == 1);
static_assert(countDataDescriptors(kFormationVolumeFactorFormat) == 1);
static_assert(countDataDescriptors(kOilGravityFormat) == 1);
static_assert(countDataDescriptors(kGasOilRatioFormat) == 1);
static_assert(countDataDescriptors(kGasGravityFormat) == 1);
static_assert(countDataDescriptors(kHeatingValueFormat) == 1);

void writeLine(FormattedFile& file, std::string_view format) {
    file.beginRecord(format);
    file.endRecord();
}

void writeLine(FormattedFile& file, std::string_view format, float value) {
    file.beginRecord(format);
    file.putReal(value);
    file.endRecord();
}

void writeLine(FormattedFile& file, std::string_view format, float first, float second) {
    file.beginRecord(format);
    file.putReal(first);
    file.putReal(second);
    file.endRecord();
}

}  // namespace

void writeResultsReport(const FluidCase& fluidCase, const UnitAssignment& units) {
    writeResultsReport(fluidCase, units, systemDiskCalls());
}

void writeResultsReport(const FluidCase& fluidCase, const UnitAssignment& units, DiskCalls& disk) {
    const FluidCase& c = fluidCase;
    FormattedFile file(disk);
    file.createOrReplace(units.reportUnit, kReportFileName);

    writeLine(file, kTitleFormat);
    file.writeBlankLine();
    file.writeBlankLine();
    writeLine(file, kConditionsHeadingFormat);
    writeLine(file, kReservoirFormat, c.reservoirPressure, c.reservoirTemperature);
    // The stage arrays hold kMaxStages slots, and nothing upstream enforces that bound, so
    // the loop never reads past it. A count below 1 writes no stage line.
    const std::int32_t stageCount = std::min(c.stageCount, kMaxStages);
    for (std::int32_t stage = 1; stage <= stageCount; ++stage) {
        const auto slot = static_cast<std::size_t>(stage - 1);
        file.beginRecord(kStageFormat);
        file.putInteger(stage);
        file.putReal(c.stagePressure[slot]);
        file.putReal(c.stageTemperature[slot]);
        file.endRecord();
    }
    writeLine(file, kStandardFormat, c.standardPressure, c.standardTemperature);
    file.writeBlankLine();

    writeLine(file, kCompositionsBannerFormat);
    writeLine(file, kCompositionsHeadingFormat);
    for (std::size_t i = 0; i < kComponentRowFormats.size(); ++i) {
        file.beginRecord(kComponentRowFormats[i]);
        file.putReal(c.feedComposition[i]);
        file.putReal(c.gasComposition[i]);
        file.putReal(c.oilComposition[i]);
        file.endRecord();
    }
    file.writeBlankLine();

    writeLine(file, kPlusSpecificGravityFormat, c.plusSpecificGravity);
    writeLine(file, kPlusMolecularWeightFormat, c.plusMolecularWeight);
    file.writeBlankLine();

    writeLine(file, kFormationVolumeFactorFormat, c.oilFormationVolumeFactor);
    writeLine(file, kOilGravityFormat, c.stockTankOilGravity);
    writeLine(file, kGasOilRatioFormat, c.gasOilRatio);
    writeLine(file, kGasGravityFormat, c.separatorGasGravity);
    writeLine(file, kHeatingValueFormat, c.separatorGasHeatingValue);

    file.closeAndKeep();
}

}  // namespace sepflash
