#include "shell/path_macros.h"

#include <gtest/gtest.h>

using namespace kvr::shell;

namespace {

ApplicationFolders sampleFolders() {
    ApplicationFolders f;
    f.srcDir = "/games/demo";
    f.srcDrive = "C:";
    f.cdDrive = "";  // no CD drive
    f.privateTempFolder = "/run/user/1000/KVRPlayer";
    f.windowsFolder = "C:\\WINDOWS";
    f.systemFolder = "C:\\WINDOWS\\system32";
    f.tempFolder = "/tmp";
    return f;
}

}  // namespace

TEST(ExpandPath, SubstitutionRules) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        // A backslash after the macro or none: the same path.
        {"<SrcDir>\\Images\\a.bmp", "/games/demo\\Images\\a.bmp"},
        {"<SrcDir>Images\\a.bmp", "/games/demo\\Images\\a.bmp"},
        // An empty value still gets the backslash.
        {"<CD>Video\\intro.avi", "\\Video\\intro.avi"},
        {"<SrcDrive>\\data\\x.wav", "C:\\data\\x.wav"},
        {"<Embedded>logo.gif", "/run/user/1000/KVRPlayer\\logo.gif"},
        {"<Windows>\\notepad.exe", "C:\\WINDOWS\\notepad.exe"},
        {"<System>x.dll", "C:\\WINDOWS\\system32\\x.dll"},
        // Every occurrence takes the form chosen by the first one.
        {"<Temp>a.txt;<Temp>\\b.txt", "/tmp\\a.txt;/tmp\\\\b.txt"},
        {"<Temp>\\a.txt;<Temp>b.txt", "/tmp\\a.txt;/tmpb.txt"},
        // Matched exactly as written.
        {"<embedded>\\x.bmp", "<embedded>\\x.bmp"},
        {"<SRCDIR>\\x.bmp", "<SRCDIR>\\x.bmp"},
        // No macro: unchanged, blanks and relative form included.
        {"  Images\\a.bmp ", "  Images\\a.bmp "},
        {"", ""},
        // The search ignores blanks at the ends, the substitution keeps them.
        {"  <SrcDir>\\a.bmp  ", "  /games/demo\\a.bmp  "},
        // A macro at the very end is followed by nothing, so it gets the backslash.
        {"<SrcDir>", "/games/demo\\"},
        {"<SrcDir>   ", "/games/demo\\   "},
        // Several macros in one text.
        {"<SrcDir>\\a;<Temp>\\b", "/games/demo\\a;/tmp\\b"},
    };
    const ApplicationFolders folders = sampleFolders();
    for (const Case& c : cases)
        EXPECT_EQ(ExpandPath(c.text, folders, "/home/u/chosen.txt"), c.expected) << c.text;
}

TEST(ExpandPath, FileMacroGivesTheCurrentFileAlone) {
    const ApplicationFolders folders = sampleFolders();
    EXPECT_EQ(ExpandPath("open <File> now", folders, "/home/u/chosen.txt"), "/home/u/chosen.txt");
    EXPECT_EQ(ExpandPath("<SrcDir>\\<File>", folders, "/x/y.txt"), "/x/y.txt");
    EXPECT_EQ(ExpandPath("<File>", folders, ""), "");
    // Macros after "<File>" in the table never get a say.
    EXPECT_EQ(ExpandPath("<Temp>\\<File>", folders, "f.txt"), "f.txt");
}

TEST(PathExpander, FolderValuesAreTakenOnceAndTheCurrentFileEveryTime) {
    int folderCalls = 0;
    ApplicationFolders live = sampleFolders();
    std::string current = "first.txt";
    PathExpander expander(
        [&] {
            ++folderCalls;
            return live;
        },
        [&] { return current; });

    EXPECT_EQ(folderCalls, 0);
    EXPECT_EQ(expander.expand("plain.txt"), "plain.txt");
    EXPECT_EQ(folderCalls, 1);
    live.srcDir = "/moved";  // too late: the first values stay
    EXPECT_EQ(expander.expand("<SrcDir>\\a"), "/games/demo\\a");
    EXPECT_EQ(expander.expand("<File>"), "first.txt");
    current = "second.txt";
    EXPECT_EQ(expander.expand("<File>"), "second.txt");
    EXPECT_EQ(folderCalls, 1);
}
