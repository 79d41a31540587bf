// Every row of the field tables that both text forms carry survives the whole way: a description
// naming only that field is packed, written, read back and inspected, and inspect shows the value
// the description gave under the row's JSON name.
#include "document/schema/field_table.h"

#include <gtest/gtest.h>

#include "document/document_reader.h"
#include "document/inspect/project_json.h"
#include "pack_test_files.h"
#include "platform/message_box.h"
#include "tools/pack/pack.h"

namespace kvr::pack {
namespace {

using document::schema::FieldRow;
using document::schema::FieldType;
using nlohmann::json;
using testing::packAndReadBack;
using testing::PackedProject;
using testing::TempFolder;

// A value for the row that differs from the record's default, as a description gives it and as
// inspect shows it. Scripts and pictures are checked by their shape; null means "not checked".
template <class R>
std::pair<json, json> sampleValue(const FieldRow<R>& row) {
    const R defaults{};
    switch (row.type) {
    case FieldType::Int:
    case FieldType::Action: {
        int32_t v = row.template of<int32_t>(defaults) + 1;
        return {v, v};
    }
    case FieldType::Flag: {
        int32_t v = row.template of<int32_t>(defaults) != 0 ? 0 : 1;
        return {v, v};
    }
    case FieldType::ByteFlag: {
        int v = row.template of<uint8_t>(defaults) != 0 ? 0 : 1;
        return {v, v};
    }
    case FieldType::Byte: {
        int v = row.template of<uint8_t>(defaults) + 1;
        return {v, v};
    }
    case FieldType::Colour: {
        uint32_t v = (row.template of<uint32_t>(defaults) ^ 0x123456u) & 0xFFFFFFu;
        return {v, v};
    }
    case FieldType::Number: return {0.25, 0.25};
    case FieldType::Bool:
        return {!row.template of<bool>(defaults), !row.template of<bool>(defaults)};
    case FieldType::Text: return {"Row text \u00e9", "Row text \u00e9"};
    case FieldType::Point: return {json::array({3, -4}), json::array({3, -4})};
    case FieldType::Points:
        return {json::array({json::array({1, 2}), json::array({5, 6})}),
                json::array({json::array({1, 2}), json::array({5, 6})})};
    case FieldType::Rect: return {json::array({1, 2, 3, 4}), json::array({1, 2, 3, 4})};
    case FieldType::Lines: return {json::array({"a", "b"}), json::array({"a", "b"})};
    case FieldType::Script: return {"x=1", nullptr};
    case FieldType::Picture: return {"picture.png", nullptr};
    case FieldType::Bytes: break;
    }
    return {nullptr, nullptr};
}

// Packs the description, reads the document back and returns what inspect shows.
json packReadInspect(const TempFolder& dir, const json& description) {
    PackedProject packed = packAndReadBack(dir, description.dump());
    document::inspect::InspectInput in;
    in.project = &packed.project;
    in.result = &packed.result;
    return document::inspect::projectToJson(in);
}

// Checks every row of `rows`; `place` puts the field's JSON object into a description, `shown`
// finds the record's object in the inspect JSON.
template <class R, class Place, class Shown>
void checkRows(std::span<const FieldRow<R>> rows, Place place, Shown shown) {
    TempFolder dir;
    dir.write("picture.png", testing::encodePngRgb(testing::patternPicture(3, 2)));
    for (const FieldRow<R>& row : rows) {
        if (!row.inPack() || !row.inInspect()) continue;
        SCOPED_TRACE(row.name);
        auto [given, expected] = sampleValue(row);
        json fields = json::object();
        fields[row.nameInPack()] = given;
        json j = packReadInspect(dir, place(fields, row.name));
        const json record = shown(j);
        ASSERT_TRUE(record.contains(row.name));
        const json& value = record.at(row.name);
        if (row.type == FieldType::Script) {
            ASSERT_TRUE(value.is_array());
            EXPECT_FALSE(value.empty());
        } else if (row.type == FieldType::Picture) {
            ASSERT_TRUE(value.is_object());
            EXPECT_EQ(value["width"], 3);
            EXPECT_EQ(value["height"], 2);
        } else {
            EXPECT_EQ(value, expected);
        }
    }
}

// Two rows of one table never name the same member (a copied row left pointing at its neighbour),
// nor the same JSON name in either text form.
template <class R>
void checkDistinct(std::span<const FieldRow<R>> rows) {
    for (size_t i = 0; i < rows.size(); ++i) {
        for (size_t k = i + 1; k < rows.size(); ++k) {
            SCOPED_TRACE(std::string(rows[i].name) + " / " + rows[k].name);
            EXPECT_FALSE(rows[i].member == rows[k].member && rows[i].index == rows[k].index);
            EXPECT_STRNE(rows[i].name, rows[k].name);
            if (rows[i].inPack() && rows[k].inPack()) {
                EXPECT_STRNE(rows[i].nameInPack(), rows[k].nameInPack());
            }
        }
    }
}

TEST(FieldTables, RowsNameDistinctMembers) {
    checkDistinct(document::schema::settingsFields());
    checkDistinct(document::schema::pageFields());
    checkDistinct(document::schema::objectFields());
    checkDistinct(document::schema::fontFields());
}

TEST(FieldTables, EveryRowSurvivesPackWriteReadInspect) {
    auto page = [](const json& fields) {
        json p = fields;
        if (!p.contains("name")) p["name"] = "P";
        return p;
    };
    checkRows(
        document::schema::settingsFields(),
        [](json s, const std::string& name) {
            if (name == "backdropPicture") s["backdrop"] = 1;
            return json{{"settings", s}};
        },
        [](const json& j) { return j.at("settings"); });
    checkRows(
        document::schema::pageFields(),
        [&](const json& p, const std::string&) {
            return json{{"pages", json::array({page(p)})}};
        },
        [](const json& j) { return j.at("pages").at(0); });
    checkRows(
        document::schema::objectFields(),
        [&](json o, const std::string&) {
            o["kind"] = "rectangle";
            return json{{"pages", json::array({page({{"objects", json::array({o})}})})}};
        },
        [](const json& j) { return j.at("pages").at(0).at("objects").at(0); });
    checkRows(
        document::schema::fontFields(),
        [&](const json& f, const std::string&) {
            json o = {{"kind", "text"}, {"font", f}};
            return json{{"pages", json::array({page({{"objects", json::array({o})}})})}};
        },
        [](const json& j) { return j.at("pages").at(0).at("objects").at(0).at("font"); });
}

}  // namespace
}  // namespace kvr::pack
