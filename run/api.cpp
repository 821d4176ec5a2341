// The public API: the console's reader on a text or a file, the train, the report's bytes.

#include <algorithm>
#include <system_error>
#include <utility>

#include <sepflash/sepflash.hpp>

#include "console/dialogue.hpp"
#include "console/input_file.hpp"
#include "flash/separator_train.hpp"
#include "flash/train_figures.hpp"
#include "run/warnings.hpp"

namespace sepflash {

namespace {

// The case from answers held in memory, read in place; with warnings, the answers' own are added
// there. Only an answer line that holds values it ignores gives a warning, so no other answer is
// recorded.
FluidCase readAnswers(std::string_view answers, std::vector<std::string>* warnings) {
    TextInput in(answers);
    DiscardingOutput prompts;
    ListIo console(in, prompts);
    std::vector<AnswerRecord> records;
    if (warnings != nullptr) {
        console.keepAnswers(&records, ListIo::Kept::withIgnoredValues);
    }
    FluidCase fluidCase;
    readCase(console, fluidCase);
    if (warnings != nullptr) {
        std::vector<std::string> more = answerWarnings(records);
        warnings->insert(warnings->end(), more.begin(), more.end());
    }
    return fluidCase;
}

}  // namespace

std::string_view version() {
    return SEPFLASH_VERSION;
}

FluidCase readCase(std::string_view answers) {
    return readAnswers(answers, nullptr);
}

FluidCase readCase(std::string_view answers, std::vector<std::string>& warnings) {
    return readAnswers(answers, &warnings);
}

std::vector<std::string> caseWarnings(const FluidCase& fluidCase, const TrainResult* result) {
    std::vector<std::string> warnings = inputWarnings(fluidCase);
    if (result != nullptr) {
        std::vector<std::string> more = resultWarnings(fluidCase, *result);
        warnings.insert(warnings.end(), more.begin(), more.end());
    }
    return warnings;
}

namespace {

void addWarnings(Evaluation& evaluation, WarningAbout about, std::vector<std::string> texts) {
    for (std::string& text : texts) {
        evaluation.warnings.push_back({about, std::move(text)});
    }
}

// The rest of an evaluation once its case is read: the input's warnings whether or not the
// train runs (they may say why it did not), then the train and what follows from it.
void evaluateInto(Evaluation& evaluation, const FluidCase& fluidCase, const Wanted& wanted) {
    if (wanted.inputWarnings) {
        addWarnings(evaluation, WarningAbout::input, inputWarnings(fluidCase));
    }
    try {
        evaluation.result = runSeparatorTrain(fluidCase);
    } catch (const FatalError& error) {
        evaluation.error = error;
        return;
    }
    addWarnings(evaluation, WarningAbout::result, resultWarnings(fluidCase, evaluation.result));
    addFigures(fluidCase, evaluation, wanted);
}

}  // namespace

void addFigures(const FluidCase& fluidCase, Evaluation& evaluation, const Wanted& wanted) {
    if (!evaluation.ok()) {
        return;
    }
    // As the figure table has them, the stages' first, each computation once however many
    // figures it gives: their warnings come in the order of the columns.
    std::vector<std::string> figures;
    using Compute = void (*)(const FluidCase&, Evaluation&, std::vector<std::string>&);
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
    addWarnings(evaluation, WarningAbout::figure, std::move(figures));
}

Evaluation evaluate(const FluidCase& fluidCase, const Wanted& wanted) {
    Evaluation evaluation;
    evaluateInto(evaluation, fluidCase, wanted);
    return evaluation;
}

Evaluation evaluateAnswers(std::string_view answers, const Wanted& wanted, FluidCase* fluidCase) {
    Evaluation evaluation;
    std::vector<std::string> read;
    FluidCase fluid;
    try {
        fluid = readAnswers(answers, &read);
    } catch (const FatalError& error) {
        // The answers read before the one that failed may still hold ignored values.
        evaluation.error = error;
        return evaluation;
    }
    addWarnings(evaluation, WarningAbout::answers, std::move(read));
    evaluateInto(evaluation, fluid, wanted);
    if (fluidCase != nullptr) {
        *fluidCase = fluid;
    }
    return evaluation;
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
