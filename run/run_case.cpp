#include "run/run_case.hpp"

#include <new>
#include <ostream>

#include "console/dialogue.hpp"
#include "console/error_report.hpp"
#include "core/fatal_error.hpp"
#include "core/fluid_case.hpp"
#include "core/line_end.hpp"
#include "flash/separator_train.hpp"
#include "report/results_report.hpp"

namespace sepflash {

void stopRun(ListIo& console) {
    console.endOpenLine();
    console.output() << "Stop - Program terminated." << kLineEnd;
    console.output().flush();
}

int runCase(std::istream& in, std::ostream& out) {
    try {
        ListIo console(in, out);
        FluidCase fluidCase;
        try {
            readCase(console, fluidCase);
            const TrainResult result = runSeparatorTrain(fluidCase);
            writeReportFile(std::string(kReportFileName), formatResultsReport(fluidCase, result));
        } catch (const FatalError& error) {
            // The only place a fault is caught: whatever step raised it, the steps after it do
            // not run. An unfinished report file has been removed on the way here.
            writeErrorReport(out, error);
            return kExitFailure;
        }
        stopRun(console);
        return kExitNormal;
    } catch (const std::bad_alloc&) {
        out << "Not Enough Memory";
        out.flush();
        return kExitFailure;
    }
}

}  // namespace sepflash
