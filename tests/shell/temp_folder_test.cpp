/*
 * Checks the temporary folder that holds a run's files: where it goes, which existing folders are
 * refused, and the private fallback used instead. After that it checks how stored names are cut
 * down to a bare file name, how writes replace files and links, and how failures are reported.
 * Every store here is opened with `openAt` under a `files_test::TempDir`, so nothing touches the
 * real temporary folder. The store records each file it writes, and `close()` deletes only those
 * files, keeping both the folder and any file put there by someone else.
 */
#include "shell/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files_test_util.h"

using namespace kvr::shell;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// lstat reports a link's own mode rather than its target's, and a failed call leaves the zeroed
// struct, so the result is 0.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode;
}

}  // namespace

// The runtime folder wins and gets a bare "KVRPlayer"; otherwise the temporary folder, "/tmp" by
// default, gets "KVRPlayer-" plus the user id, here 1234.
TEST(TempFolder, LocationFollowsTheEnvironment) {
    TempEnvironment env;
    env.uid = 1234;
    EXPECT_EQ(privateTempFolderPath(env), "/tmp/KVRPlayer-1234");
    EXPECT_EQ(platformTempFolder(env), "/tmp");
    env.tmpDir = "/var/tmp";
    EXPECT_EQ(privateTempFolderPath(env), "/var/tmp/KVRPlayer-1234");
    EXPECT_EQ(platformTempFolder(env), "/var/tmp");
    env.runtimeDir = "/run/user/1234";
    EXPECT_EQ(privateTempFolderPath(env), "/run/user/1234/KVRPlayer");
}

TEST(TempFolder, CreatedPrivateAndReused) {
    files_test::TempDir dir;
    const std::string wanted = dir.at("KVRPlayer");
    ::umask(022);
    {
        // With umask 022 a folder made with default rights would be 0755, so the 0700 checked
        // below shows the store sets the mode itself.
        TempFileStore store = TempFileStore::openAt(wanted, dir.path(), ::geteuid());
        ASSERT_TRUE(store.available());
        EXPECT_EQ(store.folder(), wanted);
        EXPECT_EQ(store.wantedCheck(), FolderCheck::Ok);
        EXPECT_FALSE(store.usingFallback());
        EXPECT_EQ(modeOf(wanted) & 07777, 0700u);
    }
    // Destroying the store leaves the wanted folder in place.
    EXPECT_EQ(modeOf(wanted) & 07777, 0700u);  // the folder stays
    // A second run finds the folder it made before and accepts it.
    TempFileStore again = TempFileStore::openAt(wanted, dir.path(), ::geteuid());
    EXPECT_EQ(again.folder(), wanted);
    EXPECT_EQ(again.wantedCheck(), FolderCheck::Ok);
}

// Each row is one kind of unsuitable wanted folder. The store must name the reason, then work from
// a fresh fallback folder under dir.path() whose name starts with "KVRPlayer-" and whose mode is
// 0700.
TEST(TempFolder, UnsafeFoldersAreRefusedAndAPrivateOneUsedInstead) {
    files_test::TempDir dir;
    dir.mkdir("elsewhere");
    ASSERT_EQ(::symlink(dir.at("elsewhere").c_str(), dir.at("link").c_str()), 0);
    dir.write("file", "x");
    dir.mkdir("open");
    ::chmod(dir.at("open").c_str(), 0755);
    dir.mkdir("groupwritable");
    ::chmod(dir.at("groupwritable").c_str(), 0770);

    struct Case {
        const char* name;
        FolderCheck expected;
    };
    const Case cases[] = {
        {"link", FolderCheck::IsLink},
        {"file", FolderCheck::NotFolder},
        {"open", FolderCheck::OpenToOthers},
        {"groupwritable", FolderCheck::OpenToOthers},
        {"missing/deeper", FolderCheck::CannotCreate},
    };
    for (const Case& c : cases) {
        std::string fallback;
        {
            TempFileStore store = TempFileStore::openAt(dir.at(c.name), dir.path(), ::geteuid());
            EXPECT_EQ(store.wantedCheck(), c.expected) << c.name;
            ASSERT_TRUE(store.available()) << c.name;
            EXPECT_TRUE(store.usingFallback()) << c.name;
            fallback = store.folder();
            EXPECT_NE(fallback, dir.at(c.name));
            // rfind with start position 0 only matches at the front, so this is a prefix test.
            EXPECT_EQ(fallback.rfind(dir.path() + "/KVRPlayer-", 0), 0u) << fallback;
            EXPECT_EQ(modeOf(fallback) & 07777, 0700u);
            kvr::platform::RecordingMessageSink messages;
            EXPECT_TRUE(store.write("a.txt", bytesOf("x"), messages));
        }
        // The fallback folder of the run is removed with its files.
        EXPECT_NE(::access(fallback.c_str(), F_OK), 0) << c.name;
    }
    // Nothing was written through the link.
    EXPECT_TRUE(dir.list("elsewhere").empty());
    // A refused folder is left as it was; its 0755 mode is not tightened.
    EXPECT_EQ(modeOf(dir.at("open")) & 07777, 0755u);
}

// Giving a folder to another user needs root, so the test skips itself when chown fails.
TEST(TempFolder, FolderOfAnotherUserIsRefused) {
    files_test::TempDir dir;
    dir.mkdir("theirs");
    ::chmod(dir.at("theirs").c_str(), 0700);
    const uid_t other = ::geteuid() + 4242;
    if (::chown(dir.at("theirs").c_str(), other, static_cast<gid_t>(-1)) != 0)
        GTEST_SKIP() << "changing a folder's owner needs root";
    int fd = -1;
    // On refusal no descriptor is handed back, so fd stays -1.
    EXPECT_EQ(openPrivateFolder(dir.at("theirs"), ::geteuid(), fd), FolderCheck::WrongOwner);
    EXPECT_EQ(fd, -1);
    TempFileStore store = TempFileStore::openAt(dir.at("theirs"), dir.path(), ::geteuid());
    EXPECT_EQ(store.wantedCheck(), FolderCheck::WrongOwner);
    EXPECT_TRUE(store.usingFallback());
}

// Only the part after the last backslash, slash or drive colon is kept, and a name is cut at an
// embedded NUL. The result is empty when nothing is left or only "." or "..". Dots inside a name,
// as in "a..b", stay.
TEST(TempFolder, SafeFileNames) {
    struct Case {
        std::string name;
        std::string expected;
    };
    const Case cases[] = {
        {"logo.gif", "logo.gif"},
        {"CURSOR_1.CUR", "CURSOR_1.CUR"},
        {"..\\..\\etc\\passwd", "passwd"},
        {"../../.bashrc", ".bashrc"},
        {"/etc/passwd", "passwd"},
        {"C:\\WINDOWS\\evil.dll", "evil.dll"},
        {"C:evil.dll", "evil.dll"},
        {"sub\\dir/name.txt", "name.txt"},
        {std::string("name.txt\0.exe", 13), "name.txt"},
        {"", ""},
        {".", ""},
        {"..", ""},
        {"dir\\", ""},
        {"C:", ""},
        {"a..b", "a..b"},
    };
    for (const Case& c : cases) EXPECT_EQ(safeFileName(c.name), c.expected) << c.name;
}

TEST(TempFileStore, WritesReplacesAndDeletesOnlyItsOwnFilesOnClose) {
    files_test::TempDir dir;
    const std::string wanted = dir.at("KVRPlayer");
    kvr::platform::RecordingMessageSink messages;
    {
        TempFileStore store = TempFileStore::openAt(wanted, dir.path(), ::geteuid());
        ASSERT_TRUE(store.available());
        // Written by the test, not through the store, so the store must not delete it on close.
        dir.write("KVRPlayer/someone-elses.txt", "keep me");

        EXPECT_TRUE(store.write("intro.txt", bytesOf("first"), messages));
        EXPECT_TRUE(store.write("intro.txt", bytesOf("second"), messages));  // the last one wins
        EXPECT_TRUE(store.write("_mct_wav_click.tmp", bytesOf("RIFF"), messages));
        // The name is reduced to "escape.txt" and lands inside the folder; the listing below shows
        // nothing appeared beside it.
        EXPECT_TRUE(store.write("..\\..\\escape.txt", bytesOf("inside"), messages));
        EXPECT_TRUE(store.write("empty.bin", {}, messages));
        EXPECT_TRUE(messages.entries().empty());

        EXPECT_EQ(dir.read("KVRPlayer/intro.txt"), "second");
        EXPECT_EQ(dir.read("KVRPlayer/escape.txt"), "inside");
        EXPECT_EQ(dir.list(), (std::vector<std::string>{"KVRPlayer"}));
        // Names are listed once each, in the order first written, even though intro.txt was
        // written twice.
        EXPECT_EQ(store.written(), (std::vector<std::string>{"intro.txt", "_mct_wav_click.tmp",
                                                             "escape.txt", "empty.bin"}));
        EXPECT_EQ(store.pathFor("intro.txt"), wanted + "/intro.txt");
        // Written files carry no group or other permission bits.
        EXPECT_EQ(modeOf(wanted + "/intro.txt") & 0077, 0u);

        // Closing the project deletes what was written; the store stays usable.
        store.close();
        EXPECT_EQ(dir.list("KVRPlayer"), (std::vector<std::string>{"someone-elses.txt"}));
        EXPECT_TRUE(store.write("next.txt", bytesOf("n"), messages));
    }
    // Closing the player too; the folder stays.
    EXPECT_EQ(dir.list("KVRPlayer"), (std::vector<std::string>{"someone-elses.txt"}));
}

// The link is made after the store opened its folder. The write must put a regular file in its
// place and leave the link's target untouched.
TEST(TempFileStore, LinkUnderTheTargetNameIsReplacedNotFollowed) {
    files_test::TempDir dir;
    dir.write("victim.txt", "precious");
    TempFileStore store = TempFileStore::openAt(dir.at("KVRPlayer"), dir.path(), ::geteuid());
    ASSERT_EQ(::symlink(dir.at("victim.txt").c_str(), dir.at("KVRPlayer/logo.gif").c_str()), 0);
    kvr::platform::RecordingMessageSink messages;
    EXPECT_TRUE(store.write("logo.gif", bytesOf("GIF89a"), messages));
    EXPECT_EQ(dir.read("victim.txt"), "precious");
    EXPECT_TRUE(S_ISREG(modeOf(dir.at("KVRPlayer/logo.gif"))));
}

TEST(TempFileStore, FailedWritesShowTheMessageAndLeaveNoFile) {
    files_test::TempDir dir;
    const std::string wanted = dir.at("KVRPlayer");
    TempFileStore store = TempFileStore::openAt(wanted, dir.path(), ::geteuid());
    dir.mkdir("KVRPlayer/taken.bmp");  // a folder where the file should go
    kvr::platform::RecordingMessageSink messages;

    // A folder under the target name makes the write fail.
    EXPECT_FALSE(store.write("taken.bmp", bytesOf("BM"), messages));
    EXPECT_FALSE(store.write("..", bytesOf("x"), messages));
    // A 300-character name is longer than a single file name may be on common Linux file systems.
    EXPECT_FALSE(store.write(std::string(300, 'n'), bytesOf("x"), messages));  // name too long
    ASSERT_EQ(messages.entries().size(), 3u);
    // Each of these failures, whatever its cause, shows the same "temporary space is full" text
    // with the full path.
    EXPECT_EQ(messages.entries()[0].request.text,
              "The temporary space is full.\nCannot write file:\n" + wanted + "/taken.bmp");
    EXPECT_EQ(dir.list("KVRPlayer"), (std::vector<std::string>{"taken.bmp"}));
    // Failed writes are not recorded, so close would have nothing of theirs to delete.
    EXPECT_TRUE(store.written().empty());

    // tryWrite reports success and the path it aimed at, leaving any message to the caller.
    auto result = store.tryWrite("taken.bmp", bytesOf("BM"));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.path, wanted + "/taken.bmp");
    EXPECT_EQ(messages.entries().size(), 3u);  // tryWrite shows nothing
}

// "blocker" is a file, so no folder can be made under it.
TEST(TempFileStore, UnavailableStoreFailsEveryWrite) {
    files_test::TempDir dir;
    dir.write("blocker", "x");
    // Neither the wanted folder nor a fallback can be made: both parents are files.
    TempFileStore store =
        TempFileStore::openAt(dir.at("blocker/KVRPlayer"), dir.at("blocker"), ::geteuid());
    EXPECT_FALSE(store.available());
    // An unavailable store still reports the wanted path, which is what the failure message names.
    EXPECT_EQ(store.folder(), dir.at("blocker/KVRPlayer"));
    kvr::platform::RecordingMessageSink messages;
    EXPECT_FALSE(store.write("a.txt", bytesOf("x"), messages));
    ASSERT_EQ(messages.entries().size(), 1u);
    EXPECT_EQ(messages.entries()[0].request.text,
              "The temporary space is full.\nCannot write file:\n" + dir.at("blocker/KVRPlayer") +
                  "/a.txt");
}
