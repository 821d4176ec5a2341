// Any bytes as the answers of a case; for every case whose train runs, the figures beyond the
// five answers never throw: each is a number or NaN, and every NaN comes with a warning. A true
// vapour pressure lies within the range it is sought in.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <sepflash/sepflash.hpp>

namespace {

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool finiteOrEmpty(float v) {
    return std::isfinite(v) || std::isnan(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view answers(reinterpret_cast<const char*>(data), size);
    sepflash::FluidCase fluid;
    try {
        fluid = sepflash::readCase(answers);
        sepflash::runSeparatorTrain(fluid);
    } catch (const sepflash::FatalError&) {
        return 0;
    }
    sepflash::Wanted wanted;
    wanted.ask("stage_figures").ask("tvp");
    const sepflash::Evaluation evaluation = sepflash::evaluate(fluid, wanted);
    require(evaluation.ok());
    const auto warned = [&evaluation](std::string_view figure) {
        std::size_t count = 0;
        for (const sepflash::Warning& warning : evaluation.warnings) {
            if (warning.about == sepflash::WarningAbout::figure
                && warning.code == sepflash::warning_code::kFigureEmpty
                && warning.subject.ends_with(figure)) {
                ++count;
            }
        }
        return count;
    };
    for (std::size_t s = 0; s < evaluation.result.stages.size(); ++s) {
        const sepflash::EvaluatedStage stage{&evaluation, s};
        for (const sepflash::StageFigure& row : sepflash::stageFigures()) {
            if (row.ask < 0) {
                continue;
            }
            const float v = row.read(stage);
            require(finiteOrEmpty(v));
            // Every figure left empty says so, naming the figure (the cumulative gas-oil ratio
            // once, at the stage from which it is empty).
            require(!std::isnan(v) || warned(row.name) > 0);
        }
        const float density = evaluation.figure(sepflash::stageSubject(s + 1, "liquid_density"));
        require(std::isnan(density) || density > 0.0f);
    }

    const float tvp = evaluation.figure("true_vapor_pressure");
    require(std::isnan(tvp) == (warned("true_vapor_pressure") == 1));
    require(std::isnan(tvp) || (tvp >= 0.1f && tvp <= 1000.0f));
    return 0;
}
