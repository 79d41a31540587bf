// Commands that talk to the user's files and the desktop: OpenFile, SaveFile, BrowseForFolder,
// ColorPicker, FileExist, FileString, SearchForFiles, SaveVariable, LoadVariable and Clipboard.

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "audio/song_list.h"
#include "base/ascii.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "presentation/commands/command_arguments.h"
#include "presentation/commands/command_binding.h"
#include "presentation/commands/file_rules.h"
#include "presentation/commands/window_rules.h"
#include "presentation/presenter.h"
#include "script/command_executor.h"
#include "script/evaluator.h"

namespace kvr::presentation::commands {

using script::CommandContext;

namespace {

// Paths longer than this count as missing for FileExist.
constexpr size_t kMaxTestedPath = 250;
// Folder levels SearchForFiles descends at most, and entries it looks at in all (a search from
// the root of a large disk ends instead of holding the window for minutes).
constexpr int kMaxSearchDepth = 64;
// Shared across the whole recursive search: every entry read, folders included, uses up one.
constexpr size_t kMaxSearchEntries = 200000;

// An empty section in the project settings falls back to "KVR", so saved variables always go under
// some section.
std::string settingsSection(Presenter& presenter) {
    const std::string& section = presenter.project().settings.settingsSection;
    return section.empty() ? "KVR" : section;
}

// The command's object text gives the filter list and its argument the suggested file name; both
// are string-resolved first.
void fileDialog(CommandContext& ctx, Presenter& presenter, bool save) {
    VariableStore& vars = ctx.evaluator.variables();
    platform::FileDialogRequest request;
    request.filters = dialogFilters(resolveString(vars, ctx.line.object));
    request.fileName = resolveString(vars, ctx.line.argument);
    std::optional<std::string> chosen;
    if (platform::Dialogs* dialogs = presenter.services().dialogs)
        chosen = save ? dialogs->saveFile(request) : dialogs->openFile(request);
    PathParts parts;
    // With no dialog service, or when the user cancels, chosen is empty and the three variables
    // keep their old values.
    if (chosen) {
        parts = splitChosenPath(*chosen);
        if (presenter.services().setCurrentFile) presenter.services().setCurrentFile(*chosen);
        vars.setText("OpenFile$", *chosen);
        vars.setText("CBK_OpenFile", parts.name);
        vars.setText("CBK_OpenDir", parts.folder);
    }
    // The mirrors are written even on cancel, with parts left empty, so the page shows blanks
    // while the variables keep their old values.
    presenter.writeMirror("CBK_OpenFile", parts.name);
    presenter.writeMirror("CBK_OpenDir", parts.folder);
}

void openFile(CommandContext& ctx, Presenter& presenter) { fileDialog(ctx, presenter, false); }
void saveFile(CommandContext& ctx, Presenter& presenter) { fileDialog(ctx, presenter, true); }

// The object text is the dialog title and the argument is the starting folder, which is expanded
// and mapped to a host path.
void browseForFolder(CommandContext& ctx, Presenter& presenter) {
    VariableStore& vars = ctx.evaluator.variables();
    const std::string title = resolveString(vars, ctx.line.object);
    const std::string root = resolveString(vars, ctx.line.argument);
    std::string folder;
    std::string hostRoot;
    bool rootUsable = true;
    // A root that is given but is not an existing directory keeps the dialog from opening, and the
    // result is empty.
    if (!root.empty()) {
        hostRoot = presenter.hostPath(presenter.expandPath(root));
        std::error_code ec;
        rootUsable = std::filesystem::is_directory(hostRoot, ec);
    }
    platform::Dialogs* dialogs = presenter.services().dialogs;
    // Trailing separators are stripped, but "/" (a single character) and "C:\" (a character after
    // ':') are kept; "/home/a//" becomes "/home/a".
    if (dialogs != nullptr && rootUsable) {
        if (std::optional<std::string> chosen = dialogs->chooseFolder(title, hostRoot)) {
            folder = *chosen;
            // The folder comes without a trailing separator, except a root ("/", "C:\").
            while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\') &&
                   folder[folder.size() - 2] != ':')
                folder.pop_back();
        }
    }
    // CBK_OpenDir is always written, empty on cancel; only the CBK_OpenFile mirror is cleared, not
    // its variable.
    vars.setText("CBK_OpenDir", folder);
    presenter.writeMirror("CBK_OpenFile", "");
    presenter.writeMirror("CBK_OpenDir", folder);
}

// The dialog opens with colour 0. A chosen colour becomes "r,g,b" text, and a cancel stores an
// empty string.
void colorPicker(CommandContext& ctx, Presenter& presenter) {
    std::string text;
    if (platform::Dialogs* dialogs = presenter.services().dialogs)
        if (std::optional<uint32_t> colour = dialogs->chooseColour(0)) text = colourText(*colour);
    ctx.evaluator.variables().setText("CBK_SelColor", text);
    presenter.writeMirror("CBK_SelColor", text);
}

// Both parts are required: the object text is the path, and the argument names the variable that
// receives 1 or 0.
void fileExist(CommandContext& ctx, Presenter& presenter) {
    if (ctx.line.object.empty() || ctx.line.argument.empty()) return;
    const std::string path =
        presenter.expandPath(resolveString(ctx.evaluator.variables(), ctx.line.object));
    bool exists = false;
    // An empty path after expansion, or one longer than 250 characters, counts as missing; stat
    // succeeds for folders as well as files.
    if (!path.empty() && path.size() <= kMaxTestedPath) {
        struct stat st {};
        exists = ::stat(presenter.hostPath(path).c_str(), &st) == 0;
    }
    setResult(ctx.evaluator.variables(), ctx.line.argument, exists ? 1 : 0, exists ? "1" : "0");
}

// Case-insensitive test of whether the object text occurs anywhere in the current file's path, for
// example "song" in "C:\Music\Song.MP3" gives 1; with no current file the result is -1, and empty
// object text gives 1 whenever there is a current file.
void fileString(CommandContext& ctx, Presenter& presenter) {
    const std::string text =
        ascii::lower(resolveString(ctx.evaluator.variables(), ctx.line.object));
    const std::string current =
        presenter.services().currentFile ? presenter.services().currentFile() : std::string();
    int result = -1;
    if (!current.empty()) result = ascii::lower(current).find(text) != std::string::npos ? 1 : 0;
    setResult(ctx.evaluator.variables(), ctx.line.argument, result, std::to_string(result));
}

// Adds the matching files under `folder` to `out`, entries of each folder in name order and
// sub-folders searched where they come. Symbolic links to folders are not followed.
void searchFolder(const std::filesystem::path& folder, const std::string& extensions, int depth,
                  size_t& budget, std::vector<std::string>& out) {
    namespace fs = std::filesystem;
    // The search starts at depth 0, so at most 65 nested levels are read.
    if (depth > kMaxSearchDepth) return;
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    // Reading stops at the first error or when the shared budget runs out; the entries read so far
    // are still sorted and used.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end && budget > 0;
         it.increment(ec), --budget)
        entries.push_back(*it);
    // Sorting by file name makes the list order the same on every platform, whatever order the
    // directory yields.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.path().filename() < b.path().filename();
    });
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.empty()) continue;
        // symlink_status describes a link itself, so a link to a folder is not descended and is
        // matched by its own name like a file.
        const fs::file_status status = entry.symlink_status(ec);
        if (ec) continue;
        if (fs::is_directory(status)) {
            searchFolder(entry.path(), extensions, depth + 1, budget, out);
        } else if (songFileMatches(name, extensions)) {
            out.push_back(entry.path().string());
        }
    }
}

// The object text is the folder and the argument is the extension list; results replace the shared
// song list.
void searchForFiles(CommandContext& ctx, Presenter& presenter) {
    VariableStore& vars = ctx.evaluator.variables();
    audio::SongList& list = presenter.songList();
    // Clearing first means a folder that does not exist leaves an empty song list rather than the
    // previous search's result.
    list.replace({});
    std::string folder = ascii::trimCopy(resolveString(vars, ctx.line.object), ascii::kLineBlanks);
    std::string extensions =
        ascii::trimCopy(resolveString(vars, ctx.line.argument), ascii::kLineBlanks);
    // An empty folder falls back to the source folder macro, and empty extensions fall back to the
    // default song list.
    if (folder.empty()) folder = "<SrcDir>";
    if (extensions.empty()) extensions = kDefaultSongExtensions;
    const std::string host = presenter.hostPath(presenter.expandPath(folder));
    std::error_code ec;
    if (!std::filesystem::is_directory(host, ec)) return;
    size_t budget = kMaxSearchEntries;
    std::vector<std::string> songs;
    searchFolder(host, extensions, 0, budget, songs);
    list.replace(std::move(songs));
}

// The object text is the key (empty gives "Default") and the argument is the value; nothing is
// saved without a settings store or when the key is longer than kMaxSavedKeyLength.
void saveVariable(CommandContext& ctx, Presenter& presenter) {
    const std::string& argument = ctx.line.argument;
    if (argument.empty()) return;
    VariableStore& vars = ctx.evaluator.variables();
    std::string key = resolveString(vars, ctx.line.object);
    if (key.empty()) key = "Default";
    platform::SettingsStore* store = presenter.services().settings;
    if (store == nullptr || key.size() > kMaxSavedKeyLength) return;
    const std::string resolved = resolveString(vars, argument);
    // An argument that names a string variable (resolution changed it) is saved as quoted text;
    // anything else is evaluated, clamped to a 32-bit integer and saved as decimal.
    if (resolved != argument)
        store->setString(settingsSection(presenter), key, savedText(resolved));
    else
        store->setString(settingsSection(presenter), key,
                         savedNumber(clampToInt(numberArgument(ctx.evaluator, argument))));
}

// The argument names the target variable and the object text the key; a missing store, an
// over-long key or an absent entry still writes the variable, as "" or 0.
void loadVariable(CommandContext& ctx, Presenter& presenter) {
    const std::string name = ascii::trimCopy(ctx.line.argument, ascii::kLineBlanks);
    if (name.empty()) return;
    VariableStore& vars = ctx.evaluator.variables();
    std::string key = resolveString(vars, ctx.line.object);
    if (key.empty()) key = "Default";
    std::optional<std::string> stored;
    platform::SettingsStore* store = presenter.services().settings;
    if (store != nullptr && key.size() <= kMaxSavedKeyLength)
        stored = store->getString(settingsSection(presenter), key);
    const size_t dollar = name.find('$');
    // A '$' after the first character marks a text target, which may be an element such as
    // "Names$[i]"; any other name gets a number through resolveIndex.
    if (dollar != std::string::npos && dollar >= 1)
        vars.setText(loadTargetName(vars, name), loadedText(stored));
    else
        vars.setNumber(vars.resolveIndex(name), loadedNumber(stored));
}

// The object text is "send" (trimmed, any case) to copy into the clipboard; any other word reads
// from it into the variable the argument names.
void clipboard(CommandContext& ctx, Presenter& presenter) {
    const std::string& argument = ctx.line.argument;
    if (ctx.line.object.empty() || argument.empty()) return;
    platform::Clipboard* board = presenter.services().clipboard;
    if (board == nullptr) return;
    VariableStore& vars = ctx.evaluator.variables();
    const std::string word = ascii::lower(ascii::trimCopy(ctx.line.object, ascii::kLineBlanks));
    const std::string name = ascii::trimCopy(argument, ascii::kLineBlanks);
    // A name ending in '$' moves text; otherwise the value is a number, sent as a clamped integer
    // and read through strtod.
    const bool text = !name.empty() && name.back() == '$';
    if (word == "send") {
        board->setText(text ? resolveString(vars, argument)
                            : std::to_string(clampToInt(numberArgument(ctx.evaluator, argument))));
        return;
    }
    const std::string received = board->text();
    // An empty clipboard leaves the variable unchanged.
    if (received.empty()) return;
    // A non-numeric clipboard gives 0 for a number target, and "12.5abc" gives 12.5.
    if (text)
        vars.setText(vars.resolveIndex(name), received);
    else
        vars.setNumber(vars.resolveIndex(name), std::strtod(received.c_str(), nullptr));
}

// Each name must match a row of the script command table, or registerCommands reports it and gives
// it no handler.
constexpr Binding kFileCommands[] = {
    {"OpenFile", openFile},
    {"SaveFile", saveFile},
    {"BrowseForFolder", browseForFolder},
    {"ColorPicker", colorPicker},
    {"FileExist", fileExist},
    {"FileString", fileString},
    {"SearchForFiles", searchForFiles},
    {"SaveVariable", saveVariable},
    {"LoadVariable", loadVariable},
    {"Clipboard", clipboard},
};

}  // namespace

std::span<const Binding> fileCommands() { return kFileCommands; }

}  // namespace kvr::presentation::commands
