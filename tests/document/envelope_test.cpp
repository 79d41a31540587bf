// The envelope: signature and version, flag, stored and compressed inner archives, failures.
#include "document/envelope.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/document_fixtures.h"

using namespace kvr::document;
namespace w = kvr::document::writer;
using kvr::testing::readBack;

namespace {

// A minimal body for `version` (no pages, nothing else).
std::vector<uint8_t> minimalBody(int32_t version) {
    // The one-character title gives the tests a field to check after the body is read back.
    Project p;
    p.settings.title = "T";
    w::WriteOptions o;
    o.version = version;
    o.envelope = w::EnvelopeForm::Plain;
    std::vector<uint8_t> full = w::writeProject(p, o);
    // Strip the signature (and flag) again to get the body alone.
    size_t header =
        1 + std::string("Korvander" + std::to_string(version)).size() + (version > 12 ? 4 : 0);
    // The header is one byte ahead of the signature text, then the signature, then four flag bytes
    // above version 12. For version 27 that is 1 + 11 + 4 = 16 bytes; for version 9 it is 1 + 10 =
    // 11.
    return std::vector<uint8_t>(full.begin() + static_cast<ptrdiff_t>(header), full.end());
}

// Pairs any signature string with any bytes and writes no flag, so tests can build headers the
// writer itself would not produce.
std::vector<uint8_t> withSignature(const std::string& signature, std::span<const uint8_t> rest) {
    w::ArchiveWriter out;
    out.writeString(signature);
    out.writeBytes(rest);
    return out.take();
}

}  // namespace

TEST(Envelope, VersionFromSignature) {
    struct Case {
        const char* signature;
        int32_t version;
    };
    // Every signature must begin with "Korvander". After it, digits are gathered and other
    // characters skipped, so "Korvander2Korvander5" gives 25 and "27beta" gives 27. A minus sign
    // makes the value negative, and too many digits clamp to 2147483647. With no digits the
    // version is 0, and so is any other prefix such as "MyKorvander30".
    const Case cases[] = {
        {"Korvander27", 27},
        {"Korvander9", 9},
        {"Korvander 12", 12},
        {"Korvander27beta", 27},
        {"KorvanderKorvander2Korvander5", 25},
        {"Korvanderabc", 0},
        {"Korvander", 0},
        {"Korvander99999999999", 2147483647},
        {"MyKorvander30", 0},
        {"Korvander-3", -3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(versionFromSignature(c.signature), c.version) << c.signature;
}

TEST(Envelope, StoredAndCompressedInnerArchives) {
    for (auto form :
         {w::EnvelopeForm::Plain, w::EnvelopeForm::Stored, w::EnvelopeForm::Compressed}) {
        std::vector<uint8_t> bytes = w::wrapEnvelope(minimalBody(27), 27, form);
        auto back = readBack(bytes);
        ASSERT_FALSE(back.result.failed) << back.result.error;
        EXPECT_EQ(back.project.settings.title, "T");
        // Plain reads back as a single envelope layer. Stored and Compressed add an outer layer
        // around the inner archive, and a stored inner archive records a compressed size of 0.
        size_t layers = form == w::EnvelopeForm::Plain ? 1 : 2;
        ASSERT_EQ(back.project.envelope.size(), layers);
        if (form == w::EnvelopeForm::Stored) {
            EXPECT_EQ(back.project.envelope[0].compressedSize, 0u);
        }
    }
}

TEST(Envelope, InnerVersionReplacesTheOuterOne) {
    // Outer "Korvander27" wraps an inner version 15 archive.
    std::vector<uint8_t> inner = w::wrapEnvelope(minimalBody(15), 15, w::EnvelopeForm::Plain);
    w::ArchiveWriter out;
    out.writeString("Korvander27");
    // The outer header is the flag 1, then the inner length U, then a compressed size of 0, which
    // marks the inner bytes as stored. The project then takes version 15 from the inner signature.
    out.writeInt32(1);
    out.writeUInt32(static_cast<uint32_t>(inner.size()));
    out.writeUInt32(0);
    out.writeBytes(inner);
    auto back = readBack(out.bytes());
    ASSERT_FALSE(back.result.failed) << back.result.error;
    EXPECT_EQ(back.project.version, 15);
}

TEST(Envelope, OldVersionsHaveNoFlag) {
    // A version 9 signature is followed straight by the body, and the reader must not look for a
    // flag there.
    std::vector<uint8_t> bytes = withSignature("Korvander9", minimalBody(9));
    auto back = readBack(bytes);
    ASSERT_FALSE(back.result.failed) << back.result.error;
    EXPECT_EQ(back.project.version, 9);
    EXPECT_FALSE(back.project.envelope[0].hasFlag);
    EXPECT_EQ(back.project.settings.title, "T");
}

TEST(Envelope, Failures) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        ReadFailure failure;
        std::vector<std::string> messages;
    };
    std::vector<uint8_t> body = minimalBody(27);
    // A compressed inner archive whose stream is cut short.
    std::vector<uint8_t> damaged = w::wrapEnvelope(body, 27, w::EnvelopeForm::Compressed);
    // The compressed stream is cut by 8 bytes. Then the compressed size at bytes 20 to 23 is
    // rewritten little-endian to the new data length, so only the stream itself is short. The
    // offset 24 comes from 12 signature bytes ("Korvander27" plus its leading byte), 4 flag bytes,
    // 4 bytes of U and the 4 bytes of this field.
    damaged.resize(damaged.size() - 8);
    uint32_t c = static_cast<uint32_t>(damaged.size() - 24);
    for (int i = 0; i < 4; ++i) damaged[20 + i] = static_cast<uint8_t>(c >> (8 * i));
    // Flag 1 and U = 0, with no compressed size after them.
    w::ArchiveWriter emptyInner;
    emptyInner.writeString("Korvander27");
    emptyInner.writeInt32(1);
    emptyInner.writeUInt32(0);
    // "Korvanderxx" parses to version 0 and gives the corrupted-file message. A wrong prefix and
    // an empty input fail with no message at all.
    const std::vector<Case> cases = {
        {"no signature", withSignature("Project27", body), ReadFailure::NotAProject, {}},
        {"version 0",
         withSignature("Korvanderxx", body),
         ReadFailure::VersionZero,
         {"This file is corrupted or it was created for new version of KVR player."}},
        {"damaged inner stream",
         damaged,
         ReadFailure::Truncated,
         {"Uncompression failed (Secure layer)"}},
        {"empty file", {}, ReadFailure::Truncated, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto back = readBack(c.bytes);
        EXPECT_TRUE(back.result.failed);
        EXPECT_EQ(back.result.failure, c.failure) << back.result.error;
        EXPECT_EQ(back.messages, c.messages);
    }
    // An explicit version 0 also asks the player to close.
    EXPECT_TRUE(readBack(withSignature("Korvander0", body)).result.closePlayer);
    // U = 0: nothing is loaded, and that is no failure.
    auto back = readBack(emptyInner.bytes());
    EXPECT_FALSE(back.result.failed);
    EXPECT_TRUE(back.project.pages.empty());
}

TEST(Envelope, InnerStreamShorterThanStatedShowsTheMessageAndReadsOn) {
    std::vector<uint8_t> inner = w::wrapEnvelope(minimalBody(27), 27, w::EnvelopeForm::Plain);
    std::vector<uint8_t> z = w::zlibCompress(inner);
    w::ArchiveWriter out;
    out.writeString("Korvander27");
    out.writeInt32(1);
    // The stated U is 10 bytes more than the inner archive really holds. Inflating ends early with
    // a message, but the read goes on and the title is still found.
    out.writeUInt32(static_cast<uint32_t>(inner.size() + 10));
    out.writeUInt32(static_cast<uint32_t>(z.size()));
    out.writeBytes(z);
    auto back = readBack(out.bytes());
    EXPECT_FALSE(back.result.failed) << back.result.error;
    EXPECT_EQ(back.messages, std::vector<std::string>{"Uncompression failed (Secure layer)"});
    EXPECT_EQ(back.project.settings.title, "T");
}

TEST(Envelope, NestingIsBounded) {
    std::vector<uint8_t> bytes = w::wrapEnvelope(minimalBody(27), 27, w::EnvelopeForm::Plain);
    // Ten stored layers around the plain archive make eleven signatures in a row. The reader stops
    // with Malformed and one message mentioning nesting instead of descending through all of them.
    for (int i = 0; i < 10; ++i) {
        w::ArchiveWriter out;
        out.writeString("Korvander27");
        out.writeInt32(1);
        out.writeUInt32(static_cast<uint32_t>(bytes.size()));
        out.writeUInt32(0);
        out.writeBytes(bytes);
        bytes = out.take();
    }
    auto back = readBack(bytes);
    EXPECT_TRUE(back.result.failed);
    EXPECT_EQ(back.result.failure, ReadFailure::Malformed);
    ASSERT_EQ(back.messages.size(), 1u);
    EXPECT_NE(back.messages[0].find("nesting"), std::string::npos);
}

namespace {

// Paths that are not readable documents end the read with "cannot open", never with an
// allocation sized from a folder's seek offset.
TEST(Envelope, FilesThatCannotBeReadAsDocuments) {
    // The process id keeps the folder apart from other runs of this test.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kvr_envelope_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path empty = folder / "empty.kvp";
    // Creating and closing an ofstream leaves a zero-byte file, which reads as Truncated rather
    // than CannotOpen.
    std::ofstream(empty).close();
    struct Case {
        const char* what;
        std::string path;
        ReadFailure failure;
    } cases[] = {
        {"a folder", folder.string(), ReadFailure::CannotOpen},
        {"a missing file", (folder / "none.kvp").string(), ReadFailure::CannotOpen},
        {"an empty file", empty.string(), ReadFailure::Truncated},
    };
    for (const Case& c : cases) {
        Project project;
        const ReadResult result = ReadDocumentFile(c.path, ReadOptions{}, project);
        EXPECT_TRUE(result.failed) << c.what;
        EXPECT_EQ(result.failure, c.failure) << c.what;
    }
    // EXPECT failures do not return early, so the folder is always removed here.
    std::filesystem::remove_all(folder);
}

}  // namespace
