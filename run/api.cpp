// The public API: the console's reader on a text or a file, the train, the report's bytes.

#include <algorithm>
#include <iterator>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

#include <sepflash/sepflash.hpp>

#include "console/dialogue.hpp"
#include "console/error_report.hpp"
#include "console/input_file.hpp"
#include "flash/separator_train.hpp"
#include "flash/train_figures.hpp"
#include "run/warnings.hpp"

namespace sepflash {

namespace {

// The case from answers held in memory, read in place; with warnings, the answers' own are added
// there, also those of the answers before one that fails. Only an answer line that holds values
// it ignores gives a warning, so no other answer is recorded.
FluidCase readAnswers(std::string_view answers, std::vector<Warning>* warnings) {
    TextInput in(answers);
    DiscardingOutput prompts;
    ListIo console(in, prompts);
    std::vector<AnswerRecord> records;
    if (warnings != nullptr) {
        console.keepAnswers(&records, ListIo::Kept::withIgnoredValues);
    }
    const auto addRead = [&] {
        if (warnings != nullptr) {
            std::vector<Warning> more = answerWarnings(records);
            warnings->insert(warnings->end(), std::make_move_iterator(more.begin()),
                             std::make_move_iterator(more.end()));
        }
    };
    FluidCase fluidCase;
    try {
        readCase(console, fluidCase);
    } catch (const FatalError&) {
        addRead();
        throw;
    }
    addRead();
    return fluidCase;
}

}  // namespace

std::string_view version() {
    return SEPFLASH_VERSION;
}

FluidCase readCase(std::string_view answers) {
    return readAnswers(answers, nullptr);
}

FluidCase readCase(std::string_view answers, std::vector<Warning>& warnings) {
    return readAnswers(answers, &warnings);
}

namespace {

void addWarnings(std::vector<Warning>& to, std::vector<Warning> more) {
    to.insert(to.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

void addWarnings(Evaluation& evaluation, std::vector<Warning> more) {
    addWarnings(evaluation.warnings, std::move(more));
}

}  // namespace

std::vector<Warning> caseWarnings(const FluidCase& fluidCase, const TrainResult* result) {
    std::vector<Warning> warnings = inputWarnings(fluidCase);
    if (result != nullptr) {
        addWarnings(warnings, resultWarnings(fluidCase, *result));
    }
    return warnings;
}

namespace {

// The rest of an evaluation once its case is read: the input's warnings whether or not the
// train runs (they may say why it did not), then the train and what follows from it.
void evaluateInto(Evaluation& evaluation, const FluidCase& fluidCase, const Wanted& wanted) {
    if (wanted.inputWarnings) {
        addWarnings(evaluation, inputWarnings(fluidCase));
    }
    try {
        evaluation.result = runSeparatorTrain(fluidCase);
    } catch (const FatalError& error) {
        evaluation.error = error;
        return;
    }
    addWarnings(evaluation, resultWarnings(fluidCase, evaluation.result));
    addFigures(fluidCase, evaluation, wanted);
}

}  // namespace

void addFigures(const FluidCase& fluidCase, Evaluation& evaluation, const Wanted& wanted) {
    if (!evaluation.ok()) {
        return;
    }
    // As the figure table has them, the stages' first, each computation once however many
    // figures it gives: their warnings come in the order of the columns.
    std::vector<Warning> figures;
    using Compute = void (*)(const FluidCase&, Evaluation&, std::vector<Warning>&);
    std::vector<Compute> done;
    const auto run = [&](const auto& row) {
        if (row.compute == nullptr || !row.heldFor(wanted)
            || std::find(done.begin(), done.end(), row.compute) != done.end()) {
            return;
        }
        done.push_back(row.compute);
        row.compute(fluidCase, evaluation, figures);
    };
    for (const StageFigure& row : stageFigures()) {
        run(row);
    }
    for (const CaseFigure& row : caseFigures()) {
        run(row);
    }
    addWarnings(evaluation, std::move(figures));
}

unsigned jobsOrDefault(unsigned jobs) {
    return jobs != 0 ? jobs : std::clamp(std::thread::hardware_concurrency(), 1U, kMaxJobs);
}

Evaluation evaluate(const FluidCase& fluidCase, const Wanted& wanted) {
    Evaluation evaluation;
    evaluateInto(evaluation, fluidCase, wanted);
    return evaluation;
}

Evaluation evaluateAnswers(std::string_view answers, const Wanted& wanted, FluidCase* fluidCase) {
    Evaluation evaluation;
    std::vector<Warning> read;
    FluidCase fluid;
    try {
        fluid = readAnswers(answers, &read);
    } catch (const FatalError& error) {
        // The answers read before the one that failed may hold ignored values: a reader of the
        // error wants to see them.
        addWarnings(evaluation, std::move(read));
        evaluation.error = error;
        return evaluation;
    }
    addWarnings(evaluation, std::move(read));
    evaluateInto(evaluation, fluid, wanted);
    if (fluidCase != nullptr) {
        *fluidCase = fluid;
    }
    return evaluation;
}

std::string formatErrorReport(const FatalError& error) {
    std::ostringstream report;
    writeErrorReport(report, error);
    return std::move(report).str();
}

FluidCase readCaseFile(const std::filesystem::path& path) {
    // Opened as the programs open a case: a directory, a device or a FIFO that nobody writes to
    // is refused with a reason rather than read as answers that end at once, or for ever.
    InputFile file = InputFile::open(path.string());
    std::string answers;
    if (!file.isOpen() || !file.readAll(answers)) {
        // The problem where it says more than the reason: which line is too long.
        const std::string problem = file.problem() == file.reason().message()
                                        ? std::string("cannot read the case file")
                                        : "cannot read the case file: " + file.problem();
        throw std::filesystem::filesystem_error(problem, path, file.reason());
    }
    return readCase(answers);
}

}  // namespace sepflash
