/*
 * Decodes the picture and data block forms of the document body into Picture values and byte
 * vectors. Each form reads its own header words through ctx.in, checks stated sizes against
 * kMaxPictureBytes before reading the bytes, and then routes to readRawPixels, decodeJpegBlock or
 * inflatePicture. When ctx.jobs exists, JPEG decoding and exact-size inflation go to a worker
 * through submitPicture, and the lambdas hold spans into the archive data. Size problems go to
 * ctx.refuse or ctx.malformed; decode problems show a message through ctx.message and leave the
 * picture empty. storeEmbeddedFile hands file entries to the store and drops their bytes.
 */
#include "document/data_blocks.h"

#include "document/picture_jobs.h"
#include "document/zlib_inflate.h"
#include "image/image_io.h"

namespace kvr::document::detail {
namespace {

constexpr int32_t kCompressedMarker = 600000;
constexpr uint32_t kZlibMarker = 4'000'000'000u;  // 0xEE6B2800
constexpr const char* kCorrupted = "This file is corrupted";
constexpr const char* kCannotLoad = "ERROR 0: This file cannot be loaded!";
constexpr const char* kUncompressFailed = "Uncompress failed";

// Width x height x 3, refusing negative sizes (no document holds them).
uint64_t rawSize(ReaderContext& ctx, int32_t width, int32_t height, uint64_t at) {
    if (width < 0 || height < 0)
        ctx.malformed("picture size " + std::to_string(width) + " x " + std::to_string(height), at);
    // Widened to 64 bits before multiplying, so 50000 x 50000 x 3 = 7,500,000,000 does not wrap as
    // 32-bit arithmetic would.
    return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 3;
}

// W x H x 3 raw bytes; a buffer above the limit stops the record.
Picture readRawPixels(ReaderContext& ctx, int32_t width, int32_t height, uint64_t at) {
    uint64_t n = rawSize(ctx, width, height, at);
    // Checked before readBytes, so an oversized picture is refused before its bytes are read or
    // waited for.
    if (n > kMaxPictureBytes) ctx.refuse(kCannotLoad, at);
    std::span<const uint8_t> bytes = ctx.in.readBytes(n);
    Picture p;
    // A zero-sized picture consumes no bytes and stays empty: 0 x 100 yields width 0, not a 0 x
    // 100 picture.
    if (n == 0) return p;
    p.width = width;
    p.height = height;
    p.rgb.assign(bytes.begin(), bytes.end());
    return p;
}

// With picture jobs, a JPEG whose header reads is sized from it and decoded by a worker.
Picture decodeJpegBlock(ReaderContext& ctx, std::span<const uint8_t> bytes) {
    Picture p;
    int32_t width = 0, height = 0;
    // The worker is used only when the header gives a size; otherwise, or when the submission
    // returns width 0, decodeJpeg decodes the JPEG here.
    if (ctx.jobs && image::readJpegSize(bytes, width, height)) {
        // The lambda captures the span, so the archive data must outlive the job.
        p = ctx.jobs->submitPicture(width, height, [bytes, width, height](uint8_t* rgb) {
            return image::decodeJpegInto(bytes, rgb, width, height);
        });
        if (p.width != 0) return p;
    }
    decodeJpeg(bytes, p);
    return p;
}

// Inflates a picture's zlib stream into width x height x 3 bytes. A stream that does not
// produce exactly that many bytes shows "Uncompress failed" and leaves the picture empty.
Picture inflatePicture(ReaderContext& ctx, std::span<const uint8_t> stream, uint64_t stated,
                       int32_t width, int32_t height, uint64_t at) {
    uint64_t need = rawSize(ctx, width, height, at);
    Picture p;
    if (need > kMaxPictureBytes) {
        ctx.message("Picture too large (" + std::to_string(width) + " x " + std::to_string(height) +
                    ") at byte " + std::to_string(at) + " of the document");
        return p;
    }
    // A worker gets the stream only when the stated size covers the pixels and is within
    // maxInflatedSize for the stream length; other streams inflate here so that the messages below
    // can show.
    if (ctx.jobs && need > 0 && stated >= need && stated <= maxInflatedSize(stream.size())) {
        p = ctx.jobs->submitPicture(width, height, [stream, need, stated](uint8_t* rgb) {
            return inflateExactly(stream, rgb, need, stated);
        });
        return p;
    }
    bool ok = false;
    std::vector<uint8_t> buffer = inflateBounded(stream, stated, ok, stated <= kMaxPictureBytes);
    // Per readZlibBlock's contract, ok is false when the stream does not inflate to exactly the
    // stated size.
    if (!ok) {
        ctx.message(kUncompressFailed);
        return p;
    }
    if (need == 0) return p;
    if (stated < need) {
        ctx.message("Picture data too short (" + std::to_string(stated) + " bytes for " +
                    std::to_string(width) + " x " + std::to_string(height) + ") at byte " +
                    std::to_string(at) + " of the document");
        return p;
    }
    // Bytes past W x H x 3 are dropped: a stated 1000 for 10 x 10 (need 300) keeps the first 300.
    buffer.resize(static_cast<size_t>(need));
    buffer.shrink_to_fit();
    p.width = width;
    p.height = height;
    p.rgb = std::move(buffer);
    return p;
}

}  // namespace

std::vector<uint8_t> readZlibBlock(ReaderContext& ctx, const char* failMessage) {
    uint32_t u = ctx.in.readUInt32();
    // A U of 0 has no C word after it, and the block is empty.
    if (u == 0) return {};
    uint32_t c = ctx.in.readUInt32();
    // A C of 0 means the U bytes are stored uncompressed.
    if (c == 0) {
        std::span<const uint8_t> stored = ctx.in.readBytes(u);
        return std::vector<uint8_t>(stored.begin(), stored.end());
    }
    std::span<const uint8_t> stream = ctx.in.readBytes(c);
    bool ok = false;
    std::vector<uint8_t> data = inflateBounded(stream, u, ok);
    if (!ok) ctx.message(failMessage);
    return data;
}

Picture readJpegOrRawPicture(ReaderContext& ctx, int32_t width, int32_t height) {
    uint64_t at = ctx.in.offset();
    uint32_t n = ctx.in.readUInt32();
    // The JPEG length is checked before reading; a length of 0 means raw pixels follow instead.
    if (n > kMaxPictureBytes) ctx.refuse(kCorrupted, at);
    if (n == 0) return readRawPixels(ctx, width, height, at);
    return decodeJpegBlock(ctx, ctx.in.readBytes(n));
}

Picture readMethodPicture(ReaderContext& ctx, int32_t width, int32_t height) {
    uint64_t at = ctx.in.offset();
    int32_t method = ctx.in.readInt32();
    switch (method) {
    case 0: {
        uint64_t blockAt = ctx.in.offset();
        uint32_t u = ctx.in.readUInt32();
        // Here the stated size is checked before either the stored or the zlib branch reads
        // anything.
        if (u > kMaxPictureBytes) ctx.refuse(kCorrupted, blockAt);
        if (u == 0) return {};
        uint32_t c = ctx.in.readUInt32();
        if (c == 0) {
            // Stored: U bytes of pixels.
            uint64_t need = rawSize(ctx, width, height, at);
            std::span<const uint8_t> bytes = ctx.in.readBytes(u);
            Picture p;
            if (need == 0) return p;
            if (u < need) {
                ctx.message("Picture data too short (" + std::to_string(u) + " bytes for " +
                            std::to_string(width) + " x " + std::to_string(height) + ") at byte " +
                            std::to_string(blockAt) + " of the document");
                return p;
            }
            p.width = width;
            p.height = height;
            // Only the first W x H x 3 of the U stored bytes are kept.
            p.rgb.assign(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(need));
            return p;
        }
        std::span<const uint8_t> stream = ctx.in.readBytes(c);
        return inflatePicture(ctx, stream, u, width, height, blockAt);
    }
    case 1: return readJpegOrRawPicture(ctx, width, height);
    case 2: return readRawPixels(ctx, width, height, at);
    default:
        // Nothing more is read for this picture.
        ctx.message("Error 1001: Corrupted File");
        return {};
    }
}

Picture readObjectPicture(ReaderContext& ctx) {
    uint64_t at = ctx.in.offset();
    int32_t width = ctx.in.readInt32();
    // A first word of 600000 is a marker: the real width follows, and so does a compressed form.
    bool compressed = width == kCompressedMarker;
    if (compressed) width = ctx.in.readInt32();
    int32_t height = ctx.in.readInt32();
    if (!compressed) return readRawPixels(ctx, width, height, at);
    return readMethodPicture(ctx, width, height);
}

Picture readPagePicture(ReaderContext& ctx) {
    uint64_t at = ctx.in.offset();
    int32_t width = ctx.in.readInt32();
    bool compressed = width == kCompressedMarker;
    if (compressed) width = ctx.in.readInt32();
    int32_t height = ctx.in.readInt32();
    // Object pictures carry a method word at this point, page pictures a length word.
    if (!compressed) return readRawPixels(ctx, width, height, at);
    uint64_t lengthAt = ctx.in.offset();
    uint32_t n = ctx.in.readUInt32();
    bool zlib = false;
    // The marker word means the block is zlib; the real length follows, and lengthAt moves to it
    // so a refusal names that word.
    if (n == kZlibMarker) {
        zlib = true;
        lengthAt = ctx.in.offset();
        n = ctx.in.readUInt32();
    }
    if (n > kMaxPictureBytes) ctx.refuse(kCorrupted, lengthAt);
    if (n == 0) return readRawPixels(ctx, width, height, at);
    std::span<const uint8_t> bytes = ctx.in.readBytes(n);
    if (!zlib) return decodeJpegBlock(ctx, bytes);
    uint64_t need = rawSize(ctx, width, height, at);
    // The pixel size is passed as the stated size, so the stream must inflate to exactly W x H x 3
    // bytes.
    return inflatePicture(ctx, bytes, need, width, height, at);
}

void storeEmbeddedFile(ReaderContext& ctx, EmbeddedFile& entry) {
    // The size is recorded before the data may be released below.
    entry.size = entry.data.size();
    // Entries that are not files, empty entries, or a missing store keep their data in memory.
    if (!entry.isFile() || entry.data.empty() || !ctx.options.embeddedFiles) return;
    if (!isPlainFileName(entry.entryName)) {
        ctx.message("Embedded file not written: \"" + entry.entryName +
                    "\" is not a plain file name");
    } else {
        EmbeddedFileStore::Result r = ctx.options.embeddedFiles->write(entry.entryName, entry.data);
        entry.path = r.path;
        entry.written = r.ok;
        if (!r.ok) ctx.message("The temporary space is full.\nCannot write file:\n" + r.path);
    }
    // The bytes are released after the write attempt, whether it succeeded or the name was
    // rejected.
    entry.data.clear();
    entry.data.shrink_to_fit();
}

}  // namespace kvr::document::detail
