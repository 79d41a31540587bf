// Bad descriptions: every problem is reported with the place it was found, and nothing is written.
#include <gtest/gtest.h>

#include <filesystem>

#include "pack_test_files.h"
#include "tools/pack/pack.h"

namespace kvr::pack {
namespace {

using testing::TempFolder;

// Joins the problems one per line, so a case can search for its expected text anywhere among them
// and print them all when the search fails.
std::string joined(const std::vector<std::string>& errors) {
    std::string all;
    for (const std::string& e : errors) all += e + "\n";
    return all;
}

// One bad description: a label for the trace, the text written as project.json, and text that must
// appear somewhere in the reported problems.
struct BadCase {
    const char* what;
    std::string json;
    const char* expected;  // a substring of the reported problems
};

// An object inside a page, for the object cases.
std::string onPage(const std::string& object) {
    // The raw prefix ends just before the object and the suffix closes the object list, the page
    // and the page list. The result is a project with one page named P that holds only the given
    // object.
    return R"({ "pages": [ { "name": "P", "objects": [ )" + object + " ] } ] }";
}

TEST(PackErrors, EachProblemNamesItsPlace) {
    // Support files shared by the cases: bad.kvs fails on its third line (Shw), open.kvs opens an
    // If with no End, and not_a_picture.png holds text under a picture name.
    TempFolder dir;
    dir.write("bad.kvs", "* fine\r\nx=1\r\nShw(\"Title\")\r\n");
    dir.write("open.kvs", "If (x=1) Then\r\nx=2\r\n");
    dir.write("not_a_picture.png", "plain text");
    // Most expected texts begin with the path of the offending field, such as
    // pages[0].objects[0].colr. Script problems instead add the script file or field and the line
    // number, as in bad.kvs:3.
    const BadCase cases[] = {
        {"unknown top-level field", R"({ "pagez": [] })", "project.json: pagez: unknown field"},
        {"unknown object field", onPage(R"({ "kind": "text", "colr": 1 })"),
         "project.json: pages[0].objects[0].colr: unknown field"},
        {"unknown font field", onPage(R"({ "kind": "text", "font": { "size": 3 } })"),
         "pages[0].objects[0].font.size: unknown field"},
        {"unknown kind", onPage(R"({ "kind": "buton" })"),
         "pages[0].objects[0].kind: unknown kind \"buton\""},
        {"missing kind", onPage(R"({ "name": "x" })"),
         "pages[0].objects[0]: every object needs a \"kind\""},
        {"unknown action", onPage(R"({ "kind": 11, "action": "jump" })"),
         "pages[0].objects[0].action: unknown action"},
        {"bad colour text", onPage(R"({ "kind": 2, "colour1": "#12345" })"),
         "pages[0].objects[0].colour1: a colour is written"},
        {"colour out of range", onPage(R"({ "kind": 2, "colour2": 16777216 })"),
         "pages[0].objects[0].colour2:"},
        {"short rect", onPage(R"({ "kind": 2, "rect": [1, 2, 3] })"),
         "pages[0].objects[0].rect: expected"},
        {"two-number rect without a picture", onPage(R"({ "kind": 3, "rect": [1, 2] })"),
         "needs a \"picture1\""},
        {"fraction for a number", onPage(R"({ "kind": 2, "styleA": 1.5 })"),
         "pages[0].objects[0].styleA: expected a whole number"},
        {"opacity out of range", onPage(R"({ "kind": 3, "opacity": 2 })"),
         "opacity runs from 0.0 to 1.0"},
        {"page without a name", R"({ "pages": [ { "objects": [] } ] })",
         "pages[0]: every page needs a \"name\""},
        {"pages not a list", R"({ "pages": { "name": "P" } })", "pages: expected a list of pages"},
        {"text where a number goes", R"({ "settings": { "windowWidth": "wide" } })",
         "settings.windowWidth: expected a whole number, found a string"},
        {"zero window size", R"({ "settings": { "windowWidth": 0 } })",
         "windowWidth and windowHeight must be positive"},
        {"unknown code page", R"({ "codepage": "NOPE-99" })",
         "codepage: unknown code page \"NOPE-99\""},
        {"version out of range", R"({ "version": 28 })",
         "version: a document version runs from 1 to 27"},
        {"unknown write form", R"({ "write": { "objectPictures": "webp" } })",
         "write.objectPictures: unknown form \"webp\""},
        {"script file with a bad line",
         onPage(R"({ "kind": 17, "script": { "file": "bad.kvs" } })"),
         "bad.kvs:3: Unknown function shw"},
        {"unbalanced script file", onPage(R"({ "kind": 17, "script": { "file": "open.kvs" } })"),
         "open.kvs: Expected 'End'"},
        {"inline script with a bad line",
         R"({ "pages": [ { "name": "P", "enterScript": "x=1\nFor i=1 to 3\nNext i" } ] })",
         "project.json: pages[0].enterScript:2: Expecting 'To'"},
        {"missing script file", onPage(R"({ "kind": 17, "script": { "file": "none.kvs" } })"),
         "script.file: cannot open \"none.kvs\""},
        {"script of the wrong type", onPage(R"({ "kind": 17, "script": 5 })"),
         "pages[0].objects[0].script: a script is text"},
        {"missing picture", onPage(R"({ "kind": 3, "picture1": "gone.png" })"),
         "pages[0].objects[0].picture1: cannot open \"gone.png\""},
        {"file that is no picture",
         R"({ "pages": [ { "name": "P", "background": "not_a_picture.png" } ] })",
         "pages[0].background: \"not_a_picture.png\": not a PNG, JPEG or BMP picture"},
        {"gif on another kind", onPage(R"({ "kind": 3, "gif": "x.gif" })"),
         "only Animated GIF objects store a GIF file"},
        {"entry name with a folder",
         R"({ "embeddedFiles": [ { "file": "bad.kvs", "name": "a/b.kvs" } ] })", "without folders"},
        {"unknown embedded type",
         R"({ "embeddedFiles": [ { "file": "bad.kvs", "type": "mp5" } ] })",
         "embeddedFiles[0].type: unknown type \"mp5\""},
        {"scripts in a short record",
         onPage(R"({ "kind": 1, "extended": false, "script": "x=1" })"), "a short record"},
        {"broken JSON", "{ \"pages\": [ }", "project.json: parse error"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites the one project.json in the same folder, so the support files
        // written above serve every case.
        dir.write("project.json", std::string(c.json));
        // Removes any earlier output first, so the existence check below reflects only this pack.
        std::filesystem::remove(dir.file("out.kvp"));
        std::vector<std::string> errors = packFile(dir.file("project.json"), dir.file("out.kvp"));
        // Every case must report at least one problem before its text is looked for.
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(joined(errors).find(c.expected), std::string::npos) << joined(errors);
        // A failed pack must leave behind neither the output nor its .part working file.
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.kvp")));
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.kvp.part")));
    }
}

TEST(PackErrors, AllProblemsAreReportedTogether) {
    // Holds three separate problems: the unknown object field colr, the unknown kind "nothing" and
    // the unknown top-level field extra. All three must come back in one result rather than the
    // pack stopping at the first.
    PackResult r = buildProject(R"({ "pages": [ { "name": "P", "objects": [
        { "kind": "text", "colr": 1 }, { "kind": "nothing" } ] } ], "extra": true })",
                                "d.json", "");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errors.size(), 3u) << joined(r.errors);
}

// A good pack first writes out.kvp and its size is noted. A second pack, with an unknown page
// field, fails, and the unchanged size shows the earlier document was neither replaced nor
// truncated.
TEST(PackErrors, AFailedPackKeepsAnEarlierDocument) {
    TempFolder dir;
    dir.write("project.json", R"({ "pages": [ { "name": "P" } ] })");
    ASSERT_TRUE(packFile(dir.file("project.json"), dir.file("out.kvp")).empty());
    auto size = std::filesystem::file_size(dir.file("out.kvp"));
    dir.write("project.json", R"({ "pages": [ { "name": "P", "oops": 1 } ] })");
    EXPECT_FALSE(packFile(dir.file("project.json"), dir.file("out.kvp")).empty());
    EXPECT_EQ(std::filesystem::file_size(dir.file("out.kvp")), size);
}

}  // namespace
}  // namespace kvr::pack
