// Names of kinds, click actions and embedded types in descriptions.
#include <iterator>

#include "base/ascii.h"
#include "document/kinds.h"
#include "tools/pack/pack_model.h"

namespace kvr::pack {
namespace {

// Drops spaces, underscores and hyphens and lower-cases the rest, so "Text button", "text_button"
// and "TEXT-BUTTON" all become "textbutton".
std::string normalise(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == ' ' || c == '_' || c == '-') continue;
        out.push_back(ascii::toLower(c));
    }
    return out;
}

// One accepted name and the code it maps to.
struct NameRow {
    const char* name;
    int32_t code;
};

// Names besides the kinds' own ("Text button" ...), one row each.
const NameRow kKindAliases[] = {
    {"pushButton", document::KIND_TEXT_BUTTON},
    {"button", document::KIND_TEXT_BUTTON},
    {"hotspot", document::KIND_HOT_SPOT},
    {"gif", document::KIND_ANIMATED_GIF},
    {"plugin", document::KIND_PLUGIN},
    {"mci", document::KIND_MCI},
    {"appWindow", document::KIND_APPLICATION_WINDOW},
    {"visualization", document::KIND_AUDIO_VISUALIZATION},
    {"panorama", document::KIND_IMAGE_VIEWER},
};

// Several names can share a code: "run" and "run1" both give 1.
const NameRow kActions[] = {
    {"none", 0},
    {"run", 1},
    {"run1", 1},
    {"run2", 2},
    {"run3", 3},
    {"run4", 4},
    {"openProject", 5},
    {"close", 6},
    {"firstPage", 7},
    {"lastPage", 8},
    {"nextPage", 9},
    {"previousPage", 10},
    {"goToPage", 11},
    {"minimize", 12},
    {"playSound", 13},
    {"stopMusic", 14},
    {"playPauseMusic", 15},
    {"pauseMusic", 16},
    {"seekForward", 17},
    {"seekBack", 18},
};

// "midi" and "mid" both give 3. 10 is the code of "file", which embeddedTypeForFile also falls
// back to.
const NameRow kEmbeddedTypes[] = {
    {"wav", 1}, {"mod", 2}, {"midi", 3}, {"mid", 3},   {"s3m", 4},
    {"xm", 5},  {"it", 6},  {"rmi", 7},  {"file", 10},
};

// Both sides are normalised, so table names need no particular case. The scan returns the first
// row that matches.
std::optional<int32_t> lookup(const NameRow* begin, const NameRow* end, const std::string& name) {
    std::string key = normalise(name);
    for (const NameRow* row = begin; row != end; ++row)
        if (normalise(row->name) == key) return row->code;
    return std::nullopt;
}

}  // namespace

std::optional<int32_t> kindByName(const std::string& name) {
    std::string key = normalise(name);
    // Tries the kinds' own names for codes 1 to 30 first, skipping codes for which kindName gives
    // null, and only then the aliases.
    for (int32_t code = 1; code <= 30; ++code) {
        const char* own = document::kindName(code);
        if (own && normalise(own) == key) return code;
    }
    return lookup(std::begin(kKindAliases), std::end(kKindAliases), name);
}

std::optional<int32_t> actionByName(const std::string& name) {
    return lookup(std::begin(kActions), std::end(kActions), name);
}

std::optional<int32_t> embeddedTypeByName(const std::string& name) {
    return lookup(std::begin(kEmbeddedTypes), std::end(kEmbeddedTypes), name);
}

// Uses the text after the last dot: "song.MID" gives 3, while "readme" and "notes.txt" give 10.
int32_t embeddedTypeForFile(const std::string& fileName) {
    size_t dot = fileName.rfind('.');
    if (dot == std::string::npos) return 10;
    std::optional<int32_t> t = embeddedTypeByName(fileName.substr(dot + 1));
    return t ? *t : 10;
}

}  // namespace kvr::pack
