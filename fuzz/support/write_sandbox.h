// Confines a fuzzing process's writes with Landlock: after confineWrites() the process and its
// children may create, change, rename and remove files only beneath the folders given. Reading
// stays free. The whole-player target needs it because scripts name files anywhere on the machine
// ("\home\...", "C:\..." mapped to a folder), and a fuzzed project must never change them.
#pragma once

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// Rights of later Landlock versions, for system headers that predate them.
#ifndef LANDLOCK_ACCESS_FS_REFER
#define LANDLOCK_ACCESS_FS_REFER (1ULL << 13)
#endif
#ifndef LANDLOCK_ACCESS_FS_TRUNCATE
#define LANDLOCK_ACCESS_FS_TRUNCATE (1ULL << 14)
#endif

namespace kvr::fuzz {

// False with the reason in `error` when the kernel has no Landlock (or refuses it); nothing is
// confined then.
inline bool confineWrites(const std::vector<std::string>& folders, std::string& error) {
    const long abi =
        syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    if (abi < 1) {
        error = std::string("Landlock is not available: ") + std::strerror(errno);
        return false;
    }
    uint64_t writes = LANDLOCK_ACCESS_FS_WRITE_FILE | LANDLOCK_ACCESS_FS_REMOVE_DIR |
                      LANDLOCK_ACCESS_FS_REMOVE_FILE | LANDLOCK_ACCESS_FS_MAKE_CHAR |
                      LANDLOCK_ACCESS_FS_MAKE_DIR | LANDLOCK_ACCESS_FS_MAKE_REG |
                      LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO |
                      LANDLOCK_ACCESS_FS_MAKE_BLOCK | LANDLOCK_ACCESS_FS_MAKE_SYM;
    if (abi >= 2) writes |= LANDLOCK_ACCESS_FS_REFER;
    if (abi >= 3) writes |= LANDLOCK_ACCESS_FS_TRUNCATE;

    landlock_ruleset_attr attributes{};
    attributes.handled_access_fs = writes;
    // Only the first field: older kernels do not know the later ones.
    const int ruleset = static_cast<int>(
        syscall(SYS_landlock_create_ruleset, &attributes, sizeof attributes.handled_access_fs, 0));
    if (ruleset < 0) {
        error = std::string("cannot make a Landlock rule set: ") + std::strerror(errno);
        return false;
    }
    for (const std::string& folder : folders) {
        const int fd = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;  // a folder that is not there needs no rule
        landlock_path_beneath_attr beneath{};
        beneath.allowed_access = writes;
        beneath.parent_fd = fd;
        const long added =
            syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &beneath, 0);
        close(fd);
        if (added != 0) {
            error = "cannot allow writes beneath " + folder + ": " + std::strerror(errno);
            close(ruleset);
            return false;
        }
    }
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        syscall(SYS_landlock_restrict_self, ruleset, 0) != 0) {
        error = std::string("cannot confine the process: ") + std::strerror(errno);
        close(ruleset);
        return false;
    }
    close(ruleset);
    return true;
}

// Removes `folder` and everything in it once this process has ended, however it ends (a crash
// included): a helper process started now, before confineWrites() limits what it may remove,
// waits for the end of a pipe that only this process holds. False when the helper did not start.
inline bool removeWhenProcessEnds(const std::string& folder) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return false;
    const pid_t helper = fork();
    if (helper < 0) {
        close(ends[0]);
        close(ends[1]);
        return false;
    }
    if (helper == 0) {
        close(ends[1]);
        char byte;
        while (read(ends[0], &byte, 1) < 0 && errno == EINTR) {
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        _exit(0);  // no exit handlers: they belong to the fuzzing process
    }
    close(ends[0]);  // the write end stays open, unseen, until this process ends
    return true;
}

// The folders libFuzzer writes to, from its command line: the corpus folders, the folder of the
// artifact prefix (the current folder without one), the folder of an exact artifact path, and
// the current folder when it runs jobs or workers (their logs go there).
inline std::vector<std::string> fuzzerOutputFolders(int argc, char** argv) {
    std::vector<std::string> folders;
    auto folderOf = [](const std::string& path) {
        const size_t cut = path.rfind('/');
        if (cut == std::string::npos) return std::string(".");
        return cut == 0 ? std::string("/") : path.substr(0, cut);
    };
    bool artifactPrefix = false, jobs = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("-artifact_prefix=", 0) == 0) {
            artifactPrefix = true;
            folders.push_back(folderOf(arg.substr(17)));
        } else if (arg.rfind("-exact_artifact_path=", 0) == 0) {
            folders.push_back(folderOf(arg.substr(21)));
        } else if (arg.rfind("-jobs=", 0) == 0 || arg.rfind("-workers=", 0) == 0 ||
                   arg.rfind("-fork=", 0) == 0) {
            jobs = true;
        } else if (!arg.empty() && arg[0] != '-') {
            folders.push_back(arg);  // files among them get no rule
        }
    }
    if (!artifactPrefix || jobs) folders.push_back(".");
    return folders;
}

}  // namespace kvr::fuzz
