// Writes small project documents (every envelope, picture and block form, several versions, one
// inside a standalone container) into a folder: seeds for the document fuzzer.
#include <cstdio>
#include <fstream>
#include <string>

#include "support/document_fixtures.h"

using namespace kvr::document;
namespace w = kvr::document::writer;

namespace {

// Keeps only the first three objects of the first page (kinds 1 to 3) and then appends objects
// named Gif, Meta and Video of kinds 16, 14 and 12. This keeps the seeds small while these kinds
// are still present.
Project seedProject() {
    Project p = kvr::testing::makeSampleProject();
    p.pages[0].objects.resize(3);
    p.pages[0].objects.push_back(kvr::testing::makeObject(16, "Gif"));
    p.pages[0].objects.push_back(kvr::testing::makeObject(14, "Meta"));
    p.pages[0].objects.push_back(kvr::testing::makeObject(12, "Video"));
    return p;
}

// Writes the bytes unchanged in binary mode, replacing any file already at the path.
void save(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

// Exactly one argument, the output folder, is required; otherwise the program exits with status 2.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_document_seeds DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    Project p = seedProject();
    struct Seed {
        const char* name;
        w::WriteOptions options;
    };
    // Picture 4 always uses the same form as the other object pictures. The backdrop is written as
    // JPEG only when object pictures use the Jpeg form.
    auto opts = [](int32_t version, w::EnvelopeForm env, w::ObjectPictureForm obj,
                   w::PagePictureForm page, w::BlockForm blocks) {
        w::WriteOptions o;
        o.version = version;
        o.envelope = env;
        o.objectPictures = obj;
        o.picture4 = obj;
        o.pagePictures = page;
        o.blocks = blocks;
        o.backdropJpeg = obj == w::ObjectPictureForm::Jpeg;
        return o;
    };
    const Seed seeds[] = {
        {"v27_compressed_zlib.kvp",
         opts(27, w::EnvelopeForm::Compressed, w::ObjectPictureForm::Zlib, w::PagePictureForm::Zlib,
              w::BlockForm::Zlib)},
        {"v27_plain_raw.kvp", opts(27, w::EnvelopeForm::Plain, w::ObjectPictureForm::Raw,
                                   w::PagePictureForm::Raw, w::BlockForm::Stored)},
        {"v27_stored_jpeg.kvp", opts(27, w::EnvelopeForm::Stored, w::ObjectPictureForm::Jpeg,
                                     w::PagePictureForm::Jpeg, w::BlockForm::Zlib)},
        {"v23_plain_method2.kvp", opts(23, w::EnvelopeForm::Plain, w::ObjectPictureForm::MethodRaw,
                                       w::PagePictureForm::CompressedRaw, w::BlockForm::Stored)},
        {"v21_plain_zlibstored.kvp",
         opts(21, w::EnvelopeForm::Plain, w::ObjectPictureForm::ZlibStored,
              w::PagePictureForm::Zlib, w::BlockForm::Zlib)},
        {"v13_plain_jpegraw.kvp", opts(13, w::EnvelopeForm::Plain, w::ObjectPictureForm::JpegRaw,
                                       w::PagePictureForm::Raw, w::BlockForm::Stored)},
        {"v9_plain.kvp", opts(9, w::EnvelopeForm::Plain, w::ObjectPictureForm::Raw,
                              w::PagePictureForm::Raw, w::BlockForm::Stored)},
        {"v3_plain.kvp", opts(3, w::EnvelopeForm::Plain, w::ObjectPictureForm::Raw,
                              w::PagePictureForm::Raw, w::BlockForm::Stored)},
    };
    // Every seed in the table is written from the same project, so the files differ only in their
    // write options.
    for (const Seed& s : seeds) save(dir + "/" + s.name, w::writeProject(p, s.options));
    // A standalone container: a stub "executable", the payload with an instance block, the trailer.
    std::vector<uint8_t> exe = {'M', 'Z', 0, 0};
    // The standalone payload reuses the first seed's options (version 27, compressed, zlib).
    std::vector<uint8_t> payload = w::writeProject(p, seeds[0].options);
    std::string instance = "ONEINSTANCE";
    instance += std::string("Seed Instance");
    // "ONEINSTANCE" (11 bytes) plus "Seed Instance" (13 bytes) makes 24 characters, and NUL
    // padding brings the block to 49 bytes.
    instance.resize(49, '\0');
    payload.insert(payload.end(), instance.begin(), instance.end());
    exe.insert(exe.end(), payload.begin(), payload.end());
    std::string mark = "STANDALONE";
    exe.insert(exe.end(), mark.begin(), mark.end());
    // The payload size includes the instance block and is stored little-endian. A size of
    // 0x00012345 becomes 45 23 01 00.
    uint32_t n = static_cast<uint32_t>(payload.size());
    for (int i = 0; i < 4; ++i) exe.push_back(static_cast<uint8_t>(n >> (8 * i)));
    save(dir + "/standalone.exe", exe);
    return 0;
}
