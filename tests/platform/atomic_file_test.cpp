// Whole-file replacement: the target holds the old bytes or the new ones, and nothing of a
// failed write stays behind.
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace kvr::platform;

namespace {

// mkdtemp rewrites the XXXXXX in place, hence the mutable string, and creates a folder no other
// run shares.
struct Folder {
    fs::path path;
    Folder() {
        std::string tmpl = (fs::temp_directory_path() / "kvr-atomic-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    // The names are sorted, so tests can compare against an exact list and would see a stray
    // temporary file.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(path))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Reads the whole file, in binary mode, into one string.
std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(AtomicFile, ReplacesTheTargetWhole) {
    Folder dir;
    const std::string file = (dir.path / "a.ini").string();
    // An empty string means success; the first write creates the file.
    ASSERT_EQ(writeFileAtomically(file, bytes("first version, longer")), "");
    EXPECT_EQ(contents(file), "first version, longer");
    AtomicWriteOptions privateFile;
    // 0600 is read and write for the owner only; the check below masks the permission bits.
    privateFile.mode = 0600;
    ASSERT_EQ(writeFileAtomically(file, bytes("second"), privateFile), "");
    EXPECT_EQ(contents(file), "second");
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Pieces are written one after the other; an empty file is a file too.
    const std::vector<uint8_t> head = bytes("head"), tail = bytes("-tail");
    // The braced list picks the overload that takes several byte pieces.
    ASSERT_EQ(writeFileAtomically(file, {head, tail}), "");
    EXPECT_EQ(contents(file), "head-tail");
    ASSERT_EQ(writeFileAtomically((dir.path / "empty").string(), std::vector<uint8_t>{}), "");
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"a.ini", "empty"}));
}

TEST(AtomicFile, FailureLeavesNothingBehind) {
    Folder dir;
    // The target is a folder that is not empty: the rename fails after the bytes were written.
    fs::create_directory(dir.path / "taken");
    std::ofstream(dir.path / "taken" / "inside") << "x";
    // The error text must name the target.
    const std::string error = writeFileAtomically((dir.path / "taken").string(), bytes("data"));
    EXPECT_NE(error.find("taken"), std::string::npos) << error;
    // Only the folder is left, with no temporary file from the failed write.
    EXPECT_EQ(dir.names(), std::vector<std::string>{"taken"});
    EXPECT_TRUE(fs::is_directory(dir.path / "taken"));
    EXPECT_NE(writeFileAtomically((dir.path / "missing" / "x").string(), bytes("data")), "");
    // -1 is no directory descriptor, so the write must report an error.
    EXPECT_NE(writeFileAtomicallyAt(-1, "x", bytes("data")), "");
    EXPECT_EQ(dir.names(), std::vector<std::string>{"taken"});
}

TEST(AtomicFile, ALinkUnderTheNameIsReplacedNotFollowed) {
    Folder dir;
    std::ofstream(dir.path / "victim") << "keep";
    // planted is a symbolic link to victim; writing by name through the folder descriptor must
    // replace the link, not write into victim.
    fs::create_symlink(dir.path / "victim", dir.path / "planted");
    const int fd = ::open(dir.path.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(writeFileAtomicallyAt(fd, "planted", bytes("new")), "");
    // A name that climbs out of the folder is refused.
    EXPECT_NE(writeFileAtomicallyAt(fd, "../escape", bytes("new")), "");
    ::close(fd);
    EXPECT_FALSE(fs::is_symlink(dir.path / "planted"));
    EXPECT_EQ(contents(dir.path / "planted"), "new");
    EXPECT_EQ(contents(dir.path / "victim"), "keep");
}

}  // namespace
