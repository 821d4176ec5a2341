#pragma once

// What the reader of an uncertainty's files and the resolver of a request both judge, so that a
// list of inputs made by a program is refused in the words a file is.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <sepflash/sepflash.hpp>

namespace sepflash {

// Why the name is no input of a study of the case (none, a stage count, a stage the case does
// not have); empty when it is one.
std::string inputProblem(const FluidCase& fluidCase, std::string_view name);
// What is wrong with an input's parameters: the column (a is 3) and the text.
std::optional<std::pair<std::int32_t, std::string>> checkParameters(const UncertainInput& input);
// What is wrong with a correlation of the inputs, and its column (input_a is 1).
std::string correlationProblem(std::span<const UncertainInput> inputs, std::string_view a,
                               std::string_view b, float rho, std::int32_t& column);
// Why the name is no figure a limit may be on; empty when it is one.
std::string limitFigureProblem(std::string_view figure);

}  // namespace sepflash
