// The player's private temporary folder and the files it unpacks there.
//
// Embedded files and sounds are written into a per-user folder that nobody else can read or
// plant files in: "$XDG_RUNTIME_DIR/KVRPlayer", else "$TMPDIR/KVRPlayer-<uid>" (TMPDIR
// defaults to /tmp). It is created with mode 0700 and refused when it is a symbolic link, not a
// folder, owned by another user or open to other users; the player then uses a fresh folder
// of its own for the run (made like mkdtemp) and removes it when it closes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/message_box.h"

namespace kvr::shell {

// The parts of the process environment that decide where the folders are.
struct TempEnvironment {
    std::string runtimeDir;  // $XDG_RUNTIME_DIR (used only when absolute)
    std::string tmpDir;      // $TMPDIR (used only when absolute)
    uid_t uid = 0;           // effective user

    static TempEnvironment fromProcess();
};

// "<Temp>": the platform's temporary folder without a trailing slash.
std::string platformTempFolder(const TempEnvironment& env);
// Where the private folder is wanted.
std::string privateTempFolderPath(const TempEnvironment& env);

enum class FolderCheck { Ok, IsLink, NotFolder, WrongOwner, OpenToOthers, CannotCreate };
const char* folderCheckText(FolderCheck check);

// A checked, open folder (held by descriptor, so it cannot be swapped under the player).
// Returns the check result; `fd` is an open descriptor only for Ok. Creates the folder with
// mode 0700 when it is missing; an existing folder is reused when it passes the checks.
FolderCheck openPrivateFolder(const std::string& path, uid_t uid, int& fd);

// Reduces an embedded entry name to one file name inside the folder: the text after the last
// "\" or "/" (and after a drive "X:"), cut at a NUL byte. Empty when nothing usable remains
// ("", "." or "..").
std::string safeFileName(std::string_view name);

// Writes temporary files into the private folder, remembers them and deletes them on close.
class TempFileStore {
public:
    // The folder for this process: the wanted one when it passes the checks, else a fresh
    // folder of our own next to it. When neither works the store is unavailable: writes fail
    // with the player's message.
    static TempFileStore open(const TempEnvironment& env);
    // The same with an explicit wanted folder and fallback parent (tests, tools).
    static TempFileStore openAt(const std::string& wanted, const std::string& fallbackParent,
                                uid_t uid);

    TempFileStore(TempFileStore&& other) noexcept;
    TempFileStore& operator=(TempFileStore&& other) noexcept;
    TempFileStore(const TempFileStore&) = delete;
    TempFileStore& operator=(const TempFileStore&) = delete;
    // Deletes the written files (see close()).
    ~TempFileStore();

    bool available() const { return fd_ >= 0; }
    // The folder in use ("<Embedded>"); the wanted folder when the store is unavailable.
    const std::string& folder() const { return folder_; }
    // Why the wanted folder was not used (Ok when it was).
    FolderCheck wantedCheck() const { return wantedCheck_; }
    bool usingFallback() const { return ownsFolder_; }

    // The path a file of this entry name gets (after safeFileName).
    std::string pathFor(std::string_view name) const;

    struct WriteResult {
        bool ok = false;
        std::string path;  // where the file is, or would have been
    };
    // Writes `bytes` to the file `name` (reduced by safeFileName), replacing a file of that
    // name. The file appears complete or not at all. No message.
    WriteResult tryWrite(std::string_view name, std::span<const std::uint8_t> bytes);
    // The same; on failure shows "The temporary space is full.\nCannot write file:\n" + path.
    bool write(std::string_view name, std::span<const std::uint8_t> bytes,
               platform::MessageSink& messages);
    // The message for a failed write of `path`.
    static std::string writeFailureMessage(const std::string& path);

    // Names written so far (each once, in order of first writing).
    const std::vector<std::string>& written() const { return written_; }

    // Deletes every file this store wrote; the folder stays (a fallback folder of our own is
    // removed when empty). Called when the project is closed and by the destructor.
    void close();

private:
    TempFileStore() = default;
    void release();

    int fd_ = -1;
    std::string folder_;
    FolderCheck wantedCheck_ = FolderCheck::Ok;
    bool ownsFolder_ = false;
    std::vector<std::string> written_;
};

}  // namespace kvr::shell
