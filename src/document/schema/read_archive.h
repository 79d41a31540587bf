// The reading archive of the record schema: each call reads one stored field into the model,
// with the reader's bounds checks, size limits and messages. Reading never allocates more than
// the remaining input could hold.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "document/data_blocks.h"
#include "document/picture_jobs.h"
#include "document/project.h"
#include "document/reader_context.h"
#include "document/script_blocks.h"

namespace kvr::document::schema {

class ReadArchive {
public:
    static constexpr bool kReading = true;

    explicit ReadArchive(detail::ReaderContext& ctx) : ctx_(ctx), in_(ctx.in) {}

    int32_t version() const { return ctx_.version; }
    detail::ReaderContext& context() { return ctx_; }

    // Where the reader is, for messages.
    void section(const char* name) { ctx_.section = name; }
    void atPage(int page) { ctx_.page = page; }
    void atObject(int object) { ctx_.object = object; }

    void field(int32_t& v) { v = in_.readInt32(); }
    void field(uint32_t& v) { v = in_.readUInt32(); }
    void field(int16_t& v) { v = static_cast<int16_t>(in_.readUInt16()); }
    void field(uint16_t& v) { v = in_.readUInt16(); }
    void field(uint8_t& v) { v = in_.readByte(); }
    void field(double& v) { v = in_.readDouble(); }
    void field(std::string& v) { v = in_.readString(); }
    void field(Point& p) {
        field(p.x);
        field(p.y);
    }
    void field(Rect& r) {
        field(r.left);
        field(r.top);
        field(r.right);
        field(r.bottom);
    }
    // A value the writer stores in a form of its own (`written`); read as stored.
    void fieldAs(int32_t& v, int32_t /*written*/) { field(v); }
    // The kind, behind a negative marker when the record is extended.
    void kindMarker(bool& extended, int32_t& kind) {
        int32_t marker = in_.readInt32();
        extended = marker < 0;
        kind = extended ? in_.readInt32() : marker;
    }
    // A byte flag, read as 0 or 1.
    void flagByte(uint8_t& v) { v = in_.readByte() != 0 ? 1 : 0; }
    // A LOGFONT face name; one longer than LOGFONT holds leaves the previous face.
    void faceName(std::string& face) {
        std::string stored = in_.readString();
        if (stored.size() <= 31) face = std::move(stored);
    }

    // An int32 presence flag; the value stored is kept as `present`.
    bool present(bool& present) {
        present = in_.readInt32() != 0;
        return present;
    }
    // An embedded file's entry after it was read: files go to the embedded file store.
    void storeEmbeddedFile(EmbeddedFile& entry) { detail::storeEmbeddedFile(ctx_, entry); }

    // Stored values the player does not use.
    void unusedStrings(int n) {
        for (int i = 0; i < n; ++i) in_.readString();
    }
    void unusedBytes(uint64_t n) { in_.skip(n); }
    // An int32 count followed by that many int32 values; a negative count stands for none.
    void unusedIntList() {
        uint64_t at = in_.offset();
        int32_t n = in_.readInt32();
        if (n < 0) return;
        if (!in_.has(static_cast<uint64_t>(n) * 4))
            throw ArchiveEnd(at, static_cast<uint64_t>(n) * 4 + 4);
        in_.skip(static_cast<uint64_t>(n) * 4);
    }

    // int32 count, then that many records; each one is appended and passed to `each`, so a
    // record the data ends in stays, as far as it was read.
    template <class T, class Each>
    void list(std::vector<T>& items, Each&& each) {
        int32_t count = in_.readInt32();
        for (int32_t i = 0; i < count; ++i) {
            items.emplace_back();
            each(items.back(), i);
        }
    }
    // Like list(), but each record is appended only once it was read whole.
    template <class T, class Each>
    void wholeList(std::vector<T>& items, Each&& each) {
        int32_t count = in_.readInt32();
        for (int32_t i = 0; i < count; ++i) {
            T item;
            try {
                each(item, i);
            } catch (...) {
                // Workers may still be filling a picture of the record that is dropped.
                settlePictures();
                throw;
            }
            items.push_back(std::move(item));
        }
    }
    // int32 count, then that many (x, y) pairs.
    void points(std::vector<Point>& points) {
        int32_t n = in_.readInt32();
        if (n <= 0) return;
        in_.require(static_cast<uint64_t>(n) * 8);
        points.resize(static_cast<size_t>(n));
        for (Point& p : points) field(p);
    }
    // int32 count, then that many strings.
    void strings(std::vector<std::string>& lines) {
        int32_t count = in_.readInt32();
        if (count > 0) lines.reserve(std::min<size_t>(static_cast<size_t>(count), in_.remaining()));
        for (int32_t i = 0; i < count; ++i) lines.push_back(in_.readString());
    }
    // int32 size, then the bytes. A negative size is refused as damage naming `what`; with no
    // `what` it stands for no bytes.
    void sizedBytes(std::vector<uint8_t>& bytes, const char* what) {
        uint64_t at = in_.offset();
        int32_t size = in_.readInt32();
        if (size < 0) {
            if (what) ctx_.malformed(std::string(what) + " " + std::to_string(size), at);
            return;
        }
        std::span<const uint8_t> stored = in_.readBytes(static_cast<uint64_t>(size));
        bytes.assign(stored.begin(), stored.end());
    }
    // Form Z; a stream that fails shows `failMessage`.
    void zlibBlock(std::vector<uint8_t>& bytes, const char* failMessage) {
        bytes = detail::readZlibBlock(ctx_, failMessage);
    }
    void script(ScriptBlock& block) { readScriptBlock(in_, block); }

    // Pictures 1 to 3 of an object: int32 presence, then form O.
    void objectPicture(Picture& p) {
        if (in_.readInt32() != 0) p = detail::readObjectPicture(ctx_);
    }
    // Picture 4 of an object: int32 presence, then width, height and form M.
    void methodPicture(Picture& p) {
        if (in_.readInt32() == 0) return;
        int32_t width = in_.readInt32();
        int32_t height = in_.readInt32();
        p = detail::readMethodPicture(ctx_, width, height);
    }
    // Waits until the pictures read so far are decoded (they may be decoded by workers).
    void settlePictures() {
        if (ctx_.jobs) ctx_.jobs->wait();
    }
    // The same, and the object's pictures then hold their pixels.
    void settlePictures(ObjectRecord& object) {
        if (!ctx_.jobs) return;
        ctx_.jobs->wait();
        ctx_.jobs->install(object);
    }
    // A page background (form P).
    void pagePicture(Picture& p) { p = detail::readPagePicture(ctx_); }
    // The backdrop picture (form J) of the stated size; a JPEG brings its own size.
    void backdropPicture(Picture& p, int32_t& width, int32_t& height) {
        p = detail::readJpegOrRawPicture(ctx_, width, height);
        // A picture still being decoded has its JPEG's size already.
        if (!p.empty() || (ctx_.jobs && ctx_.jobs->pending(p))) {
            width = p.width;
            height = p.height;
        }
    }

private:
    detail::ReaderContext& ctx_;
    ArchiveReader& in_;
};

}  // namespace kvr::document::schema
