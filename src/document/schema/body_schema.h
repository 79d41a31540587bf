// The document body, described once for reading and writing (see object_schema.h): the window
// and backdrop block, then the project block with the page section in its middle (pages, window
// shape, master page and master layer, embedded file table). Settings that are derived while
// reading are stored back in their stored form by the writer.
#pragma once

#include "document/project.h"
#include "document/schema/page_schema.h"

namespace kvr::document::schema {

// Desktop mode is stored as first window layer 2; a backdrop cancels it.
inline void deriveDesktopMode(Settings& s) {
    // Layer 2 is not kept as a layer: it becomes desktopMode with layer 0, and the writer turns
    // desktopMode back into 2. So a stored 2 reads as layer 0 plus desktop mode.
    if (s.firstWindowLayer == 2) {
        s.firstWindowLayer = 0;
        s.desktopMode = true;
    }
    // Checked after the layer, so a stored layer 2 with a nonzero backdrop ends as layer 0 with
    // desktop mode off.
    if (s.backdrop != 0) s.desktopMode = false;
}

// A window with a layer or a caption is never see-through.
inline void deriveSeeThrough(Settings& s) {
    if (s.windowLayer != 0 || s.showCaption != 0) s.seeThrough = 0;
}

template <class Ar, class S>
void serializeWindowBlock(Ar& ar, S& s) {
    ar.section("window settings");
    ar.field(s.dragWindow);
    ar.field(s.backdropPictureMode);
    ar.field(s.backdrop);
    ar.field(s.backdropColor);
    // True only for a backdrop that is on and has pixels. The writer then stores the picture's own
    // size and a has-picture flag of 1, while reading takes the stored values as they are.
    const bool picture = s.backdrop != 0 && !s.backdropPicture.empty();
    ar.fieldAs(s.backdropPictureWidth, picture ? s.backdropPicture.width : s.backdropPictureWidth);
    ar.fieldAs(s.backdropPictureHeight,
               picture ? s.backdropPicture.height : s.backdropPictureHeight);
    ar.fieldAs(s.firstWindowLayer, s.desktopMode ? 2 : s.firstWindowLayer);
    if (ar.version() > 9) ar.field(s.backdropOverTaskbar);
    ar.field(s.lockSystemKeys);
    ar.fieldAs(s.backdropHasPicture, picture ? 1 : s.backdropHasPicture);
    // The reader decides from the stored backdrop and has-picture flags; the writer decides from
    // whether there are pixels to write.
    if (Ar::kReading ? s.backdrop != 0 && s.backdropHasPicture != 0 : picture) {
        ar.section("backdrop picture");
        ar.backdropPicture(s.backdropPicture, s.backdropPictureWidth, s.backdropPictureHeight);
    }
    if constexpr (Ar::kReading) deriveDesktopMode(s);
}

template <class Ar, class E>
void serializeEmbeddedFile(Ar& ar, E& entry) {
    ar.field(entry.type);
    // Before version 11 the data is a plain size and bytes with no damage name, so a negative size
    // leaves it empty rather than stopping the read. From version 11 it is a zlib block.
    if (ar.version() < 11)
        ar.sizedBytes(entry.data, nullptr);
    else
        ar.zlibBlock(entry.data, "Uncompression failed (Embedded Sound)");
    ar.field(entry.entryName);
    if constexpr (Ar::kReading) ar.storeEmbeddedFile(entry);
}

template <class Ar, class P>
void serializePageSection(Ar& ar, P& project) {
    const int32_t v = ar.version();
    // Reading starts from empty pages and fresh masters with default names, so documents before
    // version 3, which store no masters, still get named masters.
    if constexpr (Ar::kReading) {
        project.pages.clear();
        project.masterPage = Page{};
        project.masterPage.pageName = "Master Page 000";
        project.masterLayer = Page{};
        project.masterLayer.pageName = "Master Layer 000";
    }
    ar.section("page section");
    // The page index is set before each page so messages say "page i+1".
    ar.list(project.pages, [&](auto& page, int32_t i) {
        ar.atPage(i);
        serializePage(ar, page);
    });
    // Page and object are cleared so window-shape messages name no page.
    ar.atPage(-1);
    ar.atObject(-1);
    ar.section("window shape");
    ar.points(project.windowShapePoints);
    // From version 3 the master page and master layer follow, at page indexes -2 and -3, so
    // where() names them.
    if (v > 2) {
        ar.atPage(-2);
        serializePage(ar, project.masterPage);
        ar.atPage(-3);
        serializePage(ar, project.masterLayer);
        ar.atPage(-1);
        ar.atObject(-1);
    }
    ar.section("window shape");
    ar.unusedStrings(3);
    auto& mask = project.windowShapeMask;
    // Width, height and mask bytes are stored only when the int32 presence flag is nonzero. A
    // negative mask size stops the read as damage.
    if (ar.present(mask.present)) {
        ar.field(mask.width);
        ar.field(mask.height);
        ar.sizedBytes(mask.bytes, "window-shape mask size");
    }
    ar.unusedBytes(5 * 4);
    // From version 7. wholeList keeps an embedded file only once it was read whole.
    if (v > 6) {
        ar.section("embedded file table");
        ar.wholeList(project.embeddedFiles,
                     [&](auto& entry, int32_t) { serializeEmbeddedFile(ar, entry); });
    }
}

template <class Ar, class P>
void serializeProjectBlock(Ar& ar, P& project) {
    auto& s = project.settings;
    const int32_t v = ar.version();
    ar.section("project settings");
    ar.field(s.title);
    ar.field(s.showCaption);
    ar.field(s.drawBorder);
    ar.unusedBytes(4);
    ar.field(s.shapedWindow);
    if (v > 6) ar.unusedStrings(1);

    serializePageSection(ar, project);

    ar.section("project settings");
    ar.unusedBytes(4);
    ar.field(s.windowWidth);
    ar.field(s.windowHeight);
    ar.field(s.lowColorAction);
    ar.field(s.lowColorProject);
    ar.field(s.lowColorPage);
    ar.unusedStrings(3);
    ar.unusedBytes(4);
    if (v > 4) {
        ar.field(s.windowLayer);
        ar.field(s.rememberPosition);
        ar.field(s.settingsSection);
        if constexpr (Ar::kReading)
            if (s.settingsSection.empty()) s.settingsSection = "KVR";
    }
    if (v > 5) ar.field(s.noPalette);
    if (v > 8) ar.field(s.seeThrough);
    if (v > 11) ar.unusedBytes(2 * 4);
    if (v > 12) {
        // A forced display mode is stored as change value 2. Reading splits any value above 1 into
        // change 1 with displayModeForce set, so a stored 2 reads back as change 1 and force true.
        ar.fieldAs(s.displayModeChange, s.displayModeForce ? 2 : s.displayModeChange);
        if constexpr (Ar::kReading) {
            if (s.displayModeChange > 1) {
                s.displayModeChange = 1;
                s.displayModeForce = true;
            }
        }
        ar.field(s.displayModeIndex);
        ar.field(s.processPriority);
    }
    if (v > 13) {
        ar.unusedIntList();
        ar.unusedIntList();
    }
    if (v > 16) ar.unusedStrings(6);
    if (v > 17) ar.field(s.allowMinimize);
    if (v > 18) {
        ar.field(s.quietFlashInstall);
        ar.field(s.quietSoundErrors);
        ar.field(s.soundOutput);
    }
    if (v > 19) ar.field(s.accurateMp3);
}

template <class Ar, class P>
void serializeBody(Ar& ar, P& project) {
    // The window block is stored only from version 8; older documents begin with the project
    // block.
    if (ar.version() > 7) serializeWindowBlock(ar, project.settings);
    serializeProjectBlock(ar, project);
}

}  // namespace kvr::document::schema
