/*
 * Exercises locating, reading, opening and writing stand-alone player files, built here in memory
 * as an executable image, then a payload, then a 14-byte trailer of the mark STANDALONE and the
 * payload size as four little-endian bytes. locateContainer reads the trailer to find the payload,
 * requires the payload to start with a length byte and the signature, and detects a 49-byte
 * instance block at the payload's end. readPayload and openContainer then deliver those bytes. On
 * the writer side containerTail builds such tails, bareExecutable strips them, and writeBundle
 * joins a player and a project into an output file.
 */
#include "shell/container.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "files_test_util.h"
#include "shell/container_writer.h"

using namespace kvr::shell;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A small outer archive: the signature string and a few body bytes.
Bytes project(std::string_view body = "body") {
    Bytes p;
    // Byte 11 is the length of the 11-character signature that follows it.
    p.push_back(11);
    for (char c : std::string_view("Korvander27")) p.push_back(std::uint8_t(c));
    for (char c : body) p.push_back(std::uint8_t(c));
    return p;
}

void append(Bytes& to, const Bytes& what) { to.insert(to.end(), what.begin(), what.end()); }

// The ten-character mark, then n least significant byte first, 14 bytes in all.
void appendTrailer(Bytes& file, std::uint32_t n) {
    append(file, bytesOf("STANDALONE"));
    for (int s = 0; s < 32; s += 8) file.push_back(std::uint8_t(n >> s));
}

// An 11-byte marker plus a 38-byte zero-filled name field, 49 bytes in all; a 38-character name
// fills the field with no zero after it.
Bytes instanceBlock(std::string_view name) {
    Bytes block = bytesOf("ONEINSTANCE");
    Bytes field(38, 0);
    std::copy(name.begin(), name.end(), field.begin());
    append(block, field);
    return block;
}

// Executable image + payload + trailer stating the payload's size.
Bytes standalone(const Bytes& payload, std::string_view image = "MZ-executable-image") {
    Bytes file = bytesOf(image);
    append(file, payload);
    appendTrailer(file, std::uint32_t(payload.size()));
    return file;
}

// Wraps the bytes in a MemoryByteSource so locateContainer reads them as it would a file.
ContainerStatus locate(const Bytes& file, ContainerInfo& info) {
    MemoryByteSource source(file);
    return locateContainer(source, info);
}

}  // namespace

TEST(Container, RejectsFilesWithoutAValidTrailer) {
    struct Case {
        const char* what;
        Bytes file;
        ContainerStatus expected;
    };
    Bytes big(100, 'x');
    Bytes hugeN = bytesOf("image");
    appendTrailer(hugeN, 0xFFFFFFFFu);
    Bytes oneTooMany = bytesOf("12345");
    append(oneTooMany, project());
    // The stated size is one byte more than everything before the trailer: 5 image bytes, the
    // project, plus one.
    appendTrailer(oneTooMany, std::uint32_t(5 + project().size() + 1));
    Bytes zeroN = bytesOf("image");
    appendTrailer(zeroN, 0);
    Bytes wrongSignature = standalone(bytesOf("\x0bKorwander27 body"));
    Bytes truncated = standalone(project());
    truncated.pop_back();
    Bytes lowerMark = standalone(project());
    // size - 14 is the first letter of the trailer mark.
    lowerMark[lowerMark.size() - 14] = 's';
    Bytes onlyTrailer;
    appendTrailer(onlyTrailer, 0);
    // A 9-byte payload cannot hold the length byte and the 11-character signature, which need 12.
    Bytes tinyN = bytesOf("image");
    append(tinyN, project());
    appendTrailer(tinyN, 9);  // too small to hold the signature

    // NoTrailer means the last 14 bytes do not hold the exact mark; once the mark is found, any
    // stated size that does not place a payload starting with the signature inside the file gives
    // BadSignature, zero included.
    const Case cases[] = {
        {"empty file", {}, ContainerStatus::NoTrailer},
        {"shorter than a trailer", Bytes(13, 'S'), ContainerStatus::NoTrailer},
        {"plain executable", big, ContainerStatus::NoTrailer},
        {"last byte cut off", truncated, ContainerStatus::NoTrailer},
        {"mark in the wrong case", lowerMark, ContainerStatus::NoTrailer},
        {"size beyond the file", hugeN, ContainerStatus::BadSignature},
        {"size one past the file start", oneTooMany, ContainerStatus::BadSignature},
        {"size zero", zeroN, ContainerStatus::BadSignature},
        {"trailer alone", onlyTrailer, ContainerStatus::BadSignature},
        {"size below the signature", tinyN, ContainerStatus::BadSignature},
        {"payload without signature", wrongSignature, ContainerStatus::BadSignature},
    };
    for (const Case& c : cases) {
        ContainerInfo info;
        EXPECT_EQ(locate(c.file, info), c.expected) << c.what;
    }
    // Each status maps to a fixed message, numbered 1 for a missing trailer and 2 for a bad
    // signature.
    EXPECT_EQ(containerStatusMessage(ContainerStatus::NoTrailer), "Corrupted Stand Alone file (1)");
    EXPECT_EQ(containerStatusMessage(ContainerStatus::BadSignature),
              "Corrupted Stand Alone file (2)");
}

TEST(Container, FindsPayloadAndInstanceBlock) {
    struct Case {
        const char* what;
        Bytes payload;
        bool single;
        std::string name;
    };
    Bytes withBlock = project();
    append(withBlock, instanceBlock("MyGameMutex"));
    Bytes fullName = project();
    const std::string name38(38, 'N');
    append(fullName, instanceBlock(name38));
    // 200 body bytes leave room for a block at the end, but no marker is there, so the whole
    // payload counts as project.
    Bytes bigPlain = project(std::string(200, 'z'));

    const Case cases[] = {
        {"no instance block", project(), false, ""},
        {"long payload without marker", bigPlain, false, ""},
        {"instance block", withBlock, true, "MyGameMutex"},
        {"38-character name used whole", fullName, true, name38},
    };
    for (const Case& c : cases) {
        Bytes file = standalone(c.payload);
        ContainerInfo info;
        ASSERT_EQ(locate(file, info), ContainerStatus::Ok) << c.what;
        EXPECT_EQ(info.fileSize, file.size()) << c.what;
        // The payload follows the image directly, so its offset is the image length, 19.
        EXPECT_EQ(info.payloadOffset, std::string_view("MZ-executable-image").size()) << c.what;
        EXPECT_EQ(info.payloadSize, c.payload.size()) << c.what;
        EXPECT_EQ(info.singleInstance, c.single) << c.what;
        EXPECT_EQ(info.instanceName, c.name) << c.what;
        // With an instance block the project is the payload minus 49 bytes, the 11-byte marker and
        // the 38-byte name.
        EXPECT_EQ(info.projectSize(), c.single ? c.payload.size() - 49 : c.payload.size());

        MemoryByteSource source(file);
        Bytes payload;
        ASSERT_EQ(readPayload(source, info, payload), PayloadResult::Ok);
        EXPECT_EQ(payload, c.payload) << c.what;
    }
}

TEST(Container, MarkerOutsideTheStatedPayloadIsIgnored) {
    // "ONEINSTANCE" sits where the block would be, but the payload is too short to hold it.
    Bytes file = instanceBlock("Other");
    append(file, project());
    appendTrailer(file, std::uint32_t(project().size()));
    ContainerInfo info;
    ASSERT_EQ(locate(file, info), ContainerStatus::Ok);
    EXPECT_FALSE(info.singleInstance);
    // 49 is the block's length, so the payload starts right after it.
    EXPECT_EQ(info.payloadOffset, 49u);
}

TEST(Container, PayloadMayStartAtTheFirstByte) {
    // A stated size equal to everything before the trailer gives offset 0.
    Bytes file = project();
    appendTrailer(file, std::uint32_t(project().size()));
    ContainerInfo info;
    ASSERT_EQ(locate(file, info), ContainerStatus::Ok);
    EXPECT_EQ(info.payloadOffset, 0u);
}

TEST(Container, OpenContainerShowsThePlayersMessages) {
    files_test::TempDir dir;
    kvr::platform::RecordingMessageSink messages;

    // A missing file gives one message: "Cannot Open", the path and a newline, followed by the
    // reason.
    EXPECT_FALSE(openContainer(dir.path() + "/missing.exe", messages));
    ASSERT_EQ(messages.entries().size(), 1u);
    EXPECT_EQ(
        messages.entries()[0].request.text.rfind("Cannot Open " + dir.path() + "/missing.exe\n", 0),
        0u);
    EXPECT_GT(messages.entries()[0].request.text.size(),
              ("Cannot Open " + dir.path() + "/missing.exe\n").size());  // the reason follows

    EXPECT_FALSE(openContainer(dir.path(), messages));  // a folder
    EXPECT_EQ(messages.entries().size(), 2u);

    dir.write("plain.exe", std::string(200, 'x'));
    // A readable file without the trailer shows the status message rather than an open error.
    EXPECT_FALSE(openContainer(dir.path() + "/plain.exe", messages));
    EXPECT_EQ(messages.entries().back().request.text, "Corrupted Stand Alone file (1)");

    // The payload starts with a length byte but not the signature.
    Bytes bad = standalone(bytesOf("\x05Hello world"));
    dir.write("bad.exe", std::string(bad.begin(), bad.end()));
    EXPECT_FALSE(openContainer(dir.path() + "/bad.exe", messages));
    EXPECT_EQ(messages.entries().back().request.text, "Corrupted Stand Alone file (2)");

    Bytes payload = project();
    append(payload, instanceBlock("Demo"));
    Bytes good = standalone(payload);
    dir.write("good.exe", std::string(good.begin(), good.end()));
    messages.clear();
    auto container = openContainer(dir.path() + "/good.exe", messages);
    ASSERT_TRUE(container);
    EXPECT_TRUE(messages.entries().empty());
    // The payload handed back still ends with the instance block.
    EXPECT_EQ(container->payload, payload);
    EXPECT_TRUE(container->info.singleInstance);
    EXPECT_EQ(container->info.instanceName, "Demo");
    EXPECT_TRUE(isContainerFile(dir.path() + "/good.exe"));
    EXPECT_FALSE(isContainerFile(dir.path() + "/bad.exe"));
    EXPECT_FALSE(isContainerFile(dir.path() + "/missing.exe"));
}

TEST(ContainerWriter, ChecksProjectAndInstanceName) {
    struct Case {
        const char* what;
        Bytes project;
        std::optional<std::string> instance;
        bool ok;
    };
    // checkBundle returns an empty string when the inputs are accepted, and containerTail returns
    // no bytes when they are not; an instance name must be 1 to 38 bytes with no NUL, and a zip
    // header or empty input is refused as a project.
    const Case cases[] = {
        {"plain project", project(), std::nullopt, true},
        {"with instance", project(), std::string("Game"), true},
        {"38-byte instance", project(), std::string(38, 'a'), true},
        {"39-byte instance", project(), std::string(39, 'a'), false},
        {"empty instance", project(), std::string(), false},
        {"NUL in instance", project(), std::string("a\0b", 3), false},
        {"not a project", bytesOf("PK\x03\x04 zip file"), std::nullopt, false},
        {"empty project", {}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        BundleOptions options{c.instance};
        EXPECT_EQ(checkBundle(c.project, options).empty(), c.ok) << c.what;
        EXPECT_EQ(containerTail(c.project, options).empty(), !c.ok) << c.what;
    }
}

TEST(ContainerWriter, TailRoundTripsAndRebundlingReplacesTheProject) {
    Bytes player = bytesOf(
        "\x7f"
        "ELF player image");
    Bytes first = player;
    // Appending the tail, here with an instance block, to the player image yields a file
    // locateContainer accepts.
    append(first, containerTail(project("one"), {std::string("Game")}));
    ContainerInfo info;
    ASSERT_EQ(locate(first, info), ContainerStatus::Ok);
    EXPECT_TRUE(info.singleInstance);
    EXPECT_EQ(info.instanceName, "Game");
    EXPECT_EQ(info.projectSize(), project("one").size());

    // bareExecutable strips payload and trailer, leaving exactly the player image.
    Bytes bare(bareExecutable(first).begin(), bareExecutable(first).end());
    EXPECT_EQ(bare, player);
    Bytes second = bare;
    append(second, containerTail(project("two"), {}));
    ASSERT_EQ(locate(second, info), ContainerStatus::Ok);
    EXPECT_FALSE(info.singleInstance);
    // Without an instance block the payload is the project alone, ending 14 bytes before the end
    // of file.
    EXPECT_EQ(Bytes(second.begin() + info.payloadOffset, second.end() - 14), project("two"));
}

TEST(ContainerWriter, WriteBundleKeepsThePlayersModeAndReplacesOutAtomically) {
    files_test::TempDir dir;
    dir.write("kvrplayer",
              "\x7f"
              "ELF the player");
    ::chmod((dir.path() + "/kvrplayer").c_str(), 0751);
    Bytes proj = project("the project");
    dir.write("game.kvp", std::string(proj.begin(), proj.end()));
    dir.write("game", "old contents");

    // writeBundle returns an empty string on success and an error text otherwise.
    EXPECT_EQ(writeBundle(dir.path() + "/kvrplayer", dir.path() + "/game.kvp", dir.path() + "/game",
                          {std::string("GameOne")}),
              "");
    struct stat st {};
    ASSERT_EQ(::stat((dir.path() + "/game").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0751u);
    kvr::platform::RecordingMessageSink messages;
    auto container = openContainer(dir.path() + "/game", messages);
    ASSERT_TRUE(container);
    // The last 49 bytes are the GameOne instance block.
    EXPECT_EQ(Bytes(container->payload.begin(), container->payload.end() - 49), proj);
    EXPECT_EQ(container->info.instanceName, "GameOne");

    // Bundling the bundled player again replaces its project, in place.
    Bytes other = project("another");
    dir.write("other.kvp", std::string(other.begin(), other.end()));
    // Player and output are the same path here; the new file holds the player image once, the new
    // project and a 14-byte trailer, with no block since none was asked for.
    EXPECT_EQ(
        writeBundle(dir.path() + "/game", dir.path() + "/other.kvp", dir.path() + "/game", {}), "");
    container = openContainer(dir.path() + "/game", messages);
    ASSERT_TRUE(container);
    EXPECT_EQ(container->payload, other);
    EXPECT_EQ(dir.read("game").rfind("\x7f"
                                     "ELF the player",
                                     0),
              0u);
    EXPECT_EQ(dir.read("game").size(), std::string("\x7f"
                                                   "ELF the player")
                                               .size() +
                                           other.size() + 14);

    // Errors leave OUT alone and name the reason.
    EXPECT_NE(writeBundle(dir.path() + "/kvrplayer", dir.path() + "/missing.kvp",
                          dir.path() + "/game", {}),
              "");
    EXPECT_NE(
        writeBundle(dir.path() + "/kvrplayer", dir.path() + "/kvrplayer", dir.path() + "/game", {}),
        "");
    container = openContainer(dir.path() + "/game", messages);
    ASSERT_TRUE(container);
    EXPECT_EQ(container->payload, other);
    // No extra files remain in the folder after the successful and failed bundles.
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"game", "game.kvp", "kvrplayer", "other.kvp"}));
}
