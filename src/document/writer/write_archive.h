// The writing archive of the record schema: each call writes one field of the model in its
// stored form, choosing the block forms the write options ask for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/project.h"
#include "document/writer/project_writer.h"

namespace kvr::document::writer {

// Writes each schema field in stored form. Options pick the block and picture forms, and the
// version is reported from them too.
class WriteArchive {
public:
    static constexpr bool kReading = false;

    // Holds references only, so the writer and the options must outlive it.
    WriteArchive(ArchiveWriter& out, const WriteOptions& options) : out_(out), options_(options) {}

    int32_t version() const { return options_.version; }
    // Section and position hooks do nothing while writing.
    void section(const char*) {}
    void atPage(int) {}
    void atObject(int) {}

    void field(int32_t v) { out_.writeInt32(v); }
    void field(uint32_t v) { out_.writeUInt32(v); }
    // Written as its 16-bit two's-complement pattern.
    void field(int16_t v) { out_.writeUInt16(static_cast<uint16_t>(v)); }
    void field(uint16_t v) { out_.writeUInt16(v); }
    void field(uint8_t v) { out_.writeByte(v); }
    void field(double v) { out_.writeDouble(v); }
    void field(const std::string& v) { out_.writeString(v); }
    void field(const Point& p) {
        field(p.x);
        field(p.y);
    }
    void field(const Rect& r) {
        field(r.left);
        field(r.top);
        field(r.right);
        field(r.bottom);
    }
    // Writes the given value, not the member.
    void fieldAs(int32_t /*member*/, int32_t written) { field(written); }
    void kindMarker(bool extended, int32_t kind) {
        // An extended kind is preceded by a -1.
        if (extended) field(int32_t{-1});
        field(kind);
    }
    void flagByte(uint8_t v) { field(v); }
    void faceName(const std::string& face) { field(face); }
    bool present(bool present) {
        // Writes 1 or 0 and returns the flag, so the caller writes the optional part only when
        // present.
        field(int32_t{present ? 1 : 0});
        return present;
    }

    void unusedStrings(int n) {
        // Each empty string takes one zero length byte.
        for (int i = 0; i < n; ++i) out_.writeString("");
    }
    void unusedBytes(size_t n) { out_.writeZeros(n); }
    // A list with count 0.
    void unusedIntList() { field(int32_t{0}); }

    template <class T, class Each>
    void list(const std::vector<T>& items, Each&& each) {
        field(static_cast<int32_t>(items.size()));
        for (size_t i = 0; i < items.size(); ++i) each(items[i], static_cast<int32_t>(i));
    }
    template <class T, class Each>
    void wholeList(const std::vector<T>& items, Each&& each) {
        // When writing, a whole list is the same as a plain list.
        list(items, each);
    }
    void points(const std::vector<Point>& points) {
        field(static_cast<int32_t>(points.size()));
        for (const Point& p : points) field(p);
    }
    void strings(const std::vector<std::string>& lines) {
        field(static_cast<int32_t>(lines.size()));
        for (const std::string& line : lines) field(line);
    }
    void sizedBytes(const std::vector<uint8_t>& bytes, const char* /*what*/) {
        field(static_cast<int32_t>(bytes.size()));
        out_.writeBytes(bytes);
    }
    void zlibBlock(const std::vector<uint8_t>& bytes, const char* /*failMessage*/) {
        writeZlibBlock(out_, bytes, options_.blocks, options_.zlibLevel);
    }
    void script(const ScriptBlock& block) { writeScriptBlock(out_, block); }

    void objectPicture(const Picture& p) {
        // A 0 or 1 presence flag. An empty picture writes nothing more.
        field(int32_t{p.empty() ? 0 : 1});
        if (!p.empty()) writeObjectPicture(out_, p, options_.objectPictures, options_);
    }
    void methodPicture(const Picture& p) {
        field(int32_t{p.empty() ? 0 : 1});
        if (p.empty()) return;
        // Unlike object pictures, width and height come before the method, written here.
        field(p.width);
        field(p.height);
        writeMethodPicture(out_, p, options_.picture4, options_);
    }
    void pagePicture(const Picture& p) {
        // No presence flag, so even an empty picture goes through the page form.
        writePagePicture(out_, p, options_.pagePictures, options_);
    }
    // The backdrop as a JPEG file or as raw pixels behind a zero length.
    void backdropPicture(const Picture& p, int32_t /*width*/, int32_t /*height*/) {
        // The width and height arguments are not written here.
        if (options_.backdropJpeg) {
            std::vector<uint8_t> j = encodeJpeg(p, options_.jpegQuality);
            field(static_cast<int32_t>(j.size()));
            out_.writeBytes(j);
        } else {
            // A zero length followed by the raw pixels.
            field(int32_t{0});
            out_.writeBytes(p.rgb);
        }
    }

private:
    ArchiveWriter& out_;
    // Read on every picture and block call, so it must not change during a write.
    const WriteOptions& options_;
};

}  // namespace kvr::document::writer
