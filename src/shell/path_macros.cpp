/*
 * Expands the path macros in a stored or scripted file name. ExpandPath does one substitution pass
 * over the macro table. PathExpander feeds it folder values fetched once and cached, and asks for
 * the current file only when the text contains "<File>".
 */
#include "shell/path_macros.h"

#include "base/ascii.h"

namespace kvr::shell {

namespace {

struct MacroRow {
    std::string_view name;
    const std::string ApplicationFolders::*value;  // null for "<File>"
};

// Applied in this order.
const MacroRow kMacros[] = {
    {"<SrcDir>", &ApplicationFolders::srcDir},
    {"<SrcDrive>", &ApplicationFolders::srcDrive},
    {"<CD>", &ApplicationFolders::cdDrive},
    {"<File>", nullptr},
    {"<Embedded>", &ApplicationFolders::privateTempFolder},
    {"<Windows>", &ApplicationFolders::windowsFolder},
    {"<System>", &ApplicationFolders::systemFolder},
    {"<Temp>", &ApplicationFolders::tempFolder},
};

// Resumes the search after the inserted text, so a replacement that contains the macro name is not
// matched again. For example, "<Temp>" is never re-found inside its own value.
void replaceAll(std::string& text, std::string_view what, const std::string& with) {
    std::size_t pos = 0;
    while ((pos = text.find(what, pos)) != std::string::npos) {
        text.replace(pos, what.size(), with);
        pos += with.size();
    }
}

}  // namespace

// Example with srcDir "S": "<SrcDir>data\a.bmp" becomes "S\data\a.bmp", and "<SrcDir>\a.bmp" also
// becomes "S\a.bmp". Only one backslash is added, because the text after the macro already starts
// with one.
std::string ExpandPath(std::string_view text, const ApplicationFolders& folders,
                       std::string_view currentFile) {
    // Occurrences are found in the trimmed copy, replaced in the text as given.
    const std::string_view probe = ascii::trim(text);
    std::string result(text);
    for (const MacroRow& macro : kMacros) {
        std::size_t at = probe.find(macro.name);
        if (at == std::string_view::npos) continue;
        // "<File>" returns the current file at once and drops the whole text. Macros earlier in
        // the table have already been replaced in `result`, but that work is discarded.
        if (!macro.value) return std::string(currentFile);
        std::string replacement = folders.*macro.value;
        std::string_view after = probe.substr(at + macro.name.size());
        if (after.empty() || after.front() != '\\') replacement += '\\';
        replaceAll(result, macro.name, replacement);
    }
    return result;
}

// With no folder source, the cached value is a set of empty folders. Either way, later calls
// return the same cached object.
const ApplicationFolders& PathExpander::folders() {
    if (!folders_) folders_ = folderSource_ ? folderSource_() : ApplicationFolders{};
    return *folders_;
}

std::string PathExpander::expand(std::string_view text) {
    const ApplicationFolders& values = folders();
    // The current file is asked for only when the text names it.
    if (ascii::trim(text).find("<File>") != std::string_view::npos)
        return ExpandPath(text, values, currentFile_ ? currentFile_() : std::string());
    return ExpandPath(text, values, {});
}

}  // namespace kvr::shell
