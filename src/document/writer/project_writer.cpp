/*
 * Writes a project archive. The body is built by running the record schema through a WriteArchive
 * over an ArchiveWriter, and then wrapped in the versioned envelope. The helpers here write the
 * stored forms the schema calls for: script blocks, form Z blocks, and object, method and page
 * pictures. WriteOptions chooses each form. Every helper appends to the writer it is given, in
 * stored order.
 */
#include "document/writer/project_writer.h"

#include <zlib.h>

#include "document/schema/body_schema.h"
#include "document/writer/write_archive.h"

namespace kvr::document::writer {
namespace {

// Written ahead of width and height to open the compressed picture variant. The raw variant starts
// directly with the width.
constexpr int32_t kCompressedMarker = 600000;
// Occupies the slot that otherwise holds 0 for raw pixels or the JPEG length, and so marks a zlib
// stream.
constexpr uint32_t kZlibMarker = 4'000'000'000u;

void writeRawPixels(ArchiveWriter& out, const Picture& p) { out.writeBytes(p.rgb); }

}  // namespace

// compressBound gives the worst-case size. The vector is shrunk to what compress2 produced, and a
// zlib failure gives an empty vector.
std::vector<uint8_t> zlibCompress(std::span<const uint8_t> data, int level) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

// Each line ends with a -1 mark, and so does the block. A line whose strings are all empty takes
// 28 bytes: 4 + 4×1 + 4 + 4 + 8 + 4 + 4.
void writeScriptBlock(ArchiveWriter& out, const script::ScriptBlock& block) {
    out.writeInt32(static_cast<int32_t>(block.lines.size()));
    for (const script::ScriptLine& line : block.lines) {
        out.writeInt32(line.opcode);
        out.writeString(line.object);
        out.writeString(line.argument);
        out.writeString(line.limit);
        out.writeString(line.spare);
        out.writeInt32(line.spareInt);
        out.writeInt32(line.argForm);
        out.writeBytes(line.spareReal);
        out.writeInt32(-1);
    }
    out.writeInt32(-1);
}

// Layout: uncompressed size, then either 0 and the raw bytes, or the compressed size and the
// stream. Empty data writes only its zero size.
void writeZlibBlock(ArchiveWriter& out, std::span<const uint8_t> data, BlockForm form, int level) {
    out.writeUInt32(static_cast<uint32_t>(data.size()));
    if (data.empty()) return;
    if (form == BlockForm::Stored) {
        out.writeUInt32(0);
        out.writeBytes(data);
        return;
    }
    std::vector<uint8_t> z = zlibCompress(data, level);
    out.writeUInt32(static_cast<uint32_t>(z.size()));
    out.writeBytes(z);
}

// Method numbers: 0 for zlib, 1 for JPEG, 2 for raw. JpegRaw writes method 1 with a zero length
// followed by raw pixels. Raw and MethodRaw both write method 2 here.
void writeMethodPicture(ArchiveWriter& out, const Picture& p, ObjectPictureForm form,
                        const WriteOptions& options) {
    switch (form) {
    case ObjectPictureForm::Zlib:
    case ObjectPictureForm::ZlibStored:
        out.writeInt32(0);
        writeZlibBlock(out, p.rgb,
                       form == ObjectPictureForm::Zlib ? BlockForm::Zlib : BlockForm::Stored,
                       options.zlibLevel);
        return;
    case ObjectPictureForm::Jpeg: {
        out.writeInt32(1);
        std::vector<uint8_t> j = encodeJpeg(p, options.jpegQuality);
        out.writeInt32(static_cast<int32_t>(j.size()));
        out.writeBytes(j);
        return;
    }
    case ObjectPictureForm::JpegRaw:
        out.writeInt32(1);
        out.writeInt32(0);
        writeRawPixels(out, p);
        return;
    case ObjectPictureForm::Raw:
    case ObjectPictureForm::MethodRaw:
        out.writeInt32(2);
        writeRawPixels(out, p);
        return;
    }
}

// The start both picture records share: the size followed by the pixels as they are, or the
// compressed marker and the size, after which the caller writes its stored form. True for the
// stored-as-is form, which is then complete.
static bool writePictureStart(ArchiveWriter& out, const Picture& p, bool raw) {
    if (!raw) out.writeInt32(kCompressedMarker);
    out.writeInt32(p.width);
    out.writeInt32(p.height);
    if (raw) writeRawPixels(out, p);
    return raw;
}

void writeObjectPicture(ArchiveWriter& out, const Picture& p, ObjectPictureForm form,
                        const WriteOptions& options) {
    // Only Raw uses the uncompressed variant. MethodRaw goes through the marker and then method 2.
    if (writePictureStart(out, p, form == ObjectPictureForm::Raw)) return;
    writeMethodPicture(out, p, form, options);
}

void writePagePicture(ArchiveWriter& out, const Picture& p, PagePictureForm form,
                      const WriteOptions& options) {
    if (writePictureStart(out, p, form == PagePictureForm::Raw)) return;
    switch (form) {
    case PagePictureForm::CompressedRaw:
        // A zero length followed by raw pixels.
        out.writeUInt32(0);
        writeRawPixels(out, p);
        break;
    case PagePictureForm::Zlib: {
        std::vector<uint8_t> z = zlibCompress(p.rgb, options.zlibLevel);
        out.writeUInt32(kZlibMarker);
        out.writeUInt32(static_cast<uint32_t>(z.size()));
        out.writeBytes(z);
        break;
    }
    case PagePictureForm::Jpeg: {
        std::vector<uint8_t> j = encodeJpeg(p, options.jpegQuality);
        out.writeUInt32(static_cast<uint32_t>(j.size()));
        out.writeBytes(j);
        break;
    }
    case PagePictureForm::Raw: break;
    }
}

void writeObject(ArchiveWriter& out, const ObjectRecord& o, const WriteOptions& options) {
    WriteArchive ar(out, options);
    // A fresh WriteArchive for each record, driving the same schema function the whole body uses.
    document::schema::serializeObject(ar, o);
}

void writePage(ArchiveWriter& out, const Page& page, const WriteOptions& options) {
    WriteArchive ar(out, options);
    document::schema::serializePage(ar, page);
}

std::vector<uint8_t> wrapEnvelope(std::span<const uint8_t> body, int32_t version, EnvelopeForm form,
                                  int level) {
    // Example: version 20 gives "Korvander20". The inner archive holds signature, flag 0 and body;
    // the outer one holds signature, 1, inner size, and then the stored or compressed inner bytes.
    std::string signature = "Korvander" + std::to_string(version);
    ArchiveWriter inner;
    inner.writeString(signature);
    if (version > 12) inner.writeInt32(0);
    inner.writeBytes(body);
    // Versions up to 12 have no envelope flag, so they are always written plain.
    if (form == EnvelopeForm::Plain || version <= 12) return inner.take();
    ArchiveWriter outer;
    outer.writeString(signature);
    outer.writeInt32(1);
    outer.writeUInt32(static_cast<uint32_t>(inner.size()));
    if (form == EnvelopeForm::Stored) {
        outer.writeUInt32(0);
        outer.writeBytes(inner.bytes());
    } else {
        std::vector<uint8_t> z = zlibCompress(inner.bytes(), level);
        outer.writeUInt32(static_cast<uint32_t>(z.size()));
        outer.writeBytes(z);
    }
    return outer.take();
}

std::vector<uint8_t> writeProject(const Project& project, const WriteOptions& options) {
    ArchiveWriter body;
    WriteArchive ar(body, options);
    document::schema::serializeBody(ar, project);
    // The envelope level reuses the zlib level of the blocks.
    return wrapEnvelope(body.bytes(), options.version, options.envelope, options.zlibLevel);
}

}  // namespace kvr::document::writer
