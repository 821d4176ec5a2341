// The uncertainty study: its files, draws that depend on the seed and the index alone, the
// distributions and the copula they follow, faulting samples, and a summary that is the same
// however the rows were split.

#include <gtest/gtest.h>

#include <Random123/philox.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

#include <sepflash/sepflash.hpp>

namespace sepflash {
namespace {

FluidCase exampleCase(const char* name) {
    return readCaseFile(std::string(SEPFLASH_EXAMPLES_DIR) + "/" + name);
}

UncertaintyStudy studyOf(const UncertaintyRequest& request) {
    const ResolvedUncertainty resolved = resolveUncertainty(request);
    EXPECT_EQ(resolved.error, "");
    return *resolved.study;
}

std::vector<UncertainInput> inputsOf(std::string_view csv, const FluidCase& fluidCase) {
    const ParsedUncertainInputs parsed = parseUncertainInputs(csv, fluidCase);
    EXPECT_EQ(parsed.error, "");
    return parsed.inputs;
}

std::vector<std::uint32_t> bitsOf(const std::vector<float>& values) {
    std::vector<std::uint32_t> bits;
    bits.reserve(values.size());
    for (const float value : values) {
        bits.push_back(std::bit_cast<std::uint32_t>(value));
    }
    return bits;
}

std::vector<std::uint64_t> bitsOf(const UncertaintySummary& summary) {
    std::vector<std::uint64_t> bits;
    const auto put = [&](double value) { bits.push_back(std::bit_cast<std::uint64_t>(value)); };
    for (const FigureSummary& figure : summary.figures) {
        for (const double value :
             {figure.mean, figure.sd, figure.min, figure.p10, figure.p50, figure.p90, figure.max}) {
            put(value);
        }
        bits.push_back(static_cast<std::uint64_t>(figure.count));
        bits.push_back(static_cast<std::uint64_t>(figure.faulted));
    }
    for (const LimitShare& limit : summary.limits) {
        put(limit.share);
        put(limit.low);
        put(limit.high);
    }
    for (const double rho : summary.sensitivity) {
        put(rho);
    }
    bits.push_back(static_cast<std::uint64_t>(summary.redraws));
    return bits;
}

// A sample as the rows of a file would hold it, bit for bit.
struct Row {
    std::int64_t index;
    std::vector<std::uint32_t> inputs;
    std::vector<std::uint32_t> figures;
    std::uint16_t code;
    std::vector<std::string> warnings;
    friend bool operator==(const Row&, const Row&) = default;
};

std::vector<Row> rowsOf(const UncertaintyStudy& study, unsigned jobs) {
    std::vector<Row> rows;
    runUncertainty(
        study,
        [&](const UncertaintySample& sample) {
            const SampleRow row = sampleRow(study, sample);
            rows.push_back({row.index, bitsOf(row.inputs), bitsOf(row.figures), row.code,
                            sample.evaluation.warningTexts()});
        },
        jobs);
    return rows;
}

// The volatile oil with its composition, its heptanes plus and its first stage uncertain, the
// first two of those correlated, and every figure.
UncertaintyRequest volatileOilRequest(std::int64_t samples) {
    UncertaintyRequest request;
    request.fluidCase = exampleCase("volatile_oil.case");
    request.inputs = inputsOf(
        "input,distribution,a,b,c\n"
        "methane,relative,0.02,,\n"
        "propane,relative,0.02,,\n"
        "heptanes_plus_molecular_weight,relative,0.05,,\n"
        "heptanes_plus_specific_gravity,relative,0.01,,\n"
        "stage_1_pressure,triangular,300,500,700\n",
        request.fluidCase);
    request.correlations = {
        {"heptanes_plus_molecular_weight", "heptanes_plus_specific_gravity", 0.7f, 0}};
    request.samples = samples;
    request.seed = 42;
    request.normalise = true;
    request.figures.ask("tvp").ask("stage_figures");
    request.limits = {*parseFigureLimit("true_vapor_pressure<=10").limit};
    return request;
}

TEST(UncertainInputsFile, ReadsEveryDistributionWithAMarkQuotesAndCrLf) {
    const FluidCase fluid = exampleCase("worked.case");
    const ParsedUncertainInputs parsed = parseUncertainInputs(
        "\xEF\xBB\xBFinput,distribution,a,b,c\r\n"
        "methane,uniform,0.3,0.4,\r\n"
        "\"stage_1_pressure\",triangular,400,500,\"600\"\r\n"
        "\r\n"
        "reservoir_temperature , normal , 220 , 5 ,\r\n"
        "heptanes_plus_molecular_weight,lognormal,218,0.05,\r\n"
        "stage_2_temperature,relative,0.1,,",
        fluid);
    ASSERT_EQ(parsed.error, "");
    ASSERT_EQ(parsed.inputs.size(), 5U);
    EXPECT_EQ(parsed.inputs[1].input, "stage_1_pressure");
    EXPECT_EQ(parsed.inputs[1].distribution, Distribution::triangular);
    EXPECT_EQ(parsed.inputs[1].c, 600.0f);
    EXPECT_EQ(parsed.inputs[2].line, 5);
    EXPECT_EQ(parsed.inputs[2].a, 220.0f);
    EXPECT_EQ(parsed.inputs[4].distribution, Distribution::relative);
    EXPECT_EQ(parsed.inputs[4].a, 0.1f);
}

TEST(UncertainInputsFile, AMalformedFileNamesItsLineAndColumn) {
    struct Refused {
        std::string_view csv;
        std::int32_t line;
        std::int32_t column;
        std::string_view says;
    };
    constexpr std::string_view kHeader = "input,distribution,a,b,c\n";
    const Refused kRefused[] = {
        {"", 1, 0, "the file is empty"},
        {"input,distribution,a,b\n", 1, 5, "the header is input,distribution,a,b,c"},
        {"input,distribution,a,b,c\n", 2, 0, "no input follows the header"},
        {"methan,normal,0.3,0.01,\n", 2, 1, "'methan' is no field of a case"},
        {"stage_count,normal,2,1,\n", 2, 1, "the stage count is not drawn"},
        {"stage_3_pressure,normal,20,1,\n", 2, 1, "the case has 2 stages"},
        {"methane,normal,0.3,0.01,\nethane,uniform,0,0.1,\nmethane,normal,0.3,0.01,\n", 4, 1,
         "given twice, first on line 2"},
        {"methane,gamma,0.3,0.01,\n", 2, 2, "'gamma' is no distribution"},
        {"methane,normal,0.3,,\n", 2, 4, "a value is missing"},
        {"methane,normal,0.3,0.01,7\n", 2, 5, "a value too many"},
        {"methane,relative,0.02,0.01,\n", 2, 4, "a value too many"},
        {"methane,normal,0.3,0.0l,\n", 2, 4, "'0.0l' is not a number"},
        {"methane,uniform,0.4,0.3,\n", 2, 4, "the high is not above the low"},
        {"methane,triangular,0.3,0.5,0.4\n", 2, 4, "the mode lies outside"},
        {"methane,normal,0.3,0,\n", 2, 4, "standard deviation is not above 0"},
        {"methane,lognormal,-1,0.1,\n", 2, 3, "median of a lognormal is not above 0"},
        {"methane,relative,-0.02,,\n", 2, 3, "relative standard deviation is not above 0"},
        {"methane,normal,0.3,0.01\n", 2, 5, "the row has 4 fields where the header has 5"},
        {"methane,normal,0.3,0.01,,\n", 2, 6, "the row has 6 fields"},
        {"\"methane,normal,0.3,0.01,\n", 2, 1, "a quoted field is not closed"},
    };
    const FluidCase fluid = exampleCase("worked.case");
    for (const Refused& refused : kRefused) {
        const std::string csv = refused.csv.empty() || refused.csv.starts_with("input,")
                                    ? std::string(refused.csv)
                                    : std::string(kHeader) + std::string(refused.csv);
        SCOPED_TRACE(csv);
        const ParsedUncertainInputs parsed = parseUncertainInputs(csv, fluid);
        EXPECT_EQ(parsed.errorLine, refused.line) << parsed.error;
        EXPECT_EQ(parsed.errorColumn, refused.column) << parsed.error;
        EXPECT_NE(parsed.error.find(refused.says), std::string::npos) << parsed.error;
        EXPECT_TRUE(parsed.error.starts_with("line ")) << parsed.error;
        EXPECT_TRUE(parsed.inputs.empty());
    }
}

TEST(UncertainInputsFile, AMalformedCorrelationOrLimitIsRefused) {
    const FluidCase fluid = exampleCase("worked.case");
    const std::vector<UncertainInput> inputs = inputsOf(
        "input,distribution,a,b,c\nmethane,relative,0.02,,\npropane,relative,0.02,,\n", fluid);
    struct Refused {
        std::string_view rows;
        std::int32_t line;
        std::int32_t column;
        std::string_view says;
    };
    const Refused kRefused[] = {
        {"methane,ethane,0.5\n", 2, 2, "'ethane' is no input of the study"},
        {"methane,methane,0.5\n", 2, 2, "correlated with itself"},
        {"methane,propane,1\n", 2, 3, "strictly between -1 and 1"},
        {"methane,propane,\n", 2, 3, "a value is missing"},
        {"methane,propane,0.5\npropane,methane,0.4\n", 3, 1, "given twice, first on line 2"},
    };
    for (const Refused& refused : kRefused) {
        SCOPED_TRACE(refused.rows);
        const ParsedCorrelations parsed = parseCorrelations(
            std::string("input_a,input_b,rho\n") + std::string(refused.rows), inputs);
        EXPECT_EQ(parsed.errorLine, refused.line) << parsed.error;
        EXPECT_EQ(parsed.errorColumn, refused.column) << parsed.error;
        EXPECT_NE(parsed.error.find(refused.says), std::string::npos) << parsed.error;
    }
    const ParsedCorrelations good =
        parseCorrelations("input_a,input_b,rho\r\nmethane,propane,-0.3\r\n", inputs);
    ASSERT_EQ(good.error, "");
    EXPECT_EQ(good.correlations[0].rho, -0.3f);

    EXPECT_EQ(limitText(*parseFigureLimit(" true_vapor_pressure <= 10 ").limit),
              "true_vapor_pressure<=10");
    EXPECT_FALSE(parseFigureLimit("stage_2_gas_oil_ratio>=100").limit->atMost);
    for (const std::string_view bad : {"true_vapor_pressure<10", "tvp<=10",
                                       "true_vapor_pressure<=ten", "stage_11_gas_oil_ratio>=1"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseFigureLimit(bad).limit);
        EXPECT_NE(parseFigureLimit(bad).error, "");
    }
}

TEST(Uncertainty, ShardsCoverTheSamplesOnceInOrder) {
    for (const std::int64_t samples : {0, 1, 7, 100, 100001}) {
        for (const std::int64_t shards : {1, 3, 8, 200}) {
            std::int64_t next = 0;
            for (std::int64_t k = 0; k < shards; ++k) {
                const SampleRange range = shardOf(samples, k, shards);
                EXPECT_EQ(range.first, next);
                EXPECT_EQ(range.first, (k * samples) / shards);
                next = range.end;
            }
            EXPECT_EQ(next, samples);
        }
    }
    EXPECT_THROW(shardOf(10, 3, 3), std::invalid_argument);
}

// The uniforms are the documented ones, which another program can make again: Philox4x64-10
// keyed by (seed, 0) at the counter (sample, input, redraw, 0), the first word's top 52 bits
// and a half over 2^52; a uniform input is low + u (high - low), rounded to a single.
TEST(Uncertainty, TheUniformsAreTheDocumentedPhiloxBlocks) {
    UncertaintyRequest request;
    request.fluidCase = exampleCase("worked.case");
    request.inputs = inputsOf(
        "input,distribution,a,b,c\n"
        "methane,uniform,0.25,0.5,\n"
        "heptanes_plus_molecular_weight,uniform,200,300,\n",
        request.fluidCase);
    request.samples = 1000;
    request.seed = 0x5EEDULL << 40;
    const UncertaintyStudy study = studyOf(request);
    for (const std::int64_t index : {0, 1, 999}) {
        const std::vector<float> drawn = drawSample(study, index);
        for (std::uint64_t input = 0; input < 2; ++input) {
            const r123::Philox4x64::ctr_type counter = {
                {static_cast<std::uint64_t>(index), input, 0, 0}};
            const r123::Philox4x64::key_type key = {{request.seed, 0}};
            const std::uint64_t word = r123::Philox4x64()(counter, key)[0];
            const double u = (static_cast<double>(word >> 12U) + 0.5) * 0x1p-52;
            const double low = input == 0 ? 0.25 : 200.0;
            const double high = input == 0 ? 0.5 : 300.0;
            EXPECT_EQ(std::bit_cast<std::uint32_t>(drawn[input]),
                      std::bit_cast<std::uint32_t>(static_cast<float>(low + (u * (high - low)))))
                << index << " " << input;
        }
    }
}

// Sample i is the seed's and i's: on one thread and on eight, in shards, and evaluated alone
// from its case, every bit of every input and figure is the same.
TEST(Uncertainty, TheSamplesAreTheSameOnAnyThreadsInShardsAndAlone) {
    UncertaintyRequest request = volatileOilRequest(150);
    const UncertaintyStudy study = studyOf(request);
    const std::vector<Row> whole = rowsOf(study, 1);
    ASSERT_EQ(whole.size(), 150U);
    EXPECT_EQ(rowsOf(study, 8), whole);
    std::vector<Row> joined;
    for (std::int64_t k = 0; k < 4; ++k) {
        request.range = shardOf(request.samples, k, 4);
        const std::vector<Row> shard = rowsOf(studyOf(request), 3);
        joined.insert(joined.end(), shard.begin(), shard.end());
    }
    EXPECT_EQ(joined, whole);
    // Another seed draws other samples.
    request.range.reset();
    request.seed = 43;
    EXPECT_NE(rowsOf(studyOf(request), 1)[0].inputs, whole[0].inputs);
    for (const std::int64_t index : {0, 77, 149}) {
        const Evaluation alone = evaluate(sampleCase(study, index), study.figures);
        EXPECT_EQ(bitsOf(studyFigureValues(study, alone)), whole[index].figures);
        EXPECT_EQ(alone.warningTexts(), whole[index].warnings);
        EXPECT_EQ(bitsOf(drawSample(study, index)), whole[index].inputs);
    }
    // The composition is rescaled to the case's own sum, and each value is a normal single.
    const FluidCase drawn = sampleCase(study, 5);
    double drawnSum = 0;
    double caseSum = 0;
    for (std::size_t i = 0; i < drawn.feedComposition.size(); ++i) {
        drawnSum += static_cast<double>(drawn.feedComposition[i]);
        caseSum += static_cast<double>(study.fluidCase.feedComposition[i]);
    }
    EXPECT_NEAR(drawnSum, caseSum, 1e-6);
    EXPECT_NE(drawn.feedComposition[4], study.fluidCase.feedComposition[4]);  // ethane, not drawn
}

TEST(Uncertainty, TheSummaryIsTheSameFedWholeOrAsShardsInAnyOrder) {
    const UncertaintyStudy study = studyOf(volatileOilRequest(120));
    std::vector<SampleRow> rows;
    runUncertainty(study, [&](const UncertaintySample& s) { rows.push_back(sampleRow(study, s)); });
    UncertaintyAccumulator whole(study);
    for (const SampleRow& row : rows) {
        whole.add(row);
    }
    // The shards' files, merged in another order, by an accumulator made from the names alone.
    std::vector<std::string> inputs;
    for (const DrawnInput& input : study.inputs) {
        inputs.push_back(input.input);
    }
    std::vector<std::string> figures;
    for (const StudyFigure& figure : study.studyFigures) {
        figures.push_back(figure.name);
    }
    UncertaintyAccumulator merged(inputs, figures, study.limits);
    for (std::int64_t k = 2; k >= 0; --k) {
        const SampleRange range = shardOf(120, k, 3);
        for (std::int64_t i = range.first; i < range.end; ++i) {
            merged.add(rows[static_cast<std::size_t>(i)]);
        }
    }
    const UncertaintySummary summary = whole.summary();
    EXPECT_EQ(bitsOf(merged.summary()), bitsOf(summary));
    ASSERT_EQ(summary.limits.size(), 1U);
    EXPECT_EQ(summary.limits[0].count, 120);
    EXPECT_LE(summary.limits[0].low, summary.limits[0].share);
    EXPECT_GE(summary.limits[0].high, summary.limits[0].share);
    // The stage figures are the study's too; and a sample given twice is refused.
    EXPECT_NE(std::find(figures.begin(), figures.end(), "stage_1_gas_oil_ratio"), figures.end());
    merged.add(rows[3]);
    EXPECT_THROW(merged.summary(), std::invalid_argument);
}

// The statistics of a few rows against values worked by hand and by numpy's rule.
TEST(Uncertainty, TheSummaryFollowsNumpysPercentilesAndWilsonsInterval) {
    UncertaintyAccumulator accumulator({"x"}, {"y"}, {{"y", true, 7.0f}});
    const float ys[] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3};  // two ties of 1, 3 and 5
    for (std::int64_t i = 0; i < 10; ++i) {
        accumulator.add({i, {static_cast<float>(i)}, true, 0, {ys[i]}, 0});
    }
    accumulator.add({10, {10.0f}, false, 2100, {std::nanf("")}, 2});
    const UncertaintySummary summary = accumulator.summary();
    const FigureSummary& y = summary.figures[0];
    EXPECT_EQ(y.count, 10);
    EXPECT_EQ(y.faulted, 1);
    EXPECT_EQ(y.mean, 3.9);
    EXPECT_DOUBLE_EQ(y.sd, std::sqrt(54.9 / 9.0));
    EXPECT_EQ(y.min, 1.0);
    EXPECT_EQ(y.max, 9.0);
    // Sorted 1 1 2 3 3 4 5 5 6 9: numpy gives 1.0, 3.5 and 6.3 (h = 0.9, 4.5, 8.1).
    EXPECT_EQ(y.p10, 1.0);
    EXPECT_EQ(y.p50, 3.5);
    EXPECT_DOUBLE_EQ(y.p90, 6.3);
    // 9 of 10 at most 7: Wilson's 95 % interval is 0.5958 to 0.9821.
    EXPECT_EQ(summary.limits[0].met, 9);
    EXPECT_NEAR(summary.limits[0].low, 0.59584, 1e-5);
    EXPECT_NEAR(summary.limits[0].high, 0.98212, 1e-5);
    // Pearson's correlation of the average ranks, worked apart in Python: 0.39145378...
    EXPECT_NEAR(summary.sensitivityOf(0, 0), 0.3914537831560393, 1e-12);
    ASSERT_EQ(summary.warnings.size(), 2U);
    EXPECT_EQ(summary.warnings[0].code, "samples-redrawn");
    EXPECT_EQ(summary.warnings[1].code, "samples-faulted");
    EXPECT_NE(summary.warnings[1].text.find("sample 10, error code 2100"), std::string::npos);
}

// The sample moments of 200 000 draws of each distribution. Every bound below is one a correct
// build misses with a chance below 5e-8 at a seed taken at random, so that all of them together
// (fifteen) are missed below 1e-6:
//   - a normal's sample mean is normal: 5.5 standard errors leave 4e-8;
//   - a normal's sample variance over its own is chi-squared over n - 1, near normal with a
//     standard deviation of sqrt(2 / (n - 1)) at this n: 6 of those leave 2e-9;
//   - a bounded draw's mean and its squared deviation from the true mean obey Hoeffding,
//     P(|error| >= t) <= 2 exp(-2 n t^2 / range^2): t = range * sqrt(ln(2 / 5e-8) / (2 n));
//   - a lognormal is checked on the logarithms of its draws, which are normal;
//   - the empirical distribution function obeys Dvoretzky-Kiefer-Wolfowitz, P(sup |F_n - F| >
//     e) <= 2 exp(-2 n e^2), with the same e as Hoeffding's for a range of 1.
// Rounding each draw to a single moves it by 6e-8 of itself at most, far inside these.
TEST(Uncertainty, EachDistributionHasItsMeanAndSpread) {
    UncertaintyRequest request;
    request.fluidCase = exampleCase("worked.case");
    request.inputs = inputsOf(
        "input,distribution,a,b,c\n"
        "heptanes_plus_molecular_weight,uniform,200,250,\n"
        "stage_1_pressure,triangular,400,450,600\n"
        "reservoir_temperature,normal,200,10,\n"
        "heptanes_plus_specific_gravity,lognormal,0.85,0.05,\n"
        "stage_1_temperature,relative,0.1,,\n",
        request.fluidCase);
    request.samples = 200000;
    const UncertaintyStudy study = studyOf(request);
    const std::size_t n = 200000;
    std::vector<std::vector<double>> draws(5);
    for (std::size_t i = 0; i < n; ++i) {
        const std::vector<float> sample = drawSample(study, static_cast<std::int64_t>(i));
        for (std::size_t k = 0; k < 5; ++k) {
            const auto value = static_cast<double>(sample[k]);
            draws[k].push_back(k == 3 ? std::log(value) : value);
        }
    }
    const double e = std::sqrt(std::log(2.0 / 5e-8) / (2.0 * static_cast<double>(n)));
    const auto mean = [&](const std::vector<double>& x,
                          double about = std::numeric_limits<double>::quiet_NaN()) {
        double sum = 0;
        for (const double v : x) {
            sum += std::isnan(about) ? v : (v - about) * (v - about);
        }
        return sum / static_cast<double>(x.size());
    };
    const auto share = [&](const std::vector<double>& x, double below) {
        return static_cast<double>(
                   std::count_if(x.begin(), x.end(), [&](double v) { return v < below; }))
               / static_cast<double>(x.size());
    };
    // Uniform 200 to 250.
    EXPECT_NEAR(mean(draws[0]), 225.0, 50.0 * e);
    EXPECT_NEAR(mean(draws[0], 225.0), 2500.0 / 12.0, 625.0 * e);
    EXPECT_NEAR(share(draws[0], 210.0), 0.2, e);
    // Triangular 400, 450, 600: mean 483.33, variance (a^2+b^2+c^2-ab-ac-bc)/18 = 1805.56, and
    // F(450) = 1/4.
    EXPECT_NEAR(mean(draws[1]), 1450.0 / 3.0, 200.0 * e);
    EXPECT_NEAR(mean(draws[1], 1450.0 / 3.0), 32500.0 / 18.0, 200.0 * 200.0 * e);
    EXPECT_NEAR(share(draws[1], 450.0), 0.25, e);
    // The normal-family three: the mean and the standard deviation (of the logarithm).
    const double se = 1.0 / std::sqrt(static_cast<double>(n));
    const double varianceBound = 6.0 * std::sqrt(2.0 / static_cast<double>(n - 1));
    struct NormalCase {
        std::size_t k;
        double mean;
        double sd;
    };
    const auto ownTemperature = static_cast<double>(study.fluidCase.stageTemperature[0]);
    for (const NormalCase& c : {NormalCase{2, 200.0, 10.0}, NormalCase{3, std::log(0.85), 0.05},
                                NormalCase{4, ownTemperature, 0.1 * ownTemperature}}) {
        SCOPED_TRACE(c.k);
        EXPECT_NEAR(mean(draws[c.k]), c.mean, 5.5 * c.sd * se);
        const double sampleMean = mean(draws[c.k]);
        const double variance =
            mean(draws[c.k], sampleMean) * static_cast<double>(n) / static_cast<double>(n - 1);
        EXPECT_NEAR(variance / (c.sd * c.sd), 1.0, varianceBound);
        EXPECT_NEAR(share(draws[c.k], c.mean - c.sd), 0.15865525, e);
    }
}

// The copula reaches the rank correlations asked for, and leaves the inputs no correlation
// names independent. At 20 000 samples the rank correlation's standard error is below 0.007,
// so 0.035 is more than five of them.
TEST(Uncertainty, TheCopulaReachesTheRankCorrelations) {
    UncertaintyRequest request;
    request.fluidCase = exampleCase("worked.case");
    request.inputs = inputsOf(
        "input,distribution,a,b,c\n"
        "heptanes_plus_molecular_weight,relative,0.05,,\n"
        "heptanes_plus_specific_gravity,uniform,0.8,0.9,\n"
        "stage_1_pressure,triangular,400,450,600\n"
        "reservoir_temperature,lognormal,200,0.1,\n",
        request.fluidCase);
    request.correlations = {
        {"heptanes_plus_molecular_weight", "heptanes_plus_specific_gravity", 0.7f, 0},
        {"stage_1_pressure", "heptanes_plus_molecular_weight", -0.4f, 0}};
    request.samples = 20000;
    const UncertaintyStudy study = studyOf(request);
    std::vector<std::vector<double>> ranks(4, std::vector<double>(20000));
    std::vector<std::vector<float>> draws;
    for (std::int64_t i = 0; i < 20000; ++i) {
        draws.push_back(drawSample(study, i));
    }
    for (std::size_t k = 0; k < 4; ++k) {
        std::vector<std::size_t> order(20000);
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return draws[a][k] < draws[b][k]; });
        for (std::size_t r = 0; r < order.size(); ++r) {
            ranks[k][order[r]] = static_cast<double>(r);
        }
    }
    const auto spearman = [&](std::size_t a, std::size_t b) {
        double d2 = 0;
        for (std::size_t i = 0; i < 20000; ++i) {
            d2 += (ranks[a][i] - ranks[b][i]) * (ranks[a][i] - ranks[b][i]);
        }
        const double n = 20000;
        return 1.0 - (6.0 * d2) / (n * (n * n - 1.0));
    };
    EXPECT_NEAR(spearman(0, 1), 0.7, 0.035);
    EXPECT_NEAR(spearman(2, 0), -0.4, 0.035);
    // A pair no correlation names has normals of correlation 0.
    EXPECT_NEAR(spearman(1, 2), 0.0, 0.035);
    EXPECT_NEAR(spearman(3, 0), 0.0, 0.035);
    // The marginals are kept: the uniform's draws stay inside its range.
    for (const std::vector<float>& draw : draws) {
        ASSERT_GE(draw[1], 0.8f);
        ASSERT_LE(draw[1], 0.9f);
    }
}

TEST(Uncertainty, ARequestThatCannotBeDrawnIsRefused) {
    UncertaintyRequest request;
    request.fluidCase = exampleCase("worked.case");
    request.samples = 10;
    request.inputs = inputsOf(
        "input,distribution,a,b,c\n"
        "methane,relative,0.02,,\nethane,uniform,0,0.01,\npropane,relative,0.02,,\n",
        request.fluidCase);
    // Each pair may be, but not the three: a and b alike, b and c alike, a and c opposite.
    request.correlations = {{"methane", "ethane", 0.9f, 0},
                            {"ethane", "propane", 0.9f, 0},
                            {"methane", "propane", -0.9f, 0}};
    std::string error = resolveUncertainty(request).error;
    EXPECT_NE(error.find("not positive definite at propane"), std::string::npos) << error;

    request.correlations.clear();
    request.inputs[1] = {"nitrogen", Distribution::normal, 0.0f, 0.01f, 0.0f, 0};
    request.inputs.push_back({"carbon_dioxide", Distribution::normal, -0.001f, 0.01f, 0.0f, 0});
    error = resolveUncertainty(request).error;
    EXPECT_NE(error.find("below 1/2"), std::string::npos) << error;
    EXPECT_NE(error.find("carbon_dioxide lies inside"), std::string::npos) << error;

    request.inputs.pop_back();
    request.range = SampleRange{5, 11};
    EXPECT_NE(resolveUncertainty(request).error.find("not a range"), std::string::npos);
    request.range.reset();
    request.samples = 0;
    EXPECT_NE(resolveUncertainty(request).error, "");
    request.samples = 10;
    request.limits = {{"stage_3_gas_oil_ratio", true, 100.0f}};
    EXPECT_NE(resolveUncertainty(request).error.find("a stage the case does not have"),
              std::string::npos);
}

// A draw of a negative fraction is drawn again, counted; a stage pressure drawn near 0 divides
// by zero in its sample's train, which is that sample's row and stops nothing.
TEST(Uncertainty, RedrawsAreCountedAndAFaultIsTheSamplesRowAlone) {
    UncertaintyRequest request;
    request.fluidCase = exampleCase("worked.case");
    request.inputs = inputsOf(
        "input,distribution,a,b,c\n"
        "nitrogen,normal,0.002,0.002,\n"
        "stage_2_pressure,uniform,0.001,40,\n",
        request.fluidCase);
    request.samples = 64;
    const UncertaintyStudy study = studyOf(request);
    UncertaintyAccumulator accumulator(study);
    std::int64_t faulted = 0;
    std::int64_t redraws = 0;
    runUncertainty(
        study,
        [&](const UncertaintySample& sample) {
            EXPECT_GE(sample.inputs[0], 0.0f);
            redraws += sample.redraws;
            if (!sample.evaluation.ok()) {
                ++faulted;
                EXPECT_LT(sample.inputs[1], 14.7f);
                EXPECT_TRUE(std::isnan(studyFigureValues(study, sample.evaluation)[0]));
            }
            accumulator.add(sampleRow(study, sample));
        },
        4);
    EXPECT_GT(faulted, 0);
    EXPECT_LT(faulted, 64);
    EXPECT_GT(redraws, 0);
    const UncertaintySummary summary = accumulator.summary();
    EXPECT_EQ(summary.samples, 64);
    EXPECT_EQ(summary.faulted, faulted);
    EXPECT_EQ(summary.redraws, redraws);
    EXPECT_EQ(summary.figures[0].count + summary.figures[0].faulted, 64);
    ASSERT_EQ(summary.warnings.size(), 2U);
    EXPECT_NE(summary.warnings[1].text.find("met a fault"), std::string::npos);
}

TEST(Uncertainty, TheTornadoMovesOneInputAtATime) {
    const UncertaintyStudy study = studyOf(volatileOilRequest(10));
    const Tornado tornado = uncertaintyTornado(study, 4);
    ASSERT_EQ(tornado.bars.size(), study.inputs.size());
    ASSERT_TRUE(tornado.atMedians.ok());
    // stage_1_pressure is triangular 300, 500, 700: its median 500, its percentiles
    // 300 + sqrt(0.1 * 400 * 200) and 700 - sqrt(0.1 * 400 * 200).
    const TornadoBar& pressure = tornado.bars[4];
    EXPECT_EQ(tornado.medians[4], 500.0f);
    EXPECT_FLOAT_EQ(pressure.low, 300.0f + std::sqrt(8000.0f));
    EXPECT_FLOAT_EQ(pressure.high, 700.0f - std::sqrt(8000.0f));
    EXPECT_EQ(tornado.bars[1].atLow.result.stages[0].pressure, 500.0f);
    EXPECT_EQ(pressure.atLow.result.stages[0].pressure, pressure.low);
    EXPECT_NE(pressure.atLow.result.gasOilRatio, pressure.atHigh.result.gasOilRatio);
    // The same trains on one thread.
    const Tornado single = uncertaintyTornado(study, 1);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(single.bars[2].atHigh.result.stockTankOilGravity),
              std::bit_cast<std::uint32_t>(tornado.bars[2].atHigh.result.stockTankOilGravity));
}

}  // namespace
}  // namespace sepflash
