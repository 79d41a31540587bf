// The archive primitives: little-endian integers, doubles, colours, raw bytes and the
// length-prefixed string with its escapes. Every read checks the bytes that remain; running out
// throws ArchiveEnd, which ends the document read.
#pragma once

#include <cstdint>
#include <cstring>
#include <exception>
#include <span>
#include <string>

namespace kvr::document {

// Thrown when a read needs more bytes than remain.
struct ArchiveEnd : std::exception {
    uint64_t offset;  // where the read started
    uint64_t needed;  // bytes it needed
    ArchiveEnd(uint64_t o, uint64_t n) : offset(o), needed(n) {}
    const char* what() const noexcept override { return "unexpected end of the document"; }
};

// Data that is still arriving (an archive inflated while it is read). The bytes it gave stay
// where they are; more() blocks until at least `end` bytes are there or no more will come, and
// returns all bytes there are so far.
class ArchiveSource {
public:
    virtual ~ArchiveSource() = default;
    virtual std::span<const uint8_t> more(uint64_t end) = 0;
};

class ArchiveReader {
public:
    explicit ArchiveReader(std::span<const uint8_t> data, std::string codepage = "CP1252",
                           ArchiveSource* source = nullptr)
        : data_(data), codepage_(std::move(codepage)), source_(source) {}

    size_t offset() const { return pos_; }
    // The bytes there are so far (all of them once a read ran out of data).
    size_t size() const { return data_.size(); }
    size_t remaining() const { return data_.size() - pos_; }
    const std::string& codepage() const { return codepage_; }

    // True when `n` more bytes are there (waiting for them while they may still come).
    bool has(uint64_t n) { return n <= remaining() || waitFor(n); }
    void require(uint64_t n) {
        if (!has(n)) throw ArchiveEnd(pos_, n);
    }

    uint8_t readByte() {
        require(1);
        return data_[pos_++];
    }
    uint16_t readUInt16() {
        require(2);
        uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    uint32_t readUInt32() {
        require(4);
        const uint8_t* p = data_.data() + pos_;
        uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                     (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
        pos_ += 4;
        return v;
    }
    int32_t readInt32() { return static_cast<int32_t>(readUInt32()); }
    uint32_t readColour() { return readUInt32(); }
    double readDouble() {
        require(8);
        uint64_t bits = 0;
        for (int i = 7; i >= 0; --i) bits = (bits << 8) | data_[pos_ + static_cast<size_t>(i)];
        pos_ += 8;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    // A view of the next n bytes (valid as long as the archive's data is).
    std::span<const uint8_t> readBytes(uint64_t n) {
        require(n);
        std::span<const uint8_t> s = data_.subspan(pos_, static_cast<size_t>(n));
        pos_ += static_cast<size_t>(n);
        return s;
    }
    void skip(uint64_t n) { readBytes(n); }

    // Length-prefixed string. Narrow strings are returned as stored; wide (UTF-16LE) strings
    // are converted to the code page.
    std::string readString();

private:
    bool waitFor(uint64_t n);

    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    std::string codepage_;
    ArchiveSource* source_ = nullptr;
};

}  // namespace kvr::document
