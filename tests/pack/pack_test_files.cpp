/*
 * Helpers for pack tests. TempFolder makes a uniquely named folder under the system temporary
 * folder, writes text or bytes into it (creating subfolders as needed), and removes it with its
 * contents when destroyed. patternPicture builds an RGB picture whose bytes vary with position.
 * encodePngRgb and encodeBmp24 build complete PNG and 24-bit BMP file bytes from such a picture by
 * hand, so tests can place picture files in the folder. packAndReadBack writes a description to
 * project.json, packs it into out.kvp, reads the package back and counts the message boxes the
 * read raised.
 */
#include "pack_test_files.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <random>

#include "platform/message_box.h"
#include "tools/pack/pack.h"

namespace kvr::pack::testing {

TempFolder::TempFolder() {
    std::random_device rd;
    // Two random draws are joined into the folder name, so separate runs get separate folders.
    path_ = std::filesystem::temp_directory_path() /
            ("kvr-pack-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

void TempFolder::write(const std::string& name, const std::string& text) const {
    write(name, std::vector<uint8_t>(text.begin(), text.end()));
}

void TempFolder::write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::filesystem::path p = path_ / name;
    // A name may include subfolders; for "img/a.png", img is created first.
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

document::Picture patternPicture(int32_t width, int32_t height) {
    document::Picture p;
    p.width = width;
    p.height = height;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // Each channel is a different formula of x and y, cut to one byte, so neighbouring
            // pixels and channels differ. rgb is row-major with three bytes per pixel.
            p.rgb.push_back(static_cast<uint8_t>(x * 37 + y));
            p.rgb.push_back(static_cast<uint8_t>(y * 53 + 7));
            p.rgb.push_back(static_cast<uint8_t>((x ^ y) * 11));
        }
    return p;
}

namespace {

// Writes v big-endian, most significant byte first, as PNG requires.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A PNG chunk is the data length, the four-byte tag, the data, and a CRC-32 taken over tag and
// data but not over the length.
void chunk(std::vector<uint8_t>& out, const char* tag, const std::vector<uint8_t>& data) {
    put32(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> body(tag, tag + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// Writes the low `bytes` bytes of v, least significant first, as BMP headers require.
void putLe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

std::vector<uint8_t> encodePngRgb(const document::Picture& picture) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    put32(ihdr, static_cast<uint32_t>(picture.width));
    put32(ihdr, static_cast<uint32_t>(picture.height));
    // Bit depth 8, colour type 2 (RGB), then compression, filter and interlace methods, all 0.
    for (uint8_t b : {8, 2, 0, 0, 0}) ihdr.push_back(b);
    chunk(out, "IHDR", ihdr);
    std::vector<uint8_t> raw;
    size_t stride = static_cast<size_t>(picture.width) * 3;
    for (int32_t y = 0; y < picture.height; ++y) {
        // Every scanline starts with filter type 0 (none), so a 2x1 picture gives 1 + 6 = 7 raw
        // bytes.
        raw.push_back(0);
        raw.insert(raw.end(), picture.rgb.begin() + static_cast<std::ptrdiff_t>(y * stride),
                   picture.rgb.begin() + static_cast<std::ptrdiff_t>((y + 1) * stride));
    }
    // compressBound sizes the buffer for the worst case; compress then sets size to the real
    // length of the zlib stream, which the resize keeps.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(size);
    compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(size);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

std::vector<uint8_t> encodeBmp24(const document::Picture& picture) {
    // Rows are padded to a multiple of four bytes; width 5 gives 15 bytes, rounded up to 16.
    uint32_t stride = (static_cast<uint32_t>(picture.width) * 3 + 3) & ~3u;
    uint32_t imageSize = stride * static_cast<uint32_t>(picture.height);
    std::vector<uint8_t> out = {'B', 'M'};
    // The file size is the 14-byte file header plus the 40-byte info header (54) plus the pixel
    // data; 54 is also the offset written two fields later.
    putLe(out, 54 + imageSize, 4);
    putLe(out, 0, 4);
    putLe(out, 54, 4);
    putLe(out, 40, 4);
    putLe(out, static_cast<uint32_t>(picture.width), 4);
    putLe(out, static_cast<uint32_t>(picture.height), 4);
    putLe(out, 1, 2);
    putLe(out, 24, 2);
    putLe(out, 0, 4);
    putLe(out, imageSize, 4);
    putLe(out, 2835, 4);
    putLe(out, 2835, 4);
    putLe(out, 0, 4);
    putLe(out, 0, 4);
    for (int32_t y = picture.height - 1; y >= 0; --y) {  // bottom-up, BGR
        for (int32_t x = 0; x < picture.width; ++x) {
            const uint8_t* p =
                &picture.rgb[(static_cast<size_t>(y) * static_cast<size_t>(picture.width) +
                              static_cast<size_t>(x)) *
                             3];
            out.push_back(p[2]);
            out.push_back(p[1]);
            out.push_back(p[0]);
        }
        // Zero bytes fill each row out to stride.
        for (uint32_t k = static_cast<uint32_t>(picture.width) * 3; k < stride; ++k)
            out.push_back(0);
    }
    return out;
}

PackedProject packAndReadBack(const TempFolder& dir, const std::string& description) {
    dir.write("project.json", description);
    // packFile returns a list of errors; each becomes a non-fatal failure, so the read below still
    // runs.
    for (const std::string& e : packFile(dir.file("project.json"), dir.file("out.kvp")))
        ADD_FAILURE() << e;
    PackedProject packed;
    platform::RecordingMessageSink sink;
    document::ReadOptions options;
    // The recording sink answers any boxes the read raises instead of showing them, and keeps them
    // for the count below.
    options.messages = &sink;
    packed.result = document::ReadDocumentFile(dir.file("out.kvp"), options, packed.project);
    EXPECT_FALSE(packed.result.failed) << packed.result.error;
    packed.messages = sink.entries().size();
    return packed;
}

}  // namespace kvr::pack::testing
