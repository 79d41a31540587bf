/*
 * Decodes GIF87a/GIF89a data into frames and composes them for drawing. load walks the block
 * stream with Reader and keeps the last graphic control extension, so it can be applied to the
 * image that follows. For each image it reads the palette, the LZW data (decodeLzw) and the
 * interlacing (deinterlace) into a GifFrame. compose builds a 0xAARRGGBB picture in canvas_ by
 * painting frames in order, applying each earlier frame's disposal first, and remembers in
 * composed_ how far it got so the next frame only paints one more. draw swaps colour byte order
 * and copies the painted runs inside the canvas clip box.
 */
#include "presentation/gif_decoder.h"

#include <algorithm>
#include <cstring>

#include "gfx/canvas.h"

namespace kvr::presentation {

namespace {

// Pictures larger than this are not decoded (a damaged or hostile file).
constexpr int64_t kMaxPixels = 16 * 1024 * 1024;
// The frames of one file together hold at most this many palette indices: a small file can
// declare thousands of large frames with almost no data, and the frames past the budget are
// left out rather than filling memory.
constexpr int64_t kMaxTotalPixels = 256 * 1024 * 1024;

// A cursor over the bytes; byte, word, here and skip do no bounds checks themselves, so callers
// test has(n) before reading n bytes.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> data) : data_(data) {}
    // True when n more bytes remain from the cursor; with 13 bytes and the cursor at 10, has(3) is
    // true and has(4) false.
    bool has(size_t n) const { return at_ + n <= data_.size(); }
    uint8_t byte() { return data_[at_++]; }
    // Little-endian 16-bit value: the bytes 0x34, 0x12 give 0x1234.
    int word() {
        const int v = data_[at_] | (data_[at_ + 1] << 8);
        at_ += 2;
        return v;
    }
    const uint8_t* here() const { return data_.data() + at_; }
    void skip(size_t n) { at_ += n; }
    bool atEnd() const { return at_ >= data_.size(); }

    // Concatenates data sub-blocks up to the zero-length block; false when truncated.
    bool subBlocks(std::vector<uint8_t>* out) {
        // Each sub-block is a length byte followed by that many bytes; with out null the data is
        // only skipped, as for every extension but the graphic control.
        for (;;) {
            if (!has(1)) return false;
            const uint8_t n = byte();
            if (n == 0) return true;
            if (!has(n)) return false;
            if (out) out->insert(out->end(), here(), here() + n);
            skip(n);
        }
    }

private:
    std::span<const uint8_t> data_;
    size_t at_ = 0;
};

// Three bytes per entry in red, green, blue order, packed as 0x00RRGGBB; callers check has(entries
// * 3) before calling.
std::vector<uint32_t> readPalette(Reader& r, int entries) {
    std::vector<uint32_t> p(static_cast<size_t>(entries));
    for (uint32_t& c : p) {
        const uint32_t red = r.byte(), green = r.byte(), blue = r.byte();
        c = (red << 16) | (green << 8) | blue;
    }
    return p;
}

// GIF's LZW: codes of growing width, least significant bit first; output beyond `size` bytes is
// dropped. False for a minimum code size above 8.
bool decodeLzw(const std::vector<uint8_t>& in, int minSize, std::vector<uint8_t>& out,
               size_t size) {
    // out is preset to `size` zeros, so pixels a short stream never reaches stay at index 0.
    if (minSize < 1 || minSize > 8) return false;
    out.assign(size, 0);
    // With minSize 8, clear is 256 and end 257, so the first entry made is 258 and codes start 9
    // bits wide.
    const int clear = 1 << minSize, end = clear + 1;
    // Up to 4096 entries (12-bit codes); each entry keeps its prefix code, its last byte (suffix)
    // and its first byte (first), so a string is unwound backwards through prefix links.
    std::vector<uint16_t> prefix(4096);
    std::vector<uint8_t> suffix(4096), first(4096), stack(4097);
    for (int i = 0; i < clear; ++i)
        suffix[static_cast<size_t>(i)] = first[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    int width = minSize + 1, next = end + 1, previous = -1;
    size_t written = 0, bitPos = 0;
    const size_t totalBits = in.size() * 8;
    // Stops once fewer bits remain than the current width; padding bits at the end of the last
    // byte are ignored.
    while (bitPos + static_cast<size_t>(width) <= totalBits) {
        int code = 0;
        // Code bit b comes from bit bitPos % 8 of byte bitPos / 8, least significant first, across
        // byte boundaries.
        for (int b = 0; b < width; ++b, ++bitPos)
            code |= ((in[bitPos / 8] >> (bitPos % 8)) & 1) << b;
        // A clear code resets the width and the next free entry; old entries are overwritten as
        // new ones are made.
        if (code == clear) {
            width = minSize + 1;
            next = end + 1;
            previous = -1;
            continue;
        }
        if (code == end) break;
        // The first code after the start or after a clear has no previous string to extend, so it
        // is written out as is.
        if (previous < 0) {
            if (code >= clear) break;  // a stream must start with a literal
            if (written < size) out[written] = static_cast<uint8_t>(code);
            ++written;
            previous = code;
            continue;
        }
        int current = code;
        size_t depth = 0;
        uint8_t firstByte = 0;
        // A code equal to the entry about to be made stands for the previous string plus that
        // string's own first byte; that byte is pushed first so it comes out last.
        if (code >= next) {
            if (code > next) break;  // a code that cannot exist yet: the data is damaged
            current = previous;
            firstByte = first[static_cast<size_t>(previous)];
            stack[depth++] = firstByte;
        }
        // Suffixes are pushed from the end of the string back to its first byte; the depth cap
        // ends the walk after 4097 bytes even if prefix links loop, and the stream is then
        // abandoned.
        while (current >= clear && depth < stack.size()) {
            stack[depth++] = suffix[static_cast<size_t>(current)];
            current = prefix[static_cast<size_t>(current)];
        }
        if (depth >= stack.size()) break;
        // What remains is a literal, the string's first byte, which the new entry needs.
        stack[depth++] = static_cast<uint8_t>(current);
        firstByte = static_cast<uint8_t>(current);
        // Popping the stack writes the string in order; written still counts past `size`, so
        // output beyond it is dropped but decoding goes on.
        while (depth > 0) {
            if (written < size) out[written] = stack[depth - 1];
            ++written;
            --depth;
        }
        // The new entry is the previous string plus the current string's first byte. The width
        // grows when next reaches 2^width: at width 9, making entry 511 brings next to 512 and
        // codes become 10 bits. At 4096 entries the table stops growing until a clear code.
        if (next < 4096) {
            prefix[static_cast<size_t>(next)] = static_cast<uint16_t>(previous);
            suffix[static_cast<size_t>(next)] = firstByte;
            first[static_cast<size_t>(next)] = first[static_cast<size_t>(previous)];
            ++next;
            if (next == (1 << width) && width < 12) ++width;
        }
        previous = code;
    }
    // A stream that ends early or stops on damaged codes still returns true, with the rest of out
    // left at zero.
    return true;
}

// Interlaced rows come in four passes: 0, 8, 16 ...; 4, 12 ...; 2, 6 ...; 1, 3 ...
std::vector<uint8_t> deinterlace(const std::vector<uint8_t>& in, int w, int h) {
    // The output has the input's size; when the size is not w × h it stays all zeros.
    std::vector<uint8_t> out(in.size());
    // An image without pixels (a width or height of 0) has no rows to move.
    if (in.empty() || in.size() != static_cast<size_t>(w) * static_cast<size_t>(h)) return out;
    // row counts source rows in file order while y jumps through each pass; with h = 10, pass 0
    // places rows 0 and 8, pass 1 row 4, pass 2 rows 2 and 6, pass 3 rows 1, 3, 5, 7 and 9, ten
    // rows in all.
    int row = 0;
    const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = starts[pass]; y < h; y += steps[pass], ++row)
            std::memcpy(&out[static_cast<size_t>(y) * w], &in[static_cast<size_t>(row) * w],
                        static_cast<size_t>(w));
    return out;
}

}  // namespace

// Starts from an empty animation, and every failure path resets it again, so a false return leaves
// no frames and no size.
bool GifAnimation::load(std::span<const uint8_t> bytes) {
    *this = GifAnimation();
    // Documents keep four bytes in front of the file.
    if (bytes.size() >= 10 && std::memcmp(bytes.data(), "GIF8", 4) != 0 &&
        std::memcmp(bytes.data() + 4, "GIF8", 4) == 0)
        bytes = bytes.subspan(4);
    Reader r(bytes);
    // 13 bytes: the 6-byte signature, two 16-bit screen sizes, the packed flags, the background
    // index and one skipped byte.
    if (!r.has(13)) return false;
    if (std::memcmp(r.here(), "GIF87a", 6) != 0 && std::memcmp(r.here(), "GIF89a", 6) != 0)
        return false;
    r.skip(6);
    width_ = r.word();
    height_ = r.word();
    const uint8_t packed = r.byte();
    const uint8_t backgroundIndex = r.byte();
    r.skip(1);
    std::vector<uint32_t> global;
    // Bit 0x80 marks a global colour table of 2 << (packed & 7) entries: 7 gives 256 entries, 0
    // gives 2.
    if (packed & 0x80) {
        const int entries = 2 << (packed & 7);
        if (!r.has(static_cast<size_t>(entries) * 3)) return false;
        global = readPalette(r, entries);
        // A background index past the table leaves the background at 0.
        if (backgroundIndex < global.size()) background_ = global[backgroundIndex];
    }
    std::vector<uint8_t> control;  // the graphic control that precedes the next image
    int64_t totalPixels = 0;
    bool ok = true;
    // A ';' ends the file, '!' starts an extension and ',' an image; any other byte fails the
    // load. Running off the end without ';' is accepted.
    while (ok && !r.atEnd()) {
        const uint8_t block = r.byte();
        if (block == ';') break;
        if (block == '!') {
            if (!r.has(1)) {
                ok = false;
                break;
            }
            const uint8_t label = r.byte();
            std::vector<uint8_t> data;
            // Only the graphic control extension (label 0xF9) is kept. Any extension clears a
            // pending control, so a control reaches an image only when nothing else comes between
            // them.
            if (!r.subBlocks(label == 0xF9 ? &data : nullptr)) {
                ok = false;
                break;
            }
            control.clear();
            if (label == 0xF9) {
                // Its data must be exactly four bytes: flags, delay low and high bytes,
                // transparent index.
                if (data.size() != 4) {
                    ok = false;
                    break;
                }
                control = data;
            }
            continue;
        }
        if (block != ',') {
            ok = false;
            break;
        }
        // Nine bytes: four 16-bit values and the packed flags.
        if (!r.has(9)) {
            ok = false;
            break;
        }
        GifFrame f;
        f.left = r.word();
        f.top = r.word();
        f.width = r.word();
        f.height = r.word();
        const uint8_t imagePacked = r.byte();
        // One frame over kMaxPixels fails the whole load, while passing the total budget only
        // stops reading and keeps the frames before it.
        if (static_cast<int64_t>(f.width) * f.height > kMaxPixels) {
            ok = false;
            break;
        }
        totalPixels += static_cast<int64_t>(f.width) * f.height;
        if (totalPixels > kMaxTotalPixels) break;
        if (imagePacked & 0x80) {
            const int entries = 2 << (imagePacked & 7);
            if (!r.has(static_cast<size_t>(entries) * 3)) {
                ok = false;
                break;
            }
            f.palette = readPalette(r, entries);
        } else {
            f.palette = global;
        }
        // Flags bit 0 marks a transparent index and bits 2-4 give the disposal; flags 0x09 mean
        // transparent with disposal 2.
        if (control.size() == 4) {
            f.delay = control[1] | (control[2] << 8);
            f.transparent = (control[0] & 1) != 0;
            f.transparentIndex = f.transparent ? control[3] : -1;
            f.disposal = (control[0] >> 2) & 7;
        }
        // The control applies to this image only.
        control.clear();
        if (!r.has(1)) {
            ok = false;
            break;
        }
        // The LZW minimum code size that comes before the image data.
        const int minSize = r.byte();
        std::vector<uint8_t> data;
        if (!r.subBlocks(&data) ||
            !decodeLzw(data, minSize, f.indices, static_cast<size_t>(f.width) * f.height)) {
            ok = false;
            break;
        }
        // Bit 0x40 marks interlaced rows, reordered after decoding.
        if (imagePacked & 0x40) f.indices = deinterlace(f.indices, f.width, f.height);
        frames_.push_back(std::move(f));
    }
    // Damaged data anywhere drops every frame, even ones decoded before it.
    if (!ok || frames_.empty()) {
        *this = GifAnimation();
        return false;
    }
    // Zero delays become 10 only in files with several frames; a single frame keeps 0, which
    // delay() reports as 1.
    if (frames_.size() > 1)
        for (GifFrame& f : frames_)
            if (f.delay == 0) f.delay = 10;
    // A logical screen smaller than its images grows to hold them.
    for (const GifFrame& f : frames_) {
        // The screen grows to cover every frame, capped at 65535; a frame at left 100 and 300 wide
        // on a 320-wide screen makes it 400 wide.
        width_ = std::max(width_, std::min(f.left + f.width, 65535));
        height_ = std::max(height_, std::min(f.top + f.height, 65535));
    }
    // The grown screen must also stay within kMaxPixels.
    if (static_cast<int64_t>(width_) * height_ > kMaxPixels) {
        *this = GifAnimation();
        return false;
    }
    return true;
}

// Null for any index outside the decoded frames.
const GifFrame* GifAnimation::frame(int index) const {
    if (index < 0 || index >= frameCount()) return nullptr;
    return &frames_[static_cast<size_t>(index)];
}

// At least 1 hundredth, also for an out-of-range index.
int GifAnimation::delay(int index) const {
    const GifFrame* f = frame(index);
    return f ? std::max(1, f->delay) : 1;
}

// Disposal 2: the frame's rectangle, clipped to the screen, is filled in the composition.
void GifAnimation::clearRect(const GifFrame& f, Transparency mode) {
    // Restoring to the background shows the page, unless the frames are drawn opaque: then the
    // logical screen's background colour fills the frame's place.
    const uint32_t fill = mode == Transparency::Opaque ? 0xFF000000u | background_ : 0;
    for (int y = std::max(0, f.top); y < std::min(height_, f.top + f.height); ++y)
        for (int x = std::max(0, f.left); x < std::min(width_, f.left + f.width); ++x)
            canvas_[static_cast<size_t>(y) * width_ + x] = fill;
}

// Writes the frame into the composition with alpha 0xFF. The transparent index is skipped with
// Own, so what lies below shows; it takes keyRgb with Keyed, and its palette colour with Opaque.
void GifAnimation::paintFrame(const GifFrame& f, Transparency mode, uint32_t keyRgb) {
    // Only the part of the frame that lies on the logical screen.
    const int firstRow = std::max(0, -f.top), endRow = std::min(f.height, height_ - f.top);
    const int firstColumn = std::max(0, -f.left), endColumn = std::min(f.width, width_ - f.left);
    for (int y = firstRow; y < endRow; ++y) {
        const int cy = f.top + y;
        for (int x = firstColumn; x < endColumn; ++x) {
            const int cx = f.left + x;
            const int index = f.indices[static_cast<size_t>(y) * f.width + x];
            // Indices past the palette, or a frame with no palette at all, paint black.
            uint32_t rgb = index < static_cast<int>(f.palette.size())
                               ? f.palette[static_cast<size_t>(index)]
                               : 0;
            if (index == f.transparentIndex) {
                if (mode == Transparency::Own) continue;
                if (mode == Transparency::Keyed) rgb = keyRgb;
            }
            canvas_[static_cast<size_t>(cy) * width_ + cx] = 0xFF000000u | rgb;
        }
    }
}

// The composition is reused when drawing moves forward with the same mode and key. Going back, or
// changing the mode or key, starts again from an empty canvas at frame 0. With composed_ at 3,
// index 5 paints frames 4 and 5 only; index 2 then repaints 0 to 2.
void GifAnimation::compose(int index, Transparency mode, uint32_t keyRgb) {
    const size_t pixels = static_cast<size_t>(width_) * static_cast<size_t>(height_);
    if (composed_ < 0 || index < composed_ || mode != composedMode_ || keyRgb != composedKey_) {
        canvas_.assign(pixels, 0);
        composed_ = -1;
        composedMode_ = mode;
        composedKey_ = keyRgb;
    }
    // Before frame k is painted, frame k-1's disposal is applied: 2 clears its rectangle, 3
    // restores the snapshot taken before it was painted.
    for (int k = composed_ + 1; k <= index; ++k) {
        if (k > 0) {
            const GifFrame& before = frames_[static_cast<size_t>(k - 1)];
            if (before.disposal == 2) clearRect(before, mode);
            if (before.disposal == 3 && saved_.size() == pixels) canvas_ = saved_;
        }
        const GifFrame& f = frames_[static_cast<size_t>(k)];
        // Disposal 3 snapshots the canvas before painting, so the next step can undo this frame.
        if (f.disposal == 3) saved_ = canvas_;
        paintFrame(f, mode, keyRgb);
    }
    composed_ = index;
}

void GifAnimation::draw(gfx::Canvas& canvas, int x, int y, int index, Transparency mode,
                        uint32_t keyColour) {
    // Nothing is drawn for an index outside the frames or for an empty screen.
    if (index < 0 || index >= frameCount() || width_ <= 0 || height_ <= 0) return;
    // The key is a 0x00BBGGRR colour; the composition holds 0x00RRGGBB.
    const uint32_t keyRgb =
        ((keyColour & 0xFF) << 16) | (keyColour & 0xFF00) | ((keyColour >> 16) & 0xFF);
    // The composition is brought up to `index` before any pixel is copied.
    compose(index, mode, keyRgb);
    // Only the part of the composition that the canvas shows.
    const gfx::Rect visible = canvas.clipBox();
    // The visible rows and columns are clamped into 0 to the screen size, with each end at least
    // its start, using 64-bit values before narrowing; a clip top of 0 with y = -20 starts at row
    // 20.
    const int firstRow =
        static_cast<int>(std::clamp<int64_t>(int64_t{visible.top} - y, 0, height_));
    const int endRow =
        static_cast<int>(std::clamp<int64_t>(int64_t{visible.bottom} - y, firstRow, height_));
    const int firstColumn =
        static_cast<int>(std::clamp<int64_t>(int64_t{visible.left} - x, 0, width_));
    const int endColumn =
        static_cast<int>(std::clamp<int64_t>(int64_t{visible.right} - x, firstColumn, width_));
    for (int row = firstRow; row < endRow; ++row) {
        const uint32_t* line = &canvas_[static_cast<size_t>(row) * width_];
        for (int col = firstColumn; col < endColumn;) {
            // Runs of shown pixels go to the canvas one span at a time.
            while (col < endColumn &&
                   ((line[col] >> 24) == 0 ||
                    (mode == Transparency::Keyed && (line[col] & 0xFFFFFF) == keyRgb)))
                ++col;
            // start to col is a run of painted pixels that, with Keyed, do not match the key.
            const int start = col;
            while (col < endColumn && (line[col] >> 24) != 0 &&
                   !(mode == Transparency::Keyed && (line[col] & 0xFFFFFF) == keyRgb))
                ++col;
            for (int c = start; c < col; ++c) {
                const uint32_t p = line[c];
                // setPixel takes 0x00BBGGRR.
                canvas.setPixel(x + c, y + row,
                                ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF));
            }
        }
    }
}

}  // namespace kvr::presentation
