/*
 * Assembles each record in memory from its format and passes it to the output file as a finished
 * line. A file is opened first; then each record runs from beginRecord through the value calls, in
 * descriptor order, to endRecord, and closeAndKeep comes last. The cursor doubles as the state
 * flag: it is set exactly while a record is being built, and the public calls check it to reject a
 * wrong order.
 */
#include "report/formatted_file.hpp"

#include <stdexcept>

#include "core/fatal_error.hpp"
#include "report/fixed_editing.hpp"

namespace sepflash {

FormattedFile::FormattedFile(DiskCalls& disk) : disk_(&disk) {}

FormattedFile::~FormattedFile() = default;

void FormattedFile::createOrReplace(std::int32_t unit, std::string_view name) {
    // Returns before the close below, so unit 0 leaves an open connection untouched.
    if (unit == 0) {
        return;
    }
    if (isOpen()) {
        // Throws std::logic_error if a record is still unfinished, before the new name is taken.
        closeAndKeep();
    }
    while (!name.empty() && name.back() == ' ') {
        name.remove_suffix(1);
    }
    unit_ = unit;
    name_ = std::string(name);

    record_.clear();
    cursor_.reset();
    file_.emplace(name_, *disk_);
    file_->open();
}

void FormattedFile::beginRecord(std::string_view format) {
    expectRecord(false);
    record_.clear();
    cursor_.emplace(format);
}

void FormattedFile::putInteger(std::int32_t value) {
    const FormatItem item = nextDescriptor();
    if (item.kind != FormatItemKind::integer) {
        throw std::logic_error("an integer value for a format without an I descriptor there");
    }
    // For a data descriptor, count is the field width.
    record_ += formatIntegerField(value, item.count);
}

void FormattedFile::putReal(float value) {
    const FormatItem item = nextDescriptor();
    if (item.kind != FormatItemKind::real) {
        throw std::logic_error("a real value for a format without an F descriptor there");
    }
    appendFixedField(record_, value, item.count, item.decimals);
}

void FormattedFile::endRecord() {
    expectRecord(true);
    // Reaching either the end or an unused data descriptor is accepted. On a malformed format the
    // cursor stays set, so the record still counts as unfinished.
    if (placeUpToData(*cursor_, record_).kind == FormatItemKind::malformed) {
        throw std::logic_error("malformed record format");
    }
    // Cleared before the write, so a write that throws leaves no record pending.
    cursor_.reset();
    if (record_.empty()) {
        record_.push_back(' ');
    }
    record_ += kLineEnd;
    place(record_);
    record_.clear();
}

void FormattedFile::writeBlankLine() {
    expectRecord(false);
    place(" ");
    place(kLineEnd);
}

void FormattedFile::closeAndKeep() {
    expectRecord(false);
    // The mark is a single char without a terminator, so the view needs its explicit length of 1.
    file_->commit(std::string_view(&kEndOfFileMark, 1));
    file_.reset();
}

FormatItem FormattedFile::nextDescriptor() {
    expectRecord(true);
    const FormatItem item = placeUpToData(*cursor_, record_);
    if (item.kind == FormatItemKind::malformed) {
        throw std::logic_error("malformed record format");
    }
    return item;
}

void FormattedFile::expectRecord(bool wanted) const {
    if (!isOpen()) {
        throw std::logic_error("the report file is not open");
    }
    // This check also guards the callers' dereferences of cursor_ and file_.
    if (cursor_.has_value() != wanted) {
        throw std::logic_error(wanted ? "no record has been begun" : "a record is unfinished");
    }
}

void FormattedFile::place(std::string_view bytes) {
    file_->write(bytes);
}

}  // namespace sepflash
