/*
 * Walks the document once, byte by byte, and stops at the first problem. After the declaration,
 * each step takes one character of text or one whole tag and moves the offset past it. A stack of
 * open element names checks the nesting, and a count of root elements is judged at the end.
 * References in text and in attribute values go through the same check.
 */
#pragma once

// A light check that a document is well-formed XML, so that the plot is checked on machines
// without xmllint too. It knows what the plot may hold: an XML declaration, elements with
// quoted attributes, text, and the five predefined entities or character references.

#include <cctype>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sepflash::testing {

// Returns "" for a well-formed document, otherwise what is wrong and where.
inline std::string xmlProblem(std::string_view text) {
    const auto at = [&](std::size_t i, std::string_view what) {
        return std::string(what) + " at offset " + std::to_string(i);
    };
    const auto isNameChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':'
               || c == '.';
    };
    // i is the offset of the '&'. The name runs from there to the next ';': in "&#176;" it is
    // "#176", which passes as a '#' followed by digits only.
    const auto entityProblem = [&](std::size_t i) -> std::string {
        const std::size_t end = text.find(';', i);
        if (end == std::string_view::npos) {
            return at(i, "an unterminated reference");
        }
        const std::string_view name = text.substr(i + 1, end - i - 1);
        static const std::set<std::string_view> kEntities = {"amp", "lt", "gt", "quot", "apos"};
        const bool numeric = name.size() > 1 && name[0] == '#'
                             && name.find_first_not_of("0123456789", 1) == std::string_view::npos;
        return kEntities.contains(name) || numeric ? "" : at(i, "an unknown entity");
    };
    std::size_t i = 0;
    // The blank is part of the match, and nothing may come before it, not even a newline.
    if (!text.starts_with("<?xml ")) {
        return "no XML declaration first";
    }
    i = text.find("?>");
    if (i == std::string_view::npos) {
        return "an unterminated XML declaration";
    }
    // Starts past the declaration, because the loop would report its "<?" as a tag without a name.
    i += 2;
    std::vector<std::string_view> open;
    int roots = 0;
    while (i < text.size()) {
        const char c = text[i];
        // Without the cast, the bytes of a UTF-8 character such as the degree sign would be
        // negative where char is signed, and count as control characters.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            return at(i, "a control character");
        }
        if (c == '&') {
            if (std::string problem = entityProblem(i); !problem.empty()) {
                return problem;
            }
            // Steps over the '&' alone; the rest of the reference is then read as text, so outside
            // the root element it is reported as such.
            ++i;
            continue;
        }
        if (c != '<') {
            if (open.empty() && !std::isspace(static_cast<unsigned char>(c))) {
                return at(i, "text outside the root element");
            }
            ++i;
            continue;
        }
        const bool closing = i + 1 < text.size() && text[i + 1] == '/';
        std::size_t j = i + (closing ? 2 : 1);
        const std::size_t nameStart = j;
        while (j < text.size() && isNameChar(text[j])) {
            ++j;
        }
        const std::string_view name = text.substr(nameStart, j - nameStart);
        // Comments, CDATA sections and a DOCTYPE end here too, as '!' is no name character.
        if (name.empty()) {
            return at(i, "a tag without a name");
        }
        if (closing) {
            // Only the innermost open element may close, so "<a><b></a>" fails at "</a>".
            if (open.empty() || open.back() != name) {
                return at(i, "a closing tag that closes no open element");
            }
            open.pop_back();
            j = text.find_first_not_of(" \t\r\n", j);
            if (j == std::string_view::npos || text[j] != '>') {
                return at(i, "an unterminated closing tag");
            }
            i = j + 1;
            continue;
        }
        std::set<std::string_view> attributes;
        while (true) {
            const std::size_t next = text.find_first_not_of(" \t\r\n", j);
            if (next == std::string_view::npos) {
                return at(i, "an unterminated tag");
            }
            if (text.substr(next, 2) == "/>" || text[next] == '>') {
                const bool empty = text[next] == '/';
                // An element that starts with nothing open is a root. This must be tested before
                // the push below; an empty element counts as well.
                if (open.empty() && ++roots > 1) {
                    return at(i, "a second root element");
                }
                if (!empty) {
                    open.push_back(name);
                }
                i = next + (empty ? 2 : 1);
                break;
            }
            // After the first attribute, j stands just past a closing quote, so a="1"b="2" is
            // caught here.
            if (next == j) {
                return at(next, "no blank before an attribute");
            }
            std::size_t k = next;
            while (k < text.size() && isNameChar(text[k])) {
                ++k;
            }
            const std::string_view attribute = text.substr(next, k - next);
            // The length test comes first, as it guards the reads of text[k] and text[k + 1].
            if (attribute.empty() || k + 1 >= text.size() || text[k] != '='
                || (text[k + 1] != '"' && text[k + 1] != '\'')) {
                return at(next, "an attribute that is not name=\"value\"");
            }
            if (!attributes.insert(attribute).second) {
                return at(next, "an attribute given twice");
            }
            const char quote = text[k + 1];
            // Looks for the same kind of quote, so the other kind may stand in the value. For
            // a="b" at offset 0, k is 1, the value starts at 3, valueEnd is 4 and j becomes 5.
            const std::size_t valueEnd = text.find(quote, k + 2);
            if (valueEnd == std::string_view::npos) {
                return at(next, "an unterminated attribute value");
            }
            for (std::size_t v = k + 2; v < valueEnd; ++v) {
                if (text[v] == '<') {
                    return at(v, "a '<' in an attribute value");
                }
                if (text[v] == '&') {
                    if (std::string problem = entityProblem(v); !problem.empty()) {
                        return problem;
                    }
                }
            }
            j = valueEnd + 1;
        }
    }
    if (!open.empty()) {
        return "element <" + std::string(open.back()) + "> is not closed";
    }
    // A second root has already returned above, so roots is 0 or 1 here.
    return roots == 1 ? "" : "no root element";
}

}  // namespace sepflash::testing
