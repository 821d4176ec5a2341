// Runs a case file through libsepflash: each stage and the five answers on standard output,
// and with a second argument the report's bytes, as the sepflash program writes "Results".
//   usage: sepflash-example CASE_FILE [REPORT_FILE]

#include <charconv>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include <sepflash/sepflash.hpp>

// The shortest text that reads back as the same single: the value exactly as computed.
static std::string exact(float value) {
    char text[32];
    return {text, std::to_chars(text, text + sizeof text, value).ptr};
}

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s CASE_FILE [REPORT_FILE]\n", argv[0]);
        return 2;
    }
    try {
        const sepflash::FluidCase fluid = sepflash::readCaseFile(argv[1]);
        const sepflash::TrainResult result = sepflash::runSeparatorTrain(fluid);
        std::printf("%-6s%-10s%-12s%-14s%-15s%-10s%-14s%-11s%-16s%s\n", "stage", "pressure",
                    "temperature", "vaporFraction", "iterationCount", "converged", "gasMoles",
                    "gasGravity", "gasHeatingValue", "gasOilRatio");
        int stage = 0;
        for (const sepflash::StageResult& s : result.stages) {
            std::printf("%-6d%-10s%-12s%-14s%-15d%-10s%-14s%-11s%-16s%s\n", ++stage,
                        exact(s.pressure).c_str(), exact(s.temperature).c_str(),
                        exact(s.vaporFraction).c_str(), static_cast<int>(s.iterationCount),
                        s.converged ? "yes" : "no", exact(s.gasMoles).c_str(),
                        exact(s.gasGravity).c_str(), exact(s.gasHeatingValue).c_str(),
                        exact(s.gasOilRatio).c_str());
        }
        std::printf("oilFormationVolumeFactor %s bbl/STB\n",
                    exact(result.oilFormationVolumeFactor).c_str());
        std::printf("stockTankOilGravity %s deg API\n", exact(result.stockTankOilGravity).c_str());
        std::printf("gasOilRatio %s SCF/STB\n", exact(result.gasOilRatio).c_str());
        std::printf("separatorGasGravity %s\n", exact(result.separatorGasGravity).c_str());
        std::printf("separatorGasHeatingValue %s BTU/SCF\n",
                    exact(result.separatorGasHeatingValue).c_str());
        if (argc == 3) {
            std::ofstream report(argv[2], std::ios::binary | std::ios::trunc);
            report << sepflash::formatResultsReport(fluid, result);
            if (!report.flush()) {
                std::fprintf(stderr, "%s: cannot write the report\n", argv[2]);
                return 1;
            }
        }
    } catch (const sepflash::FatalError& error) {
        // The same message and code as the program's error report.
        std::fprintf(stderr, "%s (code %d)\n", error.what(), static_cast<int>(error.code()));
        return 1;
    } catch (const std::exception& error) {  // a case file that cannot be read
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
