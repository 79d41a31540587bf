// Windows bitmap files: BITMAPFILEHEADER, then a core (12-byte) or info (40+ byte) header,
// palette and pixel rows. Every offset and size is checked against the data before use.
#include <algorithm>
#include <array>
#include <cstring>

#include "image/image_io.h"

namespace kvr::image {

namespace {

// u16 and u32 do no bounds checks of their own; has() tests off and len without adding them, so a
// huge offset cannot wrap around n. The reads below stay inside ranges already checked with has().
struct Reader {
    const std::uint8_t* d;
    std::size_t n;
    bool has(std::size_t off, std::size_t len) const { return off <= n && len <= n - off; }
    std::uint32_t u16(std::size_t o) const { return d[o] | (d[o + 1] << 8); }
    std::uint32_t u32(std::size_t o) const {
        return std::uint32_t(d[o]) | std::uint32_t(d[o + 1]) << 8 | std::uint32_t(d[o + 2]) << 16 |
               std::uint32_t(d[o + 3]) << 24;
    }
};

// A failed result carries no picture, and its reason is prefixed with "BMP: ".
DecodeResult fail(const char* why) { return {std::nullopt, std::string("BMP: ") + why}; }

// Channel from a bit-field mask, scaled to 8 bits.
struct Field {
    // shift is the index of the mask's lowest set bit, and bits is the length of the run of ones
    // starting there; mask 0x03E0 gives shift 5 and bits 5. Set bits above a gap in the mask are
    // ignored.
    std::uint32_t mask = 0;
    int shift = 0, bits = 0;
    explicit Field(std::uint32_t m = 0) : mask(m) {
        // A zero mask leaves shift and bits at 0 (the scanning loop would never stop on it), and
        // get() then returns 0.
        if (!m) return;
        while (!((m >> shift) & 1)) ++shift;
        while (bits + shift < 32 && ((m >> (shift + bits)) & 1)) ++bits;
    }
    std::uint8_t get(std::uint32_t v) const {
        if (!mask) return 0;
        const std::uint32_t x = (v & mask) >> shift;
        // bits of 32 is handled apart, because shifting 1u by 32 is undefined.
        const std::uint32_t max = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1);
        // Rescales 0..max to 0..255 with rounding, using a 64-bit product; for a 5-bit field, x =
        // 16 gives (4080 + 15) / 31 = 132.
        return static_cast<std::uint8_t>(max ? (std::uint64_t{x} * 255 + max / 2) / max : 0);
    }
};

}  // namespace

DecodeResult decodeBmp(const std::uint8_t* data, std::size_t size) {
    // Null data counts as zero length, so the first has() check fails.
    const Reader r{data, data ? size : 0};
    // 26 bytes cover the 14-byte file header plus the smallest, 12-byte core header.
    if (!r.has(0, 14 + 12) || data[0] != 'B' || data[1] != 'M') return fail("not a bitmap file");
    // Offset of the first pixel row, stored in the file header.
    const std::uint32_t bitsOffset = r.u32(10);
    const std::uint32_t hdrSize = r.u32(14);
    // The header must be at least the core size, and all of it must lie inside the data.
    if (hdrSize < 12 || !r.has(14, hdrSize)) return fail("truncated header");
    std::int64_t width, height;
    std::uint32_t planes, bpp, compression = 0, colorsUsed = 0;
    std::size_t paletteEntry = 4;
    // Core headers store a 16-bit unsigned width and a signed 16-bit height, and their palette
    // entries are 3 bytes rather than 4.
    if (hdrSize == 12) {  // BITMAPCOREHEADER
        width = r.u16(18);
        height = static_cast<std::int16_t>(r.u16(20));
        planes = r.u16(22);
        bpp = r.u16(24);
        paletteEntry = 3;
    } else {
        // A header under 16 bytes cannot hold the bit depth, which is read at offset 28.
        if (hdrSize < 16) return fail("truncated header");
        width = static_cast<std::int32_t>(r.u32(18));
        height = static_cast<std::int32_t>(r.u32(22));
        planes = r.u16(26);
        bpp = r.u16(28);
        // Fields past the end of a short header keep 0: uncompressed, and a full palette of 1 <<
        // bpp entries.
        if (hdrSize >= 20) compression = r.u32(30);
        if (hdrSize >= 36) colorsUsed = r.u32(46);
    }
    (void)planes;
    // A negative height marks rows stored top row first; the height is then made positive, which
    // cannot overflow because it is held in 64 bits.
    const bool topDown = height < 0;
    if (topDown) height = -height;
    if (width <= 0 || height <= 0) return fail("empty picture");
    // Refuses when width × height × 3 would exceed Picture::kMaxBytes, written as divisions so
    // that the product cannot overflow.
    if (width > Picture::kMaxBytes / 3 / height) return fail("picture too large");
    enum { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };
    if (compression != kRgb && compression != kRle8 && compression != kRle4 &&
        compression != kBitFields && compression != kAlphaBitFields)
        return fail("unsupported compression");
    if (compression == kRle8 && bpp != 8) return fail("RLE8 needs 8 bits");
    if (compression == kRle4 && bpp != 4) return fail("RLE4 needs 4 bits");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return fail("unsupported bit depth");
    if (topDown && (compression == kRle8 || compression == kRle4))
        return fail("top-down RLE is not allowed");

    // Palette.
    std::array<std::uint32_t, 256> palette{};  // 0x00RRGGBB
    // The palette starts right after the header.
    const std::size_t palOffset = 14 + hdrSize;
    std::size_t afterHeader = palOffset;
    Field fr, fg, fb;
    if (bpp <= 8) {
        // colorsUsed 0 means 1 << bpp entries; the cap of 256 keeps i within the palette array.
        std::size_t count = colorsUsed ? colorsUsed : (1u << bpp);
        count = std::min<std::size_t>(count, 256);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t o = palOffset + i * paletteEntry;
            if (!r.has(o, 3)) break;  // a short palette leaves the rest black
            // Entries are stored blue, green, red and are packed here as 0x00RRGGBB.
            palette[i] = (std::uint32_t(data[o + 2]) << 16) | (data[o + 1] << 8) | data[o];
        }
    } else if (compression == kBitFields || compression == kAlphaBitFields) {
        // Masks follow a 40-byte header, or sit inside a larger one at the same place.
        if (!r.has(54, 12)) return fail("truncated bit fields");
        // The red, green and blue masks, at offsets 54, 58 and 62.
        fr = Field(r.u32(54));
        fg = Field(r.u32(58));
        fb = Field(r.u32(62));
        if (hdrSize == 40) afterHeader = palOffset + 12;
    } else if (bpp == 16) {
        // 16-bit pixels without masks use the 5-5-5 layout. 32-bit pixels without masks leave all
        // three fields empty, which case 32 reads as plain BGR.
        fr = Field(0x7C00);
        fg = Field(0x03E0);
        fb = Field(0x001F);
    }
    (void)afterHeader;
    // From here on, both the RLE and the uncompressed paths may assume bitsOffset < size.
    if (bitsOffset >= size) return fail("no pixel data");

    Picture out =
        Picture::create(static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    if (out.empty()) return fail("out of memory");
    // Turns a stored row into a picture row: in a bottom-up file of height 10, stored row 0 lands
    // at y 9. The callers below keep x under width and row under height.
    auto put = [&](std::int64_t x, std::int64_t row, std::uint32_t rgbValue) {
        const std::int64_t y = topDown ? row : height - 1 - row;
        std::uint8_t* p = out.at(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y));
        p[0] = (rgbValue >> 16) & 0xFF;
        p[1] = (rgbValue >> 8) & 0xFF;
        p[2] = rgbValue & 0xFF;
    };

    // The stream is made of byte pairs: a nonzero count repeats a value, while a zero count makes
    // the value an escape code.
    if (compression == kRle8 || compression == kRle4) {
        // Pixels not written by the stream stay black (the first palette entry in some readers;
        // black is what the Windows decoder leaves for skipped areas).
        std::size_t pos = bitsOffset;
        std::int64_t x = 0, row = 0;
        const bool four = compression == kRle4;
        // Both bytes of a pair must be present; a stream that ends without an end-of-bitmap code
        // keeps what it has drawn.
        while (row < height && pos + 1 < size) {
            const std::uint8_t count = data[pos], value = data[pos + 1];
            pos += 2;
            if (count > 0) {
                // In RLE4 the value byte holds two indices that alternate, high nibble first:
                // count 5 with 0x12 draws 1, 2, 1, 2, 1. Runs past the right edge are cut short.
                for (int i = 0; i < count && x < width; ++i, ++x) {
                    const std::uint8_t idx =
                        four ? ((i & 1) ? (value & 0xF) : (value >> 4)) : value;
                    put(x, row, palette[idx]);
                }
                continue;
            }
            if (value == 0) {  // end of line
                x = 0;
                ++row;
            } else if (value == 1) {  // end of bitmap
                break;
            } else if (value == 2) {  // delta
                if (pos + 1 >= size) break;
                // A delta moves x and row forward by the next two unsigned bytes; the loop
                // conditions stop any pixel from being drawn outside the picture afterwards.
                x += data[pos];
                row += data[pos + 1];
                pos += 2;
            } else {  // absolute run of `value` pixels, padded to 16 bits
                // RLE4 packs two indices per byte, so 5 pixels take 3 bytes.
                const std::size_t bytes = four ? (value + 1) / 2 : value;
                if (!r.has(pos, bytes)) break;
                for (int i = 0; i < value && x < width; ++i, ++x) {
                    const std::uint8_t b = data[pos + (four ? i / 2 : i)];
                    const std::uint8_t idx = four ? ((i & 1) ? (b & 0xF) : (b >> 4)) : b;
                    put(x, row, palette[idx]);
                }
                // Absolute data is padded to an even byte count: 3 bytes advance pos by 4.
                pos += (bytes + 1) & ~std::size_t{1};
            }
        }
        return {std::move(out), {}};
    }

    // Rows are padded to whole 32-bit words; width 10 at 24 bits per pixel is 30 bytes, giving a
    // stride of 32.
    const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bpp + 31) / 32) * 4;
    for (std::int64_t row = 0; row < height; ++row) {
        const std::uint64_t o = bitsOffset + stride * static_cast<std::uint64_t>(row);
        // A row that starts past the end of the data stops the decoding; that row and the rows
        // after it are not written.
        if (o >= size) break;  // a truncated file keeps the rows it has
        const std::uint8_t* p = data + o;
        const std::uint64_t avail = std::min<std::uint64_t>(stride, size - o);
        for (std::int64_t x = 0; x < width; ++x) {
            const std::uint64_t bitPos = static_cast<std::uint64_t>(x) * bpp;
            // On a truncated last row, the pixels whose bytes are missing are not written.
            if ((bitPos + bpp + 7) / 8 > avail) break;
            std::uint32_t v = 0;
            switch (bpp) {
            // The leftmost pixel is in the top bit: x = 3 shifts the first byte right by 4.
            case 1: v = palette[(p[bitPos / 8] >> (7 - (bitPos % 8))) & 1]; break;
            // bitPos % 8 is 0 or 4 here, so an even x takes the high nibble and an odd x the low
            // one.
            case 4: v = palette[(p[bitPos / 8] >> (4 - (bitPos % 8))) & 0xF]; break;
            case 8: v = palette[p[x]]; break;
            case 16: {
                // A little-endian 16-bit word, split into channels by the masks.
                const std::uint32_t w = p[x * 2] | (p[x * 2 + 1] << 8);
                v = (std::uint32_t(fr.get(w)) << 16) | (fg.get(w) << 8) | fb.get(w);
                break;
            }
            case 24:
                // 24-bit pixels are stored blue, green, red.
                v = (std::uint32_t(p[x * 3 + 2]) << 16) | (p[x * 3 + 1] << 8) | p[x * 3];
                break;
            case 32: {
                const std::uint32_t w = std::uint32_t(p[x * 4]) | std::uint32_t(p[x * 4 + 1]) << 8 |
                                        std::uint32_t(p[x * 4 + 2]) << 16 |
                                        std::uint32_t(p[x * 4 + 3]) << 24;
                // With any mask set the channels come from the masks; otherwise the low three
                // bytes are blue, green and red, and the top byte is ignored.
                if (fr.mask || fg.mask || fb.mask)
                    v = (std::uint32_t(fr.get(w)) << 16) | (fg.get(w) << 8) | fb.get(w);
                else
                    v = w & 0xFFFFFF;
                break;
            }
            }
            put(x, row, v);
        }
    }
    return {std::move(out), {}};
}

DecodeResult loadBmpFile(const std::string& path) {
    // Files over 512 MiB are refused before they are read.
    auto bytes = readFileBytes(path, 512ull * 1024 * 1024);
    if (!bytes) return {std::nullopt, "cannot read " + path};
    return decodeBmp(bytes->data(), bytes->size());
}

}  // namespace kvr::image
