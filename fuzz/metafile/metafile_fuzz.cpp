// The metafile reader: the record check and the conversion and drawing behind it must survive
// any bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "image/metafile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)kvr::image::renderMetafile(std::span<const uint8_t>(data, size), 64, 48);
    return 0;
}
