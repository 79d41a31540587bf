// The field table of page records.
#include "document/schema/field_table.h"

namespace kvr::document::schema {

namespace {

using T = FieldType;
using U = FieldUse;
using P = Page;

// The object list has a form of its own in each text form; descriptions give the transition
// mask as a picture file.
const FieldRow<P> kPage[] = {
    {"pageName", T::Text, &P::pageName, U::Both, "name"},
    {"pageCounter", T::Int, &P::pageCounter},
    {"pageMusic", T::Text, &P::pageMusic},
    {"pageMusicLoop", T::Flag, &P::pageMusicLoop},
    {"pageCursor", T::Int, &P::pageCursor},
    {"hasPicture", T::Int, &P::hasPicture, U::InspectOnly},
    {"background", T::Picture, &P::background},
    {"useFirstPageBackground", T::Flag, &P::useFirstPageBackground},
    {"useMasterBackground", T::Flag, &P::useMasterBackground},
    {"backgroundColor", T::Colour, &P::backgroundColor},
    {"tilePicture", T::Flag, &P::tilePicture},
    {"pageFlags", T::Int, &P::pageFlags},
    {"transitionPicture", T::Text, &P::transitionPicture},
    {"cdTrack", T::Int, &P::cdTrack},
    {"transition", T::Int, &P::transition},
    {"transitionTime", T::Int, &P::transitionTime},
    {"transitionMaskWidth", T::Int, &P::transitionMaskWidth, U::InspectOnly},
    {"transitionMaskHeight", T::Int, &P::transitionMaskHeight, U::InspectOnly},
    {"transitionMask", T::Bytes, &P::transitionMask, U::InspectOnly},
    {"transitionParam1", T::Int, &P::transitionParam1},
    {"transitionParam2", T::Int, &P::transitionParam2},
    {"enterScript", T::Script, &P::enterScript},
    {"leaveScript", T::Script, &P::leaveScript},
};

}  // namespace

std::span<const FieldRow<Page>> pageFields() { return kPage; }

}  // namespace kvr::document::schema
