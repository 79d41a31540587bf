// Reading the page section: pages, window shape, master page, master layer, embedded files.
#pragma once

#include "document/project.h"
#include "document/reader_context.h"

namespace kvr::document::detail {

void readPage(ReaderContext& ctx, Page& page);
void readPageSection(ReaderContext& ctx, Project& project);

}  // namespace kvr::document::detail
