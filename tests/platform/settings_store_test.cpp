// The INI settings store: round trips, atomic replacement, damaged and unreadable files.
#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace kvr::platform;
namespace fs = std::filesystem;

namespace {

// Makes a uniquely named folder under /tmp and removes it with everything in it when the object
// ends. The name template must be a writable array, because mkdtemp replaces the X's in place.
class TempFolder {
public:
    TempFolder() {
        char tmpl[] = "/tmp/kvr-settings-XXXXXX";
        path_ = ::mkdtemp(tmpl);
    }
    ~TempFolder() {
        std::error_code ec;
        // The owner gets full rights on the folder before removal, and the error_code overloads
        // keep a failure from throwing out of the destructor.
        fs::permissions(path_, fs::perms::owner_all, ec);
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Reads the file as raw bytes, so line endings and control characters come back exactly as stored.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Returns bare names, sorted, so the comparisons do not depend on the order the directory lists
// them in.
std::vector<fs::path> filesIn(const fs::path& dir) {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(SettingsStore, ValuesSurviveAFreshStoreAndKeepTheirOrder) {
    TempFolder tmp;
    // Neither folder exists yet, so the store has to create both levels. The inner block ends the
    // first store before the second is made, so every value below must come from disk.
    fs::path folder = tmp.path() / "Tolmarin" / "Korvander Player";
    {
        IniSettingsStore store(folder, nullptr);
        EXPECT_TRUE(store.setInt("My Game", "X", 120));
        EXPECT_TRUE(store.setInt("My Game", "Y", -1));
        // Texts that could break a line-based file: line breaks, '=', backslashes, edge blanks.
        EXPECT_TRUE(store.setString("My Game", "a=b", "line1\nline2\\x=\r"));
        EXPECT_TRUE(store.setString("My Game", " [odd", "  padded  "));
        // This rewrites "X" as text. The later getInt still reads 121, and "X" keeps its first
        // place in the key order.
        EXPECT_TRUE(store.setString("My Game", "X", "121"));
    }
    IniSettingsStore store(folder, nullptr);
    EXPECT_EQ(store.getInt("My Game", "X", -1), 121);
    EXPECT_EQ(store.getInt("My Game", "Y", 0), -1);
    EXPECT_EQ(store.getString("My Game", "a=b"), "line1\nline2\\x=\r");
    EXPECT_EQ(store.getString("My Game", " [odd"), "  padded  ");
    // Keys come back in the order first set, not sorted: " [odd" stays after "a=b".
    EXPECT_EQ(store.keys("My Game"), (std::vector<std::string>{"X", "Y", "a=b", " [odd"}));
    EXPECT_EQ(store.getInt("My Game", "missing", 7), 7);
    EXPECT_EQ(store.getString("Other", "X"), std::nullopt);
    // One file per section, only the user can read it, no temporary files left behind.
    EXPECT_EQ(filesIn(folder), (std::vector<fs::path>{"My Game.ini"}));
    struct stat st;
    ASSERT_EQ(::stat((folder / "My Game.ini").c_str(), &st), 0);
    // The 0777 mask keeps only the permission bits, so the file must be 0600 and its folder 0700.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(SettingsStore, SectionNamesCannotLeaveTheFolder) {
    TempFolder tmp;
    IniSettingsStore store(tmp.path(), nullptr);
    // Names that would climb out of the folder are escaped, so the file still lies directly in the
    // store's folder.
    EXPECT_EQ(store.fileFor("../../etc/passwd").parent_path(), tmp.path());
    EXPECT_EQ(store.fileFor(".hidden").filename(), "%2Ehidden.ini");
    EXPECT_EQ(store.fileFor("a/b\\c").filename(), "a%2Fb%5Cc.ini");
    EXPECT_TRUE(store.setString("../x", "k", "v"));
    // "../x" becomes "%2E.%2Fx.ini": the leading dot and the slash are escaped, the second dot is
    // not.
    EXPECT_TRUE(fs::exists(tmp.path() / "%2E.%2Fx.ini"));
}

TEST(SettingsStore, WritesKeepWhatAnotherCopyStoredMeanwhile) {
    TempFolder tmp;
    IniSettingsStore first(tmp.path(), nullptr);
    IniSettingsStore second(tmp.path(), nullptr);
    // Reading first makes `first` hold the section as it was before `second` wrote "b". Its later
    // write must still keep "b", so it cannot just write out that earlier copy.
    EXPECT_EQ(first.getString("KVR", "a"), std::nullopt);  // first has read the section
    second.setString("KVR", "b", "from second");
    first.setString("KVR", "a", "from first");
    IniSettingsStore check(tmp.path(), nullptr);
    EXPECT_EQ(check.getString("KVR", "a"), "from first");
    EXPECT_EQ(check.getString("KVR", "b"), "from second");
}

TEST(SettingsStore, ADamagedFileIsSetAsideAndItsReadableValuesKept) {
    TempFolder tmp;
    fs::path file = tmp.path() / "KVR.ini";
    {
        std::ofstream out(file, std::ios::binary);
        out << "[KVR]\nX=10\nthis line is not a setting\nY=20\nbad=\\q\n";
    }
    RecordingMessageSink messages;
    IniSettingsStore store(tmp.path(), &messages);
    EXPECT_EQ(store.getInt("KVR", "X", -1), 10);
    EXPECT_EQ(store.getInt("KVR", "Y", -1), 20);
    ASSERT_EQ(messages.entries().size(), 1u);
    EXPECT_NE(messages.entries()[0].request.text.find("line 3"), std::string::npos);
    // The original bytes are kept under another name; the new file holds the readable values.
    auto files = filesIn(tmp.path());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], "KVR.ini");
    // rfind with position 0 is a starts-with test; the ".corrupt-" copy sorts after "KVR.ini"
    // because it begins with that name.
    EXPECT_EQ(files[1].string().rfind("KVR.ini.corrupt-", 0), 0u);
    EXPECT_EQ(readFile(tmp.path() / files[1]),
              "[KVR]\nX=10\nthis line is not a setting\nY=20\nbad=\\q\n");
    IniSettingsStore again(tmp.path(), &messages);
    EXPECT_EQ(again.getInt("KVR", "Y", -1), 20);
    // The count is still 1, so the repaired file raised no new message.
    EXPECT_EQ(messages.entries().size(), 1u);  // the repaired file reads cleanly
}

TEST(SettingsStore, AnUnreadableFileIsNeverOverwritten) {
    // Permission bits do not stop root from reading, so the case cannot be made as root.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempFolder tmp;
    fs::path file = tmp.path() / "KVR.ini";
    {
        std::ofstream out(file);
        out << "[KVR]\nX=5\n";
    }
    ::chmod(file.c_str(), 0000);
    RecordingMessageSink messages;
    IniSettingsStore store(tmp.path(), &messages);
    EXPECT_EQ(store.getInt("KVR", "X", -1), -1);
    // The write reports failure, but the value stays in memory and is read back on the next line.
    // The file on disk keeps its old bytes.
    EXPECT_FALSE(store.setInt("KVR", "X", 9));  // kept for this run only
    EXPECT_EQ(store.getInt("KVR", "X", -1), 9);
    EXPECT_EQ(messages.entries().size(), 1u);
    ::chmod(file.c_str(), 0600);
    EXPECT_EQ(readFile(file), "[KVR]\nX=5\n");
}

TEST(SettingsStore, ASectionFileThatCannotBeReadIsLeftAlone) {
    TempFolder tmp;
    // A folder with the section's file name fails to read even for root, so this test needs no
    // skip.
    fs::create_directory(tmp.path() / "KVR.ini");  // fails to read whoever runs the test
    RecordingMessageSink messages;
    IniSettingsStore store(tmp.path(), &messages);
    EXPECT_EQ(store.getInt("KVR", "X", -1), -1);
    EXPECT_FALSE(store.setInt("KVR", "X", 3));
    EXPECT_EQ(store.getInt("KVR", "X", -1), 3);
    EXPECT_EQ(messages.entries().size(), 1u);
    EXPECT_TRUE(fs::is_directory(tmp.path() / "KVR.ini"));
    // The one entry is the "KVR.ini" folder itself.
    EXPECT_EQ(filesIn(tmp.path()).size(), 1u);  // no temporary file left behind
}

// Keys starting with '#' or ';', a tab in a value and an empty value survive formatting and
// parsing, even under a section name holding ']'. On a rejected text `bad` receives the line
// number of the bad line: 1 for the broken escape, 2 for the empty key and 2 for the NUL byte.
TEST(SettingsStore, IniTextRoundTripsAndRejectsBrokenEscapes) {
    std::vector<std::pair<std::string, std::string>> in{
        {"k", "v"}, {"#hash", "a\tb"}, {";semi", ""}};
    std::vector<std::pair<std::string, std::string>> out;
    int bad = 0;
    ASSERT_TRUE(parseIni(formatIni("S]", in), out, bad));
    EXPECT_EQ(out, in);
    EXPECT_FALSE(parseIni("k=\\x4\n", out, bad));
    EXPECT_EQ(bad, 1);
    EXPECT_FALSE(parseIni("ok=1\n=empty key\n", out, bad));
    EXPECT_EQ(bad, 2);
    // The explicit length of 8 keeps the NUL byte, which the plain C string constructor would stop
    // at.
    EXPECT_FALSE(parseIni(std::string("a=1\nb=\0\n", 8), out, bad));
    EXPECT_EQ(bad, 2);
}
