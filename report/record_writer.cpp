/*
 * Builds report lines in memory, each ended by kLineEnd, and hands them over as one string closed
 * by kEndOfFileMark. In RecordWriter, cursor_ holds a value only while a record is open; each put
 * moves it to the next descriptor, placing the texts and blanks passed on the way.
 * CompiledRecordWriter is given its descriptors ready-made, so its puts append the field alone.
 */
#include "report/record_writer.hpp"

#include <stdexcept>
#include <utility>

#include "core/line_end.hpp"
#include "report/fixed_editing.hpp"

namespace sepflash {

void RecordWriter::beginRecord(std::string_view format) {
    expectRecord(false);
    recordStart_ = bytes_.size();
    // The cursor only views the format, so that text must live until endRecord.
    cursor_.emplace(format);
}

void RecordWriter::putInteger(std::int32_t value) {
    const FormatItem item = nextDescriptor();
    if (item.kind != FormatItemKind::integer) {
        throw std::logic_error("an integer value for a format without an I descriptor there");
    }
    bytes_ += formatIntegerField(value, item.count);
}

void RecordWriter::putReal(float value) {
    const FormatItem item = nextDescriptor();
    if (item.kind != FormatItemKind::real) {
        throw std::logic_error("a real value for a format without an F descriptor there");
    }
    appendFixedField(bytes_, value, item.count, item.decimals);
}

void RecordWriter::endRecord() {
    expectRecord(true);
    // Descriptors without a value are no error: placing stops at the first one, and the rest of
    // the format is dropped.
    if (placeUpToData(*cursor_, bytes_).kind == FormatItemKind::malformed) {
        throw std::logic_error("malformed record format");
    }
    cursor_.reset();
    if (bytes_.size() == recordStart_) {
        bytes_.push_back(' ');
    }
    bytes_ += kLineEnd;
}

void RecordWriter::writeBlankLine() {
    expectRecord(false);
    bytes_.push_back(' ');
    bytes_ += kLineEnd;
}

std::string RecordWriter::takeBytes() {
    expectRecord(false);
    bytes_.push_back(kEndOfFileMark);
    // Leaves bytes_ empty, so the next record starts a new text.
    return std::exchange(bytes_, {});
}

FormatItem RecordWriter::nextDescriptor() {
    expectRecord(true);
    const FormatItem item = placeUpToData(*cursor_, bytes_);
    if (item.kind == FormatItemKind::malformed) {
        throw std::logic_error("malformed record format");
    }
    return item;
}

void RecordWriter::expectRecord(bool wanted) const {
    if (cursor_.has_value() != wanted) {
        throw std::logic_error(wanted ? "no record has been begun" : "a record is unfinished");
    }
}

void CompiledRecordWriter::put(const FormatItem& descriptor, std::int32_t value) {
    // CompiledFormat checks how many values a format takes, not their types, so a mismatch shows
    // here.
    if (descriptor.kind != FormatItemKind::integer) {
        throw std::logic_error("an integer value for a format without an I descriptor there");
    }
    bytes_ += formatIntegerField(value, descriptor.count);
}

void CompiledRecordWriter::put(const FormatItem& descriptor, float value) {
    if (descriptor.kind != FormatItemKind::real) {
        throw std::logic_error("a real value for a format without an F descriptor there");
    }
    appendFixedField(bytes_, value, descriptor.count, descriptor.decimals);
}

std::string CompiledRecordWriter::takeBytes() {
    bytes_.push_back(kEndOfFileMark);
    return std::exchange(bytes_, {});
}

}  // namespace sepflash
