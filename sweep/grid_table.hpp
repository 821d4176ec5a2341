#pragma once

// A grid of two stages' pressures on standard output: a matrix of the stock tank oil gravity,
// one line per pressure of the first swept stage as soon as its points are computed, one
// column per pressure of the second; then the optimum and the case's own point, each with its
// row of the six figures, as a sweep of one stage gives them.
//
//   Stage 1 and stage 2 pressure grid: 3 x 2 points (the case: 500 and 14.7 psia)
//   Rows: stage 1 from 0.0001 to 500 psia; columns: stage 2 from 14.7 to 44.1 psia
//
//   Stock tank oil gravity, deg API ("*" the case, "[code]" an arithmetic fault)
//         psia   14.7    44.1
//       0.0001 [2100]  [2100]
//    250.00005  41.02   43.62
//          500  40.36*  43.28

#include <array>
#include <iosfwd>
#include <string>
#include <vector>

#include <sepflash/sepflash.hpp>

namespace sepflash {

class GridTableWriter : public SweepObserver {
public:
    // casePressures: the case's own pressures of the two swept stages. With flushEachRow, every
    // line of the matrix is flushed as soon as it is written (for a terminal).
    GridTableWriter(std::ostream& out, bool flushEachRow, const SweepGrid& grid,
                    const std::array<float, kMaxSweptStages>& casePressures);

    // The title and the matrix's column headings.
    void writeHeading();
    void takePoint(const SweepPoint& point) override;
    // The optimum and the case's own point, each with its row, and the count of faults.
    void writeSummary(const SweepSummary& summary);

private:
    std::ostream& out_;
    bool flushEachRow_;
    const SweepGrid& grid_;
    std::array<float, kMaxSweptStages> casePressures_;
    int labelWidth_ = 0;  // of the first swept stage's pressures, on the left
    int cellWidth_ = 0;   // of each value, with one character after it for the case's mark
    std::string line_;    // the matrix line being filled
};

}  // namespace sepflash
