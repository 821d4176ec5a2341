// A main for builds without libFuzzer: runs the target once on every file named on the command
// line (or in a directory named there), so that the saved corpus and every input that once
// crashed are replayed as an ordinary test.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {

void replay(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> paths;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path = std::filesystem::absolute(argv[i]);
        if (std::filesystem::is_directory(path)) {
            for (const auto& entry : std::filesystem::directory_iterator(path)) {
                // Hidden files (.gitkeep) hold no input.
                if (entry.path().filename().string().front() != '.') {
                    paths.push_back(entry.path());
                }
            }
        } else if (std::filesystem::exists(path)) {
            paths.push_back(path);
        }
    }
    // Paths are made absolute first: the whole-run target works in a directory of its own.
    if (LLVMFuzzerInitialize != nullptr) {
        LLVMFuzzerInitialize(&argc, &argv);
    }
    for (const auto& path : paths) {
        replay(path);
    }
    std::printf("replayed %zu inputs\n", paths.size());
    return 0;
}
