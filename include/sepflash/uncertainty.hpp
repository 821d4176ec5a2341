#pragma once

// The uncertainty study: a Monte Carlo of a case whose inputs are drawn from distributions, the
// summary of its figures (mean, spread, percentiles), the share of samples that meet limits, the
// rank correlation of each input with each figure, and the tornado of the inputs one at a time.
//
// Part of <sepflash/sepflash.hpp>, which includes it after the types it uses; include that.
//
// Reproducible to the bit: sample i's inputs depend on the seed and on i alone, so a run gives
// the same samples on any number of threads, in any shard of the sample range, and on any
// machine. Each input's draw starts from one block of the Philox4x64-10 counter-based generator,
// keyed by (seed, 0), at the counter (i, the input's place among the inputs, the redraw count, 0):
// the top 52 bits of the block's first word w give the uniform
//
//     u = ((w >> 12) + 0.5) / 2^52,
//
// every value of which is exact, lies strictly inside (0, 1), and has 1 - u among the values
// too. A normal, lognormal or relative input takes the standard normal z at u (the inverse of
// the normal distribution function) and is mean + sd z, median exp(sd z), or value + (rel |value|)
// z; a uniform or triangular input is the inverse of its distribution function at u. The
// arithmetic is double throughout, without fused multiply-adds or wider intermediates, and each
// value is then rounded to the single an answer of that value would give (the nearest single,
// +0 below the smallest normal single).
//
// With correlations, the Gaussian copula: each Spearman rank correlation rho of two inputs
// becomes the correlation 2 sin(pi rho / 6) of their normals, the inputs' matrix of these is
// factored (Cholesky, L L^T), and each sample's independent normals z become y = L z, summed in
// the inputs' order. A normal-family input then takes y for its z; a uniform or triangular one,
// named in the correlations, takes its inverse distribution function at Phi(y) (from the upper
// tail's side for y > 0, where Phi(y) would round to 1). Inputs no correlation names are drawn
// as without the copula.
//
// A sample with a drawn value outside its field's range (a mole fraction below 0, a pressure at
// or below 0, a temperature at or below absolute zero, a molecular weight or gravity at or below
// 0, a value beyond a single) is drawn again whole, every input at the next redraw count, so the
// inputs keep their correlations; the redraws are counted. With normalise, the twelve mole
// fractions of the drawn case are then rescaled to the case's own sum.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sepflash {

// The most samples a study runs: the index of every one fits in a double exactly, and a study
// holds a single's worth of figures a sample.
inline constexpr std::int64_t kMaxUncertaintySamples = std::int64_t{1} << 40;
// The most shards a study's range is cut into.
inline constexpr std::int64_t kMaxShards = std::int64_t{1} << 31;
// A sample drawn again this many times stops the run. The resolver demands that the product of
// the inputs' chances of a draw inside their ranges be 1/2 at least, so that a sample is drawn
// again about once at most, and this many times never.
inline constexpr std::int32_t kMostRedraws = 1000;

enum class Distribution : std::uint8_t {
    uniform,     // a low, b high
    triangular,  // a low, b mode, c high
    normal,      // a mean, b standard deviation
    lognormal,   // a median, b standard deviation of the natural logarithm
    relative,    // a relative standard deviation: normal about the case's own value (0 stays 0)
};

// "uniform", "triangular", "normal", "lognormal", "relative"; and the one of that name.
SEPFLASH_API std::string_view distributionName(Distribution distribution);
SEPFLASH_API std::optional<Distribution> findDistribution(std::string_view name);
// How many of a, b and c it takes: 2, 3, 2, 2, 1.
SEPFLASH_API int parameterCount(Distribution distribution);

// One uncertain input: a case field by its schema name and its distribution. The parameters are
// in field units (a relative standard deviation is a plain fraction: 0.02 for 2 %); those the
// distribution does not take are 0. A file's values are the singles the case reader reads.
struct UncertainInput {
    std::string input;  // "methane", "stage_1_pressure"
    Distribution distribution = Distribution::normal;
    float a = 0;
    float b = 0;
    float c = 0;
    std::int32_t line = 0;  // of the inputs' file, for the messages; 0 when made otherwise
};

// Two inputs' Spearman rank correlation, in (-1, 1).
struct InputCorrelation {
    std::string a;
    std::string b;
    float rho = 0;
    std::int32_t line = 0;
};

// A file read: its rows, or the first problem ("line 3, column 2 (distribution): 'gamma' is no
// distribution: ..."), as parseSeparatorTests words its problems.
struct ParsedUncertainInputs {
    std::vector<UncertainInput> inputs;
    std::string error;
    std::int32_t errorLine = 0;    // counted from 1
    std::int32_t errorColumn = 0;  // counted from 1; 0 when the problem is the whole line's
};
struct ParsedCorrelations {
    std::vector<InputCorrelation> correlations;
    std::string error;
    std::int32_t errorLine = 0;
    std::int32_t errorColumn = 0;
};

// Reads the inputs' file: CSV (RFC 4180, lines ending in CR LF or LF, a UTF-8 byte order mark
// allowed) with the header exactly input,distribution,a,b,c and one row per input. Each input is a
// field of the case other than stage_count, given once, and a stage's field one of the case's
// stages. Each value reads as the case reader reads an answer; the values a distribution does
// not take are empty. A uniform's or a triangular's low lies below its high (a triangular's
// mode between them), a standard deviation is above 0, and a lognormal's median too.
SEPFLASH_API ParsedUncertainInputs parseUncertainInputs(std::string_view csv,
                                                        const FluidCase& fluidCase);
// Reads correlations: the header exactly input_a,input_b,rho; each input one of the study's, not
// both the same, and no pair twice (in either order).
SEPFLASH_API ParsedCorrelations parseCorrelations(std::string_view csv,
                                                  std::span<const UncertainInput> inputs);

// A limit on a figure: "true_vapor_pressure<=10", ">=" for a lowest value.
struct FigureLimit {
    std::string figure;  // a case figure's name, or a stage figure's as "stage_2_liquid_density"
    bool atMost = true;  // <=; false: >=
    float bound = 0;     // in field units, the single the case reader reads
};
struct ParsedLimit {
    std::optional<FigureLimit> limit;
    std::string error;  // empty when the limit is good
};
// The figure must be one of the figure table's (or stage_N_ and a stage figure's name); the
// bound reads as an answer. Blanks around the parts are passed over.
SEPFLASH_API ParsedLimit parseFigureLimit(std::string_view text);
// "true_vapor_pressure<=10", with the bound's shortest decimal.
SEPFLASH_API std::string limitText(const FigureLimit& limit);

// The samples of shard k of shards: floor(k n / shards) up to floor((k + 1) n / shards), the
// end not included. Shards 0 .. shards - 1 cover 0 .. n - 1 once each, in order. Throws
// std::invalid_argument for a shard that is not one of 1 .. kMaxShards shards.
struct SampleRange {
    std::int64_t first = 0;
    std::int64_t end = 0;  // one past the last
    std::int64_t count() const { return end - first; }
};
SEPFLASH_API SampleRange shardOf(std::int64_t samples, std::int64_t shard, std::int64_t shards);

// A study as asked for.
struct UncertaintyRequest {
    FluidCase fluidCase;
    std::vector<UncertainInput> inputs;
    std::vector<InputCorrelation> correlations;
    std::int64_t samples = 0;  // n, 1 .. kMaxUncertaintySamples
    std::uint64_t seed = 0;
    bool normalise = false;
    // The samples to run, of 0 .. samples - 1; unset: all of them.
    std::optional<SampleRange> range;
    // The figures each sample works out beyond the five answers; those the limits are on are
    // added. The case's own warnings are each sample's (a drawn composition that does not add
    // up), so inputWarnings is kept as given.
    Wanted figures;
    std::vector<FigureLimit> limits;
};

// An input as drawn: its field (its place in caseFields()) and the parameters of its
// distribution, a relative one made normal about the case's value.
struct DrawnInput {
    std::string input;
    std::size_t field = 0;  // in caseFields()
    Distribution distribution = Distribution::normal;
    // uniform: low, high; triangular: low, mode, high; normal and relative: mean, sd;
    // lognormal: median, sd of the logarithm.
    double a = 0;
    double b = 0;
    double c = 0;
    float caseValue = 0;  // the field's value in the case
    bool correlated = false;
};

// A figure of the study: a case figure, or a stage's figure.
struct StudyFigure {
    std::string name;        // the batch's column name: "true_vapor_pressure", "stage_1_..."
    std::size_t row = 0;     // in caseFigures(), or in stageFigures() for a stage's
    std::int32_t stage = 0;  // from 1 for a stage's figure; 0 for a case figure
};

// A request judged against its case: everything a sample needs.
struct UncertaintyStudy {
    FluidCase fluidCase;
    std::vector<DrawnInput> inputs;
    // The Cholesky factor of the normals' correlations, inputs.size() squared, row by row (the
    // lower triangle); empty without correlations.
    std::vector<double> factor;
    std::int64_t samples = 0;
    SampleRange range;
    std::uint64_t seed = 0;
    bool normalise = false;
    Wanted figures;
    std::vector<StudyFigure> studyFigures;  // in the order of the batch's columns
    std::vector<FigureLimit> limits;
};

struct ResolvedUncertainty {
    std::optional<UncertaintyStudy> study;
    std::string error;  // empty when the study is good; else one line naming the problem
};

// Judges the request whole: the case's stage count, each input (as parseUncertainInputs does,
// for inputs made by a program), each correlation, the factor (a matrix that is not positive
// definite names the input at which the factorisation fails), the sample count and range, each
// limit's figure, and the inputs' chances of a draw inside their fields' ranges (their product
// 1/2 at least).
SEPFLASH_API ResolvedUncertainty resolveUncertainty(const UncertaintyRequest& request);

// Sample index's drawn inputs, in the inputs' order, as the singles its case holds (after
// normalisation); *redraws, when given, is how many times it was drawn again. Throws
// std::runtime_error for a sample drawn again kMostRedraws times.
SEPFLASH_API std::vector<float> drawSample(const UncertaintyStudy& study, std::int64_t index,
                                           std::int32_t* redraws = nullptr);
// The case of sample index: the study's case with the drawn inputs (normalised when asked for).
// A program run on that case gives the sample's figures bit for bit.
SEPFLASH_API FluidCase sampleCase(const UncertaintyStudy& study, std::int64_t index);

struct UncertaintySample {
    std::int64_t index = 0;
    std::vector<float> inputs;  // in the inputs' order, as the case holds them
    std::int32_t redraws = 0;
    // The train of the sample's case with the study's figures and warnings, or its fault.
    Evaluation evaluation;
};

// Draws and evaluates one sample.
SEPFLASH_API UncertaintySample evaluateSample(const UncertaintyStudy& study, std::int64_t index);

// Runs the samples of study.range and hands each to take in index order on the calling thread:
// with jobs above 1 (0: one a core) that many threads work ahead in chunks, and take sees the
// very samples of a run on one thread. An exception from take stops the threads and passes on;
// stopRequested, as runChunksInOrder asks it. Returns false when it stopped early.
SEPFLASH_API bool runUncertainty(const UncertaintyStudy& study,
                                 const std::function<void(const UncertaintySample&)>& take,
                                 unsigned jobs = 1,
                                 const std::function<bool()>& stopRequested = {});

// The study's figures of an evaluation, in the order of study.studyFigures: NaN where there is
// none (after a fault, or a figure that could not be had).
SEPFLASH_API std::vector<float> studyFigureValues(const UncertaintyStudy& study,
                                                  const Evaluation& evaluation);

// ---------------------------------------------------------------------------------------------
// The summary, from rows as a samples file holds them, so that the shards' files give the whole
// run's summary.

// A samples file that is to give the whole run's doubts when merged holds the redraws too.
struct SampleRow {
    std::int64_t index = 0;
    std::vector<float> inputs;
    bool ran = true;             // false: the train met a fault, and the figures are NaN
    std::uint16_t code = 0;      // the fault's error code
    std::vector<float> figures;  // NaN where there is none
    std::int32_t redraws = 0;
};
// A sample as a row.
SEPFLASH_API SampleRow sampleRow(const UncertaintyStudy& study, const UncertaintySample& sample);

// Statistics over the samples with a value of the figure. Percentiles by numpy's default
// (linear) rule in double: of the sorted values x, at h = (n - 1) q, the x either side of h
// interpolated as numpy does. p10 is the 10th percentile, the low value (the reserves
// convention calls it P90). sd is the sample standard deviation (divisor n - 1; NaN for one
// value). Sums run in sample order.
struct FigureSummary {
    std::string figure;
    std::int64_t count = 0;    // samples with a value
    std::int64_t faulted = 0;  // samples whose train met a fault
    double mean = 0;
    double sd = 0;
    double min = 0;
    double p10 = 0;
    double p50 = 0;
    double p90 = 0;
    double max = 0;
};

// The share of the samples with a value of the figure that meet the limit, with its 95 %
// Wilson score interval (NaN for none).
struct LimitShare {
    FigureLimit limit;
    std::int64_t met = 0;
    std::int64_t count = 0;
    double share = 0;
    double low = 0;
    double high = 0;
};

struct UncertaintySummary {
    std::int64_t samples = 0;
    std::int64_t faulted = 0;
    std::int64_t redrawnSamples = 0;  // drawn again once or more
    std::int64_t redraws = 0;         // in all
    std::vector<std::string> inputs;
    std::vector<FigureSummary> figures;
    std::vector<LimitShare> limits;
    // Spearman's rank correlation of each input with each figure, over the samples with a value
    // of the figure (ties given their average rank): inputs.size() by figures.size(), input by
    // input. NaN where either is constant.
    std::vector<double> sensitivity;
    // The study's doubts: samples drawn again (samples-redrawn), samples whose train met a fault
    // (samples-faulted).
    std::vector<Warning> warnings;

    double sensitivityOf(std::size_t input, std::size_t figure) const {
        return sensitivity[(input * figures.size()) + figure];
    }
};

// Takes rows in any order, each sample once, and gives the summary of those taken: a function
// of the set of rows alone, so the rows of shards give the whole run's summary to the bit.
class SEPFLASH_API UncertaintyAccumulator {
public:
    UncertaintyAccumulator(std::vector<std::string> inputs, std::vector<std::string> figures,
                           std::vector<FigureLimit> limits);
    explicit UncertaintyAccumulator(const UncertaintyStudy& study);

    // Throws std::invalid_argument for a row whose sizes are not the accumulator's.
    void add(const SampleRow& row);
    std::int64_t rowCount() const { return static_cast<std::int64_t>(indices_.size()); }
    // Throws std::invalid_argument where a sample was given twice or a limit names no figure.
    UncertaintySummary summary() const;

private:
    std::vector<std::string> inputs_;
    std::vector<std::string> figures_;
    std::vector<FigureLimit> limits_;
    std::vector<std::int64_t> indices_;
    std::vector<float> inputValues_;   // row by row
    std::vector<float> figureValues_;  // row by row
    std::vector<std::uint16_t> codes_;
    std::vector<std::uint8_t> ran_;
    std::vector<std::int32_t> redraws_;
};

// ---------------------------------------------------------------------------------------------
// The tornado: each input at the 10th and at the 90th percentile of its own distribution, every
// other input at its median (normalised when the study is), two trains an input.

struct TornadoBar {
    std::string input;
    float low = 0;   // the input's 10th percentile, as the case holds it
    float high = 0;  // its 90th
    Evaluation atLow;
    Evaluation atHigh;
};

struct Tornado {
    std::vector<float> medians;  // every input's median, as the case holds it
    Evaluation atMedians;
    std::vector<TornadoBar> bars;  // in the inputs' order
};

// The value of input at probability p of its own distribution, as a single (before any
// normalisation).
SEPFLASH_API float inputQuantile(const DrawnInput& input, double p);
// With jobs above 1, the trains run on that many threads; the result is the same.
SEPFLASH_API Tornado uncertaintyTornado(const UncertaintyStudy& study, unsigned jobs = 1);

}  // namespace sepflash
