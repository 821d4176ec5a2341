// The engine's conversions between numbers and text, over a fixed set of values: built natively
// (the standard library's own) and as WebAssembly (web/std_fallbacks.hpp on emscripten's C
// library), the two must print the same bytes. Prints a digest of each form, and with "all"
// every text, for a diff that shows where they part.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

// Set once in main before the first add, since add reads it for each text.
bool printAll = false;

// The hash runs over the texts in the order they are added, so two builds agree only if they add
// the same texts in the same sequence.
struct Digest {
    const char* form;
    std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
    std::uint64_t count = 0;

    void add(std::string_view text) {
        for (const char c : text) {
            // The cast keeps a char above 127 from being sign-extended into the upper bits where
            // char is signed.
            hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
        }
        // The newline closes each text, so "1" then "23" hashes differently from "12" then "3".
        hash = (hash ^ '\n') * 1099511628211ULL;
        ++count;
        if (printAll) {
            std::printf("%s %.*s\n", form, static_cast<int>(text.size()), text.data());
        }
    }
    void print() const {
        std::printf("%s: %llu texts, digest %016llx\n", form,
                    static_cast<unsigned long long>(count), static_cast<unsigned long long>(hash));
    }
};

// A fixed seed gives both builds the same values. All the loops draw from this one state, so an
// extra call to next() changes every value drawn after it.
std::uint64_t state = 0x9E3779B97F4A7C15ULL;
std::uint64_t next() {  // splitmix64
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// to_chars writes no terminating null, so the string is cut at r.ptr. A failure becomes a text of
// its own and enters the digest like the rest.
template <class... Format>
std::string chars(auto value, Format... format) {
    char text[512];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value, format...);
    return r.ec == std::errc() ? std::string(text, r.ptr) : std::string("too long");
}

}  // namespace

int main(int argc, char** argv) {
    printAll = argc > 1 && std::string_view(argv[1]) == "all";
    Digest floatShortest{"float shortest"}, floatFixed{"float fixed"};
    Digest doubleShortest{"double shortest"}, doubleFixed{"double fixed"};
    Digest scientific{"scientific 15"}, general{"general 6"}, reading{"from_chars"};

    std::vector<float> floats = {0.0f,
                                 -0.0f,
                                 1.0f,
                                 0.1f,
                                 1e-4f,
                                 9.9999e-5f,
                                 1e9f,
                                 123456792.0f,
                                 std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::max()};
    // From the smallest subnormal, 2^-149, to the largest power of two a float holds. Each comes
    // with its neighbour towards zero, because the spacing of floats changes at a power of two;
    // for 2^-149 that neighbour is 0.
    for (int e = -149; e <= 127; ++e) {
        floats.push_back(std::ldexp(1.0f, e));
        floats.push_back(std::nextafter(std::ldexp(1.0f, e), 0.0f));
    }
    for (int i = 0; i < 60000; ++i) {
        const auto bits = static_cast<std::uint32_t>(next());
        float v;
        std::memcpy(&v, &bits, sizeof v);
        // Only NaN is dropped; infinities and subnormals stay in.
        if (!std::isnan(v)) {
            floats.push_back(v);
        }
    }
    // The magnitudes of answers and figures, densely.
    for (int i = 0; i < 30000; ++i) {
        floats.push_back(static_cast<float>(static_cast<double>(next() % 100000000) * 1e-5));
    }
    // False for zeros and infinities as well. The test is on the double: 1e-4f widens to about
    // 9.99999975e-5 and is left out, while 123456792 passes.
    const auto plain = [](double v) { return std::fabs(v) >= 1e-4 && std::fabs(v) < 1e9; };
    for (const float v : floats) {
        const double wide = v;
        floatShortest.add(chars(v));
        if (plain(wide)) {
            floatFixed.add(chars(v, std::chars_format::fixed));
        }
        scientific.add(chars(std::fabs(wide), std::chars_format::scientific, 15));
        // Widening is exact but asks for more digits: 0.1f gives 0.1 above and 0.10000000149011612
        // here.
        doubleShortest.add(chars(wide));
    }
    for (int i = 0; i < 30000; ++i) {
        const std::uint64_t bits = next();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isnan(v)) {
            continue;
        }
        doubleShortest.add(chars(v));
        general.add(chars(v, std::chars_format::general, 6));
        // Reuses the bits already drawn, giving 0 to 1.999999; a remainder of 99 gives 0.000099,
        // which plain turns away below.
        const double sum = static_cast<double>(bits % 2000000) * 1e-6;  // a sum of fractions
        general.add(chars(sum, std::chars_format::general, 6));
        if (plain(sum)) {
            doubleFixed.add(chars(sum, std::chars_format::fixed));
        }
    }

    // Decimal texts as the answer reader rebuilds them: digits, then e and the scale.
    for (int i = 0; i < 30000; ++i) {
        std::string text;
        // One to 40 digits, leading zeros included, so many texts carry more digits than a double
        // can hold and must be rounded.
        const int digits = 1 + static_cast<int>(next() % 40);
        for (int d = 0; d < digits; ++d) {
            text += static_cast<char>('0' + next() % 10);
        }
        text += 'e';
        // The exponent runs from -420 to 399, past both ends of a double's range, so the error
        // path is read too. The cast comes before the subtraction, which would otherwise wrap as
        // unsigned.
        text += std::to_string(static_cast<int>(next() % 820) - 420);
        // No text has a minus sign, so -1 can't be a parsed result: if it shows in the line,
        // from_chars left the value alone.
        double value = -1.0;
        const std::from_chars_result r =
            std::from_chars(text.data(), text.data() + text.size(), value);
        std::uint64_t bits;
        // The bits are compared, so the reading digest doesn't depend on how to_chars prints a
        // double.
        std::memcpy(&bits, &value, sizeof bits);
        // The errors by name: their numbers are the C library's own.
        const char* error = r.ec == std::errc()                      ? "ok"
                            : r.ec == std::errc::result_out_of_range ? "out of range"
                                                                     : "invalid";
        char line[64];
        // The longest line is 32 characters: "out of range", a length of at most 45, 16 hex digits
        // and two spaces.
        std::snprintf(line, sizeof line, "%s %td %016llx", error, r.ptr - text.data(),
                      static_cast<unsigned long long>(bits));
        reading.add(line);
    }

    for (const Digest* digest : {&floatShortest, &floatFixed, &doubleShortest, &doubleFixed,
                                 &scientific, &general, &reading}) {
        digest->print();
    }
    return 0;
}
