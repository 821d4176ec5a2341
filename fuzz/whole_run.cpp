// Any bytes as the standard input of a whole run, in this process, in a directory of its own.
// Every run ends in a complete report and the end line with status 0, or in exactly one error
// report with status 1 and an earlier "Results" untouched; no file but "Results" is left.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "run/run_case.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kEarlierReport = "an earlier report\r\n\x1a";

std::string readAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size()
           && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

fs::path workDirectory;

void removeWorkDirectory() {
    std::error_code ignored;
    fs::remove_all(workDirectory, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string dir = (fs::temp_directory_path() / "sepflash-fuzz-XXXXXX").string();
    if (mkdtemp(dir.data()) == nullptr || chdir(dir.c_str()) != 0) {
        std::abort();
    }
    workDirectory = dir;
    std::atexit(removeWorkDirectory);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::ofstream("Results", std::ios::binary | std::ios::trunc) << kEarlierReport;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    const int status = sepflash::runCase(in, out);
    const std::string console = out.str();
    const std::string report = readAll("Results");

    if (status == sepflash::kExitNormal) {
        if (!endsWith(console, "Stop - Program terminated.\r\n") || !endsWith(report, "\r\n\x1a")
            || report == kEarlierReport) {
            std::abort();
        }
    } else {
        const std::size_t error = console.find("\r\n? Error: ");
        if (status != sepflash::kExitFailure || error == std::string::npos
            || console.find("? Error: ", error + 3) != std::string::npos
            || console.find("  Error Code ", error) == std::string::npos
            || !endsWith(console, "\r\n") || report != kEarlierReport) {
            std::abort();
        }
    }
    for (const auto& entry : fs::directory_iterator(".")) {
        if (entry.path().filename() != "Results") {
            std::abort();  // a temporary file left behind
        }
    }
    return 0;
}
