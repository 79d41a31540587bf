/*
 * Turns a read Project into nlohmann JSON and into a text summary for inspection. Records are
 * walked through the schema's field tables: each row marked for inspect adds its value under its
 * JSON name, converted by its field type. Text is converted from the document codepage to UTF-8
 * through the Text functor. Pictures and binary blocks appear as sizes and SHA-256 fingerprints
 * rather than contents. InspectInput supplies the project, the optional read result, the messages
 * shown while reading and the container findings.
 */
#include "document/inspect/project_json.h"

#include <map>
#include <sstream>

#include "document/codepage.h"
#include "document/cursor_table.h"
#include "document/inspect/sha256.h"
#include "document/kinds.h"
#include "document/schema/field_table.h"

namespace kvr::document::inspect {
namespace {

using nlohmann::json;

// A rectangle becomes [left, top, right, bottom].
json rectJson(const Rect& r) { return json::array({r.left, r.top, r.right, r.bottom}); }
json pointJson(const Point& p) { return json::array({p.x, p.y}); }
json pointsJson(const std::vector<Point>& points) {
    json a = json::array();
    for (const Point& p : points) a.push_back(pointJson(p));
    return a;
}
// Equal contents give equal output, so documents can be compared without dumping their bytes.
json bytesJson(const std::vector<uint8_t>& bytes) {
    return {{"size", bytes.size()}, {"sha256", sha256Hex(bytes)}};
}

// Holds a reference, so the codepage string must outlive each Text.
struct Text {
    const std::string& codepage;
    std::string operator()(const std::string& s) const { return codepageToUtf8(s, codepage); }
};

// row.of<T>(r) fetches the row's field from record r as T; each case must name the T that matches
// the row's type. A type outside the switch gives null.
json fieldJson(schema::FieldType type, const auto& row, const auto& r, const Text& t) {
    using schema::FieldType;
    switch (type) {
    case FieldType::Int:
    case FieldType::Flag:
    // These three types share one int32 storage form.
    case FieldType::Action: return row.template of<int32_t>(r);
    case FieldType::ByteFlag:
    case FieldType::Byte: return row.template of<uint8_t>(r);
    case FieldType::Colour: return row.template of<uint32_t>(r);
    case FieldType::Number: return row.template of<double>(r);
    case FieldType::Bool: return row.template of<bool>(r);
    // Text fields are converted from the document codepage; numbers pass through unchanged.
    case FieldType::Text: return t(row.template of<std::string>(r));
    case FieldType::Point: return pointJson(row.template of<Point>(r));
    case FieldType::Points: return pointsJson(row.template of<std::vector<Point>>(r));
    case FieldType::Rect: return rectJson(row.template of<Rect>(r));
    case FieldType::Lines: {
        json lines = json::array();
        for (const std::string& l : row.template of<std::vector<std::string>>(r))
            lines.push_back(t(l));
        return lines;
    }
    case FieldType::Script: return scriptToJson(row.template of<ScriptBlock>(r), t.codepage);
    case FieldType::Picture: return pictureToJson(row.template of<Picture>(r));
    case FieldType::Bytes: return bytesJson(row.template of<std::vector<uint8_t>>(r));
    }
    return nullptr;
}

// Every row of a field table that inspect shows, by its JSON name.
template <class R>
json fieldsJson(std::span<const schema::FieldRow<R>> rows, const R& r, const Text& t) {
    json j = json::object();
    for (const schema::FieldRow<R>& row : rows)
        if (row.inInspect()) j[row.name] = fieldJson(row.type, row, r, t);
    return j;
}

json objectJson(const ObjectRecord& o, const Text& t) {
    json j = fieldsJson(schema::objectFields(), o, t);
    const char* name = kindName(o.kind);
    // A kind with no known name is written as null rather than omitted.
    j["kindName"] = name ? json(name) : json(nullptr);
    j["font"] = fieldsJson(schema::fontFields(), o.font, t);
    // The metafile block appears only when the object has one; its data is fingerprinted.
    if (o.hasMetafile) {
        const Metafile& m = o.metafile;
        j["metafile"] = {{"key", m.key},
                         {"handle", m.handle},
                         {"boundingBox", json::array({m.left, m.top, m.right, m.bottom})},
                         {"unitsPerInch", m.unitsPerInch},
                         {"reserved", m.reserved},
                         {"checksum", m.checksum},
                         {"data", bytesJson(m.data)}};
    }
    // The GIF bytes of an animated object are fingerprinted like the other blocks.
    if (o.hasAnimation) j["animation"] = {{"gifTimerId", o.gifTimerId}, {"gif", bytesJson(o.gif)}};
    return j;
}

json pageJson(const Page& p, const Text& t) {
    json j = fieldsJson(schema::pageFields(), p, t);
    json objects = json::array();
    for (const ObjectRecord& o : p.objects) objects.push_back(objectJson(o, t));
    j["objects"] = objects;
    return j;
}

json settingsJson(const Settings& s, const Text& t) {
    return fieldsJson(schema::settingsFields(), s, t);
}

}  // namespace

json pictureToJson(const Picture& p) {
    // An empty picture becomes null, so a missing picture differs from a black one.
    if (p.empty()) return nullptr;
    return {{"width", p.width}, {"height", p.height}, {"sha256", sha256Hex(p.rgb)}};
}

// Each script line becomes one object. The spare fields are added only when they hold something,
// so ordinary lines stay short.
json scriptToJson(const script::ScriptBlock& block, const std::string& codepage) {
    Text t{codepage};
    json lines = json::array();
    for (const script::ScriptLine& l : block.lines) {
        json j = {{"opcode", l.opcode},
                  {"object", t(l.object)},
                  {"argument", t(l.argument)},
                  {"limit", t(l.limit)},
                  {"argForm", l.argForm}};
        if (!l.spare.empty()) j["spare"] = t(l.spare);
        if (l.spareInt != 0) j["spareInt"] = l.spareInt;
        bool spareReal = false;
        // spareReal is shown as its 8 raw bytes when any of them is nonzero.
        for (uint8_t b : l.spareReal) spareReal |= b != 0;
        if (spareReal)
            j["spareReal"] =
                json::array({l.spareReal[0], l.spareReal[1], l.spareReal[2], l.spareReal[3],
                             l.spareReal[4], l.spareReal[5], l.spareReal[6], l.spareReal[7]});
        lines.push_back(j);
    }
    return lines;
}

// Builds the full JSON. The optional parts (container, failure details, window mask) are present
// or null according to what the input holds.
json projectToJson(const InspectInput& in) {
    const Project& p = *in.project;
    Text t{in.codepage};
    json j;
    // A null container means no container check ran, and the key is left out.
    if (!in.container.is_null()) j["container"] = in.container;
    json envelope = json::array();
    for (const EnvelopeLayer& l : p.envelope) {
        json e = {{"signature", t(l.signature)}, {"version", l.version}, {"hasFlag", l.hasFlag}};
        if (l.hasFlag) {
            e["flag"] = l.flag;
            // compressed is true only for a flagged layer with a nonzero compressed size; 0 there
            // means the inner archive was stored.
            e["compressed"] = l.flag != 0 && l.compressedSize != 0;
            // The sizes were read only when the flag was nonzero, so they are shown only then.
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
        j["windowShapeMask"] = {{"width", p.windowShapeMask.width},
                                {"height", p.windowShapeMask.height},
                                {"bytes", bytesJson(p.windowShapeMask.bytes)}};
    else
        j["windowShapeMask"] = nullptr;
    json files = json::array();
    for (const EmbeddedFile& f : p.embeddedFiles) {
        json e = {{"type", f.type}, {"entryName", t(f.entryName)}, {"size", f.size}};
        // The hash appears only when data is held, and the path only once the file was written.
        if (!f.data.empty()) e["sha256"] = sha256Hex(f.data);
        if (f.written) e["path"] = f.path;
        files.push_back(e);
    }
    j["embeddedFiles"] = files;
    json cursors = json::array();
    // Each cursor slot becomes a player resource, an embedded name, or null, so positions in the
    // array match the table.
    for (const CursorEntry& c : cursorTable(p)) {
        switch (c.source) {
        case CursorEntry::Source::Player: cursors.push_back({{"player", c.resource}}); break;
        case CursorEntry::Source::Project:
            cursors.push_back({{"embedded", t(c.embeddedName)}});
            break;
        case CursorEntry::Source::Empty: cursors.push_back(nullptr); break;
        }
    }
    j["cursorTable"] = cursors;
    // Without a read result there are no failure keys; the failure fields appear only when the
    // read failed.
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

// Builds a readable text: title and version, the envelope layers, the window, a line per page with
// object counts by kind, the embedded files, then any failure and the messages.
std::string projectSummary(const InspectInput& in) {
    const Project& p = *in.project;
    Text t{in.codepage};
    std::ostringstream out;
    out << "Project \"" << t(p.settings.title) << "\", document version " << p.version << "\n";
    for (size_t i = 0; i < p.envelope.size(); ++i) {
        const EnvelopeLayer& l = p.envelope[i];
        out << "  envelope " << i + 1 << ": " << t(l.signature);
        // A compressed size of 0 prints "stored"; otherwise it prints the compressed size.
        if (l.hasFlag && l.flag != 0)
            out << ", inner archive " << l.uncompressedSize << " bytes"
                << (l.compressedSize ? ", compressed to " + std::to_string(l.compressedSize)
                                     : ", stored");
        out << "\n";
    }
    out << "  window " << p.settings.windowWidth << " x " << p.settings.windowHeight
        << (p.settings.showCaption ? ", caption" : ", no caption")
        << (p.settings.backdrop ? ", backdrop" : "") << "\n";
    // Counts objects per kind name, with unknown kinds as "kind N". The std::map prints the counts
    // sorted by name.
    auto describe = [&](const char* label, const Page& page) {
        std::map<std::string, int> kinds;
        size_t scripts = 0, pictures = 0;
        for (const ObjectRecord& o : page.objects) {
            const char* name = kindName(o.kind);
            kinds[name ? name : "kind " + std::to_string(o.kind)]++;
            // Each of the six script blocks counts once when not empty.
            for (const auto* b :
                 {&o.scriptA, &o.script, &o.scriptC, &o.scriptD, &o.scriptE, &o.scriptF})
                scripts += b->empty() ? 0 : 1;
            for (const Picture& pic : o.pictures) pictures += pic.empty() ? 0 : 1;
        }
        out << label << " \"" << t(page.pageName) << "\": " << page.objects.size() << " objects";
        for (const auto& [k, n] : kinds) out << ", " << n << " " << k;
        out << "; " << pictures << " pictures, " << scripts << " object scripts";
        if (!page.background.empty())
            out << "; background " << page.background.width << " x " << page.background.height;
        if (!page.enterScript.empty())
            out << "; enter script " << page.enterScript.size() << " lines";
        if (!page.leaveScript.empty())
            out << "; leave script " << page.leaveScript.size() << " lines";
        out << "\n";
    };
    out << p.pages.size() << " pages\n";
    // Pages are numbered from 1 in the summary.
    for (size_t i = 0; i < p.pages.size(); ++i)
        describe(("  page " + std::to_string(i + 1)).c_str(), p.pages[i]);
    describe("  master page", p.masterPage);
    describe("  master layer", p.masterLayer);
    out << p.embeddedFiles.size() << " embedded files\n";
    for (const EmbeddedFile& f : p.embeddedFiles)
        out << "  type " << f.type << "  " << t(f.entryName) << "  " << f.size << " bytes\n";
    // The failure line appears only for a failed read.
    if (in.result && in.result->failed)
        out << "Read failed (" << readFailureName(in.result->failure) << "): " << in.result->error
            << "\n";
    for (const std::string& m : in.messages) out << "Message: " << t(m) << "\n";
    return out.str();
}

}  // namespace kvr::document::inspect
