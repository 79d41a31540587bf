#include "document/writer/project_writer.h"

#include <zlib.h>

#include "document/kinds.h"

namespace kvr::document::writer {
namespace {

constexpr int32_t kCompressedMarker = 600000;
constexpr uint32_t kZlibMarker = 4'000'000'000u;

void writeRawPixels(ArchiveWriter& out, const Picture& p) { out.writeBytes(p.rgb); }

void writePoints(ArchiveWriter& out, const std::vector<Point>& points) {
    out.writeInt32(static_cast<int32_t>(points.size()));
    for (const Point& p : points) {
        out.writeInt32(p.x);
        out.writeInt32(p.y);
    }
}

void writeFont(ArchiveWriter& out, const Font& f) {
    out.writeInt32(f.height);
    out.writeInt32(f.width);
    out.writeInt32(f.escapement);
    out.writeInt32(f.orientation);
    out.writeInt32(f.weight);
    for (uint8_t b : {f.italic, f.underline, f.strikeOut, f.charSet, f.outPrecision, f.clipPrecision,
                      f.quality, f.pitchAndFamily})
        out.writeByte(b);
    out.writeString(f.faceName);
}

void writeMetafile(ArchiveWriter& out, const Metafile& m) {
    out.writeUInt32(m.key);
    out.writeUInt16(m.handle);
    out.writeUInt16(static_cast<uint16_t>(m.left));
    out.writeUInt16(static_cast<uint16_t>(m.top));
    out.writeUInt16(static_cast<uint16_t>(m.right));
    out.writeUInt16(static_cast<uint16_t>(m.bottom));
    out.writeUInt16(m.unitsPerInch);
    out.writeUInt32(m.reserved);
    out.writeUInt16(m.checksum);
    out.writeUInt16(m.padding);
    out.writeInt32(static_cast<int32_t>(m.data.size()));
    out.writeBytes(m.data);
}

void writePictureBlock(ArchiveWriter& out, const ObjectRecord& o, const WriteOptions& options) {
    out.writeInt32(o.transparent1);
    out.writeInt32(o.transparent2);
    out.writeInt32(o.transparent3);
    out.writeColour(o.colour1);
    out.writeColour(o.colour2);
    out.writeColour(o.colour3);
    for (int n = 1; n <= 3; ++n) {
        const Picture& p = o.picture(n);
        out.writeInt32(p.empty() ? 0 : 1);
        if (!p.empty()) writeObjectPicture(out, p, options.objectPictures, options);
    }
    out.writeInt32(o.picture2Offset.x);
    out.writeInt32(o.picture2Offset.y);
    out.writeInt32(o.picture3Offset.x);
    out.writeInt32(o.picture3Offset.y);
    for (int i = 0; i < 3; ++i) out.writeString("");
    out.writeZeros(6 * 4);
    if (options.version > 20) {
        const Picture& p = o.picture(4);
        out.writeInt32(p.empty() ? 0 : 1);
        if (!p.empty()) {
            out.writeInt32(p.width);
            out.writeInt32(p.height);
            writeMethodPicture(out, p, options.picture4, options);
        }
    }
}

void writeBody(ArchiveWriter& out, const Project& project, const WriteOptions& options) {
    const int32_t v = options.version;
    const Settings& s = project.settings;
    if (v > 7) {
        out.writeInt32(s.dragWindow);
        out.writeInt32(s.backdropPictureMode);
        out.writeInt32(s.backdrop);
        out.writeColour(s.backdropColor);
        bool jpeg = options.backdropJpeg && !s.backdropPicture.empty();
        bool hasPicture = s.backdrop != 0 && !s.backdropPicture.empty();
        out.writeInt32(hasPicture ? s.backdropPicture.width : s.backdropPictureWidth);
        out.writeInt32(hasPicture ? s.backdropPicture.height : s.backdropPictureHeight);
        out.writeInt32(s.desktopMode ? 2 : s.firstWindowLayer);
        if (v > 9) out.writeInt32(s.backdropOverTaskbar);
        out.writeInt32(s.lockSystemKeys);
        out.writeInt32(hasPicture ? 1 : s.backdropHasPicture);
        if (hasPicture) {
            if (jpeg) {
                std::vector<uint8_t> j = encodeJpeg(s.backdropPicture, options.jpegQuality);
                out.writeInt32(static_cast<int32_t>(j.size()));
                out.writeBytes(j);
            } else {
                out.writeInt32(0);
                writeRawPixels(out, s.backdropPicture);
            }
        }
    }
    out.writeString(s.title);
    out.writeInt32(s.showCaption);
    out.writeInt32(s.drawBorder);
    out.writeInt32(0);
    out.writeInt32(s.shapedWindow);
    if (v > 6) out.writeString("");

    // Page section.
    out.writeInt32(static_cast<int32_t>(project.pages.size()));
    for (const Page& page : project.pages) writePage(out, page, options);
    writePoints(out, project.windowShapePoints);
    if (v > 2) {
        writePage(out, project.masterPage, options);
        writePage(out, project.masterLayer, options);
    }
    for (int i = 0; i < 3; ++i) out.writeString("");
    const WindowShapeMask& mask = project.windowShapeMask;
    out.writeInt32(mask.present ? 1 : 0);
    if (mask.present) {
        out.writeInt32(mask.width);
        out.writeInt32(mask.height);
        out.writeInt32(static_cast<int32_t>(mask.bytes.size()));
        out.writeBytes(mask.bytes);
    }
    out.writeZeros(5 * 4);
    if (v > 6) {
        out.writeInt32(static_cast<int32_t>(project.embeddedFiles.size()));
        for (const EmbeddedFile& f : project.embeddedFiles) {
            out.writeInt32(f.type);
            if (v < 11) {
                out.writeInt32(static_cast<int32_t>(f.data.size()));
                out.writeBytes(f.data);
            } else {
                writeZlibBlock(out, f.data, options.blocks, options.zlibLevel);
            }
            out.writeString(f.entryName);
        }
    }

    out.writeInt32(0);
    out.writeInt32(s.windowWidth);
    out.writeInt32(s.windowHeight);
    out.writeInt32(s.lowColorAction);
    out.writeString(s.lowColorProject);
    out.writeString(s.lowColorPage);
    for (int i = 0; i < 3; ++i) out.writeString("");
    out.writeInt32(0);
    if (v > 4) {
        out.writeInt32(s.windowLayer);
        out.writeInt32(s.rememberPosition);
        out.writeString(s.settingsSection);
    }
    if (v > 5) out.writeInt32(s.noPalette);
    if (v > 8) out.writeInt32(s.seeThrough);
    if (v > 11) out.writeZeros(2 * 4);
    if (v > 12) {
        out.writeInt32(s.displayModeForce ? 2 : s.displayModeChange);
        out.writeInt32(s.displayModeIndex);
        out.writeInt32(s.processPriority);
    }
    if (v > 13) {
        out.writeInt32(0);
        out.writeInt32(0);
    }
    if (v > 16) for (int i = 0; i < 6; ++i) out.writeString("");
    if (v > 17) out.writeInt32(s.allowMinimize);
    if (v > 18) {
        out.writeInt32(s.quietFlashInstall);
        out.writeInt32(s.quietSoundErrors);
        out.writeInt32(s.soundOutput);
    }
    if (v > 19) out.writeInt32(s.accurateMp3);
}

}  // namespace

std::vector<uint8_t> zlibCompress(std::span<const uint8_t> data, int level) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level) != Z_OK) return {};
    out.resize(size);
    return out;
}

void writeScriptBlock(ArchiveWriter& out, const script::ScriptBlock& block) {
    out.writeInt32(static_cast<int32_t>(block.lines.size()));
    for (const script::ScriptLine& line : block.lines) {
        out.writeInt32(line.opcode);
        out.writeString(line.object);
        out.writeString(line.argument);
        out.writeString(line.limit);
        out.writeString(line.spare);
        out.writeInt32(line.spareInt);
        out.writeInt32(line.argForm);
        out.writeBytes(line.spareReal);
        out.writeInt32(-1);
    }
    out.writeInt32(-1);
}

void writeZlibBlock(ArchiveWriter& out, std::span<const uint8_t> data, BlockForm form, int level) {
    out.writeUInt32(static_cast<uint32_t>(data.size()));
    if (data.empty()) return;
    if (form == BlockForm::Stored) {
        out.writeUInt32(0);
        out.writeBytes(data);
        return;
    }
    std::vector<uint8_t> z = zlibCompress(data, level);
    out.writeUInt32(static_cast<uint32_t>(z.size()));
    out.writeBytes(z);
}

void writeMethodPicture(ArchiveWriter& out, const Picture& p, ObjectPictureForm form, const WriteOptions& options) {
    switch (form) {
    case ObjectPictureForm::Zlib:
    case ObjectPictureForm::ZlibStored:
        out.writeInt32(0);
        writeZlibBlock(out, p.rgb, form == ObjectPictureForm::Zlib ? BlockForm::Zlib : BlockForm::Stored,
                       options.zlibLevel);
        return;
    case ObjectPictureForm::Jpeg: {
        out.writeInt32(1);
        std::vector<uint8_t> j = encodeJpeg(p, options.jpegQuality);
        out.writeInt32(static_cast<int32_t>(j.size()));
        out.writeBytes(j);
        return;
    }
    case ObjectPictureForm::JpegRaw:
        out.writeInt32(1);
        out.writeInt32(0);
        writeRawPixels(out, p);
        return;
    case ObjectPictureForm::Raw:
    case ObjectPictureForm::MethodRaw:
        out.writeInt32(2);
        writeRawPixels(out, p);
        return;
    }
}

// The start both picture records share: the size followed by the pixels as they are, or the
// compressed marker and the size, after which the caller writes its stored form. True for the
// stored-as-is form, which is then complete.
static bool writePictureStart(ArchiveWriter& out, const Picture& p, bool raw) {
    if (!raw) out.writeInt32(kCompressedMarker);
    out.writeInt32(p.width);
    out.writeInt32(p.height);
    if (raw) writeRawPixels(out, p);
    return raw;
}

void writeObjectPicture(ArchiveWriter& out, const Picture& p, ObjectPictureForm form, const WriteOptions& options) {
    if (writePictureStart(out, p, form == ObjectPictureForm::Raw)) return;
    writeMethodPicture(out, p, form, options);
}

void writePagePicture(ArchiveWriter& out, const Picture& p, PagePictureForm form, const WriteOptions& options) {
    if (writePictureStart(out, p, form == PagePictureForm::Raw)) return;
    switch (form) {
    case PagePictureForm::CompressedRaw:
        out.writeUInt32(0);
        writeRawPixels(out, p);
        break;
    case PagePictureForm::Zlib: {
        std::vector<uint8_t> z = zlibCompress(p.rgb, options.zlibLevel);
        out.writeUInt32(kZlibMarker);
        out.writeUInt32(static_cast<uint32_t>(z.size()));
        out.writeBytes(z);
        break;
    }
    case PagePictureForm::Jpeg: {
        std::vector<uint8_t> j = encodeJpeg(p, options.jpegQuality);
        out.writeUInt32(static_cast<uint32_t>(j.size()));
        out.writeBytes(j);
        break;
    }
    case PagePictureForm::Raw: break;
    }
}

void writeObject(ArchiveWriter& out, const ObjectRecord& o, const WriteOptions& options) {
    const int32_t v = options.version;
    out.writeString(o.actionTarget);
    out.writeString(o.actionArgument);
    out.writeString(o.overSound);
    out.writeString(o.clickSound);
    out.writeString(o.spareText);
    out.writeInt32(o.action);
    if (o.extended) {
        out.writeInt32(-1);
        out.writeInt32(o.kind);
    } else {
        out.writeInt32(o.kind);
    }
    out.writeInt32(o.rect.left);
    out.writeInt32(o.rect.top);
    out.writeInt32(o.rect.right);
    out.writeInt32(o.rect.bottom);
    out.writeString(o.name);
    for (int32_t s : {o.styleA, o.styleB, o.styleC, o.styleD, o.styleE}) out.writeInt32(s);
    out.writeString(o.overObject);
    out.writeString(o.clickObject);
    out.writeInt32(o.overMode);
    out.writeInt32(o.clickMode);
    if (v > 1) {
        out.writeString(o.clickObject2);
        out.writeInt32(o.clickMode2);
    }
    out.writeInt32(o.interactive);
    out.writeInt32(o.isClone);
    if (o.isClone == 0) writePictureBlock(out, o, options);
    writePoints(out, o.outlinePoints);
    if (v >= 22) {
        writePoints(out, o.pathPoints);
        out.writeInt32(o.pathWidth);
        out.writeInt32(o.pathHeight);
    }
    out.writeInt32(o.hidden);
    out.writeInt32(o.hiddenOnEntry);
    out.writeInt32(o.shown);
    for (int32_t p : {o.param1, o.param2, o.param3, o.param4, o.param5, o.param6}) out.writeInt32(p);
    out.writeDouble(o.opacity);
    out.writeInt32(o.blend);
    out.writeColour(o.colour4);
    out.writeString(o.text);
    out.writeInt32(static_cast<int32_t>(o.lines.size()));
    for (const std::string& line : o.lines) out.writeString(line);
    writeFont(out, o.font);
    out.writeInt32(o.hasMetafile);
    if (o.hasMetafile != 0) writeMetafile(out, o.metafile);
    if (o.extended && v > 3) {
        writeScriptBlock(out, o.scriptA);
        writeScriptBlock(out, o.script);
        writeScriptBlock(out, o.scriptC);
    }
    if (v > 6 && o.kind == KIND_ANIMATED_GIF) {
        out.writeInt32(o.gifTimerId);
        out.writeInt32(static_cast<int32_t>(o.gif.size()));
        out.writeBytes(o.gif);
    }
    if (v > 11) {
        out.writeInt32(o.hasTooltip);
        if (o.hasTooltip != 0) out.writeString(o.tooltipText);
    }
    if (v > 14) {
        writeScriptBlock(out, o.scriptD);
        writeScriptBlock(out, o.scriptE);
    }
    if (v > 15) writeScriptBlock(out, o.scriptF);
    if (v > 22) {
        out.writeByte(o.stretchToFit);
        out.writeInt32(o.scroll.x);
        out.writeInt32(o.scroll.y);
        out.writeByte(o.scrollBars);
        out.writeByte(o.draggable);
        out.writeByte(o.useZoom);
        out.writeInt32(o.zoomPercent);
        out.writeByte(o.keepAspect);
        out.writeByte(o.fillBackground);
        out.writeColour(o.fillColour);
    }
    if (v > 23) out.writeByte(o.centrePicture);
}

void writePage(ArchiveWriter& out, const Page& page, const WriteOptions& options) {
    const int32_t v = options.version;
    out.writeString(page.pageName);
    out.writeInt32(page.pageCounter);
    out.writeString(page.pageMusic);
    out.writeInt32(page.pageMusicLoop);
    out.writeInt32(page.pageCursor);
    bool hasPicture = !page.background.empty();
    out.writeInt32(hasPicture ? 1 : 0);
    out.writeInt32(page.useFirstPageBackground);
    if (hasPicture) writePagePicture(out, page.background, options.pagePictures, options);
    out.writeColour(page.backgroundColor);
    out.writeInt32(page.tilePicture);
    out.writeInt32(page.pageFlags);
    out.writeInt32(static_cast<int32_t>(page.objects.size()));
    for (const ObjectRecord& o : page.objects) writeObject(out, o, options);
    out.writeString(page.transitionPicture);
    out.writeString("");
    out.writeString("");
    out.writeInt32(page.useMasterBackground);
    out.writeZeros(2 * 4);
    out.writeInt32(page.cdTrack);
    out.writeInt32(page.transition);
    out.writeInt32(page.transitionTime);
    if (v > 3) writeScriptBlock(out, page.enterScript);
    if (v > 10) {
        out.writeInt32(page.transitionMaskWidth);
        out.writeInt32(page.transitionMaskHeight);
        writeZlibBlock(out, page.transitionMask, options.blocks, options.zlibLevel);
        out.writeInt32(page.transitionParam1);
        out.writeInt32(page.transitionParam2);
        out.writeZeros(5 * 4);
    }
    if (v > 18) writeScriptBlock(out, page.leaveScript);
}

std::vector<uint8_t> wrapEnvelope(std::span<const uint8_t> body, int32_t version, EnvelopeForm form, int level) {
    std::string signature = "Korvander" + std::to_string(version);
    ArchiveWriter inner;
    inner.writeString(signature);
    if (version > 12) inner.writeInt32(0);
    inner.writeBytes(body);
    if (form == EnvelopeForm::Plain || version <= 12) return inner.take();
    ArchiveWriter outer;
    outer.writeString(signature);
    outer.writeInt32(1);
    outer.writeUInt32(static_cast<uint32_t>(inner.size()));
    if (form == EnvelopeForm::Stored) {
        outer.writeUInt32(0);
        outer.writeBytes(inner.bytes());
    } else {
        std::vector<uint8_t> z = zlibCompress(inner.bytes(), level);
        outer.writeUInt32(static_cast<uint32_t>(z.size()));
        outer.writeBytes(z);
    }
    return outer.take();
}

std::vector<uint8_t> writeProject(const Project& project, const WriteOptions& options) {
    ArchiveWriter body;
    writeBody(body, project, options);
    return wrapEnvelope(body.bytes(), options.version, options.envelope, options.zlibLevel);
}

}  // namespace kvr::document::writer
