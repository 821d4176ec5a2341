#pragma once

// F editing for the table, at the pace of the sweep: a row holds six edited values, and
// editFixed, which goes through a 16-digit decimal expansion in strings, would cost a sweep
// about as much as its separator trains.

#include <string>

namespace sepflash {

// Appends exactly editFixed(v, w, d) to out. Values from about 7.6e-6 up to 1e12, with
// 0 <= d <= 6 and w >= 1, are edited here in integer arithmetic on the exact binary value;
// anything else is handed to editFixed itself.
//
// Why the result is the same: editFixed rounds the exact value to 16 significant digits, then
// half away from zero to at most 7. Here the exact value is the integer M * 5^k over 10^k
// (v = M * 2^-k), or M * 2^E when E >= 0, held in 128 bits; it is rounded to 16 digits and
// then to the same number of digits by the same rule. A tie at the 17th digit may go either
// way: it moves only the 16th digit, and no later rounding looks that far.
void appendFixed(std::string& out, float v, int w, int d);

}  // namespace sepflash
