/*
 * Maps each row of a record's field table onto the matching Fields getter or local reader. The
 * reader is chosen by the row's value type, and the key is the row's name in descriptions.
 * readFields walks the rows in table order and skips rows not marked for descriptions. Each key it
 * reads is marked known on the shared Fields before the caller's finish runs. Results go straight
 * into the record member the row refers to, and a bad value is reported without writing. It is
 * instantiated for fonts, objects, pages and settings.
 */
#include "tools/pack/pack_fields.h"

#include "tools/pack/pack_assets.h"
#include "tools/pack/pack_model.h"
#include "tools/pack/pack_scripts.h"

namespace kvr::pack {
namespace {

using document::schema::FieldRow;
using document::schema::FieldType;

// A click action: its code, or its name.
void readAction(Fields& f, const char* key, int32_t& out) {
    // A string is looked up through actionByName, and an unknown name is reported; any other value
    // must be a whole-number code.
    const Json* v = f.take(key);
    if (!v) return;
    if (v->is_string()) {
        std::optional<int32_t> code = actionByName(v->get<std::string>());
        if (!code) {
            f.context().error(f.pathOf(key), "unknown action \"" + v->get<std::string>() + "\"");
            return;
        }
        out = *code;
        return;
    }
    parseInt(*v, f.pathOf(key), f.context(), out);
}

// Read through an int32 first, so 300 or -1 are reported and out keeps its old byte.
void readByte(Fields& f, const char* key, uint8_t& out) {
    int32_t value = out;
    if (!f.integer(key, value)) return;
    if (value < 0 || value > 255)
        f.context().error(f.pathOf(key), "expected a byte value, 0 to 255");
    else
        out = static_cast<uint8_t>(value);
}

// Only true and false are accepted here; unlike flag, numbers are rejected.
void readBool(Fields& f, const char* key, bool& out) {
    const Json* v = f.take(key);
    if (!v) return;
    if (v->is_boolean())
        out = v->get<bool>();
    else
        f.context().error(f.pathOf(key), "expected true or false");
}

// Only a string file name is read here; loading and its error reports are left to loadPicture.
void readPictureFile(Fields& f, const char* key, document::Picture& out) {
    std::string file;
    if (f.rawText(key, file)) loadPicture(file, f.pathOf(key), f.context(), out);
}

template <class R>
void readRow(Fields& f, const FieldRow<R>& row, R& r) {
    const char* key = row.nameInPack();
    switch (row.type) {
    case FieldType::Int: f.integer(key, row.template of<int32_t>(r)); break;
    case FieldType::Flag: f.flag(key, row.template of<int32_t>(r)); break;
    case FieldType::Action: readAction(f, key, row.template of<int32_t>(r)); break;
    case FieldType::ByteFlag: f.byteFlag(key, row.template of<uint8_t>(r)); break;
    case FieldType::Byte: readByte(f, key, row.template of<uint8_t>(r)); break;
    case FieldType::Colour: f.colour(key, row.template of<uint32_t>(r)); break;
    case FieldType::Number: f.number(key, row.template of<double>(r)); break;
    case FieldType::Bool: readBool(f, key, row.template of<bool>(r)); break;
    case FieldType::Text: f.text(key, row.template of<std::string>(r)); break;
    case FieldType::Point: f.point(key, row.template of<document::Point>(r)); break;
    case FieldType::Points: f.points(key, row.template of<std::vector<document::Point>>(r)); break;
    case FieldType::Rect: f.rect(key, row.template of<document::Rect>(r)); break;
    case FieldType::Lines: f.lines(key, row.template of<std::vector<std::string>>(r)); break;
    case FieldType::Script: readScript(f, key, row.template of<document::ScriptBlock>(r)); break;
    case FieldType::Picture: readPictureFile(f, key, row.template of<document::Picture>(r)); break;
    // Nothing is taken for these rows, so a key of that name is reported by finish unless the
    // caller takes it.
    case FieldType::Bytes: break;  // given as files in forms of their own
    }
}

}  // namespace

template <class R>
void readFields(Fields& fields, std::span<const FieldRow<R>> rows, R& record) {
    for (const FieldRow<R>& row : rows)
        if (row.inPack()) readRow(fields, row, record);
}

template void readFields(Fields&, std::span<const FieldRow<document::Font>>, document::Font&);
template void readFields(Fields&, std::span<const FieldRow<document::ObjectRecord>>,
                         document::ObjectRecord&);
template void readFields(Fields&, std::span<const FieldRow<document::Page>>, document::Page&);
template void readFields(Fields&, std::span<const FieldRow<document::Settings>>,
                         document::Settings&);

}  // namespace kvr::pack
