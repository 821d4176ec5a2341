// Writes the stub of the extension module, _sepflash.pyi, from its template: the template holds
// the functions' signatures and the classes' prose, and each marker, a line "@NAME@" or a word
// of a signature, becomes what the schema gives, from the same edge the module defines itself
// by, docstrings and all.
//
//   usage: sepflash_python_stub TEMPLATE OUTPUT

#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "edge.hpp"

namespace sepflash::edge {
namespace {

// A docstring at this indent: a triple-quoted literal whose text, cleaned as Python's
// inspect.cleandoc cleans one, is the text itself.
std::string docstring(std::string_view text, const std::string& indent) {
    // A backslash is doubled so that Python reads back one, and a quote that would complete three
    // in a row gets a backslash: three quotes become two plain ones and an escaped one, so the
    // text cannot close the literal early.
    std::string escaped;
    for (const char c : text) {
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '"' && escaped.ends_with("\"\"")) {
            escaped += "\\\"";
        } else {
            escaped += c;
        }
    }
    std::string out = indent + "\"\"\"";
    bool several = false;
    // The indent goes after each line break only when text follows it; the first line needs none,
    // since it stands right after the opening quotes.
    for (std::size_t i = 0; i < escaped.size(); ++i) {
        if (escaped[i] == '\n') {
            // No blanks at the end of an empty line.
            out += i + 1 < escaped.size() && escaped[i + 1] != '\n' ? "\n" + indent : "\n";
            several = true;
        } else {
            out += escaped[i];
        }
    }
    // A last quote would run into the closing three, so even a one-line text that ends in one has
    // its closing quotes on a line of their own. Cleaning strips the added line.
    if (several || escaped.ends_with('"')) {
        out += "\n" + indent;
    }
    return out + "\"\"\"\n";
}

// A list property accepts any sequence when set but reads back as a tuple, so the setter and the
// getter are annotated differently.
std::string caseType(const CaseProperty& property, bool setting) {
    if (property.isList()) {
        return setting ? "Sequence[float]" : "tuple[float, ...]";
    }
    return property.kind() == FigureKind::count ? "int" : "float";
}

template <class Source>
std::string figureType(const FigureAttribute<Source>& attribute) {
    switch (attribute.figure->kind) {
        case FigureKind::count:
            return "int";
        case FigureKind::flag:
            return "bool";
        case FigureKind::real:
            break;
    }
    // Only a real figure gets here; counts and flags have returned, so noneWhenNaN() has no say in
    // their types.
    return attribute.noneWhenNaN() ? "Optional[float]" : "float";
}

std::string property(const std::string& name, const std::string& type, std::string_view doc,
                     const std::string& indent) {
    // The docstring is the whole body of the getter, which is why no "..." follows it.
    return indent + "@property\n" + indent + "def " + name + "(self) -> " + type + ":\n"
           + docstring(wrapped(doc), indent + "    ");
}

// The bare "*" makes each parameter keyword-only. Python rejects it with no name after it, so
// caseProperties() must not be empty. Each parameter brings its own leading comma and line break,
// and the 13 blanks align it under "self".
std::string caseInit(const std::string& indent) {
    std::string out = indent + "def __init__(self, *";
    for (const CaseProperty& p : caseProperties()) {
        out += ",\n" + indent + "             " + p.name + ": " + caseType(p, true) + " = ...";
    }
    return out + ") -> None:\n" + docstring(caseInitDoc(), indent + "    ");
}

std::string caseDeclarations(const std::string& indent) {
    std::string out;
    for (const CaseProperty& p : caseProperties()) {
        // The getter has to come first: the ".setter" decorator below refers to the property that
        // it defines.
        out += property(p.name, caseType(p, false), p.doc, indent);
        out += indent;
        out += "@" + p.name + ".setter\n";
        out += indent;
        out += "def " + p.name + "(self, value: " + caseType(p, true) + ") -> None: ...\n";
    }
    return out;
}

// Composed is deduced from the span, and deduction makes no conversions, so a caller must pass a
// std::span of const rows and not, say, a vector.
template <class Source, class Composed>
std::string attributes(const std::vector<FigureAttribute<Source>>& figures,
                       std::span<const CompositionRow<Composed>> compositions,
                       const std::string& indent) {
    std::string out;
    for (const FigureAttribute<Source>& attribute : figures) {
        out += property(attribute.name, figureType(attribute), attribute.doc, indent);
    }
    for (const CompositionRow<Composed>& composition : compositions) {
        out += property(std::string(composition.name), "tuple[float, ...]",
                        compositionDoc(composition.description), indent);
    }
    return out;
}

std::string warningDeclarations(const std::string& indent) {
    std::string out;
    for (const WarningProperty& p : warningProperties()) {
        out += property(std::string(p.name), "str", p.doc, indent);
    }
    return out;
}

// With true, only the keywords marked ofResult are listed; with false, all of them. The text has
// no comma at either end, so the template's signature must supply the ones around the marker.
std::string keywords(bool ofResultOnly) {
    std::string out;
    for (const FigureKeyword& keyword : figureKeywords()) {
        if (keyword.ofResult || !ofResultOnly) {
            out += (out.empty() ? "" : ", ") + keyword.word + ": bool = False";
        }
    }
    return out;
}

// The search resumes after the inserted text, so a marker inside the replacement is not expanded
// again and the loop ends. The marker must not be empty, as it would then be found forever.
std::string replaced(std::string line, std::string_view marker, const std::string& by) {
    for (std::size_t at = line.find(marker); at != std::string::npos;
         at = line.find(marker, at + by.size())) {
        line.replace(at, marker.size(), by);
    }
    return line;
}

// The template with its markers written in; throws for a marker it does not know.
std::string stub(std::istream& in) {
    std::string out;
    std::string line;
    while (std::getline(in, line)) {
        // Only spaces count as indentation, and a blank line gives an empty marker and is copied
        // through. The marker runs to the end of the line, so a block marker with a trailing blank
        // matches none of the names below and ends in the throw.
        const std::size_t first = line.find_first_not_of(' ');
        const std::string indent = line.substr(0, first == std::string::npos ? 0 : first);
        // This is a view into line, so it must not be read once line is reassigned in the last
        // branch.
        const std::string_view marker =
            first == std::string::npos ? std::string_view() : std::string_view(line).substr(first);
        if (marker == "@CASE_INIT@") {
            out += caseInit(indent);
        } else if (marker == "@CASE_PROPERTIES@") {
            out += caseDeclarations(indent);
        } else if (marker == "@RESULT_ATTRIBUTES@") {
            out += attributes(resultFigures(), trainCompositions(), indent);
        } else if (marker == "@STAGE_ATTRIBUTES@") {
            out += attributes(stageFigureAttributes(), stageCompositions(), indent);
        } else if (marker == "@WARNING_DOC@") {
            out += docstring(wrapped(warningDoc()), indent);
        } else if (marker == "@WARNING_PROPERTIES@") {
            out += warningDeclarations(indent);
        } else {
            line = replaced(line, "@RUN_KEYWORDS@", keywords(false));
            line = replaced(line, "@STUDY_KEYWORDS@", keywords(true));
            // Two "@" left after the replacements mean a misspelt marker, such as "@CASE_INT@"; a
            // decorator has just one and passes. The test has to follow the replacements, or the
            // known keyword markers would trip it. Generated blocks do not come through here, so
            // their docstrings may hold "@".
            const std::size_t at = line.find('@');
            if (at != std::string::npos && line.find('@', at + 1) != std::string::npos
                && line.find("@property") == std::string::npos
                && line.find(".setter") == std::string::npos) {
                throw std::runtime_error("an unknown marker: " + line);
            }
            out += line + "\n";
        }
    }
    return out;
}

}  // namespace
}  // namespace sepflash::edge

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: sepflash_python_stub TEMPLATE OUTPUT\n";
        return 2;
    }
    try {
        std::ifstream in(argv[1]);
        if (!in) {
            std::cerr << "sepflash_python_stub: cannot read " << argv[1] << "\n";
            return 1;
        }
        // The whole text is made before the output is opened, so an unknown marker throws with
        // nothing written.
        const std::string text = sepflash::edge::stub(in);
        // Written whole under another name, then renamed, so that a build cut short leaves no
        // half a stub.
        const std::string partial = std::string(argv[2]) + ".partial";
        // Binary mode keeps each "\n" as it is on every platform.
        std::ofstream out(partial, std::ios::binary);
        out << text;
        // Closing flushes what is still buffered, so a failed write may show only now; the stream
        // is tested after this, and a failure skips the rename and leaves an earlier output as it
        // was.
        out.close();
        if (!out || std::rename(partial.c_str(), argv[2]) != 0) {
            std::cerr << "sepflash_python_stub: cannot write " << argv[2] << "\n";
            return 1;
        }
    } catch (const std::exception& error) {
        std::cerr << "sepflash_python_stub: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
