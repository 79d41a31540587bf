// The embedded file table: files written to the temporary folder, sounds kept in memory.
#include <gtest/gtest.h>

#include "document/cursor_table.h"
#include "support/document_fixtures.h"

using namespace kvr::document;
namespace w = kvr::document::writer;
using kvr::testing::MemoryFileStore;

namespace {

// Builds one embedded file per (type, name) pair, in order. Entry n, counting from 1, holds n*3
// bytes of value n: the first holds {1,1,1} and the second six bytes of 2. This gives every entry
// distinct content and size. fill is a uint8_t, so it would wrap after 255 entries; these tests
// use at most five.
Project withFiles(std::vector<std::pair<int32_t, std::string>> entries) {
    Project p;
    uint8_t fill = 1;
    for (auto& [type, name] : entries) {
        EmbeddedFile f;
        f.type = type;
        f.entryName = name;
        f.data.assign(fill * 3u, fill);
        ++fill;
        p.embeddedFiles.push_back(f);
    }
    return p;
}

}  // namespace

TEST(EmbeddedFiles, FilesAreWrittenAndSoundsKept) {
    // Every pairing of the four versions with both block forms must give the same result.
    for (int32_t version : {7, 10, 11, 27}) {
        for (auto form : {w::BlockForm::Zlib, w::BlockForm::Stored}) {
            SCOPED_TRACE(testing::Message() << "version " << version << " form " << int(form));
            Project p =
                withFiles({{1, "a.wav"}, {10, "data.bin"}, {7, "song.rmi"}, {42, "other.dat"}});
            w::WriteOptions options;
            options.version = version;
            options.blocks = form;
            MemoryFileStore store;
            auto back = kvr::testing::roundTrip(p, options, &store);
            ASSERT_FALSE(back.result.failed) << back.result.error;
            EXPECT_TRUE(back.messages.empty());
            const auto& files = back.project.embeddedFiles;
            ASSERT_EQ(files.size(), 4u);
            // The type 1 entry keeps its three bytes in memory and is not marked written.
            EXPECT_EQ(files[0].data, p.embeddedFiles[0].data);  // sounds stay in memory
            EXPECT_FALSE(files[0].written);
            EXPECT_TRUE(files[1].data.empty());  // files are released once written
            EXPECT_TRUE(files[1].written);
            // The second entry has size 6 (two times three bytes from withFiles) and its path lies
            // in the test's temporary folder.
            EXPECT_EQ(files[1].size, 6u);
            EXPECT_EQ(files[1].path, "/tmp/KVRPlayer-test/data.bin");
            EXPECT_EQ(store.files["data.bin"], p.embeddedFiles[1].data);
            EXPECT_EQ(store.files["other.dat"], p.embeddedFiles[3].data);
            // Only the type 10 and type 42 entries reach the store, in table order; the type 7
            // entry is absent from the write order.
            EXPECT_EQ(store.order, (std::vector<std::string>{"data.bin", "other.dat"}));
        }
    }
}

TEST(EmbeddedFiles, EdgeCases) {
    // An empty entry writes nothing; duplicate names: the lookup finds the first, the disk holds
    // the last; a name with a folder in it is not written anywhere.
    Project p = withFiles({{10, "empty.txt"},
                           {10, "Twice.txt"},
                           {10, "twice.TXT"},
                           {10, "../escape.txt"},
                           {10, "sub\\x.txt"}});
    // withFiles gave the first entry three bytes, so they are cleared here to make it truly empty.
    p.embeddedFiles[0].data.clear();
    MemoryFileStore store;
    auto back = kvr::testing::roundTrip(p, {}, &store);
    ASSERT_FALSE(back.result.failed);
    EXPECT_EQ(store.files.count("empty.txt"), 0u);
    EXPECT_EQ(store.files["twice.TXT"], p.embeddedFiles[2].data);
    // The lookup ignores case, since "TWICE.txt" finds "Twice.txt", and it returns the first of
    // the two entries named alike.
    const EmbeddedFile* found = FindEmbedded(back.project, "TWICE.txt");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->entryName, "Twice.txt");
    EXPECT_EQ(store.files.size(), 2u);
    ASSERT_EQ(back.messages.size(), 2u);
    EXPECT_NE(back.messages[0].find("../escape.txt"), std::string::npos);
    EXPECT_EQ(back.project.embeddedFiles.size(), 5u);  // every entry stays in the table
}

// A failed write to the store does not fail the read. It adds one message ending in the full path
// and leaves the entry's written flag false.
TEST(EmbeddedFiles, WriteFailureShowsThePath) {
    Project p = withFiles({{11, "big.bin"}});
    MemoryFileStore store;
    store.fail = true;
    auto back = kvr::testing::roundTrip(p, {}, &store);
    ASSERT_FALSE(back.result.failed);
    EXPECT_EQ(back.messages,
              std::vector<std::string>{
                  "The temporary space is full.\nCannot write file:\n/tmp/KVRPlayer-test/big.bin"});
    EXPECT_FALSE(back.project.embeddedFiles[0].written);
}

TEST(EmbeddedFiles, BrokenStreamKeepsWhatInflated) {
    Project p = withFiles({{2, "tune.mod"}});
    p.embeddedFiles[0].data.assign(4000, 'm');
    w::WriteOptions options;
    // The plain envelope keeps the archive bytes uncompressed, so the stored size field can be
    // found by a byte search.
    options.envelope = w::EnvelopeForm::Plain;
    std::vector<uint8_t> bytes = w::writeProject(p, options);
    // Find the stored U (4000) and raise it: the stream then ends short of it.
    const uint8_t u[] = {0xA0, 0x0F, 0, 0};
    auto at = std::search(bytes.begin(), bytes.end(), std::begin(u), std::end(u));
    ASSERT_NE(at, bytes.end());
    *at = 0xA8;  // 4008
    auto back = kvr::testing::readBack(bytes);
    ASSERT_FALSE(back.result.failed) << back.result.error;
    // The short stream gives one message but no failure, and the 4000 bytes that did inflate are
    // kept.
    EXPECT_EQ(back.messages, std::vector<std::string>{"Uncompression failed (Embedded Sound)"});
    EXPECT_EQ(back.project.embeddedFiles[0].data, std::vector<uint8_t>(4000, 'm'));
}
