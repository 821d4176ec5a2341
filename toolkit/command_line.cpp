/*
 * Splits a tool's arguments into options and operands, and handles the options that tools share.
 * CommandLine is a cursor: next hands out one argument, and value or path may then take the
 * following one, so they must be called for an option before next is called again. Problems are
 * recorded on the line instead of thrown, and the take functions tell the caller whether an option
 * was theirs. The rest builds the help text, with one entry for each figure that can be asked for,
 * and writes help or version text with a check that it arrived.
 */
#include "toolkit/command_line.hpp"

#include <algorithm>
#include <charconv>
#include <ostream>

#include <sepflash/sepflash.hpp>

namespace sepflash {

bool CommandLine::next(Argument& argument) {
    // Goes round again only after "--", which is consumed and never handed out.
    for (;;) {
        if (next_ == arguments_.size()) {
            return false;
        }
        const std::string_view text = arguments_[next_++];
        // The caller may pass the same Argument each time; without this reset the value of an
        // earlier option would stay on the next one.
        argument = Argument{};
        argument.text = text;
        // A lone "-" is an operand. After "--" everything is, even "--csv" or a second "--".
        if (optionsEnded_ || text == "-" || !text.starts_with('-')) {
            argument.operand = true;
            argument.name = text;
            return true;
        }
        if (text == "--") {
            optionsEnded_ = true;
            continue;
        }
        if (text.starts_with("--")) {
            // "--jobs=4" gives the name "--jobs" and the value "4". "--csv=" gives an empty value,
            // which is not the same as none: value returns it and does not take the next argument.
            const std::size_t equals = text.find('=');
            argument.name = text.substr(0, equals);
            if (equals != std::string_view::npos) {
                argument.ownValue = text.substr(equals + 1);
            }
        } else if (text.size() > 2 && attachedShort_.find(text[1]) != std::string_view::npos) {
            // With j among the attached letters, "-j4" splits into "-j" and "4". For other letters
            // the whole text stays the name, so "-qh" is not read as two options.
            argument.name = text.substr(0, 2);
            argument.ownValue = text.substr(2);
        } else {
            argument.name = text;
        }
        return true;
    }
}

// An attached value wins; otherwise the next argument is consumed whatever it looks like, so
// "--csv --quiet" takes "--quiet" as the value.
std::optional<std::string_view> CommandLine::value(const Argument& option) {
    if (option.ownValue) {
        return option.ownValue;
    }
    if (next_ < arguments_.size()) {
        return arguments_[next_++];
    }
    // The first problem is kept, since later ones may only follow from it.
    if (error_.empty()) {
        error_ = std::string(option.name) + " needs a value";
    }
    return std::nullopt;
}

// Adds to value the rule that a file name is not empty, whether it came as "--csv=" or as an empty
// argument. When value found nothing, its own problem stands.
std::optional<std::string_view> CommandLine::path(const Argument& option) {
    std::optional<std::string_view> given = value(option);
    if (given && given->empty()) {
        if (error_.empty()) {
            error_ = std::string(option.name) + " needs a file name";
        }
        return std::nullopt;
    }
    return given;
}

// Returns none for an argument that is not one of the shared options, which the caller must then
// handle. Help is told apart from the other flags.
CommonOption takeCommonOption(CommandLine& line, const CommandLine::Argument& option,
                              CommonOptions& options) {
    if (option.operand) {
        return CommonOption::none;
    }
    const std::string_view name = option.name;
    bool* flag = name == "-h" || name == "--help"    ? &options.help
                 : name == "--version"               ? &options.version
                 : name == "-q" || name == "--quiet" ? &options.quiet
                                                     : nullptr;
    if (flag == nullptr) {
        return CommonOption::none;
    }
    // "--quiet=1" records a problem but still counts as taken, so the caller does not go on to
    // treat it as unknown.
    if (option.ownValue) {
        line.fail(std::string(name) + " takes no value");
    }
    *flag = true;
    return flag == &options.help ? CommonOption::help : CommonOption::taken;
}

// from_chars skips no blanks and takes no plus sign, and for an unsigned type no minus sign. "8"
// gives 8; "8x" stops before the end, "0" is below the range, and a number too large for unsigned
// sets the error, so all three give nothing.
std::optional<unsigned> jobsFromText(std::string_view text) {
    unsigned jobs = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, jobs);
    if (text.empty() || error != std::errc() || stop != end || jobs < 1 || jobs > kMaxJobs) {
        return std::nullopt;
    }
    return jobs;
}

std::string jobsProblem(std::string_view name, std::string_view text) {
    std::string problem(name);
    problem.append(" needs a number of jobs from 1 to ")
        .append(std::to_string(kMaxJobs))
        .append(", not '")
        .append(text)
        .append("'");
    return problem;
}

// Nothing comes back for a missing value and for a bad one alike, and in both cases the problem is
// already recorded.
std::optional<unsigned> takeJobs(CommandLine& line, const CommandLine::Argument& option) {
    const std::optional<std::string_view> text = line.value(option);
    if (!text) {
        return std::nullopt;
    }
    const std::optional<unsigned> jobs = jobsFromText(*text);
    if (!jobs) {
        line.fail(jobsProblem(option.name, *text));
    }
    return jobs;
}

namespace {

// A figure's word as the tools' option: "tvp" is --tvp, "oil_mw" --oil-mw, as options are
// spelled, while Python's keyword keeps the word.
std::string optionOf(std::string_view word) {
    std::string option(word);
    std::replace(option.begin(), option.end(), '_', '-');
    return option;
}

}  // namespace

// The test for the two dashes also makes substr(2) below valid, since it throws on a shorter name.
bool takeFigureOption(CommandLine& line, const CommandLine::Argument& option, Wanted& wanted) {
    if (option.operand || !option.name.starts_with("--")) {
        return false;
    }
    for (const CaseFigure& figure : caseFigures()) {
        if (!figure.option.empty() && figure.ask >= 0
            && option.name.substr(2) == optionOf(figure.option)) {
            if (option.ownValue) {
                line.fail(std::string(option.name) + " takes no value");
            }
            // Asks by the figure's own word, not by the text typed: "--oil-mw" asks for "oil_mw".
            wanted.ask(figure.option);
            return true;
        }
    }
    return false;
}

namespace {

// Builds one entry per figure: the option, padded to column, then its description wrapped at
// kWidth, with later lines indented to the same column.
std::string figureOptionsUsage(std::size_t column, bool named) {
    constexpr std::size_t kWidth = 92;
    std::string lines;
    for (const CaseFigure& figure : caseFigures()) {
        if (figure.option.empty() || figure.ask < 0) {
            continue;
        }
        std::string line = "  --" + optionOf(figure.option);
        // An option that reaches the column or passes it still gets one blank before its text.
        line.append(line.size() < column ? column - line.size() : 1, ' ');
        // "The stock tank oil's true vapour pressure at 100 deg F [psia], ...": up to its unit.
        std::string text(figure.description.substr(0, figure.description.find(" [")));
        // Only ASCII capitals are lowered, whatever the locale. This comes before the name is put
        // in front, so the name keeps its case.
        if (!text.empty() && text.front() >= 'A' && text.front() <= 'Z') {
            text.front() = static_cast<char>(text.front() - 'A' + 'a');
        }
        if (named) {
            text.insert(0, std::string(figure.name) + ": ");
        }
        // A unit is never split from its number: "100 deg F" wraps as one.
        std::replace(text.begin(), text.end(), ' ', '\x1f');
        // All blanks are marks at this point, and those not beside a unit are turned back. In "at
        // 100 deg F" the first becomes a blank again, while the two around "deg" stay marks, where
        // the search for a blank cannot cut.
        for (std::size_t at = 0; (at = text.find('\x1f', at)) != std::string::npos; ++at) {
            const bool unit = text.compare(at + 1, 3, "deg") == 0
                              || (at >= 3 && text.compare(at - 3, 3, "deg") == 0)
                              || (at > 0 && text[at - 1] >= '0' && text[at - 1] <= '9');
            if (!unit) {
                text[at] = ' ';
            }
        }
        std::size_t start = 0;
        while (start < text.size()) {
            // The subtraction is unsigned, so column must be less than kWidth; equal to it, the
            // room would be 0 and the loop would not advance.
            const std::size_t room = kWidth - column;
            std::size_t end = text.size();
            if (end - start > room) {
                // With column 30 the room is 62. The search starts at start + 62, one past the
                // last character that fits, because a blank there leaves a piece exactly 62 wide.
                // With no blank after start, the text is cut at the full room so that the loop
                // still moves on.
                end = text.rfind(' ', start + room);
                end = end == std::string::npos || end <= start ? start + room : end;
            }
            if (start > 0) {
                line.assign(column, ' ');
            }
            line.append(text, start, end - start);
            // The marks become blanks only once the cut is settled; they are one character each,
            // so the width does not change.
            std::replace(line.begin(), line.end(), '\x1f', ' ');
            lines += line;
            lines += '\n';
            // Drops the blank at the cut, so the next line does not begin with it; a cut inside a
            // word drops nothing.
            start = end < text.size() && text[end] == ' ' ? end + 1 : end;
        }
    }
    return lines;
}

}  // namespace

// Only the first place mark is replaced, and a usage text without one comes back unchanged.
std::string usageWithFigures(std::string_view usage, std::size_t column, bool named) {
    constexpr std::string_view kPlace = "@figures";
    std::string text(usage);
    const std::size_t at = text.find(kPlace);
    if (at != std::string::npos) {
        text.replace(at, kPlace.size(), figureOptionsUsage(column, named));
    }
    return text;
}

// Help wins when both flags are set. Nothing is returned when neither is, and the tool goes on to
// its work.
std::optional<std::string> prologueText(const CommonOptions& options, std::string_view program,
                                        std::string_view usage) {
    if (options.help) {
        return std::string(usage);
    }
    if (options.version) {
        return std::string(program).append(" ").append(version()).append("\n");
    }
    return std::nullopt;
}

int writePrologue(std::ostream& out, std::ostream& err, std::string_view program,
                  std::string_view text) {
    std::string failure;
    try {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Flushed here because a buffered write may fail only when it is drained, which must
        // happen before the status is chosen.
        out.flush();
        if (!out.good()) {
            failure = FatalError::io(IoErrorKind::deviceFull, "standard output", kWriteFailedCode)
                          .message();
        }
    } catch (const FatalError& error) {
        // A checked stream may throw instead of setting its state. The context, when there is one,
        // adds the system's reason, which the plain stream test above cannot give.
        failure = error.message();
        if (!error.context().empty()) {
            failure += ": " + error.context();
        }
    }
    if (failure.empty()) {
        return 0;
    }
    err << program << ": " << failure << '\n';
    err.flush();
    return kAnswerLostStatus;
}

std::string usageProblemLine(std::string_view program, std::string_view problem) {
    return std::string(program).append(": ").append(problem).append(" (see --help)\n");
}

}  // namespace sepflash
