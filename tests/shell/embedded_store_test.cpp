// Embedded files of a real project document land in the private temporary folder and go away
// when the project is closed.
#include "shell/embedded_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "document/document_reader.h"
#include "document/writer/project_writer.h"
#include "files_test_util.h"

using namespace kvr;

TEST(TempFolderEmbeddedStore, ReaderWritesEmbeddedFilesIntoTheFolder) {
    files_test::TempDir dir;
    shell::TempFileStore folder =
        shell::TempFileStore::openAt(dir.at("KVRPlayer"), dir.path(), ::geteuid());
    ASSERT_TRUE(folder.available());
    dir.mkdir("KVRPlayer/blocked.dat");  // a folder in the way: that write fails

    document::Project source;
    auto add = [&](int32_t type, std::string name, std::string bytes) {
        document::EmbeddedFile f;
        f.type = type;
        f.entryName = std::move(name);
        f.data.assign(bytes.begin(), bytes.end());
        source.embeddedFiles.push_back(std::move(f));
    };
    add(10, "Readme.TXT", "hello");
    add(1, "click", "RIFF");  // a sound: kept in memory, not written
    add(12, "blocked.dat", "x");
    std::vector<uint8_t> bytes = document::writer::writeProject(source);

    platform::RecordingMessageSink messages;
    shell::TempFolderEmbeddedStore store(folder);
    document::ReadOptions options;
    options.messages = &messages;
    options.embeddedFiles = &store;
    document::Project project;
    document::ReadResult result = document::ReadDocument(bytes, options, project);
    ASSERT_FALSE(result.failed) << result.error;

    ASSERT_EQ(project.embeddedFiles.size(), 3u);
    EXPECT_TRUE(project.embeddedFiles[0].written);
    EXPECT_EQ(project.embeddedFiles[0].path, dir.at("KVRPlayer/Readme.TXT"));
    EXPECT_EQ(dir.read("KVRPlayer/Readme.TXT"), "hello");
    EXPECT_FALSE(project.embeddedFiles[1].written);
    EXPECT_FALSE(project.embeddedFiles[2].written);
    // One message for the failed write, shown by the reader (the store itself stays quiet).
    ASSERT_EQ(messages.entries().size(), 1u);
    EXPECT_EQ(
        messages.entries()[0].request.text,
        "The temporary space is full.\nCannot write file:\n" + dir.at("KVRPlayer/blocked.dat"));

    folder.close();
    EXPECT_EQ(dir.list("KVRPlayer"), (std::vector<std::string>{"blocked.dat"}));
}
