// The page record, described once for reading and writing (see object_schema.h).
#pragma once

#include "document/project.h"
#include "document/schema/object_schema.h"

namespace kvr::document::schema {

template <class Ar, class P>
void serializePage(Ar& ar, P& page) {
    const int32_t v = ar.version();
    // Cleared first so the page's own fields are not reported against the last object of the
    // previous page.
    ar.atObject(-1);
    ar.section("page record");
    ar.field(page.pageName);
    ar.field(page.pageCounter);
    ar.field(page.pageMusic);
    ar.field(page.pageMusicLoop);
    ar.field(page.pageCursor);
    // The writer stores 1 exactly when the background has pixels. The reader keeps the stored
    // value and uses it below to decide whether a background picture follows.
    ar.fieldAs(page.hasPicture, page.background.empty() ? 0 : 1);
    ar.field(page.useFirstPageBackground);
    if (Ar::kReading ? page.hasPicture != 0 : !page.background.empty()) {
        ar.section("page background picture");
        ar.pagePicture(page.background);
        ar.section("page record");
    }
    ar.field(page.backgroundColor);
    ar.field(page.tilePicture);
    ar.field(page.pageFlags);
    // Each object gets its index for messages. The list keeps an object the data ends in, as far
    // as it was read.
    ar.list(page.objects, [&](auto& object, int32_t i) {
        ar.atObject(i);
        serializeObject(ar, object);
    });
    ar.atObject(-1);
    ar.section("page record");
    ar.field(page.transitionPicture);
    ar.unusedStrings(2);
    ar.field(page.useMasterBackground);
    ar.unusedBytes(2 * 4);
    ar.field(page.cdTrack);
    ar.field(page.transition);
    ar.field(page.transitionTime);
    if (v > 3) {
        ar.section("page enter script");
        ar.script(page.enterScript);
    }
    // From version 11 the transition mask is a zlib block preceded by its width and height.
    if (v > 10) {
        ar.section("page transition mask");
        ar.field(page.transitionMaskWidth);
        ar.field(page.transitionMaskHeight);
        ar.zlibBlock(page.transitionMask, "Uncompression failed (2)");
        ar.field(page.transitionParam1);
        ar.field(page.transitionParam2);
        ar.unusedBytes(5 * 4);
    }
    if (v > 18) {
        ar.section("page leave script");
        ar.script(page.leaveScript);
    }
}

}  // namespace kvr::document::schema
