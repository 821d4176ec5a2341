/*
 * Forwards each call to a core or report routine, which keeps those headers out of what the tools
 * include.
 */
#include "toolkit/text.hpp"

#include "core/concat.hpp"
#include "core/line_end.hpp"
#include "report/data_text.hpp"
#include "report/fixed_editing.hpp"

namespace sepflash {

// The header spells both constants out itself, so a change to one side alone stops the build.
static_assert(kRecordEnd == kLineEnd && kUtf8Mark == kByteOrderMark,
              "the tools' records end as the console's lines, and skip the same mark");

std::string escapedControls(std::string_view text) {
    return withControlsEscaped(text);
}

std::string shortestText(float v) {
    return shortestDecimal(v);
}

void appendShortestText(std::string& out, float v) {
    appendShortest(out, v);
}

// A float passed here would gain digits: 0.1f widened to double reads back from
// 0.10000000149011612, not 0.1.
void appendShortestText(std::string& out, double v) {
    appendShortest(out, v);
}

std::string csvText(std::string_view text) {
    return csvField(text);
}

void appendJsonText(std::string& out, std::string_view text) {
    appendJsonString(out, text);
}

std::string validUtf8Text(std::string_view text) {
    return validUtf8(text);
}

std::string fixedFieldText(float v, int w, int d) {
    return formatFixedField(v, w, d);
}

}  // namespace sepflash
