/*
 * Builds the position text used in reader messages and the two ways a read stops. Each stop first
 * shows its text through message() and then throws ReadStop carrying the failure kind, the text
 * and the byte offset.
 */
#include "document/reader_context.h"

namespace kvr::document::detail {

// Joins page, object and section with commas, showing indexes one-based. Page 0, object 2 in
// section "object record" gives "page 1, object 3, object record"; page -1 and a negative object
// add nothing.
std::string ReaderContext::where() const {
    std::string w;
    if (page == -2)
        w = "master page";
    else if (page == -3)
        w = "master layer";
    else if (page >= 0)
        w = "page " + std::to_string(page + 1);
    if (object >= 0)
        w += (w.empty() ? "" : ", ") + std::string("object ") + std::to_string(object + 1);
    if (section && *section) w += (w.empty() ? "" : ", ") + std::string(section);
    return w;
}

void ReaderContext::refuse(const std::string& text, uint64_t offset) const {
    message(text);
    throw ReadStop(ReadFailure::Refused,
                   text + " (byte " + std::to_string(offset) + ", " + where() + ")", offset);
}

void ReaderContext::malformed(const std::string& what, uint64_t offset) const {
    std::string text = "Damaged project document: impossible " + what + " at byte " +
                       std::to_string(offset) + " (" + where() + ")";
    message(text);
    throw ReadStop(ReadFailure::Malformed, text, offset);
}

}  // namespace kvr::document::detail
