/*
 * SWF test files are built byte by byte. movieBody packs the rectangle as bit fields, then the
 * frame rate and count little-endian, then zero padding. movieFile puts the signature letter,
 * "WS", the version and a 32-bit little-endian length in front, and stores the body plain,
 * zlib-compressed, or in the LZMA layout movies use. writeFile saves the bytes for the
 * file-reading tests. Failures in zlib, liblzma or fopen are thrown as std::runtime_error.
 */
#include "swf_test_movies.h"

#include <lzma.h>
#include <zlib.h>

#include <cstdio>
#include <stdexcept>

namespace kvr::media::test {

std::vector<uint8_t> movieBody(int bits, int32_t left, int32_t right, int32_t top, int32_t bottom,
                               uint16_t rate, uint16_t count, size_t padding) {
    std::vector<uint8_t> out;
    uint32_t acc = 0;
    int used = 0;
    // Writes the low n bits of value, most significant first, into acc and flushes each full byte;
    // negative values arrive as two's complement, so their low bits form signed fields.
    auto put = [&](uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i) {
            acc = (acc << 1) | ((value >> i) & 1u);
            if (++used == 8) {
                out.push_back(static_cast<uint8_t>(acc));
                acc = 0;
                used = 0;
            }
        }
    };
    // A 5-bit field width comes first, then the four edges in that width.
    put(static_cast<uint32_t>(bits), 5);
    for (int32_t v : {left, right, top, bottom}) put(static_cast<uint32_t>(v), bits);
    // Zero bits fill the last partial byte so the rate starts on a byte boundary; with 15 bits, 65
    // bits get 7 padding bits, 9 bytes in all.
    if (used != 0) put(0, 8 - used);
    // Rate and count go low byte first.
    out.push_back(static_cast<uint8_t>(rate));
    out.push_back(static_cast<uint8_t>(rate >> 8));
    out.push_back(static_cast<uint8_t>(count));
    out.push_back(static_cast<uint8_t>(count >> 8));
    out.insert(out.end(), padding, 0);
    return out;
}

std::vector<uint8_t> movieFile(MovieForm form, int version, const std::vector<uint8_t>& body,
                               uint32_t length) {
    // Length 0 means 8 plus the unpacked body size; any other value is written as given, even if
    // it does not match the file.
    const uint32_t full = length != 0 ? length : static_cast<uint32_t>(8 + body.size());
    std::vector<uint8_t> out = {static_cast<uint8_t>(form == MovieForm::Plain  ? 'F'
                                                     : form == MovieForm::Zlib ? 'C'
                                                                               : 'Z'),
                                'W',
                                'S',
                                static_cast<uint8_t>(version),
                                static_cast<uint8_t>(full),
                                static_cast<uint8_t>(full >> 8),
                                static_cast<uint8_t>(full >> 16),
                                static_cast<uint8_t>(full >> 24)};
    if (form == MovieForm::Plain) {
        out.insert(out.end(), body.begin(), body.end());
    } else if (form == MovieForm::Zlib) {
        // compressBound gives room for the worst case, and compress then lowers size to the bytes
        // actually written.
        uLongf size = compressBound(body.size());
        std::vector<uint8_t> packed(size);
        if (compress(packed.data(), &size, body.data(), body.size()) != Z_OK)
            throw std::runtime_error("compress");
        out.insert(out.end(), packed.begin(), packed.begin() + static_cast<long>(size));
    } else {
        // The "alone" format: 5 property bytes, 8 size bytes, data. A movie keeps the properties,
        // drops the size and stores the data's length in front.
        lzma_options_lzma options;
        lzma_lzma_preset(&options, 6);
        lzma_stream s = LZMA_STREAM_INIT;
        if (lzma_alone_encoder(&s, &options) != LZMA_OK) throw std::runtime_error("lzma");
        // The buffer allows 1024 bytes over the body; if the output did not fit, lzma_code would
        // not reach LZMA_STREAM_END and the builder throws.
        std::vector<uint8_t> packed(body.size() + 1024);
        s.next_in = body.data();
        s.avail_in = body.size();
        s.next_out = packed.data();
        s.avail_out = packed.size();
        if (lzma_code(&s, LZMA_FINISH) != LZMA_STREAM_END) throw std::runtime_error("lzma");
        packed.resize(packed.size() - s.avail_out);
        lzma_end(&s);
        // The "alone" header takes 5 + 8 = 13 bytes, so this is the length of the compressed data
        // alone.
        const uint32_t data = static_cast<uint32_t>(packed.size() - 13);
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(data >> (8 * i)));
        // Only the 5 property bytes are kept; the 8 size bytes are skipped by starting the data at
        // offset 13.
        out.insert(out.end(), packed.begin(), packed.begin() + 5);
        out.insert(out.end(), packed.begin() + 13, packed.end());
    }
    return out;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) throw std::runtime_error("cannot write " + path);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace kvr::media::test
