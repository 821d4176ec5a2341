// verify-powers: compares the program's two powers, 10^e (pow10) and x^-2.45f (pow with the
// single exponent -2.45f), with the correctly rounded single value on every single input whose
// result is a normal single, on all cores.
//
// The correctly rounded value is IEEE single rounding of the exact power (to nearest, ties to
// even, on the single grid with its gradual underflow), as MPFR gives it. MPFR is slow, so each
// input is first settled by a cheap approximation of our own in double, whose relative error is
// below 2^-44 (see Approximation): when every value within 2^-40 of the approximation rounds to
// the same single, that single is the correctly rounded one. Only the inputs whose power lies
// that close to a halfway point between two singles, about one in 2^15, go to MPFR.
// --cross-check sends every input to MPFR as well and counts where the two disagree.
//
//   usage: verify-powers [--function pow10|pow-2.45|both] [--every K] [--from X --to Y]
//                        [--hardest K] [--cross-check]
//          verify-powers --show pow10|pow-2.45 X
// The last line is "N inputs, M misrounded"; the exit status is 1 if any input was misrounded
// (or, with --cross-check, if the approximation disagreed with MPFR), 2 on a usage error.

#include <mpfr.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/real.hpp"

namespace {

constexpr float kDensityExponent = -2.45f;

enum class Function { pow10, powDensity };

const char* nameOf(Function f) {
    return f == Function::pow10 ? "pow10" : "pow-2.45";
}

// Bits of a single in the order of its value (-0 just below +0), so that an interval of values
// is an interval of keys.
std::uint32_t keyOf(float v) {
    const auto bits = std::bit_cast<std::uint32_t>(v);
    return (bits & 0x80000000U) != 0 ? ~bits : (bits | 0x80000000U);
}

float valueOfKey(std::uint32_t key) {
    return std::bit_cast<float>((key & 0x80000000U) != 0 ? (key & 0x7fffffffU) : ~key);
}

// Inputs outside these can only give an overflow or a result below the smallest normal single
// (log10 of the smallest and largest normal singles are -37.9 and 38.5; x^-2.45 is normal for x
// from 2^-52.2 to 2^51.4). Subnormal inputs are no Real values and are skipped.
struct Span {
    float from;
    float to;
};
constexpr Span kPow10Span{-40.0f, 40.0f};
constexpr Span kDensitySpan{0x1p-54f, 0x1p53f};

// ---- The reference: MPFR ----------------------------------------------------------------------

// One thread's MPFR numbers. Within the exponent range of single (MPFR counts the significand
// in [1/2, 1)), mpfr_subnormalize rounds as IEEE single does, gradual underflow included; the
// range is a per-thread setting in a thread-safe MPFR, and only the rounding to single uses it,
// since the distances from halfway points lie far below the smallest single.
class Mpfr {
public:
    Mpfr() {
        mpfr_init2(single_, 24);
        mpfr_inits2(kWide, input_, density_, wide_, midpoint_, static_cast<mpfr_ptr>(nullptr));
        mpfr_set_flt(density_, kDensityExponent, MPFR_RNDN);
    }
    ~Mpfr() {
        mpfr_clears(single_, input_, density_, wide_, midpoint_, static_cast<mpfr_ptr>(nullptr));
        mpfr_free_cache();
    }
    Mpfr(const Mpfr&) = delete;
    Mpfr& operator=(const Mpfr&) = delete;

    // The correctly rounded single power, or nothing if it is not a normal single.
    std::optional<float> correct(Function f, float x) {
        mpfr_set_flt(input_, x, MPFR_RNDN);
        const mpfr_exp_t emin = mpfr_get_emin();
        const mpfr_exp_t emax = mpfr_get_emax();
        mpfr_set_emin(-148);
        mpfr_set_emax(128);
        int inexact = power(single_, f);
        inexact = mpfr_check_range(single_, inexact, MPFR_RNDN);
        mpfr_subnormalize(single_, inexact, MPFR_RNDN);
        mpfr_set_emin(emin);
        mpfr_set_emax(emax);
        if (!mpfr_number_p(single_)) {
            return std::nullopt;
        }
        const float value = mpfr_get_flt(single_, MPFR_RNDN);
        if (!(value >= FLT_MIN && value <= FLT_MAX)) {
            return std::nullopt;
        }
        return value;
    }

    // log2 of the distance of the exact power from the nearer halfway point beside the
    // correctly rounded single `rounded`, relative to the power (-62 for 2^-62 of the value).
    double boundaryDistance(Function f, float x, float rounded) {
        mpfr_set_flt(input_, x, MPFR_RNDN);
        power(wide_, f);
        double nearest = 0.0;
        for (const float neighbour :
             {std::nextafter(rounded, 0.0f), std::nextafter(rounded, kInfinity)}) {
            // Both singles are exact in double and so is their mean; past the largest single
            // the halfway point is the largest single plus half a unit in its last place.
            const double halfway =
                std::isinf(neighbour)
                    ? 0x1.ffffffp127
                    : (static_cast<double>(rounded) + static_cast<double>(neighbour)) / 2.0;
            mpfr_set_d(midpoint_, halfway, MPFR_RNDN);
            mpfr_sub(midpoint_, wide_, midpoint_, MPFR_RNDN);
            mpfr_div(midpoint_, midpoint_, wide_, MPFR_RNDN);
            const double distance = std::fabs(mpfr_get_d(midpoint_, MPFR_RNDN));
            if (nearest == 0.0 || distance < nearest) {
                nearest = distance;
            }
        }
        return nearest > 0.0 ? std::log2(nearest) : -static_cast<double>(kWide);
    }

private:
    static constexpr mpfr_prec_t kWide = 192;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    int power(mpfr_ptr result, Function f) {
        return f == Function::pow10 ? mpfr_exp10(result, input_, MPFR_RNDN)
                                    : mpfr_pow(result, input_, density_, MPFR_RNDN);
    }

    mpfr_t single_{};
    mpfr_t input_{};
    mpfr_t density_{};
    mpfr_t wide_{};
    mpfr_t midpoint_{};
};

// ---- The cheap approximation ------------------------------------------------------------------

// 2^t in double, and log2 for the density power, from tables that MPFR rounds once to double.
// It has its own tables and reduction (256 entries, centred intervals, a division), unlike the
// program's, so that the two do not share a mistake.
//
// Error, relative to the power, for 10^e: t = e log2(10) is e Lhi + e Llo with Lhi of 28 bits,
// so e Lhi is exact and e Llo is within 2^-75; r = (e Lhi - k/256) + e Llo is exact but for a
// rounding of 2^-62; 2^r is the degree-5 Taylor polynomial of exp(r ln 2), |r ln 2| <= 2^-9,
// truncated at 2^-66, evaluated within 4 units (2^-51); with the table entry and the product,
// below 2^-49. For x^y, y = -2.45f: x = 2^m u, u in [1, 2), u = c (1 + q) with c the centre of
// u's interval of 1/256, |q| <= 2^-9; log2(u) = log2(c) + log1p(q)/ln 2 within 2^-51 absolute
// (the table entry, the final sum, a degree-6 polynomial truncated at 2^-65); y m is exact and
// y log2(u) within 2.45 * 2^-51 + 2^-53 < 2^-49; with the exponential, below 2^-48.
class Approximation {
public:
    Approximation() {
        mpfr_t v;
        mpfr_init2(v, 256);
        for (int j = 0; j < kSize; ++j) {
            mpfr_set_si(v, j, MPFR_RNDN);
            mpfr_div_si(v, v, kSize, MPFR_RNDN);
            mpfr_exp2(v, v, MPFR_RNDN);
            exp2Table_[static_cast<std::size_t>(j)] = mpfr_get_d(v, MPFR_RNDN);
            mpfr_set_d(v, centre(j), MPFR_RNDN);
            mpfr_log2(v, v, MPFR_RNDN);
            log2Table_[static_cast<std::size_t>(j)] = mpfr_get_d(v, MPFR_RNDN);
        }
        mpfr_set_ui(v, 10, MPFR_RNDN);
        mpfr_log2(v, v, MPFR_RNDN);
        mpfr_t hi;
        mpfr_init2(hi, 28);
        mpfr_set(hi, v, MPFR_RNDN);
        log2TenHi_ = mpfr_get_d(hi, MPFR_RNDN);
        mpfr_sub(v, v, hi, MPFR_RNDN);
        log2TenLo_ = mpfr_get_d(v, MPFR_RNDN);
        mpfr_clears(v, hi, static_cast<mpfr_ptr>(nullptr));
    }

    double pow10(float e) const {
        const double a = static_cast<double>(e) * log2TenHi_;
        return exp2(a, static_cast<double>(e) * log2TenLo_);
    }

    double powDensity(float x) const {
        int m = 0;
        const double u = 2.0 * std::frexp(static_cast<double>(x), &m);
        m -= 1;
        const int j = static_cast<int>((u - 1.0) * kSize);
        const double c = centre(j);
        const double q = (u - c) / c;
        const double log1p =
            q * (1.0 + q * (-1.0 / 2 + q * (1.0 / 3 + q * (-1.0 / 4 + q * (1.0 / 5 - q / 6)))));
        const double log2u = log2Table_[static_cast<std::size_t>(j)] + log1p * kLog2E;
        const double y = static_cast<double>(kDensityExponent);
        return exp2(y * m, y * log2u);
    }

private:
    static constexpr int kSize = 256;
    static constexpr double kLn2 = 0x1.62e42fefa39efp-1;
    static constexpr double kLog2E = 0x1.71547652b82fep0;

    static double centre(int j) { return 1.0 + (j + 0.5) / kSize; }

    // 2^(a + b), where a - k/256 is exact for every integer k near 256 (a + b): a is e Lhi, or
    // y m, a multiple of 2^-22 (the last place of -2.45f) below 133.
    double exp2(double a, double b) const {
        const double k = std::nearbyint((a + b) * kSize);
        const double r = (a - k / kSize) + b;
        const double s = r * kLn2;
        const double p = 1.0 + s * (1.0 + s * (1.0 / 2 + s * (1.0 / 6 + s * (1.0 / 24 + s / 120))));
        const auto n = static_cast<long>(k);
        const long j = ((n % kSize) + kSize) % kSize;
        return std::ldexp(exp2Table_[static_cast<std::size_t>(j)] * p,
                          static_cast<int>((n - j) / kSize));
    }

    std::array<double, kSize> exp2Table_{};
    std::array<double, kSize> log2Table_{};
    double log2TenHi_ = 0.0;
    double log2TenLo_ = 0.0;
};

// What the approximation v says of the correctly rounded single.
struct Settled {
    enum Kind { value, notNormal, unsure } kind;
    float single = 0.0f;
};

Settled settle(double v) {
    // The approximation is within 2^-44 of the power; these bounds are wider still, and the
    // rounding of their products (2^-53) cannot make them narrower than 2^-44.
    const double lo = v * (1.0 - 0x1p-40);
    const double hi = v * (1.0 + 0x1p-40);
    // Below the halfway point between the smallest normal and the largest subnormal single,
    // or from the halfway point above the largest single, the result is not a normal single.
    if (hi < static_cast<double>(FLT_MIN) - 0x1p-150 || lo > 0x1.ffffffp127) {
        return {Settled::notNormal};
    }
    if (lo < static_cast<double>(FLT_MIN) || hi > static_cast<double>(FLT_MAX)) {
        return {Settled::unsure};
    }
    const auto low = static_cast<float>(lo);
    const auto high = static_cast<float>(hi);
    if (low != high) {
        return {Settled::unsure};
    }
    return {Settled::value, low};
}

// ---- The program's powers ---------------------------------------------------------------------

// The program's power, or nothing if it ended the run.
std::optional<float> program(Function f, float x) {
    try {
        const sepflash::Real r =
            f == Function::pow10 ? sepflash::pow10(x) : sepflash::pow(x, kDensityExponent);
        return r.value();
    } catch (const sepflash::FatalError&) {
        return std::nullopt;
    }
}

// ---- The run ----------------------------------------------------------------------------------

struct Options {
    std::vector<Function> functions{Function::pow10, Function::powDensity};
    std::uint64_t every = 1;
    float from = -FLT_MAX;
    float to = FLT_MAX;
    std::size_t hardest = 0;
    bool crossCheck = false;
};

struct Finding {
    float input = 0.0f;
    float correct = 0.0f;
    std::optional<float> got;  // the program's value (misrounded), or nothing (it ended the run)
    double distance = 0.0;     // log2 of the relative distance from a halfway point (hardest)
};

struct Tally {
    std::uint64_t inputs = 0;
    std::uint64_t misrounded = 0;
    std::uint64_t toMpfr = 0;
    std::uint64_t disagreements = 0;
    std::vector<Finding> misroundings;  // a few of them
    std::vector<Finding> hardest;

    void add(const Tally& other) {
        inputs += other.inputs;
        misrounded += other.misrounded;
        toMpfr += other.toMpfr;
        disagreements += other.disagreements;
        misroundings.insert(misroundings.end(), other.misroundings.begin(),
                            other.misroundings.end());
        hardest.insert(hardest.end(), other.hardest.begin(), other.hardest.end());
    }
};

constexpr std::size_t kMisroundingsShown = 50;

void keepHardest(std::vector<Finding>& hardest, std::size_t count) {
    std::sort(hardest.begin(), hardest.end(), [](const Finding& a, const Finding& b) {
        return a.distance != b.distance ? a.distance < b.distance : keyOf(a.input) < keyOf(b.input);
    });
    if (hardest.size() > count) {
        hardest.resize(count);
    }
}

// The inputs of one function as keys first, first + every, ... up to last.
struct Sweep {
    Function function;
    std::uint32_t first;
    std::uint32_t last;
    std::uint64_t every;
    std::uint64_t count() const { return last < first ? 0 : (last - first) / every + 1; }
};

void checkOne(const Sweep& sweep, float x, const Approximation& approximation, Mpfr& mpfr,
              const Options& options, Tally& tally) {
    if (x != 0.0f && std::fabs(x) < FLT_MIN) {
        return;  // a subnormal is no Real value
    }
    const Function f = sweep.function;
    const Settled cheap = x == 0.0f ? Settled{Settled::value, 1.0f}
                                    : settle(f == Function::pow10 ? approximation.pow10(x)
                                                                  : approximation.powDensity(x));
    std::optional<float> correct;
    if (cheap.kind == Settled::unsure || options.crossCheck) {
        ++tally.toMpfr;
        correct = mpfr.correct(f, x);
        if (cheap.kind != Settled::unsure) {
            const bool same = cheap.kind == Settled::value
                                  ? correct
                                        && std::bit_cast<std::uint32_t>(*correct)
                                               == std::bit_cast<std::uint32_t>(cheap.single)
                                  : !correct;
            if (!same) {
                ++tally.disagreements;
                std::printf("approximation disagrees with MPFR: %s %a\n", nameOf(f),
                            static_cast<double>(x));
            }
        }
    } else if (cheap.kind == Settled::value) {
        correct = cheap.single;
    }
    if (!correct) {
        return;
    }
    ++tally.inputs;
    const std::optional<float> got = program(f, x);
    if (!got || std::bit_cast<std::uint32_t>(*got) != std::bit_cast<std::uint32_t>(*correct)) {
        ++tally.misrounded;
        if (tally.misroundings.size() < kMisroundingsShown) {
            tally.misroundings.push_back({x, *correct, got});
        }
    }
    // Only the inputs that went to MPFR lie near a halfway point; the hardest are among them.
    if (options.hardest > 0 && cheap.kind == Settled::unsure) {
        tally.hardest.push_back({x, *correct, got, mpfr.boundaryDistance(f, x, *correct)});
        if (tally.hardest.size() >= 4 * options.hardest + 64) {
            keepHardest(tally.hardest, options.hardest);
        }
    }
}

Tally runSweep(const Sweep& sweep, const Approximation& approximation, const Options& options) {
    constexpr std::uint64_t kChunk = 1 << 16;
    const std::uint64_t total = sweep.count();
    std::atomic<std::uint64_t> next{0};
    std::mutex merge;
    Tally tally;
    // With an MPFR built without thread-local state, its caches would be shared: run alone.
    const unsigned threads =
        mpfr_buildopt_tls_p() != 0 ? std::max(1U, std::thread::hardware_concurrency()) : 1U;
    std::vector<std::thread> workers;
    for (unsigned w = 0; w < threads; ++w) {
        workers.emplace_back([&] {
            Mpfr mpfr;
            Tally mine;
            for (;;) {
                const std::uint64_t begin = next.fetch_add(kChunk);
                if (begin >= total) {
                    break;
                }
                const std::uint64_t end = std::min(total, begin + kChunk);
                for (std::uint64_t i = begin; i < end; ++i) {
                    const auto key = static_cast<std::uint32_t>(sweep.first + i * sweep.every);
                    checkOne(sweep, valueOfKey(key), approximation, mpfr, options, mine);
                }
            }
            const std::lock_guard<std::mutex> lock(merge);
            tally.add(mine);
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    std::sort(tally.misroundings.begin(), tally.misroundings.end(),
              [](const Finding& a, const Finding& b) { return keyOf(a.input) < keyOf(b.input); });
    if (tally.misroundings.size() > kMisroundingsShown) {
        tally.misroundings.resize(kMisroundingsShown);
    }
    keepHardest(tally.hardest, options.hardest);
    return tally;
}

void printFinding(Function f, const Finding& finding) {
    std::printf("  %s(%a = %.9g): ", nameOf(f), static_cast<double>(finding.input),
                static_cast<double>(finding.input));
    if (finding.got) {
        std::printf("%a", static_cast<double>(*finding.got));
    } else {
        std::printf("ends the run");
    }
    std::printf(", correctly rounded %a", static_cast<double>(finding.correct));
}

int usage() {
    std::fputs(
        "usage: verify-powers [--function pow10|pow-2.45|both] [--every K] [--from X --to Y]\n"
        "                     [--hardest K] [--cross-check]\n"
        "       verify-powers --show pow10|pow-2.45 X\n",
        stderr);
    return 2;
}

std::optional<float> parseSingle(const char* text) {
    char* end = nullptr;
    const float v = std::strtof(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(v)) {
        return std::nullopt;
    }
    return v;
}

std::optional<std::uint64_t> parseCount(const char* text) {
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || v == 0 || text[0] == '-') {
        return std::nullopt;
    }
    return v;
}

std::optional<Function> parseFunction(std::string_view name) {
    if (name == "pow10") {
        return Function::pow10;
    }
    if (name == "pow-2.45") {
        return Function::powDensity;
    }
    return std::nullopt;
}

int show(Function f, float x) {
    try {
        const sepflash::Real r =
            f == Function::pow10 ? sepflash::pow10(x) : sepflash::pow(x, kDensityExponent);
        std::printf("%a\n", static_cast<double>(r.value()));
        return 0;
    } catch (const sepflash::FatalError& error) {
        std::fprintf(stderr, "the power ends the run: error %u\n",
                     static_cast<unsigned>(error.code()));
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--cross-check") {
            options.crossCheck = true;
            continue;
        }
        if (value == nullptr) {
            return usage();
        }
        ++i;
        if (arg == "--show") {
            const std::optional<Function> f = parseFunction(value);
            const std::optional<float> x = i + 1 < argc ? parseSingle(argv[i + 1]) : std::nullopt;
            if (!f || !x || i + 2 != argc) {
                return usage();
            }
            return show(*f, *x);
        }
        if (arg == "--function") {
            if (std::string_view(value) == "both") {
                options.functions = {Function::pow10, Function::powDensity};
            } else if (const std::optional<Function> f = parseFunction(value)) {
                options.functions = {*f};
            } else {
                return usage();
            }
        } else if (arg == "--every" || arg == "--hardest") {
            const std::optional<std::uint64_t> k = parseCount(value);
            if (!k) {
                return usage();
            }
            if (arg == "--every") {
                options.every = *k;
            } else {
                options.hardest = static_cast<std::size_t>(*k);
            }
        } else if (arg == "--from" || arg == "--to") {
            const std::optional<float> x = parseSingle(value);
            if (!x) {
                return usage();
            }
            if (arg == "--from") {
                options.from = *x;
            } else {
                options.to = *x;
            }
        } else {
            return usage();
        }
    }

    const Approximation approximation;
    Tally all;
    for (const Function f : options.functions) {
        const Span span = f == Function::pow10 ? kPow10Span : kDensitySpan;
        const Sweep sweep{f, keyOf(std::max(span.from, options.from)),
                          keyOf(std::min(span.to, options.to)), options.every};
        const Tally tally = runSweep(sweep, approximation, options);
        std::printf("%s: %" PRIu64 " inputs, %" PRIu64 " misrounded (%" PRIu64
                    " settled by MPFR)\n",
                    nameOf(f), tally.inputs, tally.misrounded, tally.toMpfr);
        for (const Finding& finding : tally.misroundings) {
            printFinding(f, finding);
            std::printf("\n");
        }
        if (tally.misrounded > tally.misroundings.size()) {
            std::printf("  and %" PRIu64 " more\n", tally.misrounded - tally.misroundings.size());
        }
        if (options.hardest > 0) {
            std::printf("%s: the inputs whose power lies closest to a halfway point\n", nameOf(f));
            for (const Finding& finding : tally.hardest) {
                printFinding(f, finding);
                std::printf(", 2^%.1f of the value from a halfway point\n", finding.distance);
            }
        }
        all.add(tally);
    }
    if (options.crossCheck) {
        std::printf("cross-check: the approximation disagrees with MPFR on %" PRIu64 " inputs\n",
                    all.disagreements);
    }
    std::printf("%" PRIu64 " inputs, %" PRIu64 " misrounded\n", all.inputs, all.misrounded);
    return all.misrounded == 0 && all.disagreements == 0 ? 0 : 1;
}
