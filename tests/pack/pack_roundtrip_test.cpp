// A description packed to a document and read back with the document reader gives the fields it
// named, with their defaults elsewhere.
#include <gtest/gtest.h>

#include <filesystem>

#include "document/document_reader.h"
#include "document/kinds.h"
#include "document/writer/project_writer.h"
#include "pack_test_files.h"
#include "platform/message_box.h"
#include "script/compiler.h"
#include "tools/pack/pack.h"

namespace kvr::pack {
namespace {

using testing::packAndReadBack;
using testing::PackedProject;
using testing::TempFolder;

// Packs and reads back the description, failing the calling test if the reader raised any message,
// then moves the project out of the packed result.
document::Project packAndRead(const TempFolder& dir, const std::string& json) {
    PackedProject packed = packAndReadBack(dir, json);
    EXPECT_EQ(packed.messages, 0u);
    return std::move(packed.project);
}

// Compiles text into the block the reader is expected to yield for the same script; a compile
// failure fails the calling test.
script::ScriptBlock compiled(const std::string& text) {
    platform::RecordingMessageSink sink;
    script::ScriptBlock block;
    EXPECT_TRUE(script::compileScript(text, block, sink));
    return block;
}

TEST(PackRoundTrip, FieldsOfSettingsPagesObjectsAndFiles) {
    TempFolder dir;
    document::Picture logo = testing::patternPicture(7, 5);
    document::Picture tile = testing::patternPicture(4, 3);
    dir.write("assets/logo.png", testing::encodePngRgb(logo));
    dir.write("assets/tile.png", testing::encodePngRgb(tile));
    // The script file ends its first line with CRLF and the rest with LF. The object's script
    // later matches the same text with CRLF on every line and no final line break.
    dir.write("scripts/loop.kvs", "* sum\r\ns=0\nFor i=1 To 3\ns=s+i\nNext i\n");
    dir.write("assets/readme.txt", "hello");
    dir.write("assets/jingle.wav", "RIFF....WAVE");

    // The description includes a comment line and names kinds both by word and by number. It gives
    // colours both as #RRGGBB text and as plain numbers.
    document::Project p = packAndRead(dir, R"({
      // comments are allowed
      "settings": { "title": "Caf\u00e9", "windowWidth": 320, "windowHeight": 200, "showCaption": true,
                    "settingsSection": "Demo", "accurateMp3": false },
      "pages": [
        { "name": "One", "background": "assets/tile.png", "tilePicture": true,
          "backgroundColor": "#102030", "enterScript": ["x=1", "y=x+1"],
          "objects": [
            { "kind": "text button", "name": "Go", "rect": [1, 2, 30, 40], "text": "Go",
              "action": "goToPage", "actionTarget": "Two", "colour1": "#FF8000", "colour2": 255,
              "font": { "height": 12, "bold": true, "face": "Liberation Sans", "italic": true } },
            { "kind": "bitmap", "name": "Logo", "picture1": "assets/logo.png", "rect": [10, 20],
              "transparent1": true, "colour1": "#FF00FF", "blend": true, "opacity": 0.25 },
            { "kind": 13, "name": "Tri", "rect": [0, 0, 10, 10], "outlinePoints": [[0, 9], [5, 0], [9, 9]] },
            { "kind": "group", "name": "G", "lines": ["Go", "Logo"] },
            { "kind": "rectangle", "name": "Plain" },
            { "kind": "script", "name": "Loop", "script": { "file": "scripts/loop.kvs" } }
          ] },
        { "name": "Two", "leaveScript": "z=3" }
      ],
      "masterPage": { "objects": [ { "kind": "ellipse", "name": "Under" } ] },
      "masterLayer": { "name": "ignored by lookups", "objects": [ { "kind": "line", "name": "Over", "styleB": 1 } ] },
      "embeddedFiles": [ "assets/readme.txt", { "file": "assets/jingle.wav", "name": "JINGLE.WAV" },
                         { "file": "assets/readme.txt", "name": "data.bin", "type": 12 } ]
    })");

    // The é from the description arrives as the single CP1252 byte E9.
    EXPECT_EQ(p.settings.title, "Caf\xE9");  // CP1252
    EXPECT_EQ(p.settings.windowWidth, 320);
    EXPECT_EQ(p.settings.windowHeight, 200);
    EXPECT_EQ(p.settings.showCaption, 1);
    EXPECT_EQ(p.settings.settingsSection, "Demo");
    EXPECT_EQ(p.settings.accurateMp3, 0);
    EXPECT_EQ(p.settings.noPalette, 1);  // default

    ASSERT_EQ(p.pages.size(), 2u);
    const document::Page& one = p.pages[0];
    EXPECT_EQ(one.pageName, "One");
    EXPECT_EQ(one.hasPicture, 1);
    EXPECT_EQ(one.background, tile);
    EXPECT_EQ(one.tilePicture, 1);
    // "#102030" is stored as 0x302010: red goes to the low byte and blue to the high byte.
    EXPECT_EQ(one.backgroundColor, 0x302010u);
    // A script given as an array of lines becomes one text joined with CRLF.
    EXPECT_EQ(one.enterScript, compiled("x=1\r\ny=x+1"));
    EXPECT_EQ(p.pages[1].leaveScript, compiled("z=3"));
    EXPECT_EQ(p.pages[1].transitionTime, 500);  // default

    ASSERT_EQ(one.objects.size(), 6u);
    const document::ObjectRecord& go = one.objects[0];
    EXPECT_EQ(go.kind, document::KIND_TEXT_BUTTON);
    EXPECT_EQ(go.rect, (document::Rect{1, 2, 30, 40}));
    // The action word "goToPage" is stored as the number 11.
    EXPECT_EQ(go.action, 11);
    EXPECT_EQ(go.actionTarget, "Two");
    // "#FF8000" is reordered the same way into 0x0080FF, while the plain number 255 is kept as
    // given.
    EXPECT_EQ(go.colour1, 0x0080FFu);
    EXPECT_EQ(go.colour2, 255u);
    EXPECT_EQ(go.font.height, 12);
    // "bold": true is stored as weight 700.
    EXPECT_EQ(go.font.weight, 700);
    EXPECT_EQ(go.font.italic, 1);
    EXPECT_EQ(go.font.faceName, "Liberation Sans");
    EXPECT_EQ(go.interactive, 1);  // buttons take part in the hit test by default

    const document::ObjectRecord& bitmap = one.objects[1];
    EXPECT_EQ(bitmap.kind, document::KIND_BITMAP);
    EXPECT_EQ(bitmap.picture(1), logo);
    // A two-number rect gives only the top-left corner, and the 7x5 picture fills in the rest:
    // 10+7=17 and 20+5=25.
    EXPECT_EQ(bitmap.rect, (document::Rect{10, 20, 17, 25}));  // sized by the picture
    EXPECT_EQ(bitmap.transparent1, 1);
    EXPECT_EQ(bitmap.colour1, 0xFF00FFu);
    EXPECT_EQ(bitmap.blend, 1);
    EXPECT_DOUBLE_EQ(bitmap.opacity, 0.25);
    // Unlike the button, a bitmap is not interactive by default.
    EXPECT_EQ(bitmap.interactive, 0);

    EXPECT_EQ(one.objects[2].kind, document::KIND_POLYGON);
    EXPECT_EQ(one.objects[2].outlinePoints, (std::vector<document::Point>{{0, 9}, {5, 0}, {9, 9}}));
    EXPECT_EQ(one.objects[3].lines, (std::vector<std::string>{"Go", "Logo"}));

    const document::ObjectRecord& plain = one.objects[4];  // every default
    document::ObjectRecord defaults;
    defaults.kind = document::KIND_RECTANGLE;
    defaults.name = "Plain";
    // An object that names only its kind and name must equal a default record with just those two
    // set, so no other field picks up a stray value.
    EXPECT_EQ(plain, defaults);

    EXPECT_EQ(one.objects[5].script, compiled("* sum\r\ns=0\r\nFor i=1 To 3\r\ns=s+i\r\nNext i"));
    EXPECT_EQ(one.objects[5].interactive, 0);  // script objects are never hit

    ASSERT_EQ(p.masterPage.objects.size(), 1u);
    EXPECT_EQ(p.masterPage.objects[0].name, "Under");
    ASSERT_EQ(p.masterLayer.objects.size(), 1u);
    // The layer's own "name" field is accepted without error, and its one line object keeps the
    // styleB it was given.
    EXPECT_EQ(p.masterLayer.objects[0].styleB, 1);

    ASSERT_EQ(p.embeddedFiles.size(), 3u);
    // A bare path becomes an entry named by the file's base name with the folder removed, and it
    // gets type 10.
    EXPECT_EQ(p.embeddedFiles[0].entryName, "readme.txt");
    EXPECT_EQ(p.embeddedFiles[0].type, 10);
    EXPECT_EQ(p.embeddedFiles[0].data, (std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_EQ(p.embeddedFiles[1].entryName, "JINGLE.WAV");
    EXPECT_EQ(p.embeddedFiles[1].type, 1);  // a sound, by its extension
    // An explicit "type" number is kept as given.
    EXPECT_EQ(p.embeddedFiles[2].type, 12);
}

// Each pass stores object pictures in one form, with the envelope stored and page pictures raw.
// The PNG and BMP sources are lossless, so they must come back pixel for pixel in every form.
TEST(PackRoundTrip, PictureFormatsAndStorageForms) {
    TempFolder dir;
    document::Picture pattern = testing::patternPicture(9, 6);
    dir.write("p.png", testing::encodePngRgb(pattern));
    dir.write("p.jpg", document::writer::encodeJpeg(pattern, 95));
    dir.write("p.bmp", testing::encodeBmp24(pattern));
    // The BMP object is kept in its own string and appended after the JPEG object when the
    // description is assembled around the form name.
    const char* bmp = R"(, { "kind": "bitmap", "picture1": "p.bmp" })";
    for (const char* form : {"zlib", "raw", "jpegRaw", "methodRaw"}) {
        SCOPED_TRACE(form);
        document::Project p =
            packAndRead(dir, std::string(R"({
          "write": { "objectPictures": ")") +
                                 form + R"(", "envelope": "stored", "pagePictures": "raw" },
          "pages": [ { "name": "P", "background": "p.png", "objects": [
            { "kind": "bitmap", "picture1": "p.png", "picture4": "p.png" },
            { "kind": "bitmap", "picture1": "p.jpg" })" +
                                 bmp + R"( ] } ] })");
        ASSERT_EQ(p.pages.size(), 1u);
        const document::Page& page = p.pages[0];
        EXPECT_EQ(page.background, pattern);
        EXPECT_EQ(page.objects[0].picture(1), pattern);
        EXPECT_EQ(page.objects[0].picture(4), pattern);
        // JPEG is lossy, so only its size is checked, not its pixels.
        const document::Picture& jpeg = page.objects[1].picture(1);
        EXPECT_EQ(jpeg.width, 9);
        EXPECT_EQ(jpeg.height, 6);
        EXPECT_EQ(page.objects[2].picture(1), pattern);
    }
}

// Packing for version 20 with a non-extended ("extended": false) record must still keep the
// record's text and its scriptD script.
TEST(PackRoundTrip, OlderDocumentVersionAndShortRecord) {
    TempFolder dir;
    document::Project p = packAndRead(dir, R"({
      "version": 20,
      "pages": [ { "name": "Old", "objects": [
        { "kind": "text", "name": "Short", "extended": false, "text": "t", "scriptD": "a=1" } ] } ] })");
    EXPECT_EQ(p.version, 20);
    ASSERT_EQ(p.pages.size(), 1u);
    const document::ObjectRecord& o = p.pages[0].objects[0];
    EXPECT_FALSE(o.extended);
    EXPECT_EQ(o.text, "t");
    EXPECT_EQ(o.scriptD, compiled("a=1"));
}

}  // namespace
}  // namespace kvr::pack
