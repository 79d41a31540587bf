// Pictures decoded by workers while the records are read give exactly what a read on one
// thread gives: the same project, the same result and the same messages in the same order,
// for whole documents and for documents cut short or damaged anywhere.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/document_reader.h"
#include "document/kinds.h"
#include "document/writer/project_writer.h"
#include "platform/message_box.h"
#include "support/document_fixtures.h"

using namespace kvr::document;
namespace w = kvr::document::writer;
using kvr::testing::makeObject;
using kvr::testing::makePicture;

namespace {

class Messages : public kvr::platform::MessageSink {
public:
    std::vector<std::string> texts;
    kvr::platform::Answer show(const kvr::platform::MessageRequest& request) override {
        texts.push_back(request.text);
        return kvr::platform::Answer::Ok;
    }
};

struct Outcome {
    ReadResult result;
    std::vector<std::string> messages;
    std::vector<uint8_t> project;  // the project written back with raw pictures
};

Outcome readWith(const std::vector<uint8_t>& bytes, int threads) {
    Messages messages;
    ReadOptions options;
    options.messages = &messages;
    options.pictureThreads = threads;
    Project project;
    Outcome o;
    o.result = ReadDocument(bytes, options, project);
    o.messages = messages.texts;
    w::WriteOptions raw;
    raw.envelope = w::EnvelopeForm::Plain;
    raw.objectPictures = raw.picture4 = w::ObjectPictureForm::Raw;
    raw.pagePictures = w::PagePictureForm::Raw;
    o.project = w::writeProject(project, raw);
    return o;
}

void expectSameRead(const std::vector<uint8_t>& bytes, const std::string& what) {
    const Outcome one = readWith(bytes, 0), workers = readWith(bytes, 2);
    EXPECT_EQ(one.result.failed, workers.result.failed) << what;
    EXPECT_EQ(one.result.failure, workers.result.failure) << what;
    EXPECT_EQ(one.result.error, workers.result.error) << what;
    EXPECT_EQ(one.result.errorOffset, workers.result.errorOffset) << what;
    EXPECT_EQ(one.messages, workers.messages) << what;
    EXPECT_TRUE(one.project == workers.project) << what;
}

// Three pages with JPEG and zlib backgrounds, object pictures in zlib and JPEG forms, and a
// picture 4 of every object.
std::vector<uint8_t> makeDocument(w::EnvelopeForm envelope, w::ObjectPictureForm objects,
                                  w::PagePictureForm pages) {
    Project p;
    for (int pg = 0; pg < 3; ++pg) {
        Page page;
        page.pageName = "Page " + std::to_string(pg + 1);
        page.background = makePicture(24 + pg, 16, 40 + static_cast<uint32_t>(pg));
        for (int o = 0; o < 3; ++o) {
            ObjectRecord object = makeObject(3, "Pic" + std::to_string(o));
            object.picture(1) = makePicture(9 + o, 7, 7 * static_cast<uint32_t>(o + pg));
            object.picture(4) = makePicture(5, 4 + o, 3 + static_cast<uint32_t>(o));
            page.objects.push_back(object);
        }
        p.pages.push_back(page);
    }
    w::WriteOptions options;
    options.envelope = envelope;
    options.objectPictures = objects;
    options.picture4 = w::ObjectPictureForm::Jpeg;
    options.pagePictures = pages;
    return w::writeProject(p, options);
}

}  // namespace

TEST(ParallelPictures, WholeDocumentsReadAlike) {
    for (auto envelope : {w::EnvelopeForm::Plain, w::EnvelopeForm::Compressed})
        for (auto objects : {w::ObjectPictureForm::Zlib, w::ObjectPictureForm::Jpeg})
            for (auto pages : {w::PagePictureForm::Zlib, w::PagePictureForm::Jpeg}) {
                const auto bytes = makeDocument(envelope, objects, pages);
                const Outcome workers = readWith(bytes, 2);
                EXPECT_FALSE(workers.result.failed);
                EXPECT_TRUE(workers.messages.empty());
                expectSameRead(bytes, "whole document");
            }
}

TEST(ParallelPictures, DamagedDocumentsReadAlike) {
    const auto zlib =
        makeDocument(w::EnvelopeForm::Plain, w::ObjectPictureForm::Zlib, w::PagePictureForm::Jpeg);
    const auto jpeg =
        makeDocument(w::EnvelopeForm::Plain, w::ObjectPictureForm::Jpeg, w::PagePictureForm::Zlib);
    // The inner archive of a compressed envelope is read while it is inflated: a stream cut
    // short or damaged shows its message before anything of it is read.
    const auto compressed = makeDocument(w::EnvelopeForm::Compressed, w::ObjectPictureForm::Zlib,
                                         w::PagePictureForm::Jpeg);
    for (const auto* document : {&zlib, &jpeg, &compressed}) {
        // Cut short anywhere: the records the data ends in keep the pictures already handed out.
        for (size_t cut = 0; cut < document->size(); cut += 53) {
            std::vector<uint8_t> part(document->begin(),
                                      document->begin() + static_cast<long>(cut));
            expectSameRead(part, "cut at " + std::to_string(cut));
        }
        // A damaged byte anywhere: in a zlib stream or a JPEG the picture fails, and the read
        // falls back to one thread so its messages come in the order of the records.
        for (size_t at = 0; at < document->size(); at += 37) {
            std::vector<uint8_t> damaged = *document;
            damaged[at] ^= 0x5A;
            expectSameRead(damaged, "damaged at " + std::to_string(at));
        }
    }
}

// Old Video objects: the conversions look at the third picture (and turn its grey bytes into
// pixels), so it is decoded before them.
TEST(ParallelPictures, OldVideoObjectsReadAlike) {
    for (int32_t version : {21, 22, 23, 26, 27}) {
        Project p;
        Page page;
        ObjectRecord video = makeObject(KIND_VIDEO, "V");
        video.picture(1) = makePicture(8, 6, 2);
        video.picture(3) = makePicture(8, 6, 9);
        page.objects.push_back(video);
        page.objects.push_back(makeObject(KIND_VIDEO, "Without"));
        p.pages.push_back(page);
        for (auto envelope : {w::EnvelopeForm::Plain, w::EnvelopeForm::Compressed}) {
            w::WriteOptions options;
            options.version = version;
            options.envelope = envelope;
            options.objectPictures = w::ObjectPictureForm::Zlib;
            const auto bytes = w::writeProject(p, options);
            const Outcome workers = readWith(bytes, 2);
            EXPECT_FALSE(workers.result.failed) << workers.result.error;
            expectSameRead(bytes, "version " + std::to_string(version));
        }
    }
}
