/*
 * Reads the page section of a project archive, field by field in stored order, with nothing in
 * between to skip or resync by. readPage fills one page from its record, its objects and the
 * trailing blocks that only newer versions carry: the enter script above version 3, the transition
 * mask above 10 and the leave script above 18. readPageSection resets the pages, master page and
 * master layer, then reads the page list, the window shape points, the master page and master
 * layer (above version 2), the window-shape mask and the embedded files (above 6). ctx.page,
 * ctx.object and ctx.section follow the position being read throughout.
 */
#include "document/page.h"

#include "document/data_blocks.h"
#include "document/object_record.h"
#include "document/script_blocks.h"

namespace kvr::document::detail {

void readPage(ReaderContext& ctx, Page& page) {
    ArchiveReader& in = ctx.in;
    const int32_t v = ctx.version;
    // The page's own fields are read with no object selected, so the position does not still name
    // the previous page's last object.
    ctx.object = -1;
    ctx.section = "page record";
    page.pageName = in.readString();
    page.pageCounter = in.readInt32();
    page.pageMusic = in.readString();
    page.pageMusicLoop = in.readInt32();
    page.pageCursor = in.readInt32();
    page.hasPicture = in.readInt32();
    page.useFirstPageBackground = in.readInt32();
    // The background picture is stored only when this flag is nonzero, and the rest of the record
    // follows straight after it.
    if (page.hasPicture != 0) {
        ctx.section = "page background picture";
        page.background = readPagePicture(ctx);
        ctx.section = "page record";
    }
    page.backgroundColor = in.readColour();
    page.tilePicture = in.readInt32();
    page.pageFlags = in.readInt32();
    int32_t objectCount = in.readInt32();
    // Objects are appended in stored order, which is the page's drawing order, and ctx.object
    // follows the index being read.
    for (int32_t i = 0; i < objectCount; ++i) {
        ctx.object = i;
        page.objects.emplace_back();
        readObject(ctx, page.objects.back());
    }
    ctx.object = -1;
    ctx.section = "page record";
    page.transitionPicture = in.readString();
    // These two strings and the eight bytes below are read only to keep the stream in step; their
    // values are dropped.
    in.readString();
    in.readString();
    page.useMasterBackground = in.readInt32();
    in.skip(2 * 4);
    page.cdTrack = in.readInt32();
    page.transition = in.readInt32();
    page.transitionTime = in.readInt32();
    if (v > 3) {
        ctx.section = "page enter script";
        readScriptBlock(in, page.enterScript);
    }
    if (v > 10) {
        ctx.section = "page transition mask";
        page.transitionMaskWidth = in.readInt32();
        page.transitionMaskHeight = in.readInt32();
        // Versions above 10 store the mask dimensions, a zlib-compressed mask and two transition
        // parameters, then 20 skipped bytes.
        page.transitionMask = readZlibBlock(ctx, "Uncompression failed (2)");
        page.transitionParam1 = in.readInt32();
        page.transitionParam2 = in.readInt32();
        in.skip(5 * 4);
    }
    if (v > 18) {
        ctx.section = "page leave script";
        readScriptBlock(in, page.leaveScript);
    }
}

void readPageSection(ReaderContext& ctx, Project& project) {
    ArchiveReader& in = ctx.in;
    // Everything is reset so nothing from an earlier read survives; the master names match the
    // Project constructor and stay as set when version 2 or lower stores no master pages.
    project.pages.clear();
    project.masterPage = Page{};
    project.masterPage.pageName = "Master Page 000";
    project.masterLayer = Page{};
    project.masterLayer.pageName = "Master Layer 000";

    ctx.section = "page section";
    int32_t pageCount = in.readInt32();
    for (int32_t i = 0; i < pageCount; ++i) {
        ctx.page = i;
        project.pages.emplace_back();
        readPage(ctx, project.pages.back());
    }
    ctx.page = -1;
    ctx.object = -1;
    ctx.section = "window shape";
    int32_t n = in.readInt32();
    if (n > 0) {
        // The count is checked against the data in 64 bits before the vector is sized; for example
        // n = 1,000,000 needs 8,000,000 bytes at 8 per point.
        in.require(static_cast<uint64_t>(n) * 8);
        project.windowShapePoints.resize(static_cast<size_t>(n));
        for (Point& p : project.windowShapePoints) {
            p.x = in.readInt32();
            p.y = in.readInt32();
        }
    }
    if (ctx.version > 2) {
        // The master page reads as page -2 and the master layer as page -3, telling them apart
        // from the listed pages and from -1, no page.
        ctx.page = -2;
        readPage(ctx, project.masterPage);
        ctx.page = -3;
        readPage(ctx, project.masterLayer);
        ctx.page = -1;
        ctx.object = -1;
    }
    ctx.section = "window shape";
    for (int i = 0; i < 3; ++i) in.readString();
    if (in.readInt32() != 0) {
        WindowShapeMask& mask = project.windowShapeMask;
        mask.present = true;
        mask.width = in.readInt32();
        mask.height = in.readInt32();
        // The offset is taken before the size field, so a negative size is reported at the
        // position where it was stored.
        uint64_t at = in.offset();
        int32_t size = in.readInt32();
        if (size < 0) ctx.malformed("window-shape mask size " + std::to_string(size), at);
        std::span<const uint8_t> bytes = in.readBytes(static_cast<uint64_t>(size));
        mask.bytes.assign(bytes.begin(), bytes.end());
    }
    in.skip(5 * 4);
    if (ctx.version > 6) readEmbeddedFiles(ctx, project.embeddedFiles);
}

}  // namespace kvr::document::detail
