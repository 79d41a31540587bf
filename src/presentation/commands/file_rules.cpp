/*
 * Pure text rules behind the file commands: dialog filter parsing, path splitting, colour text,
 * extension matching, and the stored form of saved variables. savedNumber and savedText write the
 * forms that loadedNumber and loadedText read back, with a leading '"' marking text, so each
 * loader returns "" or 0 for the other kind.
 */
#include "presentation/commands/file_rules.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/ascii.h"
#include "script/variables.h"

namespace kvr::presentation::commands {

// "Text|*.txt|All|*.*" gives the pairs (Text, *.txt) and (All, *.*); an empty filter gives no
// pairs.
std::vector<std::pair<std::string, std::string>> dialogFilters(std::string_view filter) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (start <= filter.size()) {
        size_t bar = filter.find('|', start);
        if (bar == std::string_view::npos) bar = filter.size();
        if (bar == start) break;  // an empty field ends the list ("||")
        fields.emplace_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    std::vector<std::pair<std::string, std::string>> out;
    // A final field left without a partner is dropped.
    for (size_t i = 0; i + 1 < fields.size(); i += 2) out.emplace_back(fields[i], fields[i + 1]);
    return out;
}

PathParts splitChosenPath(std::string_view path) {
    const size_t last = path.find_last_of("\\/");
    // A path with no separator, or with one only at the start such as "/x", gives an empty folder
    // and name.
    if (last == std::string_view::npos || last == 0) return {};
    // The folder keeps its trailing separator: "C:\a\b.txt" gives "C:\a\" and "b.txt".
    return {std::string(path.substr(0, last + 1)), std::string(path.substr(last + 1))};
}

std::string colourText(uint32_t colour) {
    char text[32];
    // The low byte comes first, so 0x00FF8040 gives "64,128,255".
    std::snprintf(text, sizeof text, "%u,%u,%u", colour & 0xFFu, (colour >> 8) & 0xFFu,
                  (colour >> 16) & 0xFFu);
    return text;
}

bool songFileMatches(std::string_view fileName, std::string_view extensionList) {
    if (extensionList == "*" || extensionList == "*.*") return true;
    const size_t dot = fileName.rfind('.');
    // A name with no dot, only a leading dot, or a trailing dot never matches.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == fileName.size()) return false;
    const std::string extension = ascii::lower(fileName.substr(dot + 1));
    // The lowercased extension is searched for as text inside the list as given, so "Song.MP3"
    // matches a list "mp3;wav".
    return extensionList.find(extension) != std::string_view::npos;
}

std::string savedNumber(int32_t value) { return std::to_string(value); }

// Text is marked by a single leading '"' with no closing quote.
std::string savedText(std::string_view text) {
    std::string saved;
    saved.reserve(text.size() + 1);
    saved += '"';
    saved += text;
    return saved;
}

int32_t loadedNumber(const std::optional<std::string>& stored) {
    if (!stored || stored->empty() || stored->front() == '"') return 0;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(stored->c_str(), &end, 10);
    // Trailing text, out-of-range values and strtoll errors all give 0: "42" loads as 42, "42x" as
    // 0.
    if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return 0;
    return static_cast<int32_t>(value);
}

std::string loadedText(const std::optional<std::string>& stored) {
    if (!stored || stored->empty() || stored->front() != '"') return {};
    return stored->substr(1);
}

std::string loadTargetName(const script::VariableStore& vars, std::string_view name) {
    const size_t dollarBracket = name.find("$[");
    // Names without "$[" or "]$" are plain variable names and come back unchanged.
    if (dollarBracket == std::string_view::npos && name.find("]$") == std::string_view::npos)
        return std::string(name);
    const size_t open = name.find('[');
    const size_t close = name.find(']', open);
    if (open == std::string_view::npos || close == std::string_view::npos) return std::string(name);
    const std::string indexText = ascii::trimCopy(name.substr(open + 1, close - open - 1), " ");
    long long index = 0;
    // The index is read as a numeric variable first, then as a decimal literal; text that is
    // neither gives 0, as does an index outside the 32-bit range.
    if (std::optional<double> value = vars.getNumber(indexText))
        index = static_cast<long long>(*value);
    else
        index = std::strtoll(indexText.c_str(), nullptr, 10);
    if (index < INT32_MIN || index > INT32_MAX) index = 0;
    // The base ends at "$[" or else at "[", and "$" is appended, so "Names$[3]" and "Names[3]$"
    // both name element 3 of "Names$".
    const std::string_view base =
        name.substr(0, dollarBracket != std::string_view::npos ? dollarBracket : open);
    return script::VariableStore::elementName(std::string(base) + "$", static_cast<int32_t>(index));
}

}  // namespace kvr::presentation::commands
