/*
 * Reads the length-prefixed string and pulls more bytes from a streaming source. readString widens
 * the prefix step by step and passes wide text to the code-page conversion, while waitFor replaces
 * the span that the inline reads use.
 */
#include "document/archive_reader.h"

#include "document/codepage.h"

namespace kvr::document {

std::string ArchiveReader::readString() {
    size_t start = pos_;
    bool wide = false;
    uint64_t length = readByte();
    // 0xFF moves to a uint16 prefix and 0xFFFF after that to a uint32 prefix; 0xFFFE marks a wide
    // string whose prefix starts again.
    if (length == 0xFF) {
        length = readUInt16();
        if (length == 0xFFFE) {
            // Wide string: the length prefix follows again.
            wide = true;
            length = readByte();
            if (length == 0xFF) {
                length = readUInt16();
                if (length == 0xFFFF) length = readUInt32();
            }
        } else if (length == 0xFFFF) {
            length = readUInt32();
        }
    }
    uint64_t bytes = wide ? length * 2 : length;
    // The error gives where the prefix began and the prefix plus the text bytes: 1 prefix byte and
    // 10 text bytes give 11.
    if (!has(bytes)) throw ArchiveEnd(start, bytes + (pos_ - start));
    std::span<const uint8_t> raw = readBytes(bytes);
    if (!wide) return std::string(reinterpret_cast<const char*>(raw.data()), raw.size());
    return utf16leToCodepage(raw, codepage_);
}

bool ArchiveReader::waitFor(uint64_t n) {
    if (source_ == nullptr) return false;
    // more() returns all the bytes so far, so data_ grows and pos_ stays valid.
    data_ = source_->more(pos_ + n);
    return n <= remaining();
}

}  // namespace kvr::document
