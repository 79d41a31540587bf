#include "document/inspect/project_json.h"

#include <map>
#include <sstream>

#include "document/codepage.h"
#include "document/cursor_table.h"
#include "document/inspect/sha256.h"
#include "document/kinds.h"

namespace kvr::document::inspect {
namespace {

using nlohmann::json;

json rectJson(const Rect& r) { return json::array({r.left, r.top, r.right, r.bottom}); }
json pointJson(const Point& p) { return json::array({p.x, p.y}); }
json pointsJson(const std::vector<Point>& points) {
    json a = json::array();
    for (const Point& p : points) a.push_back(pointJson(p));
    return a;
}
json bytesJson(const std::vector<uint8_t>& bytes) {
    return {{"size", bytes.size()}, {"sha256", sha256Hex(bytes)}};
}

struct Text {
    const std::string& codepage;
    std::string operator()(const std::string& s) const { return codepageToUtf8(s, codepage); }
};

json fontJson(const Font& f, const Text& t) {
    return {{"height", f.height}, {"width", f.width}, {"escapement", f.escapement},
            {"orientation", f.orientation}, {"weight", f.weight}, {"italic", f.italic},
            {"underline", f.underline}, {"strikeOut", f.strikeOut}, {"charSet", f.charSet},
            {"outPrecision", f.outPrecision}, {"clipPrecision", f.clipPrecision}, {"quality", f.quality},
            {"pitchAndFamily", f.pitchAndFamily}, {"faceName", t(f.faceName)}};
}

json objectJson(const ObjectRecord& o, const Text& t) {
    const std::string& cp = t.codepage;
    json j;
    j["kind"] = o.kind;
    const char* name = kindName(o.kind);
    j["kindName"] = name ? json(name) : json(nullptr);
    j["extended"] = o.extended;
    j["name"] = t(o.name);
    j["rect"] = rectJson(o.rect);
    j["actionTarget"] = t(o.actionTarget);
    j["actionArgument"] = t(o.actionArgument);
    j["overSound"] = t(o.overSound);
    j["clickSound"] = t(o.clickSound);
    j["spareText"] = t(o.spareText);
    j["action"] = o.action;
    j["styleA"] = o.styleA; j["styleB"] = o.styleB; j["styleC"] = o.styleC; j["styleD"] = o.styleD; j["styleE"] = o.styleE;
    j["overObject"] = t(o.overObject);
    j["clickObject"] = t(o.clickObject);
    j["overMode"] = o.overMode;
    j["clickMode"] = o.clickMode;
    j["clickObject2"] = t(o.clickObject2);
    j["clickMode2"] = o.clickMode2;
    j["interactive"] = o.interactive;
    j["isClone"] = o.isClone;
    j["transparent1"] = o.transparent1; j["transparent2"] = o.transparent2; j["transparent3"] = o.transparent3;
    j["colour1"] = o.colour1; j["colour2"] = o.colour2; j["colour3"] = o.colour3;
    for (int n = 1; n <= 4; ++n) j["picture" + std::to_string(n)] = pictureToJson(o.picture(n));
    j["picture2Offset"] = pointJson(o.picture2Offset);
    j["picture3Offset"] = pointJson(o.picture3Offset);
    j["outlinePoints"] = pointsJson(o.outlinePoints);
    j["pathPoints"] = pointsJson(o.pathPoints);
    j["pathWidth"] = o.pathWidth; j["pathHeight"] = o.pathHeight;
    j["hidden"] = o.hidden; j["hiddenOnEntry"] = o.hiddenOnEntry; j["shown"] = o.shown;
    j["param1"] = o.param1; j["param2"] = o.param2; j["param3"] = o.param3;
    j["param4"] = o.param4; j["param5"] = o.param5; j["param6"] = o.param6;
    j["opacity"] = o.opacity;
    j["blend"] = o.blend;
    j["colour4"] = o.colour4;
    j["text"] = t(o.text);
    json lines = json::array();
    for (const std::string& l : o.lines) lines.push_back(t(l));
    j["lines"] = lines;
    j["font"] = fontJson(o.font, t);
    j["hasMetafile"] = o.hasMetafile;
    if (o.hasMetafile) {
        const Metafile& m = o.metafile;
        j["metafile"] = {{"key", m.key}, {"handle", m.handle},
                         {"boundingBox", json::array({m.left, m.top, m.right, m.bottom})},
                         {"unitsPerInch", m.unitsPerInch}, {"reserved", m.reserved},
                         {"checksum", m.checksum}, {"data", bytesJson(m.data)}};
    }
    j["scriptA"] = scriptToJson(o.scriptA, cp);
    j["script"] = scriptToJson(o.script, cp);
    j["scriptC"] = scriptToJson(o.scriptC, cp);
    j["scriptD"] = scriptToJson(o.scriptD, cp);
    j["scriptE"] = scriptToJson(o.scriptE, cp);
    j["scriptF"] = scriptToJson(o.scriptF, cp);
    if (o.hasAnimation) j["animation"] = {{"gifTimerId", o.gifTimerId}, {"gif", bytesJson(o.gif)}};
    j["hasTooltip"] = o.hasTooltip;
    j["tooltipText"] = t(o.tooltipText);
    j["stretchToFit"] = o.stretchToFit;
    j["scroll"] = pointJson(o.scroll);
    j["scrollBars"] = o.scrollBars;
    j["draggable"] = o.draggable;
    j["useZoom"] = o.useZoom;
    j["zoomPercent"] = o.zoomPercent;
    j["keepAspect"] = o.keepAspect;
    j["fillBackground"] = o.fillBackground;
    j["fillColour"] = o.fillColour;
    j["centrePicture"] = o.centrePicture;
    j["outlineFromPictures"] = o.outlineFromPictures;
    return j;
}

json pageJson(const Page& p, const Text& t) {
    const std::string& cp = t.codepage;
    json j;
    j["pageName"] = t(p.pageName);
    j["pageCounter"] = p.pageCounter;
    j["pageMusic"] = t(p.pageMusic);
    j["pageMusicLoop"] = p.pageMusicLoop;
    j["pageCursor"] = p.pageCursor;
    j["hasPicture"] = p.hasPicture;
    j["useFirstPageBackground"] = p.useFirstPageBackground;
    j["background"] = pictureToJson(p.background);
    j["backgroundColor"] = p.backgroundColor;
    j["tilePicture"] = p.tilePicture;
    j["pageFlags"] = p.pageFlags;
    json objects = json::array();
    for (const ObjectRecord& o : p.objects) objects.push_back(objectJson(o, t));
    j["objects"] = objects;
    j["transitionPicture"] = t(p.transitionPicture);
    j["useMasterBackground"] = p.useMasterBackground;
    j["cdTrack"] = p.cdTrack;
    j["transition"] = p.transition;
    j["transitionTime"] = p.transitionTime;
    j["enterScript"] = scriptToJson(p.enterScript, cp);
    j["transitionMaskWidth"] = p.transitionMaskWidth;
    j["transitionMaskHeight"] = p.transitionMaskHeight;
    j["transitionMask"] = bytesJson(p.transitionMask);
    j["transitionParam1"] = p.transitionParam1;
    j["transitionParam2"] = p.transitionParam2;
    j["leaveScript"] = scriptToJson(p.leaveScript, cp);
    return j;
}

json settingsJson(const Settings& s, const Text& t) {
    return {
        {"dragWindow", s.dragWindow}, {"backdropPictureMode", s.backdropPictureMode}, {"backdrop", s.backdrop},
        {"backdropColor", s.backdropColor}, {"backdropPictureWidth", s.backdropPictureWidth},
        {"backdropPictureHeight", s.backdropPictureHeight}, {"firstWindowLayer", s.firstWindowLayer},
        {"backdropOverTaskbar", s.backdropOverTaskbar}, {"lockSystemKeys", s.lockSystemKeys},
        {"backdropHasPicture", s.backdropHasPicture}, {"backdropPicture", pictureToJson(s.backdropPicture)},
        {"title", t(s.title)}, {"showCaption", s.showCaption}, {"drawBorder", s.drawBorder},
        {"shapedWindow", s.shapedWindow}, {"windowWidth", s.windowWidth}, {"windowHeight", s.windowHeight},
        {"lowColorAction", s.lowColorAction}, {"lowColorProject", t(s.lowColorProject)},
        {"lowColorPage", t(s.lowColorPage)}, {"windowLayer", s.windowLayer},
        {"rememberPosition", s.rememberPosition}, {"settingsSection", t(s.settingsSection)},
        {"noPalette", s.noPalette}, {"seeThrough", s.seeThrough}, {"displayModeChange", s.displayModeChange},
        {"displayModeIndex", s.displayModeIndex}, {"processPriority", s.processPriority},
        {"allowMinimize", s.allowMinimize}, {"quietFlashInstall", s.quietFlashInstall},
        {"quietSoundErrors", s.quietSoundErrors}, {"soundOutput", s.soundOutput},
        {"accurateMp3", s.accurateMp3}, {"desktopMode", s.desktopMode},
        {"displayModeForce", s.displayModeForce},
    };
}

}  // namespace

json pictureToJson(const Picture& p) {
    if (p.empty()) return nullptr;
    return {{"width", p.width}, {"height", p.height}, {"sha256", sha256Hex(p.rgb)}};
}

json scriptToJson(const script::ScriptBlock& block, const std::string& codepage) {
    Text t{codepage};
    json lines = json::array();
    for (const script::ScriptLine& l : block.lines) {
        json j = {{"opcode", l.opcode}, {"object", t(l.object)}, {"argument", t(l.argument)},
                  {"limit", t(l.limit)}, {"argForm", l.argForm}};
        if (!l.spare.empty()) j["spare"] = t(l.spare);
        if (l.spareInt != 0) j["spareInt"] = l.spareInt;
        bool spareReal = false;
        for (uint8_t b : l.spareReal) spareReal |= b != 0;
        if (spareReal) j["spareReal"] = json::array({l.spareReal[0], l.spareReal[1], l.spareReal[2], l.spareReal[3],
                                                     l.spareReal[4], l.spareReal[5], l.spareReal[6], l.spareReal[7]});
        lines.push_back(j);
    }
    return lines;
}

json projectToJson(const InspectInput& in) {
    const Project& p = *in.project;
    Text t{in.codepage};
    json j;
    if (!in.container.is_null()) j["container"] = in.container;
    json envelope = json::array();
    for (const EnvelopeLayer& l : p.envelope) {
        json e = {{"signature", t(l.signature)}, {"version", l.version}, {"hasFlag", l.hasFlag}};
        if (l.hasFlag) {
            e["flag"] = l.flag;
            e["compressed"] = l.flag != 0 && l.compressedSize != 0;
            if (l.flag != 0) {
                e["uncompressedSize"] = l.uncompressedSize;
                e["compressedSize"] = l.compressedSize;
            }
        }
        envelope.push_back(e);
    }
    j["envelope"] = envelope;
    j["version"] = p.version;
    j["settings"] = settingsJson(p.settings, t);
    json pages = json::array();
    for (const Page& page : p.pages) pages.push_back(pageJson(page, t));
    j["pages"] = pages;
    j["masterPage"] = pageJson(p.masterPage, t);
    j["masterLayer"] = pageJson(p.masterLayer, t);
    j["windowShapePoints"] = pointsJson(p.windowShapePoints);
    if (p.windowShapeMask.present)
        j["windowShapeMask"] = {{"width", p.windowShapeMask.width}, {"height", p.windowShapeMask.height},
                                {"bytes", bytesJson(p.windowShapeMask.bytes)}};
    else
        j["windowShapeMask"] = nullptr;
    json files = json::array();
    for (const EmbeddedFile& f : p.embeddedFiles) {
        json e = {{"type", f.type}, {"entryName", t(f.entryName)}, {"size", f.size}};
        if (!f.data.empty()) e["sha256"] = sha256Hex(f.data);
        if (f.written) e["path"] = f.path;
        files.push_back(e);
    }
    j["embeddedFiles"] = files;
    json cursors = json::array();
    for (const CursorEntry& c : cursorTable(p)) {
        switch (c.source) {
        case CursorEntry::Source::Player: cursors.push_back({{"player", c.resource}}); break;
        case CursorEntry::Source::Project: cursors.push_back({{"embedded", t(c.embeddedName)}}); break;
        case CursorEntry::Source::Empty: cursors.push_back(nullptr); break;
        }
    }
    j["cursorTable"] = cursors;
    if (in.result) {
        j["failed"] = in.result->failed;
        if (in.result->failed) {
            j["failure"] = readFailureName(in.result->failure);
            j["error"] = in.result->error;
            j["errorOffset"] = in.result->errorOffset;
        }
    }
    json messages = json::array();
    for (const std::string& m : in.messages) messages.push_back(t(m));
    j["messages"] = messages;
    return j;
}

std::string projectSummary(const InspectInput& in) {
    const Project& p = *in.project;
    Text t{in.codepage};
    std::ostringstream out;
    out << "Project \"" << t(p.settings.title) << "\", document version " << p.version << "\n";
    for (size_t i = 0; i < p.envelope.size(); ++i) {
        const EnvelopeLayer& l = p.envelope[i];
        out << "  envelope " << i + 1 << ": " << t(l.signature);
        if (l.hasFlag && l.flag != 0)
            out << ", inner archive " << l.uncompressedSize << " bytes"
                << (l.compressedSize ? ", compressed to " + std::to_string(l.compressedSize) : ", stored");
        out << "\n";
    }
    out << "  window " << p.settings.windowWidth << " x " << p.settings.windowHeight
        << (p.settings.showCaption ? ", caption" : ", no caption") << (p.settings.backdrop ? ", backdrop" : "")
        << "\n";
    auto describe = [&](const char* label, const Page& page) {
        std::map<std::string, int> kinds;
        size_t scripts = 0, pictures = 0;
        for (const ObjectRecord& o : page.objects) {
            const char* name = kindName(o.kind);
            kinds[name ? name : "kind " + std::to_string(o.kind)]++;
            for (const auto* b : {&o.scriptA, &o.script, &o.scriptC, &o.scriptD, &o.scriptE, &o.scriptF})
                scripts += b->empty() ? 0 : 1;
            for (const Picture& pic : o.pictures) pictures += pic.empty() ? 0 : 1;
        }
        out << label << " \"" << t(page.pageName) << "\": " << page.objects.size() << " objects";
        for (const auto& [k, n] : kinds) out << ", " << n << " " << k;
        out << "; " << pictures << " pictures, " << scripts << " object scripts";
        if (!page.background.empty()) out << "; background " << page.background.width << " x " << page.background.height;
        if (!page.enterScript.empty()) out << "; enter script " << page.enterScript.size() << " lines";
        if (!page.leaveScript.empty()) out << "; leave script " << page.leaveScript.size() << " lines";
        out << "\n";
    };
    out << p.pages.size() << " pages\n";
    for (size_t i = 0; i < p.pages.size(); ++i) describe(("  page " + std::to_string(i + 1)).c_str(), p.pages[i]);
    describe("  master page", p.masterPage);
    describe("  master layer", p.masterLayer);
    out << p.embeddedFiles.size() << " embedded files\n";
    for (const EmbeddedFile& f : p.embeddedFiles)
        out << "  type " << f.type << "  " << t(f.entryName) << "  " << f.size << " bytes\n";
    if (in.result && in.result->failed)
        out << "Read failed (" << readFailureName(in.result->failure) << "): " << in.result->error << "\n";
    for (const std::string& m : in.messages) out << "Message: " << t(m) << "\n";
    return out.str();
}

}  // namespace kvr::document::inspect
