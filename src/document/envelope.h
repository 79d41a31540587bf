// The envelope: signature with the document version, the optional inner archive.
#pragma once

#include <cstdint>
#include <string_view>

namespace kvr::document {

// The document version of a signature: every "Korvander" removed, the rest read as a decimal
// integer (leading blanks and a sign allowed, reading stops at the first non-digit); 0 when
// nothing numeric is there.
int32_t versionFromSignature(std::string_view signature);

}  // namespace kvr::document
