#pragma once

// What sepflash-fit writes of a fit: the table on standard output and the same as CSV.

#include <string>

#include <sepflash/sepflash.hpp>

namespace sepflash {

// The title, the heptanes plus of the case and of the fit with the objective of each, then one
// row per measured figure: measured, before, residual, after, residual. Lines end in "\n".
std::string fitTable(const FluidCase& fluidCase, const FitRequest& request, const FitResult& result,
                     std::size_t testCount);

// The same as CSV (RFC 4180, lines ending in CR LF): a row each for the molecular weight, the
// specific gravity and the objective, before and after, then a row per measured figure. Every
// number is the shortest decimal that reads back as it; a figure there is none of is empty.
std::string fitCsv(const FluidCase& fluidCase, const FitResult& result);

}  // namespace sepflash
