/*
 * Reads the fixed header of a Flash movie from a byte span or a file, unpacking only the first
 * bytes of a compressed body. readSwfHeader and readSwfHeaderFile each take the 8-byte signature
 * block themselves and wrap the rest in a Source. readFrom checks the signature, then fills a body
 * of at most kBodyNeeded bytes, either copied straight or decoded by inflatePrefix or lzmaPrefix.
 * parseBody then pulls the bit-packed frame rectangle and the frame fields out of that body. The
 * length field is stored but never sizes a buffer, and compressed input stops after
 * kMaxCompressedInput bytes.
 */
#include "media/swf_header.h"

#include <lzma.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace kvr::media {

namespace {

// The body after the 8-byte header needs at most 17 bytes of frame rectangle (5 + 4 × 31 bits)
// and 4 bytes of frame rate and count.
constexpr size_t kBodyNeeded = 21;
// Size of each read from a Source into the decoders' input buffer.
constexpr size_t kChunk = 4096;
// A compressed movie that yields no header from this much input is refused.
constexpr size_t kMaxCompressedInput = 1 << 20;

// A null `error` means the caller wants no message, and nothing is written then.
void fail(std::string* error, const char* why) {
    if (error != nullptr) *error = why;
}

// Reads bits most significant first.
class BitReader {
public:
    explicit BitReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    // Reads `count` bits into `out` with the first bit in the highest place, and returns false
    // once the span runs out. A count of 0 gives 0 and true.
    bool read(int count, uint32_t& out) {
        out = 0;
        for (int i = 0; i < count; ++i) {
            if (bit_ >= bytes_.size() * 8) return false;
            const uint8_t byte = bytes_[bit_ / 8];
            out = (out << 1) | ((byte >> (7 - bit_ % 8)) & 1u);
            ++bit_;
        }
        return true;
    }
    // Sign-extends from bit count-1: with count 3 and raw 0b101, the mask ~0u << 3 fills the upper
    // bits and the result is -3. A count of 32 needs no extension, because the conversion keeps
    // the top bit as the sign.
    bool readSigned(int count, int32_t& out) {
        uint32_t raw = 0;
        if (!read(count, raw)) return false;
        if (count > 0 && count < 32 && (raw & (1u << (count - 1))) != 0) raw |= ~0u << count;
        out = static_cast<int32_t>(raw);
        return true;
    }
    // Rounds up to the next whole byte: after 5 + 4 × 15 = 65 bits, the next byte is 9.
    size_t bytePosition() const { return (bit_ + 7) / 8; }

private:
    std::span<const uint8_t> bytes_;
    size_t bit_ = 0;
};

// Little-endian: the bytes 0x10 0x00 0x00 0x00 give 16.
uint32_t le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Where the compressed bytes come from: a span, or a file read chunk by chunk.
class Source {
public:
    virtual ~Source() = default;
    // Up to `max` bytes into `out`; 0 at the end.
    virtual size_t next(uint8_t* out, size_t max) = 0;
};

class SpanSource : public Source {
public:
    explicit SpanSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    size_t next(uint8_t* out, size_t max) override {
        // pos_ never passes the span's size, because n is at most what is left; past the end every
        // call returns 0.
        const size_t n = std::min(max, bytes_.size() - pos_);
        if (n != 0) std::memcpy(out, bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }

private:
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
};

class FileSource : public Source {
public:
    explicit FileSource(std::FILE* file) : file_(file) {}
    // Continues from the current file position, which readSwfHeaderFile leaves right after the 8
    // header bytes. A read error also returns 0, so it reads as the end.
    size_t next(uint8_t* out, size_t max) override { return std::fread(out, 1, max, file_); }

private:
    std::FILE* file_;
};

// Inflates the zlib stream from `source` until `want` bytes came out or it ends.
bool inflatePrefix(Source& source, std::vector<uint8_t>& out, size_t want, std::string* error) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        fail(error, "the inflater could not start");
        return false;
    }
    std::array<uint8_t, kChunk> in{};
    // out is sized to `want` for the decoder to fill, and is shrunk afterwards to what was
    // actually produced.
    out.assign(want, 0);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(want);
    size_t consumed = 0;
    int rc = Z_OK;
    // Stops when the output is full, the source is empty, the stream ends or fails, or 1 MiB of
    // input has been fed. When the output fills, the rest of the current chunk stays unread, since
    // only the prefix matters.
    while (z.avail_out > 0 && consumed < kMaxCompressedInput) {
        const size_t n = source.next(in.data(), in.size());
        if (n == 0) break;
        consumed += n;
        z.next_in = in.data();
        z.avail_in = static_cast<uInt>(n);
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) break;
        // Z_BUF_ERROR only means no progress was possible with the input given, so the loop goes
        // on with the next chunk and the check after the loop lets it through as well.
        if (rc != Z_OK && rc != Z_BUF_ERROR) break;
    }
    // Keeps only the bytes produced: if the stream ended after 10 bytes, avail_out is 11 and out
    // shrinks to 10, leaving parseBody to judge the short body.
    out.resize(want - z.avail_out);
    inflateEnd(&z);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
        fail(error, "the compressed movie is damaged");
        return false;
    }
    return true;
}

// LZMA movies store the compressed length (4 bytes) and the 5 property bytes after the 8-byte
// header; the data follow without the stream's size field, which the "alone" decoder gets here
// as "unknown".
bool lzmaPrefix(Source& source, std::vector<uint8_t>& out, size_t want, std::string* error) {
    // The first 4 bytes are the compressed length, which is skipped; the last 5 are the property
    // bytes.
    uint8_t head[9];
    if (source.next(head, sizeof head) != sizeof head) {
        fail(error, "the LZMA header is cut short");
        return false;
    }
    // Builds the header the "alone" decoder expects: the 5 properties, then an 8-byte size set to
    // all 0xFF, meaning unknown.
    uint8_t alone[13];
    std::memcpy(alone, head + 4, 5);
    std::memset(alone + 5, 0xFF, 8);
    lzma_stream s = LZMA_STREAM_INIT;
    // Sets a 64 MiB memory limit; properties that ask for a larger dictionary end in
    // LZMA_MEMLIMIT_ERROR, which is reported below.
    if (lzma_alone_decoder(&s, 64u << 20) != LZMA_OK) {
        fail(error, "the LZMA decoder could not start");
        return false;
    }
    out.assign(want, 0);
    s.next_out = out.data();
    s.avail_out = want;
    s.next_in = alone;
    s.avail_in = sizeof alone;
    // Feeds the built header before any movie data, so the decoder has its properties when the
    // first chunk arrives.
    lzma_ret rc = lzma_code(&s, LZMA_RUN);
    std::array<uint8_t, kChunk> in{};
    size_t consumed = 0;
    // Unlike the zlib loop, any result other than LZMA_OK stops here, including the stream's end.
    while (rc == LZMA_OK && s.avail_out > 0 && consumed < kMaxCompressedInput) {
        const size_t n = source.next(in.data(), in.size());
        if (n == 0) break;
        consumed += n;
        s.next_in = in.data();
        s.avail_in = n;
        rc = lzma_code(&s, LZMA_RUN);
    }
    out.resize(want - s.avail_out);
    lzma_end(&s);
    if (rc != LZMA_OK && rc != LZMA_STREAM_END) {
        fail(error, rc == LZMA_MEMLIMIT_ERROR ? "the LZMA dictionary is too large"
                                              : "the compressed movie is damaged");
        return false;
    }
    return true;
}

std::optional<SwfHeader> parseBody(SwfHeader header, std::span<const uint8_t> body,
                                   std::string* error) {
    BitReader bits(body);
    uint32_t n = 0;
    // Five bits give the field width n (0 to 31), and all four edges use it. A width of 0 gives a
    // rectangle of zeros, so the check fails only when the body ends inside the rectangle.
    if (!bits.read(5, n) || !bits.readSigned(static_cast<int>(n), header.left) ||
        !bits.readSigned(static_cast<int>(n), header.right) ||
        !bits.readSigned(static_cast<int>(n), header.top) ||
        !bits.readSigned(static_cast<int>(n), header.bottom)) {
        fail(error, "the frame rectangle is cut short");
        return std::nullopt;
    }
    // Frame rate and count start on the byte after the rectangle: with n = 15 that is byte 9, so
    // the body needs 13 bytes to hold them.
    const size_t at = bits.bytePosition();
    // A body that ends between the rectangle and these fields still gives a header, with
    // hasFrameInfo left false.
    if (body.size() >= at + 4) {
        header.hasFrameInfo = true;
        // Both fields are little-endian: the bytes 0x00 0x18 give frameRate 0x1800, which
        // framesPerSecond reads as 24.
        header.frameRate = static_cast<uint16_t>(body[at] | body[at + 1] << 8);
        header.frameCount = static_cast<uint16_t>(body[at + 2] | body[at + 3] << 8);
    }
    return header;
}

std::optional<SwfHeader> readFrom(const uint8_t (&head)[8], Source& rest, std::string* error) {
    SwfHeader header;
    // Bytes 1 and 2 must be "WS", and byte 0 then picks the compression.
    if (head[1] != 'W' || head[2] != 'S') {
        fail(error, "not a Flash movie");
        return std::nullopt;
    }
    switch (head[0]) {
    case 'F': header.compression = SwfCompression::None; break;
    case 'C': header.compression = SwfCompression::Zlib; break;
    case 'Z': header.compression = SwfCompression::Lzma; break;
    default: fail(error, "not a Flash movie"); return std::nullopt;
    }
    header.version = head[3];
    // The declared length is only stored; nothing is sized from it.
    header.fileLength = le32(head + 4);
    std::vector<uint8_t> body;
    switch (header.compression) {
    case SwfCompression::None: {
        // An uncompressed body comes from one call, trimmed to what the source gave, so a short
        // file yields a short body here rather than an error.
        body.resize(kBodyNeeded);
        body.resize(rest.next(body.data(), body.size()));
        break;
    }
    case SwfCompression::Zlib:
        if (!inflatePrefix(rest, body, kBodyNeeded, error)) return std::nullopt;
        break;
    case SwfCompression::Lzma:
        if (!lzmaPrefix(rest, body, kBodyNeeded, error)) return std::nullopt;
        break;
    }
    return parseBody(header, body, error);
}

// Deleter for unique_ptr, so every return from readSwfHeaderFile closes the file.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::optional<SwfHeader> readSwfHeader(std::span<const uint8_t> bytes, std::string* error) {
    if (bytes.size() < 8) {
        fail(error, "the header is cut short");
        return std::nullopt;
    }
    uint8_t head[8];
    std::memcpy(head, bytes.data(), 8);
    // The rest starts right after the 8 header bytes and may be empty; parseBody then reports the
    // rectangle as cut short.
    SpanSource rest(bytes.subspan(8));
    return readFrom(head, rest, error);
}

std::optional<SwfHeader> readSwfHeaderFile(const std::string& path, std::string* error) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        fail(error, "the file cannot be opened");
        return std::nullopt;
    }
    uint8_t head[8];
    // Reads directly from the file so that FileSource continues at byte 8.
    if (std::fread(head, 1, 8, file.get()) != 8) {
        fail(error, "the header is cut short");
        return std::nullopt;
    }
    FileSource rest(file.get());
    return readFrom(head, rest, error);
}

int swfFileVersion(const std::string& path) {
    const std::optional<SwfHeader> header = readSwfHeaderFile(path);
    // Any failure gives -1, a frame rectangle cut short included, even when the version byte
    // itself was read.
    return header ? header->version : -1;
}

}  // namespace kvr::media
