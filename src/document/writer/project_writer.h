// Writes a project document: every record, every version and every block form. Used by the
// tests' fixtures, the benchmark and kvrtool pack.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "document/project.h"
#include "document/writer/archive_writer.h"

namespace kvr::document::writer {

enum class EnvelopeForm {
    Plain,       // the body follows the signature (with envelope flag 0 above version 12)
    Stored,      // an inner archive stored uncompressed (C = 0)
    Compressed,  // an inner archive as a zlib stream (what the authoring tool writes)
};

// Pictures 1 to 3 of objects (form O) and picture 4 (form M; Raw there means method 2).
enum class ObjectPictureForm {
    Raw,         // uncompressed variant: width, height, pixels
    Zlib,        // compressed variant, method 0 with a zlib stream
    ZlibStored,  // compressed variant, method 0 stored (C = 0)
    Jpeg,        // compressed variant, method 1 with a JPEG file
    JpegRaw,     // compressed variant, method 1 with n = 0 and raw pixels
    MethodRaw,   // compressed variant, method 2 with raw pixels
};

// Page backgrounds (form P).
enum class PagePictureForm {
    Raw,            // uncompressed variant
    CompressedRaw,  // compressed variant with n = 0 and raw pixels
    Zlib,           // compressed variant, zlib marker and stream
    Jpeg,           // compressed variant, JPEG file
};

enum class BlockForm { Zlib, Stored };  // form Z blocks (embedded files, transition masks)

struct WriteOptions {
    int32_t version = kNewestVersion;
    EnvelopeForm envelope = EnvelopeForm::Compressed;
    ObjectPictureForm objectPictures = ObjectPictureForm::Zlib;
    ObjectPictureForm picture4 = ObjectPictureForm::Zlib;
    PagePictureForm pagePictures = PagePictureForm::Zlib;
    bool backdropJpeg = false;  // backdrop picture as JPEG (else raw pixels)
    BlockForm blocks = BlockForm::Zlib;
    int jpegQuality = 90;
    int zlibLevel = 6;
};

std::vector<uint8_t> writeProject(const Project& project, const WriteOptions& options = {});

// The pieces, for fixtures that build records by hand.
void writeScriptBlock(ArchiveWriter& out, const script::ScriptBlock& block);
void writeObject(ArchiveWriter& out, const ObjectRecord& object, const WriteOptions& options);
void writePage(ArchiveWriter& out, const Page& page, const WriteOptions& options);
void writeZlibBlock(ArchiveWriter& out, std::span<const uint8_t> data, BlockForm form,
                    int level = 6);
void writeObjectPicture(ArchiveWriter& out, const Picture& picture, ObjectPictureForm form,
                        const WriteOptions& options);
void writeMethodPicture(ArchiveWriter& out, const Picture& picture, ObjectPictureForm form,
                        const WriteOptions& options);
void writePagePicture(ArchiveWriter& out, const Picture& picture, PagePictureForm form,
                      const WriteOptions& options);
// The envelope around a body: signature "Korvander<version>", flag, sizes and block.
std::vector<uint8_t> wrapEnvelope(std::span<const uint8_t> body, int32_t version, EnvelopeForm form,
                                  int level = 6);

// zlib's compress of `data`; JPEG file of a picture (libjpeg).
std::vector<uint8_t> zlibCompress(std::span<const uint8_t> data, int level = 6);
std::vector<uint8_t> encodeJpeg(const Picture& picture, int quality = 90);

}  // namespace kvr::document::writer
