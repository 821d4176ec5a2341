#pragma once

// What the C++ library of the WebAssembly toolchain (LLVM's libc++ 13, as Debian's emscripten
// ships it) lacks of C++20 and the engine uses: the floating-point std::to_chars and
// std::from_chars, std::bit_cast and std::jthread. The web build puts this header in front of
// every source (-include), so that the engine compiles there as it stands and the native builds
// never see it; each part steps aside where the library has its own.
//
// The numbers must come out as the native build writes them, to the byte: the console's prompts
// and the report are compared across builds. The C library under it (musl) converts exactly, in
// printf with a precision and in strtod, so each conversion is built on those two:
//   with a precision   printf of the value widened to double, which is exact;
//   shortest           the fewest significant digits that read back as the value, and of those
//                      the nearest to it: printf's correctly rounded digits, or the next digit
//                      string towards the value where those fall outside the interval that
//                      reads back (the interval is uneven at a power of two);
//   plain              of the shortest fixed and scientific texts the shorter, fixed on a tie,
//                      and a fixed text of a number with more integer digits than significant
//                      ones is its exact integer, the nearest of its length.

#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <version>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
#define SEPFLASH_FALLBACK_TO_CHARS 1
#endif
#if !defined(__cpp_lib_to_chars)
#define SEPFLASH_FALLBACK_FROM_CHARS 1
#endif

// Outside the guards, so that a native program can hold them to its own library's conversions.
namespace sepflash::fallback {

inline float readBack(const char* text, float) {
    return std::strtof(text, nullptr);
}
inline double readBack(const char* text, double) {
    return std::strtod(text, nullptr);
}

// |v| = 0 or digits[0].digits[1..] x 10^exponent, digits without trailing zeros.
struct Shortest {
    std::string digits;
    int exponent = 0;
};

inline std::string printed(const char* format, int precision, double v) {
    char buffer[400];
    const int length = std::snprintf(buffer, sizeof buffer, format, precision, v);
    if (length < 0) {
        return {};
    }
    if (static_cast<std::size_t>(length) < sizeof buffer) {
        return {buffer, static_cast<std::size_t>(length)};
    }
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, precision, v);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// The digits of "d.ddde+x" and its exponent.
inline Shortest splitScientific(const std::string& text) {
    Shortest s;
    const std::size_t e = text.find('e');
    for (std::size_t i = 0; i < e; ++i) {
        if (text[i] != '.') {
            s.digits.push_back(text[i]);
        }
    }
    s.exponent = std::atoi(text.c_str() + e + 1);
    return s;
}

inline std::string scientificText(const Shortest& s) {
    std::string text(1, s.digits[0]);
    if (s.digits.size() > 1) {
        text += '.';
        text.append(s.digits, 1);
    }
    const int magnitude = s.exponent < 0 ? -s.exponent : s.exponent;
    text += s.exponent < 0 ? "e-" : "e+";
    if (magnitude < 10) {
        text += '0';
    }
    text += std::to_string(magnitude);
    return text;
}

// One unit more (up) or less in the last of the n digits, keeping n digits: 999 up is 100 of
// the next exponent, 100 down is 999 of the one before.
inline Shortest step(Shortest s, bool up) {
    std::string& d = s.digits;
    std::size_t i = d.size();
    if (up) {
        while (i > 0 && d[i - 1] == '9') {
            d[--i] = '0';
        }
        if (i == 0) {
            d.insert(d.begin(), '1');
            d.pop_back();
            ++s.exponent;
        } else {
            ++d[i - 1];
        }
    } else {
        while (i > 0 && d[i - 1] == '0') {
            d[--i] = '9';
        }
        --d[i - 1];
        if (d[0] == '0') {
            d.erase(d.begin());
            d.push_back('9');
            --s.exponent;
        }
    }
    return s;
}

inline Shortest trimmed(Shortest s) {
    while (s.digits.size() > 1 && s.digits.back() == '0') {
        s.digits.pop_back();
    }
    return s;
}

template <class Floating>
Shortest shortestOf(Floating magnitude) {
    constexpr int kMostDigits = std::numeric_limits<Floating>::max_digits10;
    const auto read = [magnitude](const Shortest& s) {
        return readBack(scientificText(s).c_str(), magnitude);
    };
    for (int n = 1; n < kMostDigits; ++n) {
        Shortest nearest = splitScientific(printed("%.*e", n - 1, static_cast<double>(magnitude)));
        const Floating back = read(nearest);
        if (back == magnitude) {
            return trimmed(std::move(nearest));
        }
        // Towards the value: what reads back lies on that side, if anything of n digits does.
        Shortest other = step(std::move(nearest), back < magnitude);
        if (read(other) == magnitude) {
            return trimmed(std::move(other));
        }
    }
    return trimmed(
        splitScientific(printed("%.*e", kMostDigits - 1, static_cast<double>(magnitude))));
}

template <class Floating>
std::string fixedText(const Shortest& s, Floating magnitude) {
    const int count = static_cast<int>(s.digits.size());
    if (s.exponent >= count - 1) {
        return printed("%.*f", 0, static_cast<double>(magnitude));
    }
    if (s.exponent < 0) {
        return "0." + std::string(static_cast<std::size_t>(-s.exponent - 1), '0') + s.digits;
    }
    const auto point = static_cast<std::size_t>(s.exponent + 1);
    return s.digits.substr(0, point) + "." + s.digits.substr(point);
}

inline std::to_chars_result copied(char* first, char* last, const std::string& text) {
    if (static_cast<std::size_t>(last - first) < text.size()) {
        return {last, std::errc::value_too_large};
    }
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc()};
}

// The format: 0 plain, else 1 scientific, 2 fixed, 4 hex (not supported: written as general),
// 3 general, as std::chars_format numbers them.
template <class Floating>
std::to_chars_result shortestChars(char* first, char* last, Floating v, int format) {
    std::string text = std::signbit(v) ? "-" : "";
    const Floating magnitude = std::fabs(v);
    if (std::isinf(v)) {
        return copied(first, last, text + "inf");
    }
    if (std::isnan(v)) {
        return copied(first, last, text + "nan");
    }
    Shortest s = magnitude == 0 ? Shortest{"0", 0} : shortestOf(magnitude);
    const std::string fixed = fixedText(s, magnitude);
    const std::string scientific = scientificText(s);
    switch (format) {
        case 1:
            text += scientific;
            break;
        case 2:
            text += fixed;
            break;
        case 0:
            text += fixed.size() <= scientific.size() ? fixed : scientific;
            break;
        default:
            // As %g at the shortest precision: fixed where -4 <= exponent < precision.
            if (s.exponent >= -4 && s.exponent < static_cast<int>(s.digits.size())) {
                text += fixed;
            } else {
                text += scientific;
            }
            break;
    }
    return copied(first, last, text);
}

inline std::to_chars_result precisionChars(char* first, char* last, double v, int format,
                                           int precision) {
    if (precision < 0) {
        precision = 6;
    }
    const char* conversion = format == 1   ? "%.*e"
                             : format == 2 ? "%.*f"
                             : format == 4 ? "%.*a"
                                           : "%.*g";
    return copied(first, last, printed(conversion, precision, v));
}

// from_chars' grammar on [first, last): an optional minus, digits with an optional point, an
// optional exponent (not for fixed), or inf, infinity or nan; no blanks, no plus, no hex.
template <class Floating>
std::from_chars_result parse(const char* first, const char* last, Floating& value,
                             bool exponentAllowed, bool exponentRequired) {
    const char* p = first;
    if (p != last && *p == '-') {
        ++p;
    }
    const auto lowerStarts = [&](const char* at, const char* word) {
        const std::size_t n = std::strlen(word);
        if (static_cast<std::size_t>(last - at) < n) {
            return false;
        }
        for (std::size_t i = 0; i < n; ++i) {
            if ((at[i] | 0x20) != word[i]) {
                return false;
            }
        }
        return true;
    };
    const char* end = p;
    if (lowerStarts(p, "infinity")) {
        end = p + 8;
    } else if (lowerStarts(p, "inf")) {
        end = p + 3;
    } else if (lowerStarts(p, "nan")) {
        end = p + 3;
        if (end != last && *end == '(') {
            const char* q = end + 1;
            while (q != last && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_')) {
                ++q;
            }
            if (q != last && *q == ')') {
                end = q + 1;
            }
        }
    } else {
        const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
        std::size_t digits = 0;
        while (end != last && isDigit(*end)) {
            ++end;
            ++digits;
        }
        if (end != last && *end == '.') {
            ++end;
            while (end != last && isDigit(*end)) {
                ++end;
                ++digits;
            }
        }
        if (digits == 0) {
            return {first, std::errc::invalid_argument};
        }
        bool exponent = false;
        if (exponentAllowed && end != last && (*end == 'e' || *end == 'E')) {
            const char* q = end + 1;
            if (q != last && (*q == '+' || *q == '-')) {
                ++q;
            }
            if (q != last && isDigit(*q)) {
                while (q != last && isDigit(*q)) {
                    ++q;
                }
                end = q;
                exponent = true;
            }
        }
        if (exponentRequired && !exponent) {
            return {first, std::errc::invalid_argument};
        }
    }
    const std::string text(first, end);
    errno = 0;
    const Floating read = readBack(text.c_str(), Floating{});
    if (errno == ERANGE && (std::isinf(read) || read == 0)) {
        return {end, std::errc::result_out_of_range};
    }
    value = read;
    return {end, std::errc()};
}

}  // namespace sepflash::fallback

namespace std {

#if defined(SEPFLASH_FALLBACK_TO_CHARS)

inline to_chars_result to_chars(char* first, char* last, float value) {
    return sepflash::fallback::shortestChars(first, last, value, 0);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
    return sepflash::fallback::shortestChars(first, last, value, 0);
}
inline to_chars_result to_chars(char* first, char* last, float value, chars_format format) {
    return sepflash::fallback::shortestChars(first, last, value, static_cast<int>(format));
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format) {
    return sepflash::fallback::shortestChars(first, last, value, static_cast<int>(format));
}
inline to_chars_result to_chars(char* first, char* last, float value, chars_format format,
                                int precision) {
    return sepflash::fallback::precisionChars(first, last, static_cast<double>(value),
                                              static_cast<int>(format), precision);
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format,
                                int precision) {
    return sepflash::fallback::precisionChars(first, last, value, static_cast<int>(format),
                                              precision);
}

#endif

#if defined(SEPFLASH_FALLBACK_FROM_CHARS)

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format format = chars_format::general) {
    const int f = static_cast<int>(format);
    return sepflash::fallback::parse(first, last, value, (f & 1) != 0, f == 1);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format format = chars_format::general) {
    const int f = static_cast<int>(format);
    return sepflash::fallback::parse(first, last, value, (f & 1) != 0, f == 1);
}

#endif

#if !defined(__cpp_lib_bit_cast)

template <class To, class From>
requires(sizeof(To) == sizeof(From)
         && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>) constexpr To
    bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}

#endif

#if !defined(__cpp_lib_jthread)

// A thread joined when it goes, without the stop token, which nothing here asks for. The page
// runs on one thread; a build without threads fails to start one as std::thread does.
class jthread {
public:
    jthread() noexcept = default;
    template <class Function, class... Arguments>
    requires(!is_same_v<remove_cvref_t<Function>, jthread>) explicit jthread(
        Function&& function, Arguments&&... arguments)
        : thread_(std::forward<Function>(function), std::forward<Arguments>(arguments)...) {}
    jthread(jthread&&) noexcept = default;
    jthread& operator=(jthread&& other) noexcept {
        if (thread_.joinable()) {
            thread_.join();
        }
        thread_ = std::move(other.thread_);
        return *this;
    }
    ~jthread() {
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    bool joinable() const noexcept { return thread_.joinable(); }
    void join() { thread_.join(); }
    void detach() { thread_.detach(); }
    thread::id get_id() const noexcept { return thread_.get_id(); }
    static unsigned hardware_concurrency() noexcept { return thread::hardware_concurrency(); }

private:
    thread thread_;
};

#endif

}  // namespace std
