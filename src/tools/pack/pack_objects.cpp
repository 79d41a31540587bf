// Object records of a description.
#include "document/kinds.h"
#include "tools/pack/pack_assets.h"
#include "tools/pack/pack_fields.h"
#include "tools/pack/pack_model.h"

namespace kvr::pack {
namespace {

// kind is required; its absence is reported at the object's own path and leaves kind at its
// default. A name goes through kindByName, and any other value must be a whole number.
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

// The font is a nested object with its own Fields and path, e.g. "pages[0].objects[1].font", and
// its own finish reports its unknown keys. A non-object value is reported by the Fields
// constructor and leaves font unchanged.
void readFont(Fields& parent, document::Font& font) {
    const Json* v = parent.take("font");
    if (!v) return;
    Fields f(*v, parent.pathOf("font"), parent.context());
    if (!f.valid()) return;
    readFields(f, document::schema::fontFields(), font);
    int32_t bold = 0;
    // bold: true sets weight 700; bold: false leaves whatever weight the table rows read.
    if (f.flag("bold", bold) && bold) font.weight = 700;
    // Only an error is added for an overlong name; the name itself is kept as read.
    if (font.faceName.size() > 31)
        f.context().error(f.pathOf("face"), "a face name has at most 31 characters");
    f.finish();
}

// Accepts either a bare file-name string or an object with "file" plus optional bounds and
// unitsPerInch. hasMetafile is set only once the file loads.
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
    // A missing "file" in the object form is reported above and leaves file empty, so nothing is
    // loaded.
    if (!file.empty() && loadAssetFile(file, path, ctx, m.data)) o.hasMetafile = 1;
}

// "rect": [left, top, right, bottom], or [left, top] for an object sized by its first picture.
void readRect(Fields& f, document::ObjectRecord& o) {
    const Json* v = f.take("rect");
    if (!v) return;
    std::string path = f.pathOf("rect");
    PackContext& ctx = f.context();
    // Only 2 or 4 entries are accepted; other lengths are reported before any entry is parsed.
    if (!v->is_array() || (v->size() != 4 && v->size() != 2)) {
        ctx.error(
            path,
            "expected [left, top, right, bottom], or [left, top] to take the first picture's size");
        return;
    }
    int32_t r[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < v->size(); ++i)
        if (!parseInt((*v)[i], indexPath(path, i), ctx, r[i])) return;
    // With two numbers the size comes from picture 1: left 10, top 20 and a 100x50 picture give
    // rect {10, 20, 110, 70}.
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
    // Listed kinds get a fixed answer. Any other kind is interactive when it has an action, a
    // script, a click or hover object or sound, or a tooltip.
    switch (o.kind) {
    case document::KIND_HOT_SPOT:
    case document::KIND_BITMAP_BUTTON:
    case document::KIND_TEXT_BUTTON:
    case document::KIND_MATRIX:
    case document::KIND_OUTLINE_HOT_SPOT: return true;
    case document::KIND_GROUP:
    case document::KIND_SCRIPT: return false;
    default: break;
    }
    return o.action != 0 || !o.script.empty() || !o.scriptA.empty() || !o.clickObject.empty() ||
           !o.clickObject2.empty() || !o.overObject.empty() || !o.clickSound.empty() ||
           !o.overSound.empty() || o.hasTooltip != 0;
}

}  // namespace

// The order matters. kind comes first, then the table rows (which load pictures), then rect, font
// and kind data. The interactive default and the cross-field checks come last, because they look
// at values read earlier.
void readObject(const Json& value, const std::string& path, PackContext& ctx,
                document::ObjectRecord& o) {
    Fields f(value, path, ctx);
    if (!f.valid()) return;
    readKind(f, o);
    // Recorded before any getter runs, because an interactive value given in the description must
    // not be replaced by the default below.
    bool interactiveGiven = f.has("interactive");
    readFields(f, document::schema::objectFields(), o);
    // After the pictures: a two-number rect takes its size from picture 1.
    readRect(f, o);
    readFont(f, o.font);
    // Only the presence of the key counts here; has does not mark it as known.
    if (f.has("tooltip")) o.hasTooltip = 1;
    if (o.opacity < 0.0 || o.opacity > 1.0)
        ctx.error(f.pathOf("opacity"), "opacity runs from 0.0 to 1.0");

    // Kind data.
    readMetafile(f, o);
    std::string gif;
    // A gif key on any other kind is reported and not loaded. On an Animated GIF object,
    // hasAnimation is set only when loading succeeds.
    if (f.rawText("gif", gif)) {
        if (o.kind != document::KIND_ANIMATED_GIF)
            ctx.error(f.pathOf("gif"), "only Animated GIF objects store a GIF file");
        else if (loadAssetFile(gif, f.pathOf("gif"), ctx, o.gif))
            o.hasAnimation = true;
    }

    // wantsPointer reads action, scripts and hasTooltip, so this must run after they are set.
    if (!interactiveGiven) o.interactive = wantsPointer(o) ? 1 : 0;
    // These checks add errors but leave the record as read.
    if (!o.extended && (!o.script.empty() || !o.scriptA.empty() || !o.scriptC.empty()))
        ctx.error(path,
                  "a short record (\"extended\": false) stores no script, scriptA or scriptC");
    if (o.isClone && (!o.picture(1).empty() || !o.picture(2).empty() || !o.picture(3).empty() ||
                      !o.picture(4).empty()))
        ctx.error(path, "a clone stores no pictures");
    f.finish();
}

}  // namespace kvr::pack
