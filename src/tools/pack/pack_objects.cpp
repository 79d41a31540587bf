// Object records of a description.
#include "document/kinds.h"
#include "tools/pack/pack_assets.h"
#include "tools/pack/pack_model.h"
#include "tools/pack/pack_scripts.h"

namespace kvr::pack {
namespace {

void readKind(Fields& f, document::ObjectRecord& o) {
    const Json* v = f.take("kind");
    if (!v) {
        f.context().error(f.path(), "every object needs a \"kind\"");
        return;
    }
    if (v->is_string()) {
        std::optional<int32_t> code = kindByName(v->get<std::string>());
        if (!code) {
            f.context().error(f.pathOf("kind"), "unknown kind \"" + v->get<std::string>() + "\"");
            return;
        }
        o.kind = *code;
        return;
    }
    parseInt(*v, f.pathOf("kind"), f.context(), o.kind);
}

void readAction(Fields& f, document::ObjectRecord& o) {
    const Json* v = f.take("action");
    if (!v) return;
    if (v->is_string()) {
        std::optional<int32_t> code = actionByName(v->get<std::string>());
        if (!code) {
            f.context().error(f.pathOf("action"), "unknown action \"" + v->get<std::string>() + "\"");
            return;
        }
        o.action = *code;
        return;
    }
    parseInt(*v, f.pathOf("action"), f.context(), o.action);
}

void readFont(Fields& parent, document::Font& font) {
    const Json* v = parent.take("font");
    if (!v) return;
    Fields f(*v, parent.pathOf("font"), parent.context());
    if (!f.valid()) return;
    f.integer("height", font.height);
    f.integer("width", font.width);
    f.integer("escapement", font.escapement);
    f.integer("orientation", font.orientation);
    f.integer("weight", font.weight);
    int32_t bold = 0;
    if (f.flag("bold", bold) && bold) font.weight = 700;
    f.byteFlag("italic", font.italic);
    f.byteFlag("underline", font.underline);
    f.byteFlag("strikeOut", font.strikeOut);
    int32_t byteValue;
    struct ByteField {
        const char* key;
        uint8_t& target;
    };
    for (ByteField b : {ByteField{"charSet", font.charSet}, ByteField{"outPrecision", font.outPrecision},
                        ByteField{"clipPrecision", font.clipPrecision}, ByteField{"quality", font.quality},
                        ByteField{"pitchAndFamily", font.pitchAndFamily}}) {
        byteValue = b.target;
        if (f.integer(b.key, byteValue)) {
            if (byteValue < 0 || byteValue > 255)
                f.context().error(f.pathOf(b.key), "expected a byte value, 0 to 255");
            else
                b.target = static_cast<uint8_t>(byteValue);
        }
    }
    if (f.text("face", font.faceName) && font.faceName.size() > 31)
        f.context().error(f.pathOf("face"), "a face name has at most 31 characters");
    f.finish();
}

void readMetafile(Fields& parent, document::ObjectRecord& o) {
    const Json* v = parent.take("metafile");
    if (!v) return;
    std::string path = parent.pathOf("metafile");
    PackContext& ctx = parent.context();
    std::string file;
    document::Metafile& m = o.metafile;
    m.key = 0x9AC6CDD7;  // the placeable header's key
    if (v->is_string()) {
        file = v->get<std::string>();
    } else {
        Fields f(*v, path, ctx);
        if (!f.valid()) return;
        if (!f.rawText("file", file)) ctx.error(path, "a metafile needs \"file\"");
        int32_t n;
        if (f.integer("left", n)) m.left = static_cast<int16_t>(n);
        if (f.integer("top", n)) m.top = static_cast<int16_t>(n);
        if (f.integer("right", n)) m.right = static_cast<int16_t>(n);
        if (f.integer("bottom", n)) m.bottom = static_cast<int16_t>(n);
        if (f.integer("unitsPerInch", n)) m.unitsPerInch = static_cast<uint16_t>(n);
        f.finish();
    }
    if (!file.empty() && loadAssetFile(file, path, ctx, m.data)) o.hasMetafile = 1;
}

// "rect": [left, top, right, bottom], or [left, top] for an object sized by its first picture.
void readRect(Fields& f, document::ObjectRecord& o) {
    const Json* v = f.take("rect");
    if (!v) return;
    std::string path = f.pathOf("rect");
    PackContext& ctx = f.context();
    if (!v->is_array() || (v->size() != 4 && v->size() != 2)) {
        ctx.error(path, "expected [left, top, right, bottom], or [left, top] to take the first picture's size");
        return;
    }
    int32_t r[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < v->size(); ++i)
        if (!parseInt((*v)[i], indexPath(path, i), ctx, r[i])) return;
    if (v->size() == 2) {
        const document::Picture& p = o.picture(1);
        if (p.empty()) {
            ctx.error(path, "[left, top] needs a \"picture1\" to take the size from");
            return;
        }
        r[2] = r[0] + p.width;
        r[3] = r[1] + p.height;
    }
    o.rect = {r[0], r[1], r[2], r[3]};
}

// Whether an object takes part in the hit test when the description does not say: buttons and
// hot spots, and any object that reacts to the pointer.
bool wantsPointer(const document::ObjectRecord& o) {
    switch (o.kind) {
    case document::KIND_HOT_SPOT:
    case document::KIND_BITMAP_BUTTON:
    case document::KIND_TEXT_BUTTON:
    case document::KIND_MATRIX:
    case document::KIND_OUTLINE_HOT_SPOT:
        return true;
    case document::KIND_GROUP:
    case document::KIND_SCRIPT:
        return false;
    default:
        break;
    }
    return o.action != 0 || !o.script.empty() || !o.scriptA.empty() || !o.clickObject.empty() ||
           !o.clickObject2.empty() || !o.overObject.empty() || !o.clickSound.empty() ||
           !o.overSound.empty() || o.hasTooltip != 0;
}

}  // namespace

void readObject(const Json& value, const std::string& path, PackContext& ctx, document::ObjectRecord& o) {
    Fields f(value, path, ctx);
    if (!f.valid()) return;
    readKind(f, o);
    f.text("name", o.name);

    // Pictures first: a two-number rect takes its size from picture 1.
    static const char* const kPictures[] = {"picture1", "picture2", "picture3", "picture4"};
    for (int n = 1; n <= 4; ++n) {
        std::string file;
        if (f.rawText(kPictures[n - 1], file)) loadPicture(file, f.pathOf(kPictures[n - 1]), ctx, o.picture(n));
    }
    readRect(f, o);

    f.text("text", o.text);
    f.lines("lines", o.lines);
    readFont(f, o.font);
    f.colour("colour1", o.colour1);
    f.colour("colour2", o.colour2);
    f.colour("colour3", o.colour3);
    f.colour("colour4", o.colour4);
    f.flag("transparent1", o.transparent1);
    f.flag("transparent2", o.transparent2);
    f.flag("transparent3", o.transparent3);
    f.point("picture2Offset", o.picture2Offset);
    f.point("picture3Offset", o.picture3Offset);

    f.integer("styleA", o.styleA);
    f.integer("styleB", o.styleB);
    f.integer("styleC", o.styleC);
    f.integer("styleD", o.styleD);
    f.integer("styleE", o.styleE);
    f.integer("param1", o.param1);
    f.integer("param2", o.param2);
    f.integer("param3", o.param3);
    f.integer("param4", o.param4);
    f.integer("param5", o.param5);
    f.integer("param6", o.param6);

    // Pointer behaviour.
    readAction(f, o);
    f.text("actionTarget", o.actionTarget);
    f.text("actionArgument", o.actionArgument);
    f.text("overSound", o.overSound);
    f.text("clickSound", o.clickSound);
    f.text("spareText", o.spareText);
    f.text("overObject", o.overObject);
    f.integer("overMode", o.overMode);
    f.text("clickObject", o.clickObject);
    f.integer("clickMode", o.clickMode);
    f.text("clickObject2", o.clickObject2);
    f.integer("clickMode2", o.clickMode2);
    bool interactiveGiven = f.has("interactive");
    f.flag("interactive", o.interactive);
    if (f.text("tooltip", o.tooltipText)) o.hasTooltip = 1;

    // Visibility.
    f.flag("hidden", o.hidden);
    f.flag("hiddenOnEntry", o.hiddenOnEntry);
    f.flag("shown", o.shown);
    f.flag("isClone", o.isClone);

    f.points("outlinePoints", o.outlinePoints);
    f.points("pathPoints", o.pathPoints);
    f.integer("pathWidth", o.pathWidth);
    f.integer("pathHeight", o.pathHeight);

    if (f.number("opacity", o.opacity) && (o.opacity < 0.0 || o.opacity > 1.0))
        ctx.error(f.pathOf("opacity"), "opacity runs from 0.0 to 1.0");
    f.flag("blend", o.blend);

    // Bitmap viewing.
    f.byteFlag("stretchToFit", o.stretchToFit);
    f.point("scroll", o.scroll);
    f.byteFlag("scrollBars", o.scrollBars);
    f.byteFlag("draggable", o.draggable);
    f.byteFlag("useZoom", o.useZoom);
    f.integer("zoomPercent", o.zoomPercent);
    f.byteFlag("keepAspect", o.keepAspect);
    f.byteFlag("fillBackground", o.fillBackground);
    f.colour("fillColour", o.fillColour);
    f.byteFlag("centrePicture", o.centrePicture);

    // Kind data.
    readMetafile(f, o);
    std::string gif;
    if (f.rawText("gif", gif)) {
        if (o.kind != document::KIND_ANIMATED_GIF)
            ctx.error(f.pathOf("gif"), "only Animated GIF objects store a GIF file");
        else if (loadAssetFile(gif, f.pathOf("gif"), ctx, o.gif))
            o.hasAnimation = true;
    }
    f.integer("gifTimerId", o.gifTimerId);
    if (const Json* ext = f.take("extended")) {
        if (ext->is_boolean())
            o.extended = ext->get<bool>();
        else
            ctx.error(f.pathOf("extended"), "expected true or false");
    }

    // Scripts.
    readScript(f, "script", o.script);
    readScript(f, "scriptA", o.scriptA);
    readScript(f, "scriptC", o.scriptC);
    readScript(f, "scriptD", o.scriptD);
    readScript(f, "scriptE", o.scriptE);
    readScript(f, "scriptF", o.scriptF);
    if (!interactiveGiven) o.interactive = wantsPointer(o) ? 1 : 0;
    if (!o.extended && (!o.script.empty() || !o.scriptA.empty() || !o.scriptC.empty()))
        ctx.error(path, "a short record (\"extended\": false) stores no script, scriptA or scriptC");
    if (o.isClone && (!o.picture(1).empty() || !o.picture(2).empty() || !o.picture(3).empty() || !o.picture(4).empty()))
        ctx.error(path, "a clone stores no pictures");
    f.finish();
}

}  // namespace kvr::pack
