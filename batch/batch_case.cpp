#include "batch/batch_case.hpp"

#include "toolkit/claims.hpp"
#include "toolkit/files.hpp"

#include <utility>

namespace sepflash {

namespace {

// The answers of a case file, or the reason why they cannot be read: a file that cannot be
// opened, is no file or pipe, or is larger than kLargestCaseFile. A case that is one of the
// outputs is refused before it is read.
bool readAnswers(BatchCase& c, std::string& answers, const FileClaims* outputs) {
    NamedInput file = NamedInput::open(c.path);
    if (file.isOpen() && outputs != nullptr) {
        c.refusal = outputs->checkOpened("the case", c.path, file.identity());
        if (!c.refusal.empty()) {
            return false;
        }
    }
    if (file.isOpen() && file.readAll(answers, kLargestCaseFile)) {
        return true;
    }
    c.message = file.problem();
    return false;
}

}  // namespace

BatchCase runBatchCase(const std::string& path, bool withReport, const BatchExtras& extras) {
    BatchCase c;
    c.path = path;
    std::string answers;
    if (!readAnswers(c, answers, extras.outputs)) {
        return c;
    }
    FluidCase fluidCase;
    static_cast<CaseRow&>(c) =
        caseRowOf(std::move(c.path), evaluateAnswers(answers, extras.wanted(), &fluidCase));
    if (c.ok && withReport) {
        c.report = formatResultsReport(fluidCase, c.evaluation.result);
    }
    return c;
}

}  // namespace sepflash
