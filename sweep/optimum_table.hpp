#pragma once

// What --optimize prints: the stages with the pressures found beside the case's own, then the
// six figures at the optimum and at the case's own pressures and the gain between them.
//
//   Stages 1 and 2 for the highest stock tank oil gravity, from 14.7 to 5300 psia: 521 trains
//
//        Stage   Pressure   The case
//                    psia       psia
//            1      544.6        900
//            2       70.4        150
//            3       14.7       14.7  kept: the last stage
//
//                     FVF    Gravity ...
//      Optimum     2.3760      48.03 ...
//     The case     2.3937      47.74 ...
//         Gain     -.0177       +.29 ...

#include <iosfwd>
#include <string>

#include <sepflash/sepflash.hpp>

namespace sepflash {

// The change from the case to the optimum, edited as the figures are, with its sign: "+.29",
// "-.0516"; no sign when it edits as zero.
std::string changeText(float optimum, float own, int decimals);

// casePoint: the train of the case as entered; trains: every train the run made.
void writeOptimum(std::ostream& out, const FluidCase& fluidCase, const OptimizePlan& plan,
                  const OptimumFound& found, const SweepPoint& casePoint, std::int32_t trains);

// The same under a limit on the true vapour pressure, or on the vapour pressure at V/L = 4:
// each stage's temperature beside its pressure, the limited figure beside the figures, the
// unlimited optimum and what the limit costs against it, and whether the limit is active.
// casePoint holds its own limited figure.
void writeLimitedOptimum(std::ostream& out, const FluidCase& fluidCase, const OptimizePlan& plan,
                         const LimitedOptimum& found, const SweepPoint& casePoint,
                         std::int32_t trains);

}  // namespace sepflash
