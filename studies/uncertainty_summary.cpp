// The summary of an uncertainty study, from its samples' rows: a function of the set of rows
// alone, so that the rows of shards, in any order, give the whole run's summary to the bit.

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <sepflash/sepflash.hpp>

#include "core/concat.hpp"

namespace sepflash {

namespace {

// Turns the sample rows of an uncertainty study into statistics for each figure, the share of
// samples that meet each limit, and rank correlations between inputs and figures. Rows are
// appended by add to parallel arrays in arrival order; summary leaves those arrays as they are and
// works through lists of row positions sorted by sample index. One such list for each figure,
// holding the rows where it has a value, feeds the statistics, the limit shares and the
// correlations alike, so it is built before them. Warnings on redrawn and faulted samples come
// last, from totals counted at the start.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The normal quantile at 0.975: a 95 % interval's half-width in standard errors.
constexpr double kZ95 = 1.959963984540054;

// numpy's default percentile of sorted values: at h = (n - 1) q, the values either side
// interpolated by its lerp, from the lower for a fraction below 1/2 and from the upper above.
double percentile(const std::vector<double>& sorted, double q) {
    // The values must be sorted and not empty, since with none h would be negative and its cast to
    // an index meaningless; summary skips empty figures first. For 10, 20, 30, 40, 50 and q = 0.9,
    // h is 3.6, so a is 40, b is 50, t is 0.6 and the result is 50 - 10 * 0.4 = 46.
    const auto n = static_cast<double>(sorted.size());
    const double h = (n - 1.0) * q;
    const double below = std::floor(h);
    const auto lower = static_cast<std::size_t>(below);
    // No upper neighbour exists here: a single value is every percentile of itself, and q = 1
    // lands on the last value.
    if (lower + 1 >= sorted.size()) {
        return sorted.back();
    }
    const double a = sorted[lower];
    const double b = sorted[lower + 1];
    const double t = h - below;
    const double difference = b - a;
    return t >= 0.5 ? b - (difference * (1.0 - t)) : a + (difference * t);
}

// Average ranks from 1 of the values, ties sharing the mean of their ranks.
std::vector<double> ranksOf(const std::vector<double>& values) {
    // Sorts positions rather than values, so each rank can be written back to the place its value
    // came from. The values 3, 1, 3 give the order 1, 0, 2 and the ranks 2.5, 1, 2.5.
    std::vector<std::size_t> order(values.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return values[x] < values[y]; });
    std::vector<double> ranks(values.size());
    for (std::size_t start = 0; start < order.size();) {
        std::size_t end = start + 1;
        // Extends the run over all values equal to its first; end stops one past the tie, and the
        // next run starts there.
        while (end < order.size() && values[order[end]] == values[order[start]]) {
            ++end;
        }
        // Ranks start + 1 .. end: their mean is a whole number or a half, exact in double.
        const double rank = static_cast<double>(start + 1 + end) / 2.0;
        for (std::size_t k = start; k < end; ++k) {
            ranks[order[k]] = rank;
        }
        start = end;
    }
    return ranks;
}

// Pearson's correlation of two series, sums in order; NaN where either is constant.
double correlation(const std::vector<double>& x, const std::vector<double>& y) {
    // The series must be of equal length, paired by position. Summary passes ranks here instead of
    // raw values, which makes the result Spearman's rank correlation.
    const auto n = static_cast<double>(x.size());
    double sumX = 0.0;
    double sumY = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sumX = sumX + x[i];
        sumY = sumY + y[i];
    }
    const double meanX = sumX / n;
    const double meanY = sumY / n;
    double xy = 0.0;
    double xx = 0.0;
    double yy = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double dx = x[i] - meanX;
        const double dy = y[i] - meanY;
        xy = xy + (dx * dy);
        xx = xx + (dx * dx);
        yy = yy + (dy * dy);
    }
    // Written as a negation so that a NaN sum fails the test too, along with the zero sum of a
    // constant series that would otherwise divide zero by zero.
    if (!(xx > 0.0 && yy > 0.0)) {
        return kNaN;
    }
    return xy / std::sqrt(xx * yy);
}

void addDoubt(std::vector<Warning>& warnings, std::string_view code, std::string text) {
    warnings.push_back({WarningAbout::study, std::string(code), "uncertainty", std::move(text)});
}

std::string samplesText(std::int64_t count) {
    return concat(std::to_string(count), count == 1 ? " sample" : " samples");
}

}  // namespace

// The lengths of the two name lists fix the width of every row: add checks rows against them, and
// summary uses them as strides into the flat value arrays.
UncertaintyAccumulator::UncertaintyAccumulator(std::vector<std::string> inputs,
                                               std::vector<std::string> figures,
                                               std::vector<FigureLimit> limits)
    : inputs_(std::move(inputs)), figures_(std::move(figures)), limits_(std::move(limits)) {}

// Takes the names in the study's own order, which is therefore the order the values in each row
// must follow.
UncertaintyAccumulator::UncertaintyAccumulator(const UncertaintyStudy& study)
    : limits_(study.limits) {
    for (const DrawnInput& input : study.inputs) {
        inputs_.push_back(input.input);
    }
    for (const StudyFigure& figure : study.studyFigures) {
        figures_.push_back(figure.name);
    }
}

void UncertaintyAccumulator::add(const SampleRow& row) {
    // Checked before anything is stored, so a rejected row leaves the arrays unchanged and still
    // in step with one another.
    if (row.inputs.size() != inputs_.size() || row.figures.size() != figures_.size()) {
        throw std::invalid_argument(concat(
            "sample ", std::to_string(row.index), " has ", std::to_string(row.inputs.size()),
            " inputs and ", std::to_string(row.figures.size()), " figures where the study has ",
            std::to_string(inputs_.size()), " and ", std::to_string(figures_.size())));
    }
    indices_.push_back(row.index);
    // Values of all rows lie end to end: row r has its inputs from r * inputs_.size() on, and its
    // figures likewise. One value too many or too few would shift every later row.
    inputValues_.insert(inputValues_.end(), row.inputs.begin(), row.inputs.end());
    figureValues_.insert(figureValues_.end(), row.figures.begin(), row.figures.end());
    codes_.push_back(row.code);
    ran_.push_back(row.ran ? 1 : 0);
    redraws_.push_back(row.redraws);
}

UncertaintySummary UncertaintyAccumulator::summary() const {
    UncertaintySummary summary;
    summary.inputs = inputs_;
    // Every sum runs in sample order, whatever order the rows came in.
    std::vector<std::size_t> order(indices_.size());
    // The order holds positions in the arrays, not sample indices. Rows that arrived with indices
    // 7, 2, 5 give the order 1, 2, 0.
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return indices_[a] < indices_[b]; });
    // After the sort equal indices are neighbours, so comparing each with the one before finds any
    // repeat, such as a shard added twice. Starting at 1 also covers no rows at all.
    for (std::size_t k = 1; k < order.size(); ++k) {
        if (indices_[order[k]] == indices_[order[k - 1]]) {
            throw std::invalid_argument(
                concat("sample ", std::to_string(indices_[order[k]]), " is given twice"));
        }
    }
    const std::size_t inputCount = inputs_.size();
    const std::size_t figureCount = figures_.size();
    const auto figureAt = [&](std::size_t row, std::size_t f) {
        return static_cast<double>(figureValues_[(row * figureCount) + f]);
    };
    const auto inputAt = [&](std::size_t row, std::size_t i) {
        return static_cast<double>(inputValues_[(row * inputCount) + i]);
    };
    // A row position, to look up indices_ and codes_ with later. As the loop runs in sample order,
    // it is the faulted sample of lowest index, whichever row arrived first.
    std::optional<std::size_t> firstFault;
    for (const std::size_t row : order) {
        ++summary.samples;
        if (ran_[row] == 0) {
            ++summary.faulted;
            if (!firstFault) {
                firstFault = row;
            }
        }
        if (redraws_[row] > 0) {
            ++summary.redrawnSamples;
            summary.redraws += redraws_[row];
        }
    }
    // The rows with a value of each figure, in sample order.
    std::vector<std::vector<std::size_t>> present(figureCount);
    for (std::size_t f = 0; f < figureCount; ++f) {
        for (const std::size_t row : order) {
            // Presence is judged by the value alone, figure by figure, so a figure's count may be
            // lower than the number of samples that ran.
            if (!std::isnan(figureAt(row, f))) {
                present[f].push_back(row);
            }
        }
    }
    for (std::size_t f = 0; f < figureCount; ++f) {
        FigureSummary& figure = summary.figures.emplace_back();
        figure.figure = figures_[f];
        figure.faulted = summary.faulted;
        figure.count = static_cast<std::int64_t>(present[f].size());
        // The figure keeps its entry, with a count of 0, so the summary's figures stay in step
        // with figures_. Going on would divide by zero and take the front of an empty vector.
        if (present[f].empty()) {
            figure.mean = figure.sd = figure.min = figure.p10 = figure.p50 = figure.p90 =
                figure.max = kNaN;
            continue;
        }
        std::vector<double> values;
        values.reserve(present[f].size());
        // Mean and squares are summed before the values are sorted below: floating-point addition
        // depends on its order, so sorting first could change the last bits.
        double sum = 0.0;
        for (const std::size_t row : present[f]) {
            values.push_back(figureAt(row, f));
            sum = sum + values.back();
        }
        const auto n = static_cast<double>(values.size());
        figure.mean = sum / n;
        double squares = 0.0;
        for (const double value : values) {
            squares = squares + ((value - figure.mean) * (value - figure.mean));
        }
        // The sample standard deviation, with n - 1 as divisor, which a single value leaves at
        // zero.
        figure.sd = values.size() > 1 ? std::sqrt(squares / (n - 1.0)) : kNaN;
        std::sort(values.begin(), values.end());
        figure.min = values.front();
        figure.max = values.back();
        figure.p10 = percentile(values, 0.1);
        figure.p50 = percentile(values, 0.5);
        figure.p90 = percentile(values, 0.9);
    }
    for (const FigureLimit& limit : limits_) {
        // Limits refer to figures by name; the position found is what indexes present and the row
        // values.
        const auto found = std::find(figures_.begin(), figures_.end(), limit.figure);
        if (found == figures_.end()) {
            throw std::invalid_argument(
                concat("the limit on ", limit.figure, " is on no figure of the study"));
        }
        const auto f = static_cast<std::size_t>(found - figures_.begin());
        LimitShare& share = summary.limits.emplace_back();
        share.limit = limit;
        const auto bound = static_cast<double>(limit.bound);
        for (const std::size_t row : present[f]) {
            const double value = figureAt(row, f);
            // Both directions include the bound itself, so a value equal to it meets the limit.
            if (limit.atMost ? value <= bound : value >= bound) {
                ++share.met;
            }
        }
        share.count = static_cast<std::int64_t>(present[f].size());
        if (share.count == 0) {
            share.share = share.low = share.high = kNaN;
            continue;
        }
        // Wilson's score interval: the shares p whose z test against the observed share passes.
        const auto n = static_cast<double>(share.count);
        const double p = static_cast<double>(share.met) / n;
        // With 8 of 10 met, p is 0.8 and z2 about 3.84, giving a centre near 0.717 and a
        // half-width near 0.227: the interval runs from about 0.490 to 0.943, not symmetric about
        // p.
        const double z2 = kZ95 * kZ95;
        const double centre = (p + (z2 / (2.0 * n))) / (1.0 + (z2 / n));
        const double half =
            (kZ95 / (1.0 + (z2 / n))) * std::sqrt(((p * (1.0 - p)) / n) + (z2 / (4.0 * n * n)));
        share.share = p;
        // With none or all met, one end is exactly 0 or 1 in theory; the clamps keep rounding from
        // carrying it outside.
        share.low = std::max(0.0, centre - half);
        share.high = std::min(1.0, centre + half);
    }
    // The inputs' ranks over each set of rows a figure has values for: one set, mostly.
    summary.sensitivity.assign(inputCount * figureCount, kNaN);
    std::map<std::vector<std::size_t>, std::vector<std::vector<double>>> inputRanks;
    for (std::size_t f = 0; f < figureCount; ++f) {
        if (present[f].size() < 2) {
            continue;
        }
        // Keyed by the list of rows itself, so figures present in the same samples share one
        // ranking of the inputs. Ranks over a different set would not pair with the figure's.
        auto [place, fresh] = inputRanks.try_emplace(present[f]);
        if (fresh) {
            for (std::size_t i = 0; i < inputCount; ++i) {
                std::vector<double> values;
                values.reserve(present[f].size());
                for (const std::size_t row : present[f]) {
                    values.push_back(inputAt(row, i));
                }
                // Appended in input order, so that second[i] below is input i.
                place->second.push_back(ranksOf(values));
            }
        }
        std::vector<double> values;
        values.reserve(present[f].size());
        for (const std::size_t row : present[f]) {
            values.push_back(figureAt(row, f));
        }
        const std::vector<double> ranks = ranksOf(values);
        for (std::size_t i = 0; i < inputCount; ++i) {
            summary.sensitivity[(i * figureCount) + f] = correlation(place->second[i], ranks);
        }
    }
    if (summary.redrawnSamples > 0) {
        addDoubt(
            summary.warnings, warning_code::kSamplesRedrawn,
            concat(std::to_string(summary.redrawnSamples), " of the ", samplesText(summary.samples),
                   " were drawn again (", std::to_string(summary.redraws),
                   " draws in all) for a value outside its field's range: the inputs' "
                   "distributions are cut there, and their means and spreads are not those "
                   "given"));
    }
    // Set exactly when at least one sample faulted, so the lookups below have a row to refer to.
    if (firstFault) {
        addDoubt(summary.warnings, warning_code::kSamplesFaulted,
                 concat(std::to_string(summary.faulted), " of the ", samplesText(summary.samples),
                        " met a fault and have no figures (the first, sample ",
                        std::to_string(indices_[*firstFault]), ", error code ",
                        std::to_string(codes_[*firstFault]), "): the summary is of the others"));
    }
    return summary;
}

}  // namespace sepflash
