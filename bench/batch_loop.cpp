// The baseline of sepflash-batch's throughput: the same cases read, run and formatted into their
// CSV rows in a plain loop in one process, with no threads and no output. The batch tool on one
// core should cost little more: the rest is its I/O.
//
// usage: batch_loop LIST   (LIST: the case paths, one per line)

#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "batch/batch_case.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: batch_loop LIST\n";
        return 2;
    }
    std::ifstream list(argv[1]);
    std::vector<std::string> paths;
    for (std::string line; std::getline(list, line);) {
        paths.push_back(line);
    }
    const sepflash::BatchColumns columns;
    std::string rows;
    std::size_t bytes = 0;
    for (const std::string& path : paths) {
        rows.clear();
        sepflash::appendCsvRow(rows, sepflash::runBatchCase(path, false), columns);
        bytes += rows.size();
    }
    // The byte count keeps the work from being optimised away.
    std::cout << paths.size() << " cases, " << bytes << " bytes of rows\n";
    return 0;
}
