/*
 * Writes string length prefixes. One byte covers lengths below 0xFF. Otherwise 0xFF is followed by
 * a 16-bit length, or by 0xFFFF and a 32-bit length. Wide strings carry an 0xFF, 0xFFFE prefix and
 * their length in code units. Example: length 300 gives FF 2C 01.
 */
#include "document/writer/archive_writer.h"

namespace kvr::document::writer {

void ArchiveWriter::writeLength(uint64_t length, StringForm form) {
    if (form == StringForm::Auto) {
        if (length < 0xFF)
            form = StringForm::Auto;
        else if (length < 0xFFFE)
            form = StringForm::Escape16;
        else
            form = StringForm::Escape32;
    }
    switch (form) {
    case StringForm::Auto: writeByte(static_cast<uint8_t>(length)); break;
    case StringForm::Escape16:
        writeByte(0xFF);
        writeUInt16(static_cast<uint16_t>(length));
        break;
    case StringForm::Escape32:
        writeByte(0xFF);
        writeUInt16(0xFFFF);
        writeUInt32(static_cast<uint32_t>(length));
        break;
    }
}

void ArchiveWriter::writeString(std::string_view text, StringForm form) {
    writeLength(text.size(), form);
    writeBytes({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

void ArchiveWriter::writeWideString(std::string_view utf16le, StringForm form) {
    writeByte(0xFF);
    writeUInt16(0xFFFE);
    writeLength(utf16le.size() / 2, form);
    // An odd trailing byte is dropped to match the length. Example: 5 bytes give length 2 and 4
    // bytes written.
    writeBytes({reinterpret_cast<const uint8_t*>(utf16le.data()), utf16le.size() & ~size_t{1}});
}

}  // namespace kvr::document::writer
