/*
 * Finds, checks and opens a per-user temporary folder, then writes files into it and deletes them
 * again. TempEnvironment captures the environment variables and the effective uid, and
 * privateTempFolderPath turns them into the wanted path. openPrivateFolder vets that path through
 * an open descriptor. TempFileStore::openAt keeps that descriptor, or else one for a fresh mkdtemp
 * folder, and does every write and delete relative to it. Each written name is recorded so that
 * close(), release() and the destructor can unlink exactly those files, and rmdir a fallback
 * folder the store created.
 */
#include "shell/temp_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/atomic_file.h"

namespace kvr::shell {

namespace {

// Returns empty when the variable is unset or relative. Trailing slashes are stripped but a lone
// "/" is kept, so "/run/x//" becomes "/run/x".
std::string absoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    if (!value || value[0] != '/') return {};
    std::string text = value;
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

}  // namespace

TempEnvironment TempEnvironment::fromProcess() {
    TempEnvironment env;
    env.runtimeDir = absoluteEnv("XDG_RUNTIME_DIR");
    env.tmpDir = absoluteEnv("TMPDIR");
    env.uid = ::geteuid();
    return env;
}

std::string platformTempFolder(const TempEnvironment& env) {
    return env.tmpDir.empty() ? std::string("/tmp") : env.tmpDir;
}

std::string privateTempFolderPath(const TempEnvironment& env) {
    if (!env.runtimeDir.empty() && env.runtimeDir.front() == '/')
        return (env.runtimeDir == "/" ? std::string() : env.runtimeDir) + "/KVRPlayer";
    std::string parent = platformTempFolder(env);
    if (parent == "/") parent.clear();
    // With no usable TMPDIR and uid 1000 this gives "/tmp/KVRPlayer-1000".
    return parent + "/KVRPlayer-" + std::to_string(env.uid);
}

const char* folderCheckText(FolderCheck check) {
    switch (check) {
    case FolderCheck::Ok: return "ok";
    case FolderCheck::IsLink: return "it is a symbolic link";
    case FolderCheck::NotFolder: return "it is not a folder";
    case FolderCheck::WrongOwner: return "it belongs to another user";
    case FolderCheck::OpenToOthers: return "other users have access to it";
    case FolderCheck::CannotCreate: return "it cannot be created";
    }
    return "";
}

FolderCheck openPrivateFolder(const std::string& path, uid_t uid, int& fd) {
    fd = -1;
    bool created = false;
    // An existing entry (EEXIST) falls through to the same checks as a new one; any other mkdir
    // error ends here.
    if (::mkdir(path.c_str(), 0700) == 0) {
        created = true;
    } else if (errno != EEXIST) {
        return FolderCheck::CannotCreate;
    }
    // O_NOFOLLOW with O_DIRECTORY makes the open fail on a link or a non-folder, and lstat below
    // only sorts out which reason to report.
    int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return FolderCheck::CannotCreate;
        if (S_ISLNK(st.st_mode)) return FolderCheck::IsLink;
        if (!S_ISDIR(st.st_mode)) return FolderCheck::NotFolder;
        return FolderCheck::CannotCreate;
    }
    struct stat st {};
    FolderCheck result = FolderCheck::Ok;
    // The checks use fstat on the opened descriptor, so they apply to the object actually held,
    // even if the path is changed afterwards.
    if (::fstat(dir, &st) != 0) {
        result = FolderCheck::CannotCreate;
    } else if (!S_ISDIR(st.st_mode)) {
        result = FolderCheck::NotFolder;
    } else if (st.st_uid != uid) {
        result = FolderCheck::WrongOwner;
    } else if (created && ::fchmod(dir, 0700) != 0) {
        result = FolderCheck::CannotCreate;
    } else if (!created && (st.st_mode & 077) != 0) {
        // Other users could have planted files or links in it.
        result = FolderCheck::OpenToOthers;
    }
    // On any failure the descriptor is closed and `fd` stays -1.
    if (result != FolderCheck::Ok) {
        ::close(dir);
        return result;
    }
    fd = dir;
    return FolderCheck::Ok;
}

std::string safeFileName(std::string_view name) {
    // Cut at NUL first, then at the last slash, then strip a drive prefix: "C:\\img\\a.png" gives
    // "a.png", "C:x.wav" gives "x.wav", and "dir/.." gives empty.
    name = name.substr(0, name.find('\0'));
    std::size_t slash = name.find_last_of("\\/");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        name.remove_prefix(2);
    if (name.empty() || name == "." || name == "..") return {};
    return std::string(name);
}

TempFileStore TempFileStore::open(const TempEnvironment& env) {
    return openAt(privateTempFolderPath(env), platformTempFolder(env), env.uid);
}

TempFileStore TempFileStore::openAt(const std::string& wanted, const std::string& fallbackParent,
                                    uid_t uid) {
    TempFileStore store;
    // folder_ keeps the wanted path even when both attempts fail, which is what folder() reports
    // for an unavailable store.
    store.folder_ = wanted;
    store.wantedCheck_ = openPrivateFolder(wanted, uid, store.fd_);
    if (store.wantedCheck_ == FolderCheck::Ok) return store;

    // A folder of our own for this run; mkdtemp makes it 0700 under a name nobody can guess.
    std::string pattern = (fallbackParent == "/" ? std::string() : fallbackParent) + "/KVRPlayer-" +
                          std::to_string(uid) + "-XXXXXX";
    if (::mkdtemp(pattern.data())) {
        int fd = -1;
        // The mkdtemp folder is vetted like the wanted one; if it fails, it is removed so that
        // nothing is left behind.
        if (openPrivateFolder(pattern, uid, fd) == FolderCheck::Ok) {
            store.fd_ = fd;
            store.folder_ = pattern;
            store.ownsFolder_ = true;
        } else {
            ::rmdir(pattern.c_str());
        }
    }
    return store;
}

TempFileStore::TempFileStore(TempFileStore&& other) noexcept
    : fd_(other.fd_),
      folder_(std::move(other.folder_)),
      wantedCheck_(other.wantedCheck_),
      ownsFolder_(other.ownsFolder_),
      written_(std::move(other.written_)) {
    // The source is emptied so that its destructor neither closes the descriptor, nor removes the
    // folder, nor unlinks the files now owned here.
    other.fd_ = -1;
    other.ownsFolder_ = false;
    other.written_.clear();
}

TempFileStore& TempFileStore::operator=(TempFileStore&& other) noexcept {
    if (this != &other) {
        // Our own files, descriptor and fallback folder are released before the other store's are
        // taken over.
        release();
        fd_ = other.fd_;
        folder_ = std::move(other.folder_);
        wantedCheck_ = other.wantedCheck_;
        ownsFolder_ = other.ownsFolder_;
        written_ = std::move(other.written_);
        other.fd_ = -1;
        other.ownsFolder_ = false;
        other.written_.clear();
    }
    return *this;
}

TempFileStore::~TempFileStore() { release(); }

void TempFileStore::release() {
    // close() must run before the descriptor is closed, because unlinkat needs it.
    close();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (ownsFolder_) {
        ::rmdir(folder_.c_str());  // only when empty
        ownsFolder_ = false;
    }
}

std::string TempFileStore::pathFor(std::string_view name) const {
    std::string safe = safeFileName(name);
    // Gives a path even for a name that safeFileName rejects, so the failure message can still
    // name one.
    return folder_ + "/" + (safe.empty() ? std::string(name.substr(0, name.find('\0'))) : safe);
}

std::string TempFileStore::writeFailureMessage(const std::string& path) {
    return "The temporary space is full.\nCannot write file:\n" + path;
}

bool TempFileStore::write(std::string_view name, std::span<const std::uint8_t> bytes,
                          platform::MessageSink& messages) {
    WriteResult result = tryWrite(name, bytes);
    if (!result.ok) messages.inform(writeFailureMessage(result.path));
    return result.ok;
}

TempFileStore::WriteResult TempFileStore::tryWrite(std::string_view name,
                                                   std::span<const std::uint8_t> bytes) {
    const std::string safe = safeFileName(name);
    // The path is filled in before any check so that every failure result carries it.
    WriteResult result{false, pathFor(name)};
    auto fail = [&] { return result; };
    if (fd_ < 0 || safe.empty()) return fail();

    // Written under a private name first and renamed into place, so that a reader never sees
    // half a file and a link planted under the final name is replaced, never followed. The
    // files die with the session, so they are not flushed to disk.
    platform::AtomicWriteOptions options;
    options.mode = 0600;
    options.durable = false;
    // The write goes relative to the held descriptor; a non-empty return is treated as failure.
    if (!platform::writeFileAtomicallyAt(fd_, safe, bytes, options).empty()) return fail();
    // A name written again replaces the file and is not listed twice.
    if (std::find(written_.begin(), written_.end(), safe) == written_.end())
        written_.push_back(safe);
    result.ok = true;
    return result;
}

void TempFileStore::close() {
    if (fd_ >= 0)
        for (const std::string& name : written_) ::unlinkat(fd_, name.c_str(), 0);
    written_.clear();
}

}  // namespace kvr::shell
