// The text rules of the file, folder, clipboard and saved-variable commands, apart from their
// effects: dialog filters, the parts of a chosen path, colour text, the song-search extension
// test, how saved values are typed in the settings store, and LoadVariable's target name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kvr::script {
class VariableStore;
}

namespace kvr::presentation::commands {

// "Text files|*.txt|All|*.*||" → {("Text files", "*.txt"), ("All", "*.*")}. Empty fields end
// the list; a description without its pattern is dropped.
std::vector<std::pair<std::string, std::string>> dialogFilters(std::string_view filter);

// A chosen file's folder (up to and including its last "\" or "/") and name (after it); both
// empty when the path has no separator after its first character.
struct PathParts {
    std::string folder, name;
};
PathParts splitChosenPath(std::string_view path);

// 0x00BBGGRR as "r,g,b".
std::string colourText(uint32_t colour);

// The extension list SearchForFiles uses when none is given.
inline constexpr const char* kDefaultSongExtensions = "mpg,mp1,mp2,mp3,ogg,wma,asf";
// Whether a file joins the song list: every file for "*" or "*.*"; otherwise one whose
// extension (after its last ".", not a leading one; lower-cased) occurs in the list text.
bool songFileMatches(std::string_view fileName, std::string_view extensionList);

// Saved variables keep their type: numbers as decimal text, strings behind a leading '"'.
std::string savedNumber(int32_t value);
std::string savedText(std::string_view text);
// The number under a key: 0 when the value is missing or is not a number.
int32_t loadedNumber(const std::optional<std::string>& stored);
// The text under a key: empty when the value is missing or is a number.
std::string loadedText(const std::optional<std::string>& stored);

// Keys longer than this are not stored (the longest value name a profile takes).
inline constexpr size_t kMaxSavedKeyLength = 16383;

// The string variable LoadVariable writes for a name with "$" after its first character:
// "a$[i]" and "a[i]$" become "a$[n]" with n the value of the numeric variable i when it exists,
// else i read as a decimal number; other names stay as they are.
std::string loadTargetName(const script::VariableStore& vars, std::string_view name);

}  // namespace kvr::presentation::commands
