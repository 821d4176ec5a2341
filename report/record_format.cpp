#include "report/record_format.hpp"

namespace sepflash {

FormatItem placeUpToData(FormatCursor& cursor, std::string& record) {
    for (;;) {
        const FormatItem item = cursor.next();
        switch (item.kind) {
            case FormatItemKind::text:
                for (std::size_t i = 0; i < item.text.size(); ++i) {
                    record.push_back(item.text[i]);
                    // The scanner only lets an apostrophe stand inside a text as a pair.
                    if (item.text[i] == '\'') {
                        ++i;
                    }
                }
                break;
            case FormatItemKind::blanks:
                record.append(static_cast<std::size_t>(item.count), ' ');
                break;
            default:
                return item;
        }
    }
}

}  // namespace sepflash
