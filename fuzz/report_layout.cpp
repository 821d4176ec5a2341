// Any figures in every field of a report, and any stage count: the report laid out from the
// compiled formats must be, byte for byte, the one laid out by reading the format texts.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "report/results_report.hpp"

namespace {

// The next four bytes as a float, or 0 past the end of the input.
struct Floats {
    const std::uint8_t* data;
    std::size_t size;
    float next() {
        float v = 0.0f;
        if (size >= sizeof v) {
            std::memcpy(&v, data, sizeof v);
            data += sizeof v;
            size -= sizeof v;
        }
        return v;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    // -2 to 13: no stage line, one to ten, and counts past the ten slots.
    const auto stageCount = static_cast<std::int32_t>(data[0] % 16) - 2;
    Floats floats{data + 1, size - 1};
    sepflash::FluidCase c;
    sepflash::TrainResult r;
    c.stageCount = stageCount;
    for (float& v : c.feedComposition)
        v = floats.next();
    for (float& v : c.stagePressure)
        v = floats.next();
    for (float& v : c.stageTemperature)
        v = floats.next();
    for (float* v : {&c.plusSpecificGravity, &c.plusMolecularWeight, &c.reservoirPressure,
                     &c.reservoirTemperature, &c.standardPressure, &c.standardTemperature}) {
        *v = floats.next();
    }
    for (float& v : r.oilComposition)
        v = floats.next();
    for (float& v : r.gasComposition)
        v = floats.next();
    for (float* v : {&r.oilFormationVolumeFactor, &r.stockTankOilGravity, &r.gasOilRatio,
                     &r.separatorGasGravity, &r.separatorGasHeatingValue}) {
        *v = floats.next();
    }
    if (sepflash::formatResultsReport(c, r) != sepflash::formatResultsReportFromFormatTexts(c, r)) {
        std::abort();
    }
    return 0;
}
