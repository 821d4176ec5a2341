#include "toolkit/command_line.hpp"

#include <ostream>

#include <sepflash/sepflash.hpp>

namespace sepflash {

bool CommandLine::next(Argument& argument) {
    for (;;) {
        if (next_ == arguments_.size()) {
            return false;
        }
        const std::string_view text = arguments_[next_++];
        argument = Argument{};
        argument.text = text;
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
            const std::size_t equals = text.find('=');
            argument.name = text.substr(0, equals);
            if (equals != std::string_view::npos) {
                argument.ownValue = text.substr(equals + 1);
            }
        } else if (text.size() > 2 && attachedShort_.find(text[1]) != std::string_view::npos) {
            argument.name = text.substr(0, 2);
            argument.ownValue = text.substr(2);
        } else {
            argument.name = text;
        }
        return true;
    }
}

std::optional<std::string_view> CommandLine::value(const Argument& option) {
    if (option.ownValue) {
        return option.ownValue;
    }
    if (next_ < arguments_.size()) {
        return arguments_[next_++];
    }
    if (error_.empty()) {
        error_ = std::string(option.name) + " needs a value";
    }
    return std::nullopt;
}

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
    if (option.ownValue) {
        line.fail(std::string(name) + " takes no value");
    }
    *flag = true;
    return flag == &options.help ? CommonOption::help : CommonOption::taken;
}

bool takeFigureOption(CommandLine& line, const CommandLine::Argument& option, Wanted& wanted) {
    if (option.operand || !option.name.starts_with("--")) {
        return false;
    }
    for (const CaseFigure& figure : caseFigures()) {
        if (!figure.option.empty() && figure.ask >= 0 && option.name.substr(2) == figure.option) {
            if (option.ownValue) {
                line.fail(std::string(option.name) + " takes no value");
            }
            wanted.ask(figure.option);
            return true;
        }
    }
    return false;
}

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
        out.flush();
        if (!out.good()) {
            failure = FatalError::io(IoErrorKind::deviceFull, "standard output", kWriteFailedCode)
                          .message();
        }
    } catch (const FatalError& error) {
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
