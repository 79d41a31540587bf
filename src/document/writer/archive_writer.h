// Writing the archive primitives, the inverse of ArchiveReader.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kvr::document::writer {

// How a string's length is written. Auto picks the shortest form; the others force an escape.
enum class StringForm { Auto, Escape16, Escape32 };

class ArchiveWriter {
public:
    void writeByte(uint8_t v) { out_.push_back(v); }
    void writeUInt16(uint16_t v) {
        out_.push_back(static_cast<uint8_t>(v));
        out_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void writeUInt32(uint32_t v) {
        for (int i = 0; i < 4; ++i) out_.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void writeInt32(int32_t v) { writeUInt32(static_cast<uint32_t>(v)); }
    void writeColour(uint32_t v) { writeUInt32(v); }
    void writeDouble(double d) {
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        for (int i = 0; i < 8; ++i) out_.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
    void writeBytes(std::span<const uint8_t> bytes) {
        out_.insert(out_.end(), bytes.begin(), bytes.end());
    }
    void writeZeros(size_t n) { out_.insert(out_.end(), n, 0); }

    // An 8-bit string, written as stored bytes.
    void writeString(std::string_view text, StringForm form = StringForm::Auto);
    // A wide string: `utf16le` holds the UTF-16LE code units (two bytes each).
    void writeWideString(std::string_view utf16le, StringForm form = StringForm::Auto);

    const std::vector<uint8_t>& bytes() const { return out_; }
    std::vector<uint8_t> take() { return std::move(out_); }
    size_t size() const { return out_.size(); }

private:
    void writeLength(uint64_t length, StringForm form);
    std::vector<uint8_t> out_;
};

}  // namespace kvr::document::writer
