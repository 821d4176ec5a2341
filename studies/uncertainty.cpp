// The uncertainty study's samples: a request judged, each sample's inputs drawn from the seed
// and its index alone, the samples run on threads in order, and the tornado.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <boost/math/distributions/complement.hpp>
#include <boost/math/distributions/normal.hpp>
#include <boost/math/distributions/triangular.hpp>
#include <boost/math/distributions/uniform.hpp>

#include <sepflash/sepflash.hpp>

#include "core/concat.hpp"
#include "report/data_text.hpp"
#include "studies/philox.hpp"
#include "studies/uncertainty_checks.hpp"

namespace sepflash {

namespace {

// Boost.Math by default works a double's functions in long double, which is the x87's on this
// machine and no type at all in WebAssembly: every value here is worked in double alone, so that
// every build draws the same bits.
using Policy = boost::math::policies::policy<boost::math::policies::promote_float<false>,
                                             boost::math::policies::promote_double<false>>;
using Normal = boost::math::normal_distribution<double, Policy>;
using Triangular = boost::math::triangular_distribution<double, Policy>;
using Uniform = boost::math::uniform_distribution<double, Policy>;

// The largest double that rounds to a finite single.
constexpr double kLargestSingleRounding = 3.4028235677973362e+38;

// The single an answer of that value gives: the nearest, +0 below the smallest normal single;
// none beyond the singles.
std::optional<float> toSingle(double value) {
    // The negation sends NaN to the empty answer too. The test must precede the cast, which is
    // undefined for a double beyond the singles. Below the smallest normal single both 1e-39 and
    // -1e-39 become +0.
    if (!(std::fabs(value) <= kLargestSingleRounding)) {
        return std::nullopt;
    }
    const auto single = static_cast<float>(value);
    return std::fabs(single) < FLT_MIN ? 0.0f : single;
}

// The uniform of one Philox4x64-10 block: its first word's top 52 bits and a half, over 2^52.
// Every step is exact: the result is one of 2^52 doubles strictly inside (0, 1), symmetric
// about 1/2.
double uniformAt(std::uint64_t seed, std::int64_t index, std::size_t input, std::int32_t redraw) {
    using Philox = r123::Philox4x64;
    // The sample, the input and the redraw fill the counter and the seed the key. A draw thus
    // depends on nothing that ran before it, and threads and shards get the same numbers; a raised
    // redraw gives an input a new number.
    const Philox::ctr_type counter = {{static_cast<std::uint64_t>(index),
                                       static_cast<std::uint64_t>(input),
                                       static_cast<std::uint64_t>(redraw), 0}};
    const Philox::key_type key = {{seed, 0}};
    const std::uint64_t word = Philox()(counter, key)[0];
    // The half keeps the ends out: a word of 0 gives 2^-53 and the largest word 1 - 2^-53. At 0 or
    // 1 the normal quantile would be infinite.
    return (static_cast<double>(word >> 12U) + 0.5) * 0x1p-52;
}

// The distributions that can be worked straight from a standard normal z. The relative one belongs
// here because resolveUncertainty has already turned it into a centre and a spread.
bool normalFamily(Distribution distribution) {
    return distribution == Distribution::normal || distribution == Distribution::lognormal
           || distribution == Distribution::relative;
}

// A normal-family input at the standard normal z.
double valueAtNormal(const DrawnInput& input, double z) {
    // Here a is the median, since exp(0) is 1, and b the spread of the logarithm: a = 100 and b =
    // 0.5 give about 164.9 at z = 1.
    if (input.distribution == Distribution::lognormal) {
        return input.a * std::exp(input.b * z);
    }
    return input.a + (input.b * z);
}

// A uniform or triangular input at probability p, or, from the upper tail, at 1 - q.
double valueAtProbability(const DrawnInput& input, double p, bool upperTail) {
    using boost::math::complement;
    using boost::math::quantile;
    // From the upper tail, p is the probability above the value. Working out 1 - p first would
    // lose it: for p = 1e-20 the difference is exactly 1 in a double.
    if (input.distribution == Distribution::uniform) {
        const Uniform uniform(input.a, input.b);
        return upperTail ? quantile(complement(uniform, p)) : quantile(uniform, p);
    }
    const Triangular triangular(input.a, input.b, input.c);
    return upperTail ? quantile(complement(triangular, p)) : quantile(triangular, p);
}

double standardNormalQuantile(double p) {
    return boost::math::quantile(Normal(0.0, 1.0), p);
}

// The value an input at probability u of its own distribution takes.
double valueAtUniform(const DrawnInput& input, double u) {
    // Both the uncorrelated draws and the percentiles of inputQuantile come through here. In the
    // normal family u = 0.5 gives z = 0 and so the input's own a.
    return normalFamily(input.distribution) ? valueAtNormal(input, standardNormalQuantile(u))
                                            : valueAtProbability(input, u, false);
}

// Whether a field may hold the value: a case whose value lies outside means nothing.
bool insideRange(const CaseField& field, float value) {
    // Judges the single that the case will hold, not the double it came from. A tiny positive draw
    // that toSingle has turned into 0 is still a mole fraction, but no longer a pressure.
    switch (field.quantity) {
        case Quantity::moleFraction:
            return value >= 0.0f;
        case Quantity::pressure:
        case Quantity::molecularWeight:
        case Quantity::specificGravity:
            return value > 0.0f;
        case Quantity::temperature:
            return value > kAbsoluteZeroFahrenheit;
        default:
            return true;
    }
}

// The chance that a draw of the input lies inside its field's range, from its own distribution.
double shareInsideRange(const DrawnInput& input) {
    const CaseField& field = caseFields()[input.field];
    // The lower bound of the field's range, 0 for all the listed quantities but temperature. A
    // quantity without a bound is certain to lie inside.
    double bound = 0.0;
    switch (field.quantity) {
        case Quantity::moleFraction:
        case Quantity::pressure:
        case Quantity::molecularWeight:
        case Quantity::specificGravity:
            break;
        case Quantity::temperature:
            bound = static_cast<double>(kAbsoluteZeroFahrenheit);
            break;
        default:
            return 1.0;
    }
    switch (input.distribution) {
        case Distribution::lognormal:
            return 1.0;  // above 0, and so above absolute zero
        case Distribution::normal:
        case Distribution::relative:
            if (input.b == 0.0) {  // relative about a case value of 0: that value alone
                return insideRange(field, static_cast<float>(input.a)) ? 1.0 : 0.0;
            }
            // The chance of lying above the bound, by symmetry taken from the lower tail: a = 60,
            // b = 30 and a bound of 0 give the normal distribution at 2, about 0.977.
            return boost::math::cdf(Normal(0.0, 1.0), (input.a - bound) / input.b);
        case Distribution::uniform:
            // The clamp brings a bound outside the distribution's span to its nearer end, which
            // gives a chance of 1 or 0. A uniform from -1 to 3 with a bound of 0 gives 3/4.
            return boost::math::cdf(
                complement(Uniform(input.a, input.b), std::clamp(bound, input.a, input.b)));
        case Distribution::triangular:
            // The outer ends are a and c here, with the mode b between them, so the clamp runs to
            // c and not to b as for the uniform.
            return boost::math::cdf(complement(Triangular(input.a, input.b, input.c),
                                               std::clamp(bound, input.a, input.c)));
    }
    return 1.0;
}

std::string inputWhere(const UncertainInput& input) {
    return input.line > 0 ? concat("line ", std::to_string(input.line), ": ") : std::string();
}

// The study's figures for what it wants: the batch's columns of case figures, then with the
// stage figures each stage's.
std::vector<StudyFigure> figuresOf(const FluidCase& fluidCase, const Wanted& wanted) {
    std::vector<StudyFigure> figures;
    const FigureColumns<CaseFigure> columns = caseFigureColumns(wanted, nullptr);
    for (const auto* part : {&columns.defaults, &columns.extras}) {
        for (const FigureColumn<CaseFigure>& column : *part) {
            // The column points into the table of case figures, and the difference is its row
            // there, which studyFigureValues uses to read the value. The 0 marks a figure of the
            // case; stage figures carry their stage, from 1.
            figures.push_back(
                {column.name, static_cast<std::size_t>(column.figure - caseFigures().data()), 0});
        }
    }
    if (wanted.asked("stage_figures")) {
        const FigureColumns<StageFigure> stage = stageFigureColumns(wanted, nullptr);
        for (std::int32_t s = 1; s <= fluidCase.stageCount; ++s) {
            for (const auto* part : {&stage.defaults, &stage.extras}) {
                for (const FigureColumn<StageFigure>& column : *part) {
                    figures.push_back(
                        {stageSubject(static_cast<std::size_t>(s), column.name),
                         static_cast<std::size_t>(column.figure - stageFigures().data()), s});
                }
            }
        }
    }
    return figures;
}

// The word that asks for a limit's figure, if any.
std::string_view askOf(std::string_view figure) {
    // Expects a name that limitFigureProblem has accepted: what is no case figure is taken to be a
    // stage figure, and the lookup below is used without a test.
    if (const CaseFigure* row = findCaseFigure(figure)) {
        return row->option;
    }
    // The stage number begins at the seventh character and ends at the next underscore; what
    // follows is the figure's own name.
    const std::size_t underscore = figure.find('_', 6);
    return findStageFigure(figure.substr(underscore + 1))->option;
}

std::int32_t stageOfFigure(std::string_view figure) {
    if (findCaseFigure(figure) != nullptr) {
        // Stage 0 is never above the case's stage count, so a limit on a case figure passes that
        // test in resolveUncertainty.
        return 0;
    }
    return std::stoi(std::string(figure.substr(6, figure.find('_', 6) - 6)));
}

// Factors the normals' correlations, row by row; the input at which it fails, if it does.
std::optional<std::size_t> choleskyFactor(std::vector<double>& matrix, std::size_t n) {
    // A pivot this small is a matrix that is singular but for its rounding.
    constexpr double kSmallestPivot = 1e-12;
    // Works in place and reads only the lower triangle, each row using the finished rows above it.
    // Two inputs with a correlation of 0.6 give the second row 0.6 and sqrt(1 - 0.36) = 0.8.
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j <= i; ++j) {
            double sum = matrix[(i * n) + j];
            for (std::size_t k = 0; k < j; ++k) {
                sum = sum - (matrix[(i * n) + k] * matrix[(j * n) + k]);
            }
            if (i == j) {
                // The negation catches a NaN pivot too. The row returned is the first input whose
                // correlations cannot hold together with those of the inputs before it.
                if (!(sum > kSmallestPivot)) {
                    return i;
                }
                matrix[(i * n) + i] = std::sqrt(sum);
            } else {
                matrix[(i * n) + j] = sum / matrix[(j * n) + j];
            }
        }
        for (std::size_t j = i + 1; j < n; ++j) {
            matrix[(i * n) + j] = 0.0;
        }
    }
    return std::nullopt;
}

// The case with the drawn values of one draw, or none when one lies outside its field's range.
bool placeDraw(const UncertaintyStudy& study, std::int64_t index, std::int32_t redraw,
               std::vector<double>& normals, FluidCase& drawn) {
    const std::size_t n = study.inputs.size();
    const std::span<const CaseField> fields = caseFields();
    // The normals are all drawn before any value is placed, because a correlated input mixes its
    // own with those of earlier inputs. Each input draws with its own index as counter, so the
    // correlations of others do not change an uncorrelated input's number.
    if (!study.factor.empty()) {
        for (std::size_t i = 0; i < n; ++i) {
            normals[i] = study.inputs[i].correlated
                             ? standardNormalQuantile(uniformAt(study.seed, index, i, redraw))
                             : 0.0;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        const DrawnInput& input = study.inputs[i];
        double value = 0.0;
        if (!input.correlated) {
            value = valueAtUniform(input, uniformAt(study.seed, index, i, redraw));
        } else {
            // y = L z in the inputs' order; the inputs no correlation names have no part in it.
            double y = 0.0;
            for (std::size_t j = 0; j <= i; ++j) {
                if (study.inputs[j].correlated) {
                    y = y + (study.factor[(i * n) + j] * normals[j]);
                }
            }
            if (normalFamily(input.distribution)) {
                value = valueAtNormal(input, y);
            } else if (y <= 0.0) {
                // The two branches keep the small tail in hand. At y = 9 the probability below is
                // 1 in a double and the value would be the distribution's upper end; the
                // probability above, about 1e-19, is still exact enough to use.
                value = valueAtProbability(input, boost::math::cdf(Normal(0.0, 1.0), y), false);
            } else {
                value = valueAtProbability(input, boost::math::cdf(Normal(0.0, 1.0), -y), true);
            }
        }
        const std::optional<float> single = toSingle(value);
        // On a refusal the case is left with the inputs placed so far, so the caller must start
        // again from a fresh copy.
        if (!single || !insideRange(fields[input.field], *single)) {
            return false;
        }
        fields[input.field].write(drawn, static_cast<double>(*single));
    }
    return true;
}

// Rescales the twelve fractions of the drawn case to the sum of the case's own, each the single
// nearest (x sum) / drawn sum; both sums in component order.
void normalise(const FluidCase& fluidCase, FluidCase& drawn) {
    double caseSum = 0.0;
    double drawnSum = 0.0;
    for (std::size_t i = 0; i < fluidCase.feedComposition.size(); ++i) {
        caseSum = caseSum + static_cast<double>(fluidCase.feedComposition[i]);
        drawnSum = drawnSum + static_cast<double>(drawn.feedComposition[i]);
    }
    // A drawn composition that sums to 0 cannot be scaled and is left as drawn; the negation
    // covers a NaN sum.
    if (!(drawnSum > 0.0)) {
        return;
    }
    for (float& fraction : drawn.feedComposition) {
        // With a case sum of 1 and a drawn sum of 1.25, a fraction of 0.5 becomes 0.4. This moves
        // the fractions that were not drawn as well.
        fraction = toSingle((static_cast<double>(fraction) * caseSum) / drawnSum).value_or(0.0f);
    }
}

FluidCase drawCase(const UncertaintyStudy& study, std::int64_t index, std::int32_t& redraws) {
    FluidCase drawn = study.fluidCase;
    std::vector<double> normals(study.factor.empty() ? 0 : study.inputs.size());
    // The loop's counter is also the redraw word of the random counter and the caller's result:
    // the number of draws thrown away, 0 when the first one holds.
    for (redraws = 0; !placeDraw(study, index, redraws, normals, drawn); ++redraws) {
        // At this point redraws + 1 draws have failed. For independent inputs resolveUncertainty
        // asks for a chance of at least 1/2 that a draw holds, so ten failures in a row have a
        // chance of about 1 in 1000 at most.
        if (redraws + 1 >= kMostRedraws) {
            throw std::runtime_error(concat("sample ", std::to_string(index), " was drawn ",
                                            std::to_string(kMostRedraws),
                                            " times without every input inside its range"));
        }
        // Wipes what the failed draw had already written.
        drawn = study.fluidCase;
    }
    // Done once, on the accepted draw, so the range checks see the values as drawn and not as
    // rescaled.
    if (study.normalise) {
        normalise(study.fluidCase, drawn);
    }
    return drawn;
}

std::vector<float> inputsOf(const UncertaintyStudy& study, const FluidCase& drawn) {
    std::vector<float> values;
    values.reserve(study.inputs.size());
    for (const DrawnInput& input : study.inputs) {
        // Read back from the case, so a rescaled fraction is reported as the train sees it and not
        // as it was drawn.
        values.push_back(static_cast<float>(caseFields()[input.field].read(drawn)));
    }
    return values;
}

}  // namespace

ResolvedUncertainty resolveUncertainty(const UncertaintyRequest& request) {
    ResolvedUncertainty resolved;
    // Each refusal goes through here and ends the work at the first problem. The study is handed
    // over only on the last lines, so an error never comes with a half-built one.
    const auto refuse = [&](std::string error) {
        resolved.error = std::move(error);
        return resolved;
    };
    const FluidCase& fluidCase = request.fluidCase;
    if (fluidCase.stageCount > kMaxStages || fluidCase.stageCount < 1) {
        return refuse(concat("the case has ", std::to_string(fluidCase.stageCount),
                             " stages: a case has 1 to ", std::to_string(kMaxStages)));
    }
    if (request.samples < 1 || request.samples > kMaxUncertaintySamples) {
        return refuse(concat("a study of ", std::to_string(request.samples),
                             " samples: it takes 1 to ", std::to_string(kMaxUncertaintySamples)));
    }
    UncertaintyStudy study;
    study.fluidCase = fluidCase;
    study.samples = request.samples;
    study.seed = request.seed;
    study.normalise = request.normalise;
    // The range is half open and defaults to all the samples. First equal to end is accepted: it
    // is an empty range, for which runUncertainty has nothing to run.
    study.range = request.range.value_or(SampleRange{0, request.samples});
    if (study.range.first < 0 || study.range.first > study.range.end
        || study.range.end > request.samples) {
        return refuse(concat("samples ", std::to_string(study.range.first), " up to ",
                             std::to_string(study.range.end), " are not a range of the ",
                             std::to_string(request.samples), " samples"));
    }
    if (request.inputs.empty()) {
        return refuse("the study has no input: it draws one input at least");
    }
    const std::span<const CaseField> fields = caseFields();
    for (const UncertainInput& input : request.inputs) {
        if (std::string problem = inputProblem(fluidCase, input.input); !problem.empty()) {
            return refuse(concat(inputWhere(input), problem));
        }
        for (const DrawnInput& before : study.inputs) {
            if (before.input == input.input) {
                return refuse(concat(inputWhere(input), "'", input.input, "' is given twice"));
            }
        }
        if (const auto problem = checkParameters(input)) {
            return refuse(concat(inputWhere(input), input.input, ": ", problem->second));
        }
        // The order of the request is kept, and it matters: an input's position is a word of its
        // random counter and its row in the factor, so the same inputs in another order draw other
        // samples.
        DrawnInput& drawn = study.inputs.emplace_back();
        drawn.input = input.input;
        // The field is kept as its row in the table. The lookup is used without a test, since
        // inputProblem has judged the name above.
        drawn.field = static_cast<std::size_t>(findCaseField(input.input) - fields.data());
        drawn.distribution = input.distribution;
        drawn.caseValue = static_cast<float>(fields[drawn.field].read(fluidCase));
        drawn.a = static_cast<double>(input.a);
        drawn.b = static_cast<double>(input.b);
        drawn.c = static_cast<double>(input.c);
        // A relative spread becomes an absolute one: 0.1 about a case value of 200 gives a = 200
        // and b = 20. The absolute value keeps b from turning negative for a case value such as
        // -20.
        if (input.distribution == Distribution::relative) {
            const auto own = static_cast<double>(drawn.caseValue);
            drawn.a = own;
            drawn.b = static_cast<double>(input.a) * std::fabs(own);
        }
    }
    // The product is the chance for independent inputs; the correlations, read further down, have
    // no part in it.
    double share = 1.0;
    std::size_t leastInside = 0;
    // Above every possible chance, so that the first input takes the place of the least one and
    // the message has a name to give.
    double least = 2.0;
    for (std::size_t i = 0; i < study.inputs.size(); ++i) {
        const double inside = shareInsideRange(study.inputs[i]);
        share = share * inside;
        if (inside < least) {
            least = inside;
            leastInside = i;
        }
    }
    if (!(share >= 0.5)) {
        return refuse(concat("a sample lies wholly inside its fields' ranges with a chance of ",
                             shortestDecimal(static_cast<float>(share)),
                             ", below 1/2: the distributions reach too far outside them (",
                             study.inputs[leastInside].input, " lies inside with a chance of ",
                             shortestDecimal(static_cast<float>(least)), ")"));
    }
    if (!request.correlations.empty()) {
        const std::size_t n = study.inputs.size();
        std::vector<double> matrix(n * n, 0.0);
        for (std::size_t i = 0; i < n; ++i) {
            // Ones on the diagonal and zeros elsewhere: inputs that no correlation names have no
            // tie to the others.
            matrix[(i * n) + i] = 1.0;
        }
        const auto place = [&](std::string_view name) {
            for (std::size_t i = 0; i < n; ++i) {
                if (study.inputs[i].input == name) {
                    return i;
                }
            }
            return n;
        };
        for (const InputCorrelation& correlation : request.correlations) {
            const std::string where = correlation.line > 0
                                          ? concat("line ", std::to_string(correlation.line), ": ")
                                          : std::string();
            std::int32_t column = 0;
            if (std::string problem = correlationProblem(request.inputs, correlation.a,
                                                         correlation.b, correlation.rho, column);
                !problem.empty()) {
                return refuse(concat(where, problem));
            }
            const std::size_t a = place(correlation.a);
            const std::size_t b = place(correlation.b);
            if (matrix[(a * n) + b] != 0.0) {
                return refuse(concat(where, "the pair ", correlation.a, " and ", correlation.b,
                                     " is given twice"));
            }
            // Spearman's rho of the marginals is that of the normals, whose Pearson correlation
            // is 2 sin(pi rho / 6).
            const double r =
                2.0 * std::sin((std::numbers::pi * static_cast<double>(correlation.rho)) / 6.0);
            // A rho of 0.5 gives an r of about 0.518, and a rho of 1 gives 1. Both halves are
            // filled, so the lower triangle that choleskyFactor reads is complete whichever of the
            // two inputs was listed first.
            matrix[(a * n) + b] = r;
            matrix[(b * n) + a] = r;
            // Sends the input down the factor's path in placeDraw; an input without the flag keeps
            // its independent draw.
            study.inputs[a].correlated = true;
            study.inputs[b].correlated = true;
        }
        // Pairs that are possible one by one may not be so together: three inputs with a rho of
        // -0.6 for each pair have an r of about -0.618, and the third pivot comes out near -1.
        if (const std::optional<std::size_t> failed = choleskyFactor(matrix, n)) {
            return refuse(
                concat("the rank correlations are those of no joint distribution: the "
                       "matrix of their normals is not positive definite at ",
                       study.inputs[*failed].input));
        }
        study.factor = std::move(matrix);
    }
    study.figures = request.figures;
    for (const FigureLimit& limit : request.limits) {
        if (std::string problem = limitFigureProblem(limit.figure); !problem.empty()) {
            return refuse(problem);
        }
        if (stageOfFigure(limit.figure) > fluidCase.stageCount) {
            return refuse(concat("the limit on ", limit.figure,
                                 " is on a stage the case does "
                                 "not have"));
        }
        // A limit asks for its own figure even if the request did not. This must be done before
        // figuresOf below, or the limit's column would be missing from the study's figures.
        if (const std::string_view ask = askOf(limit.figure); !ask.empty()) {
            study.figures.ask(ask);
        }
    }
    study.limits = request.limits;
    study.studyFigures = figuresOf(fluidCase, study.figures);
    resolved.study = std::move(study);
    return resolved;
}

SampleRange shardOf(std::int64_t samples, std::int64_t shard, std::int64_t shards) {
    if (shards < 1 || shards > kMaxShards || shard < 0 || shard >= shards || samples < 0
        || samples > kMaxUncertaintySamples) {
        throw std::invalid_argument(concat("shard ", std::to_string(shard), " of ",
                                           std::to_string(shards), " is no shard"));
    }
    // floor(k n / N) as k floor(n / N) + floor(k (n mod N) / N), whose products fit in 64 bits.
    const std::int64_t whole = samples / shards;
    const std::int64_t rest = samples % shards;
    // For 10 samples in 3 shards whole is 3 and rest is 1, so the bounds are 0, 3, 6 and 10. A
    // shard ends where the next begins, so no sample is lost or run twice; with more shards than
    // samples some are empty.
    const auto at = [&](std::int64_t k) { return (k * whole) + ((k * rest) / shards); };
    return {at(shard), at(shard + 1)};
}

std::vector<float> drawSample(const UncertaintyStudy& study, std::int64_t index,
                              std::int32_t* redraws) {
    std::int32_t count = 0;
    // The same draw that evaluateSample makes for this index, without running the train.
    const FluidCase drawn = drawCase(study, index, count);
    if (redraws != nullptr) {
        *redraws = count;
    }
    return inputsOf(study, drawn);
}

FluidCase sampleCase(const UncertaintyStudy& study, std::int64_t index) {
    std::int32_t redraws = 0;
    return drawCase(study, index, redraws);
}

// Reads the study and changes none of it, so the threads of runUncertainty share one study and
// each sample comes out the same on whichever thread it runs.
UncertaintySample evaluateSample(const UncertaintyStudy& study, std::int64_t index) {
    UncertaintySample sample;
    sample.index = index;
    const FluidCase drawn = drawCase(study, index, sample.redraws);
    sample.inputs = inputsOf(study, drawn);
    sample.evaluation = evaluate(drawn, study.figures);
    return sample;
}

bool runUncertainty(const UncertaintyStudy& study,
                    const std::function<void(const UncertaintySample&)>& take, unsigned jobs,
                    const std::function<bool()>& stopRequested) {
    const std::int64_t count = study.range.count();
    if (count <= 0) {
        return true;
    }
    jobs = jobsOrDefault(jobs);
    // No more jobs than samples, and at least one, which keeps the division below from being by
    // zero.
    jobs = static_cast<unsigned>(std::clamp<std::int64_t>(jobs, 1, count));
    // A hundred microseconds or so of trains a hand-off, as the sweep's chunks.
    constexpr std::int64_t kMostSamplesPerChunk = 32;
    const std::int64_t chunkSize = std::clamp<std::int64_t>(
        count / (static_cast<std::int64_t>(jobs) * 8), 1, kMostSamplesPerChunk);
    // Rounded up for the remainder: 10000 samples on 8 jobs give chunks of 32, of which there are
    // 313, the last holding 16.
    const auto chunkCount = static_cast<std::size_t>((count + chunkSize - 1) / chunkSize);
    return runChunksInOrder(
        {.chunkCount = chunkCount, .jobs = jobs, .windowPerJob = 64, .mostInFlight = 1024},
        [&](std::size_t chunk) {
            // Offset by the start of the range, so that a sample keeps its index in the whole
            // study and a shard draws what an undivided run would.
            return study.range.first + (static_cast<std::int64_t>(chunk) * chunkSize);
        },
        [&](std::int64_t first) {
            const std::int64_t end = std::min(first + chunkSize, study.range.end);
            std::vector<UncertaintySample> samples;
            samples.reserve(static_cast<std::size_t>(end - first));
            for (std::int64_t index = first; index < end; ++index) {
                samples.push_back(evaluateSample(study, index));
            }
            return samples;
        },
        [&](const std::vector<UncertaintySample>& samples) {
            for (const UncertaintySample& sample : samples) {
                take(sample);
            }
        },
        stopRequested);
}

std::vector<float> studyFigureValues(const UncertaintyStudy& study, const Evaluation& evaluation) {
    std::vector<float> values;
    values.reserve(study.studyFigures.size());
    for (const StudyFigure& figure : study.studyFigures) {
        // A figure that cannot be read stays NaN, whether the evaluation failed or its result has
        // too few stages. The values thus line up with study.studyFigures one for one.
        float value = std::numeric_limits<float>::quiet_NaN();
        if (evaluation.ok()) {
            if (figure.stage == 0) {
                value = caseFigures()[figure.row].read(evaluation);
            } else if (static_cast<std::size_t>(figure.stage) <= evaluation.result.stages.size()) {
                value = stageFigures()[figure.row].read(
                    EvaluatedStage{&evaluation, static_cast<std::size_t>(figure.stage - 1)});
            }
        }
        values.push_back(value);
    }
    return values;
}

SampleRow sampleRow(const UncertaintyStudy& study, const UncertaintySample& sample) {
    SampleRow row;
    row.index = sample.index;
    row.inputs = sample.inputs;
    row.ran = sample.evaluation.ok();
    // A code of 0 means the sample ran. The error is looked into only when there is one.
    row.code = sample.evaluation.ok() ? 0 : sample.evaluation.error->code();
    row.figures = studyFigureValues(study, sample.evaluation);
    row.redraws = sample.redraws;
    return row;
}

float inputQuantile(const DrawnInput& input, double p) {
    // NaN stands for a value beyond the singles. Unlike a drawn value, a percentile is not tested
    // against its field's range.
    return toSingle(valueAtUniform(input, p)).value_or(std::numeric_limits<float>::quiet_NaN());
}

Tornado uncertaintyTornado(const UncertaintyStudy& study, unsigned jobs) {
    Tornado tornado;
    const std::span<const CaseField> fields = caseFields();
    const std::size_t n = study.inputs.size();
    // Case 0 has every input at its median; case 2k + 1 input k at its 10th percentile, 2k + 2
    // at its 90th.
    std::vector<float> medians;
    medians.reserve(n);
    // Worked out once, since each case of the tornado starts from them.
    for (const DrawnInput& input : study.inputs) {
        medians.push_back(inputQuantile(input, 0.5));
    }
    const auto caseOf = [&](std::size_t at) {
        FluidCase drawn = study.fluidCase;
        for (std::size_t i = 0; i < n; ++i) {
            float value = medians[i];
            // Case 3 gives (3 - 1) / 2 = 1 and is odd, so input 1 goes to its 10th percentile;
            // case 4 gives 1 as well and is even, so it goes to the 90th. The others stay at their
            // medians, and the correlations play no part.
            if (at > 0 && (at - 1) / 2 == i) {
                value = inputQuantile(study.inputs[i], at % 2 == 1 ? 0.1 : 0.9);
            }
            fields[study.inputs[i].field].write(drawn, static_cast<double>(value));
        }
        if (study.normalise) {
            normalise(study.fluidCase, drawn);
        }
        return drawn;
    };
    const std::size_t count = (2 * n) + 1;
    std::vector<Evaluation> evaluations;
    evaluations.reserve(count);
    // Each case is a chunk of its own. The results are taken in order, so evaluations[at] belongs
    // to case at, on which the indexing below depends.
    runChunksInOrder(
        {.chunkCount = count, .jobs = jobsOrDefault(jobs)}, [](std::size_t at) { return at; },
        [&](std::size_t at) { return evaluate(caseOf(at), study.figures); },
        [&](Evaluation&& evaluation) { evaluations.push_back(std::move(evaluation)); });
    // Read from the case and not copied from medians, so that a rescaled fraction shows the value
    // the train was run with.
    tornado.medians = inputsOf(study, caseOf(0));
    tornado.atMedians = std::move(evaluations[0]);
    for (std::size_t i = 0; i < n; ++i) {
        TornadoBar& bar = tornado.bars.emplace_back();
        bar.input = study.inputs[i].input;
        const std::size_t field = study.inputs[i].field;
        // The case is built again to read its input as it was run, after any rescaling. The same
        // arithmetic on the same study gives the same value.
        bar.low = static_cast<float>(fields[field].read(caseOf((2 * i) + 1)));
        bar.high = static_cast<float>(fields[field].read(caseOf((2 * i) + 2)));
        bar.atLow = std::move(evaluations[(2 * i) + 1]);
        bar.atHigh = std::move(evaluations[(2 * i) + 2]);
    }
    return tornado;
}

}  // namespace sepflash
