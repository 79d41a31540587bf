/*
 * Adds one file to a freedesktop recently-used bookmark list. addRecentFile loads the existing
 * list if there is one, sets the file's MIME type and registers the application with its command,
 * then writes the whole list back. The list's folder is created on the way, and any GLib error
 * becomes the `error` text.
 */
#include "platform/recent_files.h"

#include <glib.h>

#include <cstdlib>
#include <memory>

namespace kvr::platform {

namespace fs = std::filesystem;

namespace {

fs::path desktopList() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // XDG_DATA_HOME counts only when it is an absolute path; otherwise the list is under
    // $HOME/.local/share, or under /tmp when HOME is unset or empty.
    if (xdg && *xdg && xdg[0] == '/') return fs::path(xdg) / "recently-used.xbel";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / ".local" / "share" / "recently-used.xbel";
}

struct BookmarksDeleter {
    void operator()(GBookmarkFile* b) const { g_bookmark_file_free(b); }
};

// Takes ownership of `e` and frees it; a null error gives "unknown error".
std::string takeError(GError* e) {
    std::string text = e && e->message ? e->message : "unknown error";
    if (e) g_error_free(e);
    return text;
}

}  // namespace

bool addRecentFile(const RecentFile& recent, std::string& error, const fs::path& list) {
    const fs::path where = list.empty() ? desktopList() : list;
    std::unique_ptr<GBookmarkFile, BookmarksDeleter> bookmarks(g_bookmark_file_new());
    GError* e = nullptr;
    std::error_code ec;
    // A list that does not exist, or whose existence cannot be checked, starts as an empty one.
    if (fs::exists(where, ec) &&
        !g_bookmark_file_load_from_file(bookmarks.get(), where.c_str(), &e)) {
        // A list we cannot read is someone else's to mend: leave it alone.
        error = where.string() + ": " + takeError(e);
        return false;
    }
    // GLib accepts only absolute file names here, so a relative `file` ends in an error.
    gchar* uri = g_filename_to_uri(recent.file.c_str(), nullptr, &e);
    if (!uri) {
        error = takeError(e);
        return false;
    }
    g_bookmark_file_set_mime_type(bookmarks.get(), uri, recent.mimeType.c_str());
    // Creates the entry when the URI is not in the list yet, otherwise refreshes the existing one.
    g_bookmark_file_add_application(bookmarks.get(), uri, recent.application.c_str(),
                                    recent.command.c_str());
    g_free(uri);
    // Errors here are ignored; if the folder is still missing, writing the list below fails and
    // reports it.
    fs::create_directories(where.parent_path(), ec);
    if (!g_bookmark_file_to_file(bookmarks.get(), where.c_str(), &e)) {
        error = where.string() + ": " + takeError(e);
        return false;
    }
    return true;
}

}  // namespace kvr::platform
