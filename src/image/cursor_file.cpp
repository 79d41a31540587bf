/*
 * Picks one image out of a cursor or icon file and decodes it into top-to-bottom 0xAARRGGBB
 * pixels. decodeCursor reads the 6-byte header and its 16-byte directory entries, drops entries
 * whose data range lies outside the buffer, and passes each entry closer to 32 pixels than the
 * best so far to decodeDib. decodeDib reads an uncompressed bitmap whose stored height covers both
 * the colour rows and the AND-mask rows. It takes alpha from the mask unless a 32-bit image
 * carries nonzero alpha of its own. The directory's hot spot is then clamped inside the decoded
 * picture.
 */
#include "image/cursor_file.h"

#include <algorithm>
#include <cstdlib>

namespace kvr::image {

namespace {

// The largest side accepted, the same as the directory's 0-means-256 width byte.
constexpr int kMaxSide = 256;

// These read little-endian values without bounds checks; callers check lengths first.
uint32_t u16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

struct Entry {
    int hotX = 0, hotY = 0;
    uint32_t size = 0, offset = 0;
    // Used only to choose an entry; the decoded size comes from the bitmap header.
    int side = 0;  // as the directory says (for choosing)
};

// One device-independent bitmap with its AND mask below it (the stored height is doubled).
std::optional<CursorPicture> decodeDib(const uint8_t* p, size_t size) {
    // 40 bytes cover every header field read below, the last being the colour count at offset 32.
    if (size < 40) return std::nullopt;
    const uint32_t header = u32(p);
    const int32_t width = static_cast<int32_t>(u32(p + 4));
    const int32_t doubled = static_cast<int32_t>(u32(p + 8));
    const uint32_t bits = u16(p + 14);
    const uint32_t compression = u32(p + 16);
    uint32_t colours = u32(p + 32);
    // Only uncompressed bitmaps are accepted, and their header must fit inside the entry.
    if (header < 40 || header > size || compression != 0) return std::nullopt;
    if (width <= 0 || width > kMaxSide || doubled <= 0 || doubled > 2 * kMaxSide)
        return std::nullopt;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return std::nullopt;
    // The stored height counts the colour rows and the mask rows together: a stored height of 64
    // gives 32 rows, and a stored height of 1 gives 0 and is refused.
    const int height = doubled / 2;
    if (height <= 0) return std::nullopt;
    // A palette count of 0, or one too large for the depth, becomes the full 1 << bits; for 4 bits
    // a count of 20 becomes 16.
    if (bits <= 8 && (colours == 0 || colours > (1u << bits))) colours = 1u << bits;
    if (bits > 8) colours = 0;
    const size_t paletteAt = header;
    const size_t pixelsAt = paletteAt + static_cast<size_t>(colours) * 4;
    // Colour rows and mask rows are each padded to 4 bytes: at width 32 and 4 bits per pixel,
    // xorStride is 16 and andStride is 4.
    const size_t xorStride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
    const size_t andStride = ((static_cast<size_t>(width) + 31) / 32) * 4;
    const size_t maskAt = pixelsAt + xorStride * static_cast<size_t>(height);
    const bool haveMask = maskAt + andStride * static_cast<size_t>(height) <= size;
    // The palette and the colour rows must be complete, but a missing mask is allowed (haveMask is
    // then false).
    if (maskAt > size) return std::nullopt;

    CursorPicture out;
    out.width = width;
    out.height = height;
    out.argb.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    bool anyAlpha = false;
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom-up, so picture row y reads stored row height - 1 - y.
        const uint8_t* row = p + pixelsAt + xorStride * static_cast<size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            uint32_t b = 0, g = 0, r = 0, a = 255;
            if (bits == 32) {
                const uint8_t* px = row + static_cast<size_t>(x) * 4;
                b = px[0], g = px[1], r = px[2], a = px[3];
                // A 32-bit image whose alpha bytes are all zero counts as having no alpha and goes
                // through the mask below.
                anyAlpha = anyAlpha || a != 0;
            } else if (bits == 24) {
                const uint8_t* px = row + static_cast<size_t>(x) * 3;
                b = px[0], g = px[1], r = px[2];
            } else {
                const size_t bit = static_cast<size_t>(x) * bits;
                // Indices are read top bit first: at 4 bits, x = 0 shifts by 4 for the high nibble
                // and x = 1 shifts by 0. The modulo keeps an index past the palette count inside
                // the palette.
                const uint32_t index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                const uint8_t* c = p + paletteAt + static_cast<size_t>(index % colours) * 4;
                b = c[0], g = c[1], r = c[2];
            }
            out.argb[static_cast<size_t>(y) * width + x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    // Real alpha wins; the mask is then ignored.
    if (bits == 32 && anyAlpha) return out;
    // Without alpha the AND mask says which pixels show: a set bit leaves the screen as it is.
    // A set bit over a coloured pixel would invert the screen, which a colour cursor cannot do;
    // such pixels are drawn black.
    for (int y = 0; y < height && haveMask; ++y) {
        const uint8_t* row = p + maskAt + andStride * static_cast<size_t>(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const bool screen = (row[x / 8] >> (7 - x % 8)) & 1;
            uint32_t& px = out.argb[static_cast<size_t>(y) * width + x];
            if (!screen) {
                px |= 0xFF000000u;
            } else {
                px = (px & 0x00FFFFFFu) == 0 ? 0 : 0xFF000000u;
            }
        }
    }
    // With no mask data, every pixel is opaque, including 32-bit pixels whose alpha was zero.
    if (!haveMask)
        for (uint32_t& px : out.argb) px |= 0xFF000000u;
    return out;
}

}  // namespace

std::optional<CursorPicture> decodeCursor(const uint8_t* data, size_t size) {
    // The header needs reserved 0, type 1 or 2, and at least one entry, and the whole directory
    // must fit in the data.
    if (data == nullptr || size < 6) return std::nullopt;
    const uint32_t type = u16(data + 2);
    const uint32_t count = u16(data + 4);
    if (u16(data) != 0 || (type != 1 && type != 2) || count == 0) return std::nullopt;
    if (6 + static_cast<size_t>(count) * 16 > size) return std::nullopt;
    // The entry nearest to 32 pixels wide is preferred.
    std::optional<CursorPicture> best;
    int bestDistance = 1 << 30;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = data + 6 + static_cast<size_t>(i) * 16;
        Entry entry;
        // A width byte of 0 stands for 256.
        entry.side = e[0] == 0 ? 256 : e[0];
        // Type 1 entries do not hold a hot spot in these fields, so it is 0 there.
        entry.hotX = type == 2 ? static_cast<int>(u16(e + 4)) : 0;
        entry.hotY = type == 2 ? static_cast<int>(u16(e + 6)) : 0;
        entry.size = u32(e + 8);
        entry.offset = u32(e + 12);
        // Written as a subtraction so that offset + size cannot overflow.
        if (entry.offset >= size || entry.size > size - entry.offset) continue;
        const int distance = std::abs(entry.side - 32);
        // Until one entry decodes, every entry is tried; after that, only strictly closer ones
        // are, so a tie keeps the earlier entry, and an entry that fails to decode leaves best
        // unchanged.
        if (best && distance >= bestDistance) continue;
        std::optional<CursorPicture> picture = decodeDib(data + entry.offset, entry.size);
        if (!picture) continue;
        // Keeps the hot spot inside the picture that was actually decoded.
        picture->hotX = std::min(entry.hotX, picture->width - 1);
        picture->hotY = std::min(entry.hotY, picture->height - 1);
        best = std::move(picture);
        bestDistance = distance;
    }
    return best;
}

}  // namespace kvr::image
