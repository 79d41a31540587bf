// Writing projects and reading them back: every record, every envelope and picture form, and the
// fields each document version carries.
#include <gtest/gtest.h>

#include <functional>

#include "document/kinds.h"
#include "support/document_fixtures.h"

using namespace kvr::document;
using kvr::testing::makeSampleProject;
using kvr::testing::roundTrip;
namespace w = kvr::document::writer;

namespace {

// Compares two projects part by part so that a failure names what differs: each page's objects one
// by one with their page and object index, then the whole page, then the master records, the
// window shape and the embedded files. An ASSERT on a count ends this helper when sizes differ, so
// the loops never index past the shorter list. Embedded files are compared only by type, entry
// name and data.
void expectSameProject(const Project& a, const Project& b) {
    EXPECT_EQ(a.settings, b.settings);
    ASSERT_EQ(a.pages.size(), b.pages.size());
    for (size_t i = 0; i < a.pages.size(); ++i) {
        ASSERT_EQ(a.pages[i].objects.size(), b.pages[i].objects.size()) << "page " << i;
        for (size_t j = 0; j < a.pages[i].objects.size(); ++j)
            EXPECT_EQ(a.pages[i].objects[j], b.pages[i].objects[j])
                << "page " << i << " object " << j;
        // The objects were already checked one by one so that a differing object is reported by
        // index; this line then catches any page field outside the object list.
        EXPECT_EQ(a.pages[i], b.pages[i]) << "page " << i;
    }
    EXPECT_EQ(a.masterPage, b.masterPage);
    EXPECT_EQ(a.masterLayer, b.masterLayer);
    EXPECT_EQ(a.windowShapePoints, b.windowShapePoints);
    EXPECT_EQ(a.windowShapeMask, b.windowShapeMask);
    ASSERT_EQ(a.embeddedFiles.size(), b.embeddedFiles.size());
    for (size_t i = 0; i < a.embeddedFiles.size(); ++i) {
        EXPECT_EQ(a.embeddedFiles[i].type, b.embeddedFiles[i].type);
        EXPECT_EQ(a.embeddedFiles[i].entryName, b.embeddedFiles[i].entryName);
        EXPECT_EQ(a.embeddedFiles[i].data, b.embeddedFiles[i].data);
    }
}

}  // namespace

// A write with default options produces version 27 and two envelope entries. The first carries the
// signature, flag 1 and a non-zero compressed size, and the second has flag 0. The reader must
// report no messages.
TEST(DocumentRoundTrip, NewestVersionKeepsEveryField) {
    Project sample = makeSampleProject();
    auto back = roundTrip(sample);
    ASSERT_FALSE(back.result.failed) << back.result.error;
    EXPECT_TRUE(back.messages.empty());
    EXPECT_EQ(back.project.version, 27);
    ASSERT_EQ(back.project.envelope.size(), 2u);
    EXPECT_EQ(back.project.envelope[0].signature, "Korvander27");
    EXPECT_EQ(back.project.envelope[0].flag, 1);
    EXPECT_GT(back.project.envelope[0].compressedSize, 0u);
    EXPECT_EQ(back.project.envelope[1].flag, 0);
    expectSameProject(sample, back.project);
}

// Tries each of the 3 envelope forms with each of the 5 object picture forms and each of the 3
// page picture forms, 45 round trips in all. Picture 4 is written in the same form as the other
// object pictures. SCOPED_TRACE prints the three enum values as integers so that a failure names
// its combination.
TEST(DocumentRoundTrip, EveryEnvelopeAndLosslessPictureForm) {
    Project sample = makeSampleProject();
    for (auto envelope :
         {w::EnvelopeForm::Plain, w::EnvelopeForm::Stored, w::EnvelopeForm::Compressed}) {
        for (auto form : {w::ObjectPictureForm::Raw, w::ObjectPictureForm::Zlib,
                          w::ObjectPictureForm::ZlibStored, w::ObjectPictureForm::JpegRaw,
                          w::ObjectPictureForm::MethodRaw}) {
            for (auto page : {w::PagePictureForm::Raw, w::PagePictureForm::CompressedRaw,
                              w::PagePictureForm::Zlib}) {
                w::WriteOptions options;
                options.envelope = envelope;
                options.objectPictures = form;
                options.picture4 = form;
                options.pagePictures = page;
                // Script blocks are written stored only alongside ZlibStored pictures, and
                // zlib-compressed for every other form.
                options.blocks = form == w::ObjectPictureForm::ZlibStored ? w::BlockForm::Stored
                                                                          : w::BlockForm::Zlib;
                SCOPED_TRACE(testing::Message() << "envelope " << int(envelope) << " object form "
                                                << int(form) << " page form " << int(page));
                auto back = roundTrip(sample, options);
                ASSERT_FALSE(back.result.failed) << back.result.error;
                EXPECT_TRUE(back.messages.empty());
                expectSameProject(sample, back.project);
            }
        }
    }
}

// Each row: a field that only documents above some version carry, and how to see that it was
// read (the sample stores a value different from the default).
struct GateRow {
    // Label printed when the row's check fails.
    const char* field;
    int32_t firstVersion;  // the first version that stores the field
    // Returns true when the read project shows the sample's non-default value, and false when the
    // field kept its default.
    std::function<bool(const Project&)> stored;
};

// Writes the sample at every version from 1 to 27 and requires each row's field to be read back
// exactly from its first version on. At version 11, for example, the transition row (11) must hold
// and the tooltip row (12) must not. This checks both that older versions leave a field out and
// that newer ones keep it.
TEST(DocumentRoundTrip, VersionGates) {
    // Returns the first object of the first page. The rows that capture by reference call it, and
    // both the lambda and the rows live until the test ends.
    auto text = [](const Project& p) -> const ObjectRecord& { return p.pages[0].objects[0]; };
    const std::vector<GateRow> rows = {
        {"clickObject2", 2, [&](const Project& p) { return text(p).clickObject2 == "click2"; }},
        {"master page", 3, [](const Project& p) { return p.masterPage.objects.size() == 1; }},
        {"enterScript", 4, [](const Project& p) { return p.pages[0].enterScript.size() == 1; }},
        {"object scripts A, main, C", 4,
         [&](const Project& p) { return text(p).scriptA.size() == 1; }},
        {"windowLayer/rememberPosition/settingsSection", 5,
         [](const Project& p) {
             return p.settings.settingsSection == "Sample" && p.settings.rememberPosition == 1;
         }},
        {"noPalette", 6, [](const Project& p) { return p.settings.noPalette == 0; }},
        {"embedded files", 7, [](const Project& p) { return p.embeddedFiles.size() == 3; }},
        {"animation data", 7,
         [](const Project& p) { return p.pages[0].objects[15].gif.size() == 14; }},
        {"window and backdrop block", 8,
         [](const Project& p) { return p.settings.dragWindow == 0 && p.settings.backdrop == 1; }},
        {"seeThrough", 9, [](const Project& p) { return p.settings.seeThrough == 1; }},
        {"backdropOverTaskbar", 10,
         [](const Project& p) { return p.settings.backdropOverTaskbar == 1; }},
        {"transition mask and parameters", 11,
         [](const Project& p) {
             return p.pages[0].transitionMask.size() == 8 && p.pages[0].transitionParam1 == 3;
         }},
        {"tooltip", 12, [&](const Project& p) { return text(p).tooltipText == "Tip"; }},
        {"display mode and priority", 13,
         [](const Project& p) { return p.settings.displayModeIndex == 3; }},
        {"scriptD, scriptE", 15, [&](const Project& p) { return text(p).scriptD.size() == 2; }},
        {"scriptF", 16, [&](const Project& p) { return text(p).scriptF.size() == 1; }},
        {"allowMinimize", 18, [](const Project& p) { return p.settings.allowMinimize == 0; }},
        {"sound settings", 19, [](const Project& p) { return p.settings.soundOutput == 2; }},
        {"leaveScript", 19, [](const Project& p) { return p.pages[0].leaveScript.size() == 1; }},
        {"accurateMp3", 20, [](const Project& p) { return p.settings.accurateMp3 == 0; }},
        {"picture 4", 21, [&](const Project& p) { return !text(p).picture(4).empty(); }},
        {"pathPoints", 22,
         [&](const Project& p) {
             return text(p).pathPoints.size() == 2 && text(p).pathWidth == 40;
         }},
        {"viewing fields", 23,
         [&](const Project& p) {
             return text(p).zoomPercent == 150 && text(p).fillColour == 0x808080;
         }},
        {"centrePicture", 24, [&](const Project& p) { return text(p).centrePicture == 1; }},
    };
    Project sample = makeSampleProject();
    for (int32_t version = 1; version <= 27; ++version) {
        w::WriteOptions options;
        options.version = version;
        auto back = roundTrip(sample, options);
        ASSERT_FALSE(back.result.failed) << "version " << version << ": " << back.result.error;
        EXPECT_TRUE(back.messages.empty()) << "version " << version;
        // The ASSERTs end the test at the first version whose version number or page count is
        // wrong, because the checks that follow index into the pages.
        ASSERT_EQ(back.project.version, version);
        ASSERT_EQ(back.project.pages.size(), 2u);
        EXPECT_EQ(back.project.pages[0].objects.size(), sample.pages[0].objects.size());
        EXPECT_EQ(back.project.settings.title, "Sample Project");
        // The envelope carries its flag only from version 13 on.
        EXPECT_EQ(back.project.envelope[0].hasFlag, version > 12);
        for (const GateRow& row : rows)
            EXPECT_EQ(row.stored(back.project), version >= row.firstVersion)
                << row.field << " at version " << version;
    }
}

// Version 7 comes before the window and backdrop block (8), the transition parameters (11) and the
// viewing fields (23). Those fields therefore read back with the values checked here rather than
// with the sample's values.
TEST(DocumentRoundTrip, OldDocumentsKeepDefaultsForFieldsTheyLack) {
    Project sample = makeSampleProject();
    w::WriteOptions options;
    options.version = 7;
    auto back = roundTrip(sample, options);
    ASSERT_FALSE(back.result.failed);
    const Settings& s = back.project.settings;
    EXPECT_EQ(s.dragWindow, 1);
    EXPECT_EQ(s.backdrop, 0);
    EXPECT_TRUE(s.backdropPicture.empty());
    const ObjectRecord& o = back.project.pages[0].objects[0];
    EXPECT_EQ(o.stretchToFit, 1);
    EXPECT_EQ(o.zoomPercent, 100);
    EXPECT_EQ(o.fillColour, 0xC0C0C0u);
    EXPECT_EQ(back.project.pages[0].transitionParam1, 1);
    // Version 2 documents have no master records: both keep their defaults.
    options.version = 2;
    back = roundTrip(sample, options);
    ASSERT_FALSE(back.result.failed);
    EXPECT_TRUE(back.project.masterPage.objects.empty());
    EXPECT_EQ(back.project.masterPage.pageName, "Master Page 000");
    EXPECT_EQ(back.project.masterLayer.pageName, "Master Layer 000");
}

// Both records below come from a newest-version write: on the second page, the first object is a
// clone and the second is a short record.
TEST(DocumentRoundTrip, ShortRecordAndClone) {
    Project sample = makeSampleProject();
    auto back = roundTrip(sample);
    ASSERT_FALSE(back.result.failed);
    const ObjectRecord& clone = back.project.pages[1].objects[0];
    EXPECT_EQ(clone.isClone, 1);
    EXPECT_EQ(clone.text, "Obj1");
    EXPECT_EQ(clone.outlinePoints.size(), 3u);  // the point list follows isClone directly
    const ObjectRecord& shortRecord = back.project.pages[1].objects[1];
    EXPECT_FALSE(shortRecord.extended);
    EXPECT_EQ(shortRecord.kind, 2);
    EXPECT_TRUE(shortRecord.scriptA.empty());
    EXPECT_EQ(shortRecord.scriptD.size(), 2u);  // later scripts are there in short records too
}

// Each case changes the sample's settings before writing and checks the value the reader derives
// on the way back. A window layer of 2 becomes desktop mode with the layer reset to 0, unless a
// backdrop is set. A display mode change of 5 reads back as 1 with force set. See-through is
// dropped when a caption is shown or the window layer is 1. An empty settings section reads back
// as "KVR".
TEST(DocumentRoundTrip, DerivedSettings) {
    struct Case {
        const char* what;
        std::function<void(Settings&)> set;
        std::function<void(const Settings&)> check;
    };
    const std::vector<Case> cases = {
        {"desktop mode from layer 2",
         [](Settings& s) {
             s.backdrop = 0;
             s.firstWindowLayer = 2;
         },
         [](const Settings& s) {
             EXPECT_TRUE(s.desktopMode);
             EXPECT_EQ(s.firstWindowLayer, 0);
         }},
        {"backdrop cancels desktop mode",
         [](Settings& s) {
             s.backdrop = 1;
             s.firstWindowLayer = 2;
         },
         [](const Settings& s) {
             EXPECT_FALSE(s.desktopMode);
             EXPECT_EQ(s.firstWindowLayer, 0);
         }},
        {"display mode 5 forces", [](Settings& s) { s.displayModeChange = 5; },
         [](const Settings& s) {
             EXPECT_EQ(s.displayModeChange, 1);
             EXPECT_TRUE(s.displayModeForce);
         }},
        {"see-through with caption",
         [](Settings& s) {
             s.seeThrough = 1;
             s.showCaption = 1;
         },
         [](const Settings& s) { EXPECT_EQ(s.seeThrough, 0); }},
        {"see-through on top",
         [](Settings& s) {
             s.seeThrough = 1;
             s.windowLayer = 1;
         },
         [](const Settings& s) { EXPECT_EQ(s.seeThrough, 0); }},
        {"empty settings section", [](Settings& s) { s.settingsSection = ""; },
         [](const Settings& s) { EXPECT_EQ(s.settingsSection, "KVR"); }},
        {"picture flag without backdrop reads no picture",
         [](Settings& s) {
             s.backdrop = 0;
             s.backdropHasPicture = 1;
         },
         [](const Settings& s) {
             EXPECT_TRUE(s.backdropPicture.empty());
             EXPECT_EQ(s.backdropHasPicture, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Project p = makeSampleProject();
        c.set(p.settings);
        // With the backdrop off, the picture is cleared before writing. The last case can then
        // check that the picture flag alone survives while no picture is read.
        if (p.settings.backdrop == 0) p.settings.backdropPicture = Picture{};
        auto back = roundTrip(p);
        ASSERT_FALSE(back.result.failed) << back.result.error;
        c.check(back.project.settings);
    }
}

// 300 exceeds 255, the largest 8-bit value, and 70000 exceeds 65535, the largest 16-bit value,
// which is why each string needs the length escape named beside it.
TEST(DocumentRoundTrip, WideAndLongStringsInRecords) {
    Project p = makeSampleProject();
    p.pages[0].objects[0].text = std::string(70000, 'x');  // 32-bit length escape
    p.pages[0].objects[1].text = std::string(300, 'y');    // 16-bit length escape
    auto back = roundTrip(p);
    ASSERT_FALSE(back.result.failed);
    EXPECT_EQ(back.project.pages[0].objects[0].text.size(), 70000u);
    EXPECT_EQ(back.project.pages[0].objects[1].text, std::string(300, 'y'));
}
