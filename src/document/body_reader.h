// Reading the document body through the record schema: the window and backdrop block, then the
// project block with the page section in its middle, and the derived settings.
#pragma once

#include "document/project.h"
#include "document/reader_context.h"

namespace kvr::document::detail {

void readBody(ReaderContext& ctx, Project& project);

}  // namespace kvr::document::detail
