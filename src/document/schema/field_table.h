// Field tables: one row per field of a record that the text forms of the model carry, with its
// JSON name, its member and its value type. `kvrtool inspect --json` writes the model through
// these rows and `kvrtool pack` reads descriptions through them, so a field's JSON name is
// written once, here.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "document/project.h"

namespace kvr::document::schema {

enum class FieldType {
    Int,       // int32_t, a whole number
    Flag,      // int32_t, true/false or a number in descriptions
    Action,    // int32_t click action: a number, or an action name in descriptions
    ByteFlag,  // uint8_t stored 0 or 1; true/false or a number in descriptions
    Byte,      // uint8_t, 0 to 255
    Colour,    // uint32_t 0x00BBGGRR; also "#RRGGBB" in descriptions
    Number,    // double
    Bool,      // bool; true or false
    Text,      // std::string in the document's code page; UTF-8 in JSON
    Point,     // [x, y]
    Points,    // [[x, y], ...]
    Rect,      // [left, top, right, bottom]
    Lines,     // list of code page strings
    Script,    // script block: lines in inspect; script text or file in descriptions
    Picture,   // {width, height, sha256} in inspect; an image file in descriptions
    Bytes,     // {size, sha256} in inspect
};

// Where a field appears: in both text forms, or only in one of them (values the reader derives,
// or values a description gives in another form).
enum class FieldUse { Both, InspectOnly, PackOnly };

template <class R>
using FieldMember = std::variant<int32_t R::*, uint8_t R::*, uint32_t R::*, double R::*, bool R::*,
                                 std::string R::*, Point R::*, std::vector<Point> R::*, Rect R::*,
                                 std::vector<std::string> R::*, ScriptBlock R::*, Picture R::*,
                                 std::array<Picture, 4> R::*, std::vector<uint8_t> R::*>;

template <class R>
struct FieldRow {
    const char* name;  // the JSON name
    FieldType type;
    FieldMember<R> member;
    FieldUse use = FieldUse::Both;
    const char* packName = nullptr;  // the description's name, where it differs from `name`
    int index = 0;                   // the element of an array member (pictures 1 to 4)

    const char* nameInPack() const { return packName ? packName : name; }
    bool inInspect() const { return use != FieldUse::PackOnly; }
    bool inPack() const { return use != FieldUse::InspectOnly; }

    // The member of `record`, as the row's value type.
    template <class T>
    T& of(R& record) const {
        if constexpr (std::is_same_v<T, document::Picture>) {
            if (auto* array = std::get_if<std::array<document::Picture, 4> R::*>(&member))
                return (record.**array)[static_cast<size_t>(index)];
        }
        return record.*std::get<T R::*>(member);
    }
    template <class T>
    const T& of(const R& record) const {
        return of<T>(const_cast<R&>(record));
    }
};

std::span<const FieldRow<Font>> fontFields();
std::span<const FieldRow<ObjectRecord>> objectFields();
std::span<const FieldRow<Page>> pageFields();
std::span<const FieldRow<Settings>> settingsFields();

}  // namespace kvr::document::schema
