// The desktop's recently used files: an opened project is added (once, refreshed on every open),
// entries of other programs stay, and a list we cannot read is left alone.
#include "platform/recent_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace kvr::platform;

namespace {

struct Folder {
    fs::path path;
    Folder() {
        std::string tmpl = (fs::temp_directory_path() / "kvr-recent-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

std::string readAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts every match, overlapping ones included, since each search restarts one past the last
// match.
size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
}

// The path contains a space, which the list must hold escaped as %20.
const RecentFile kProject{"/media/cd/My Tour.kvp", "application/x-korvander-project", "kvrplayer",
                          "kvrplayer %f"};

}  // namespace

TEST(RecentFiles, AProjectIsAddedOnceBesideOtherProgramsEntries) {
    Folder folder;
    // The list's folder does not exist yet; the first add must create it.
    const fs::path list = folder.path / "share" / "recently-used.xbel";
    std::string error;
    ASSERT_TRUE(addRecentFile({"/home/u/notes.txt", "text/plain", "editor", "editor %u"}, error,
                              list))
        << error;
    ASSERT_TRUE(addRecentFile(kProject, error, list)) << error;
    // Adding the same project again updates its one entry, giving a single href with count 2.
    ASSERT_TRUE(addRecentFile(kProject, error, list)) << error;
    const std::string text = readAll(list);
    EXPECT_EQ(count(text, "file:///media/cd/My%20Tour.kvp"), 1u);
    EXPECT_EQ(count(text, "file:///home/u/notes.txt"), 1u);
    EXPECT_NE(text.find("application/x-korvander-project"), std::string::npos);
    EXPECT_NE(text.find("name=\"kvrplayer\""), std::string::npos);
    EXPECT_NE(text.find("count=\"2\""), std::string::npos);  // opened twice
}

TEST(RecentFiles, AListThatCannotBeReadIsLeftAlone) {
    Folder folder;
    const fs::path list = folder.path / "recently-used.xbel";
    // Truncated XML: the add must fail with an error and leave the bytes as they were.
    std::ofstream(list) << "<xbel><bookmark href=";  // damaged
    std::string error;
    EXPECT_FALSE(addRecentFile(kProject, error, list));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(readAll(list), "<xbel><bookmark href=");
    // A relative path is refused as well.
    EXPECT_FALSE(addRecentFile({"relative.kvp", "", "kvrplayer", "kvrplayer %f"}, error,
                               folder.path / "other.xbel"));
}
