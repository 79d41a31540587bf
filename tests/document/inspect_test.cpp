// What kvrtool inspect prints: SHA-256 fingerprints and the JSON shape of a read project.
#include <gtest/gtest.h>

#include "document/inspect/project_json.h"
#include "document/inspect/sha256.h"
#include "support/document_fixtures.h"

using namespace kvr::document;

TEST(Inspect, Sha256KnownValues) {
    auto hex = [](const std::string& s) {
        // Views the string's bytes as a span of uint8_t for the hash without copying them.
        return inspect::sha256Hex({reinterpret_cast<const uint8_t*>(s.data()), s.size()});
    };
    EXPECT_EQ(hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // The 56-byte message fills a block so that its padding needs a second 64-byte block. The
    // million 'a' characters check long input.
    EXPECT_EQ(hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Inspect, JsonCarriesEveryPartOfTheDocument) {
    Project sample = kvr::testing::makeSampleProject();
    // The sample project is round-tripped with default options before inspection, so the JSON
    // describes what the reader produced.
    auto back = kvr::testing::roundTrip(sample);
    ASSERT_FALSE(back.result.failed);
    inspect::InspectInput in;
    in.project = &back.project;
    in.result = &back.result;
    // Messages are passed in by the caller and appear verbatim under "messages".
    in.messages = {"Uncompress failed"};
    nlohmann::json j = inspect::projectToJson(in);
    EXPECT_EQ(j["version"], 27);
    EXPECT_EQ(j["envelope"][0]["compressed"], true);
    EXPECT_EQ(j["settings"]["title"], "Sample Project");
    const auto& object = j["pages"][0]["objects"][0];
    EXPECT_EQ(object["rect"], nlohmann::json::array({11, 21, 111, 71}));
    EXPECT_EQ(object["colour1"], 0x0000FF);
    EXPECT_EQ(object["text"], "Hello \xC3\xA9t\xC3\xA9");  // code page text as UTF-8
    // A picture appears as its size plus a SHA-256 of its rgb bytes rather than the bytes
    // themselves. An empty third picture becomes null.
    EXPECT_EQ(object["picture1"]["width"], 5);
    EXPECT_EQ(object["picture1"]["sha256"],
              inspect::sha256Hex(sample.pages[0].objects[0].picture(1).rgb));
    EXPECT_EQ(object["picture3"], nullptr);
    EXPECT_EQ(object["scriptA"][0]["opcode"], 79);
    EXPECT_EQ(object["scriptA"][0]["argForm"], 2);
    EXPECT_EQ(object["scriptA"][0]["object"], "EditBox");
    EXPECT_EQ(j["embeddedFiles"][1]["entryName"], "readme.txt");
    EXPECT_EQ(j["embeddedFiles"][1]["size"], 3);
    EXPECT_EQ(j["cursorTable"][12]["embedded"], "CURSOR_2.CUR");
    EXPECT_EQ(j["messages"], nlohmann::json::array({"Uncompress failed"}));
    EXPECT_EQ(j["failed"], false);
    // The one-line summary counts pages and embedded files, here 2 pages and 3 files.
    std::string summary = inspect::projectSummary(in);
    EXPECT_NE(summary.find("2 pages"), std::string::npos);
    EXPECT_NE(summary.find("3 embedded files"), std::string::npos);
}
