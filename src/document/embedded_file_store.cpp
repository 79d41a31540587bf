/*
 * Implements the plain-name test by scanning each character once; any separator, colon or NUL
 * rejects the name.
 */
#include "document/embedded_file_store.h"

namespace kvr::document {

bool isPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
    }
    return true;
}

}  // namespace kvr::document
