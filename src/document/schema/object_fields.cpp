// The field tables of object records and their fonts.
#include "document/schema/field_table.h"

namespace kvr::document::schema {

namespace {

using T = FieldType;
using U = FieldUse;
using O = ObjectRecord;

// Rows follow the order in which serializeFont stores the LOGFONT members, and every row is used
// in both text forms. italic, underline and strikeOut are ByteFlag, given as true/false or a
// number in descriptions, while the five precision, quality and family bytes are plain Byte values
// from 0 to 255. Only faceName has a description name of its own, "face", which nameInPack()
// returns in place of "faceName".
const FieldRow<Font> kFont[] = {
    {"height", T::Int, &Font::height},
    {"width", T::Int, &Font::width},
    {"escapement", T::Int, &Font::escapement},
    {"orientation", T::Int, &Font::orientation},
    {"weight", T::Int, &Font::weight},
    {"italic", T::ByteFlag, &Font::italic},
    {"underline", T::ByteFlag, &Font::underline},
    {"strikeOut", T::ByteFlag, &Font::strikeOut},
    {"charSet", T::Byte, &Font::charSet},
    {"outPrecision", T::Byte, &Font::outPrecision},
    {"clipPrecision", T::Byte, &Font::clipPrecision},
    {"quality", T::Byte, &Font::quality},
    {"pitchAndFamily", T::Byte, &Font::pitchAndFamily},
    {"faceName", T::Text, &Font::faceName, U::Both, "face"},
};

// The font, the metafile and the animation data have forms of their own in each text form and
// are not rows here; descriptions give the kind (by name or code) and the rect (also as
// [left, top] with the size of picture 1) in forms of their own.
const FieldRow<O> kObject[] = {
    {"kind", T::Int, &O::kind, U::InspectOnly},
    {"rect", T::Rect, &O::rect, U::InspectOnly},
    {"name", T::Text, &O::name},
    {"extended", T::Bool, &O::extended},
    {"picture1", T::Picture, &O::pictures, U::Both, nullptr, 0},
    {"picture2", T::Picture, &O::pictures, U::Both, nullptr, 1},
    {"picture3", T::Picture, &O::pictures, U::Both, nullptr, 2},
    {"picture4", T::Picture, &O::pictures, U::Both, nullptr, 3},
    {"text", T::Text, &O::text},
    {"lines", T::Lines, &O::lines},
    {"colour1", T::Colour, &O::colour1},
    {"colour2", T::Colour, &O::colour2},
    {"colour3", T::Colour, &O::colour3},
    {"colour4", T::Colour, &O::colour4},
    {"transparent1", T::Flag, &O::transparent1},
    {"transparent2", T::Flag, &O::transparent2},
    {"transparent3", T::Flag, &O::transparent3},
    {"picture2Offset", T::Point, &O::picture2Offset},
    {"picture3Offset", T::Point, &O::picture3Offset},
    {"styleA", T::Int, &O::styleA},
    {"styleB", T::Int, &O::styleB},
    {"styleC", T::Int, &O::styleC},
    {"styleD", T::Int, &O::styleD},
    {"styleE", T::Int, &O::styleE},
    {"param1", T::Int, &O::param1},
    {"param2", T::Int, &O::param2},
    {"param3", T::Int, &O::param3},
    {"param4", T::Int, &O::param4},
    {"param5", T::Int, &O::param5},
    {"param6", T::Int, &O::param6},
    // Pointer behaviour.
    {"action", T::Action, &O::action},
    {"actionTarget", T::Text, &O::actionTarget},
    {"actionArgument", T::Text, &O::actionArgument},
    {"overSound", T::Text, &O::overSound},
    {"clickSound", T::Text, &O::clickSound},
    {"spareText", T::Text, &O::spareText},
    {"overObject", T::Text, &O::overObject},
    {"overMode", T::Int, &O::overMode},
    {"clickObject", T::Text, &O::clickObject},
    {"clickMode", T::Int, &O::clickMode},
    {"clickObject2", T::Text, &O::clickObject2},
    {"clickMode2", T::Int, &O::clickMode2},
    {"interactive", T::Flag, &O::interactive},
    {"hasTooltip", T::Int, &O::hasTooltip, U::InspectOnly},
    {"tooltipText", T::Text, &O::tooltipText, U::Both, "tooltip"},
    // Visibility and shape.
    {"hidden", T::Flag, &O::hidden},
    {"hiddenOnEntry", T::Flag, &O::hiddenOnEntry},
    {"shown", T::Flag, &O::shown},
    {"isClone", T::Flag, &O::isClone},
    {"outlinePoints", T::Points, &O::outlinePoints},
    {"pathPoints", T::Points, &O::pathPoints},
    {"pathWidth", T::Int, &O::pathWidth},
    {"pathHeight", T::Int, &O::pathHeight},
    {"opacity", T::Number, &O::opacity},
    {"blend", T::Flag, &O::blend},
    // Bitmap viewing.
    {"stretchToFit", T::ByteFlag, &O::stretchToFit},
    {"scroll", T::Point, &O::scroll},
    {"scrollBars", T::ByteFlag, &O::scrollBars},
    {"draggable", T::ByteFlag, &O::draggable},
    {"useZoom", T::ByteFlag, &O::useZoom},
    {"zoomPercent", T::Int, &O::zoomPercent},
    {"keepAspect", T::ByteFlag, &O::keepAspect},
    {"fillBackground", T::ByteFlag, &O::fillBackground},
    {"fillColour", T::Colour, &O::fillColour},
    {"centrePicture", T::ByteFlag, &O::centrePicture},
    // Kind data.
    {"hasMetafile", T::Int, &O::hasMetafile, U::InspectOnly},
    {"gifTimerId", T::Int, &O::gifTimerId, U::PackOnly},
    // Scripts.
    {"script", T::Script, &O::script},
    {"scriptA", T::Script, &O::scriptA},
    {"scriptC", T::Script, &O::scriptC},
    {"scriptD", T::Script, &O::scriptD},
    {"scriptE", T::Script, &O::scriptE},
    {"scriptF", T::Script, &O::scriptF},
    // Derived while reading.
    {"outlineFromPictures", T::Bool, &O::outlineFromPictures, U::InspectOnly},
};

}  // namespace

// The span views the static table, so it stays valid for the whole run and yields the rows in
// table order.
std::span<const FieldRow<Font>> fontFields() { return kFont; }
// The span covers kObject. Its four picture rows share the pictures member and differ only by
// index 0 to 3, which of<Picture>() uses to pick the array element, so "picture3" reaches
// pictures[2]. The rows marked InspectOnly (kind, rect, hasTooltip, hasMetafile and
// outlineFromPictures) fail inPack() and are not read from descriptions. gifTimerId, marked
// PackOnly, fails inInspect() and is not written by inspect. tooltipText appears as "tooltip" in
// descriptions.
std::span<const FieldRow<ObjectRecord>> objectFields() { return kObject; }

}  // namespace kvr::document::schema
