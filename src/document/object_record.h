// Reading one object record, with its version gates and the conversions for older documents.
#pragma once

#include "document/project.h"
#include "document/reader_context.h"

namespace kvr::document::detail {

void readObject(ReaderContext& ctx, ObjectRecord& object);

}  // namespace kvr::document::detail
