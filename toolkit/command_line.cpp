#include "toolkit/command_line.hpp"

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

}  // namespace sepflash
