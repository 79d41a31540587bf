// Reading the rows of a record's field table from one JSON object of a description.
#pragma once

#include <span>

#include "document/schema/field_table.h"
#include "tools/pack/pack_context.h"

namespace kvr::pack {

// Reads every row the description may give, by its name in descriptions and its value type.
// Absent keys leave their member alone; wrong values are reported and leave it alone too.
template <class R>
void readFields(Fields& fields, std::span<const document::schema::FieldRow<R>> rows, R& record);

}  // namespace kvr::pack
