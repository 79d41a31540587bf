// The embedded data blocks: zlib blocks, the picture forms, and the embedded files the reader
// hands to the file store.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "document/project.h"
#include "document/reader_context.h"

namespace kvr::document::detail {

// Form Z: int32 U, int32 C (when U is not 0), then C bytes of zlib or U stored bytes. A stream
// that does not inflate to exactly U bytes shows `failMessage`; the data is kept as far as it
// was inflated.
std::vector<uint8_t> readZlibBlock(ReaderContext& ctx, const char* failMessage);

// Form J: JPEG or W x H raw pixels.
Picture readJpegOrRawPicture(ReaderContext& ctx, int32_t width, int32_t height);
// Form M: method word, then form Z (0), form J (1) or raw pixels (2).
Picture readMethodPicture(ReaderContext& ctx, int32_t width, int32_t height);
// Form O: object pictures 1 to 3.
Picture readObjectPicture(ReaderContext& ctx);
// Form P: page background pictures.
Picture readPagePicture(ReaderContext& ctx);

// Records the entry's size; a file entry is written to the embedded file store (when there is
// one) and its bytes released.
void storeEmbeddedFile(ReaderContext& ctx, EmbeddedFile& entry);

}  // namespace kvr::document::detail
