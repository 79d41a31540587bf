// The window, application, file, folder, clipboard and saved-variable commands on a small
// project, with the player around the pages faked, and the text rules they share.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "audio/song_list.h"
#include "harness.h"
#include "platform/services.h"
#include "platform/settings_store.h"
#include "presentation/application_host.h"
#include "presentation/commands/file_rules.h"
#include "presentation/commands/window_rules.h"

using namespace kvr;
using namespace kvr::presentation;
using namespace kvr::presentation::commands;
using kvr::presentation::testing::Harness;
namespace fs = std::filesystem;

namespace {

// Stands in for the player around the pages: each call is recorded as one text line, so a test
// compares the whole sequence of window and launch requests at once.
struct FakeApplication : ApplicationHost {
    std::vector<std::string> calls;
    void minimise() override { calls.push_back("minimise"); }
    void restore() override { calls.push_back("restore"); }
    void moveWindow(int x, int y) override {
        calls.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    }
    void resizeClient(int w, int h) override {
        calls.push_back("resize " + std::to_string(w) + "," + std::to_string(h));
    }
    void centreWindow() override { calls.push_back("centre"); }
    void setTopmost(bool on) override { calls.push_back(on ? "topmost" : "normal"); }
    void openProject(const std::string& path, const std::string& page) override {
        calls.push_back("open " + path + " | " + page);
    }
    // The mode and both strings go into the record; the fake always returns 7.
    int launch(const std::string& target, const std::string& parameters, int mode) override {
        calls.push_back("launch " + std::to_string(mode) + " " + target + " | " + parameters);
        return 7;
    }
};

// Dialog fake: one optional path answers open, save and folder dialogs alike, and an empty
// optional plays the part of the user cancelling.
struct FakeDialogs : platform::Dialogs {
    std::optional<std::string> path;
    std::optional<uint32_t> colour;
    std::vector<platform::FileDialogRequest> requests;
    std::vector<std::string> folderRoots;
    // Open and save both keep the request, so a test can check the filters and file name the
    // command built.
    std::optional<std::string> openFile(const platform::FileDialogRequest& r) override {
        requests.push_back(r);
        return path;
    }
    std::optional<std::string> saveFile(const platform::FileDialogRequest& r) override {
        requests.push_back(r);
        return path;
    }
    // Only the root is recorded; the caption is ignored.
    std::optional<std::string> chooseFolder(const std::string&, const std::string& root) override {
        folderRoots.push_back(root);
        return path;
    }
    // The starting colour is ignored; an empty colour plays a cancelled picker.
    std::optional<uint32_t> chooseColour(uint32_t) override { return colour; }
};

// Fixture: one page holding the result text objects the commands write into, plus fakes for every
// service the commands reach.
struct WindowFileCommands : ::testing::Test {
    Harness h;
    FakeApplication app;
    FakeDialogs dialogs;
    platform::MemoryClipboard clipboard;
    platform::MemorySettingsStore settings;
    // Plays the player's current file: the two lambdas in SetUp read and write this string, so
    // tests can check what the dialogs set.
    std::string currentFile;
    fs::path temp;

    void SetUp() override {
        // One folder per process and test: ctest runs the tests of this file side by side.
        temp = fs::temp_directory_path() /
               ("kvr_cmds_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clearing first means files left by an earlier run with the same folder name cannot
        // change the results.
        fs::remove_all(temp);
        fs::create_directories(temp);
        h.project.settings.title = "Boxes";
        document::Page& page = h.addPage("Main");
        Harness::add(page, KIND_TEXT, "CBK_OpenFile", {0, 0, 50, 10});
        Harness::add(page, KIND_TEXT, "CBK_ReturnVal", {0, 20, 50, 30});
        Harness::add(page, KIND_APPLICATION_WINDOW, "App", {0, 40, 50, 60});
        Harness::add(page, KIND_RECTANGLE, "Box", {60, 40, 90, 60});
        // The services are swapped in between make and start, so start already runs with the fakes
        // in place.
        h.make();
        PresenterServices& s = h.presenter->services();
        s.application = &app;
        s.dialogs = &dialogs;
        s.clipboard = &clipboard;
        s.settings = &settings;
        s.currentFile = [this] { return currentFile; };
        s.setCurrentFile = [this](const std::string& path) { currentFile = path; };
        h.presenter->start();
    }
    void TearDown() override { fs::remove_all(temp); }
    // Text of the newest message box; at least one box must have been shown, since back on an
    // empty list is undefined.
    const std::string& lastBox() { return h.messages.entries().back().request.text; }
    // Dereferences the lookup without a check, so the name must be one of the objects added in
    // SetUp.
    document::ObjectRecord& object(const std::string& name) {
        return *Stage::findObjectOnPage(h.project.pages[0], name, false);
    }
};

}  // namespace

TEST(WindowRules, ValueTextNewWindowAndKeywords) {
    // The number text always ends in a blank; large values come out in exponent form, as 1e20
    // shows.
    EXPECT_EQ(valueWithBlank(6), "6 ");
    EXPECT_EQ(valueWithBlank(-2), "-2 ");
    EXPECT_EQ(valueWithBlank(1.5), "1.5 ");
    EXPECT_EQ(valueWithBlank(1e20), "1e+20 ");
    // A request must begin exactly with the upper-case word and be followed by the end or a comma;
    // "NEW_WINDOWS", lower case and a leading blank are all refused.
    for (const char* yes : {"NEW_WINDOW", "NEW_WINDOW,", "NEW_WINDOW,Intro,x"})
        EXPECT_TRUE(isNewWindowRequest(yes)) << yes;
    for (const char* no : {"NEW_WINDOWS", "new_window", "", "NEW_WINDO", " NEW_WINDOW"})
        EXPECT_FALSE(isNewWindowRequest(no)) << no;
    EXPECT_EQ(sysCommandKeyword("movewindow"), SysKeyword::MoveWindow);
    EXPECT_EQ(sysCommandKeyword("centerwindow"), SysKeyword::CentreWindow);
    EXPECT_EQ(sysCommandKeyword("notalwaysontop"), SysKeyword::NotAlwaysOnTop);
    EXPECT_EQ(sysCommandKeyword("copyfile"), SysKeyword::CopyFile);
    // Only a single keyword is recognised; a comma-joined pair is no keyword at all.
    EXPECT_EQ(sysCommandKeyword("movewindow,resizewindow"), SysKeyword::None);
    // Truncates toward zero, saturates at INT32_MAX for 1e30 and turns not-a-number into 0.
    EXPECT_EQ(clampToInt(3.9), 3);
    EXPECT_EQ(clampToInt(-3.9), -3);
    EXPECT_EQ(clampToInt(1e30), INT32_MAX);
    EXPECT_EQ(clampToInt(std::nan("")), 0);
}

TEST(FileRules, DialogFilters) {
    using Filters = std::vector<std::pair<std::string, std::string>>;
    struct Case {
        const char* text;
        Filters filters;
    };
    // Filters are read as name|pattern pairs: the closing "||" is optional, a trailing name
    // without its pattern is dropped, and a pair with an empty name yields nothing.
    const Case cases[] = {
        {"Text files|*.txt||", {{"Text files", "*.txt"}}},
        {"Text|*.txt;*.log|All|*.*||", {{"Text", "*.txt;*.log"}, {"All", "*.*"}}},
        {"Text|*.txt|All|*.*", {{"Text", "*.txt"}, {"All", "*.*"}}},  // no closing "||"
        {"*.txt", {}},                                                // no "|" at all
        {"Text|*.txt|Odd", {{"Text", "*.txt"}}},                      // odd count
        {"|*.txt||", {}},
        {"", {}},
        {"||||", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(dialogFilters(c.text), c.filters) << c.text;
}

TEST(FileRules, PathsColoursExtensionsAndSavedValues) {
    EXPECT_EQ(splitChosenPath("C:\\Docs\\a.txt").folder, "C:\\Docs\\");
    EXPECT_EQ(splitChosenPath("C:\\Docs\\a.txt").name, "a.txt");
    EXPECT_EQ(splitChosenPath("/home/u/b.kvp").folder, "/home/u/");
    EXPECT_EQ(splitChosenPath("\\a.txt").name, "");  // a separator only at the start
    EXPECT_EQ(splitChosenPath("a.txt").folder, "");
    // Channels are written low byte first: 0x11, 0x22, 0x33 give "17,34,51".
    EXPECT_EQ(colourText(0x00332211), "17,34,51");

    EXPECT_TRUE(songFileMatches("a.MP3", kDefaultSongExtensions));
    EXPECT_TRUE(songFileMatches("a.p3", kDefaultSongExtensions));  // a substring of "mp3"
    EXPECT_FALSE(songFileMatches("a.txt", kDefaultSongExtensions));
    EXPECT_FALSE(songFileMatches("README", kDefaultSongExtensions));
    EXPECT_FALSE(songFileMatches(".mp3", kDefaultSongExtensions));  // a leading dot only
    // The wildcard lists accept any name, even one without a dot.
    EXPECT_TRUE(songFileMatches("README", "*.*"));
    EXPECT_TRUE(songFileMatches("x.y", "*"));

    // Saved values keep their kind: text read as a number gives 0 and a number read as text gives
    // "", as does a missing value.
    EXPECT_EQ(loadedNumber(savedNumber(-5)), -5);
    EXPECT_EQ(loadedNumber(savedText("12")), 0);  // a string value is not a number
    EXPECT_EQ(loadedText(savedText("12")), "12");
    EXPECT_EQ(loadedText(savedNumber(3)), "");
    EXPECT_EQ(loadedNumber(std::nullopt), 0);
    // A raw string too large for an int reads as 0.
    EXPECT_EQ(loadedNumber(std::string("99999999999")), 0);

    script::VariableStore vars;
    vars.setNumber("i", 3);
    // The index variable is replaced by its value, and a $ after the bracket moves before it, so
    // "s[i]$" with i = 3 becomes "s$[3]".
    EXPECT_EQ(loadTargetName(vars, "s$[i]"), "s$[3]");
    EXPECT_EQ(loadTargetName(vars, "s[i]$"), "s$[3]");
    EXPECT_EQ(loadTargetName(vars, "s$[7]"), "s$[7]");
    EXPECT_EQ(loadTargetName(vars, "name$"), "name$");
    EXPECT_EQ(loadTargetName(vars, "s$[i"), "s$[i");  // not well formed: kept
}

TEST_F(WindowFileCommands, MessageShowsTheArgumentOrItsValue) {
    h.evaluator.variables().setText("who$", "Ann");
    struct Case {
        const char* line;
        const char* text;
    };
    // An expression shows as "expression : value " with the blank from valueWithBlank; a text
    // variable shows its text alone; an empty second argument leaves the first argument's value as
    // the whole text.
    const Case cases[] = {
        {"Message(\"Total\",\"2*3\")", "Total\n2*3 : 6 "},
        {"Message(\"Hello\",\"who$\")", "Hello\nAnn"},
        {"Message(\"Half\",\"1/2\")", "Half\n1/2 : 0.5 "},
        {"Message(\"who$\",\"\")", "Ann"},
    };
    for (const Case& c : cases) {
        h.run(c.line);
        ASSERT_FALSE(h.messages.entries().empty()) << c.line;
        EXPECT_EQ(lastBox(), c.text) << c.line;
        // Each box carries the project title as its caption and the warning icon.
        EXPECT_EQ(h.messages.entries().back().request.caption, "Boxes");
        EXPECT_EQ(h.messages.entries().back().request.icon, platform::Icon::Warning);
    }
}

TEST_F(WindowFileCommands, WindowCommandsReachTheApplication) {
    // The move arguments are evaluated, so "10,2*10" moves to 10,20; "," resizes to 0,0; shutdown
    // and the empty keyword add no call, so the expected list ends at "normal".
    h.run(
        "Minimize()\nRestore()\nSysCommand(\"MoveWindow\",\"10,2*10\")\n"
        "SysCommand(\"resizewindow\",\"640,0\")\nSysCommand(\"resizewindow\",\",\")\n"
        "SysCommand(\"centerwindow\",\"\")\nSysCommand(\"alwaysontop\",\"\")\n"
        "SysCommand(\"notalwaysontop\",\"\")\nSysCommand(\"shutdown\",\"\")\n"
        "SysCommand(\"\",\"1,2\")");
    EXPECT_EQ(app.calls,
              (std::vector<std::string>{"minimise", "restore", "move 10,20", "resize 640,0",
                                        "resize 0,0", "centre", "topmost", "normal"}));
    // Exit sets the harness flag, and the assignment on the next line must not run.
    h.run("Exit()\nafter=1");
    EXPECT_TRUE(h.exited);
    EXPECT_EQ(h.number("after"), -12345);  // the run ended with Exit
}

TEST_F(WindowFileCommands, RunKvpOpensHereOrInANewWindow) {
    // An empty project name fails the run, skips the rest of the script and asks the application
    // for nothing.
    EXPECT_FALSE(h.run("RunKVP(\"\",\"\")\nafter=1"));  // an empty name ends the run
    EXPECT_EQ(h.number("after"), -12345);
    EXPECT_TRUE(app.calls.empty());

    // A new-window request launches the project in mode 5 with the parameters passed unchanged;
    // the result variable and its text object both read 0, and the script carries on.
    h.run("RunKVP(\"other.kvp\",\"NEW_WINDOW,Intro\")\nafter=2");
    EXPECT_EQ(app.calls.back(), "launch 5 other.kvp | NEW_WINDOW,Intro");
    EXPECT_EQ(h.number("CBK_ReturnVal"), 0);
    EXPECT_EQ(object("CBK_ReturnVal").text, "0");
    EXPECT_EQ(h.number("after"), 2);  // the script goes on

    // "NEW_WINDOWS" is not a new-window request, so it goes to openProject as a page name, and the
    // run stops there, leaving after at 2.
    h.run("RunKVP(\"other.kvp\",\"NEW_WINDOWS\")\nafter=3");
    EXPECT_EQ(app.calls.back(), "open other.kvp | NEW_WINDOWS");  // a page of that name
    EXPECT_EQ(h.number("after"), 2);
}

TEST_F(WindowFileCommands, CopyFileMakesFoldersAndReportsFailures) {
    std::ofstream(temp / "src.txt") << "data";
    const std::string to = (temp / "a" / "b" / "copy.txt").string();
    // The missing folders a/b are created on the way to the destination.
    h.run("SysCommand(\"copyfile\",\"" + (temp / "src.txt").string() + "," + to + "\")");
    std::ifstream in(to);
    std::string copied;
    in >> copied;
    EXPECT_EQ(copied, "data");
    // The count taken before the failing copy proves exactly one new box appears, naming the
    // destination.
    const size_t boxes = h.messages.entries().size();
    h.run("SysCommand(\"copyfile\",\"" + (temp / "missing.txt").string() + "," + to + "\")");
    ASSERT_EQ(h.messages.entries().size(), boxes + 1);
    EXPECT_EQ(lastBox(), "Can't copy\n" + to);
}

TEST_F(WindowFileCommands, InstallFontOfAMissingOrBadFileSaysSo) {
    // A missing file and a file that is not a font give the same message, with a blank before the
    // line break.
    h.run("InstallFont(\"" + (temp / "none.ttf").string() + "\")");
    EXPECT_EQ(lastBox(), "Error, Cannot create Font resource \n" + (temp / "none.ttf").string());
    std::ofstream(temp / "bad.ttf") << "not a font";
    h.run("InstallFont(\"" + (temp / "bad.ttf").string() + "\")");
    EXPECT_EQ(lastBox(), "Error, Cannot create Font resource \n" + (temp / "bad.ttf").string());
}

TEST_F(WindowFileCommands, FileDialogsSetTheirVariablesAndTheCurrentFile) {
    // Before any dialog the match result is -1; after one, ".TXT" matches "a.txt" regardless of
    // case and gives 1, while ".doc" gives 0.
    h.run("FileString(\".TXT\",\"found\")");
    EXPECT_EQ(h.number("found"), -1);  // no file chosen yet

    dialogs.path = "C:\\Docs\\a.txt";
    // The filter text becomes one filter and the second argument the suggested name; the chosen
    // path is then split into OpenFile$, CBK_OpenFile and CBK_OpenDir, copied into the
    // CBK_OpenFile object and made the current file.
    h.run("OpenFile(\"Text files|*.txt||\",\"*.txt\")");
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].filters.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].fileName, "*.txt");
    EXPECT_EQ(h.text("OpenFile$"), "C:\\Docs\\a.txt");
    EXPECT_EQ(h.text("CBK_OpenFile"), "a.txt");
    EXPECT_EQ(h.text("CBK_OpenDir"), "C:\\Docs\\");
    EXPECT_EQ(object("CBK_OpenFile").text, "a.txt");
    EXPECT_EQ(currentFile, "C:\\Docs\\a.txt");
    h.run("FileString(\".TXT\",\"found\")\nFileString(\".doc\",\"other\")");
    EXPECT_EQ(h.number("found"), 1);
    EXPECT_EQ(h.number("other"), 0);

    // A cancel keeps the variables and the current file but empties the result objects; a bad
    // filter gives the dialog no filters.
    dialogs.path.reset();
    h.run("SaveFile(\"odd|\",\"\")");
    EXPECT_TRUE(dialogs.requests.back().filters.empty());
    EXPECT_EQ(h.text("CBK_OpenFile"), "a.txt");
    EXPECT_EQ(object("CBK_OpenFile").text, "");
    EXPECT_EQ(currentFile, "C:\\Docs\\a.txt");
}

TEST_F(WindowFileCommands, FolderAndColourDialogsEmptyTheirResultOnCancel) {
    // The chosen folder comes back without its trailing separator.
    dialogs.path = temp.string() + "/";
    h.run("BrowseForFolder(\"Pick\",\"\")");
    EXPECT_EQ(h.text("CBK_OpenDir"), temp.string());  // no trailing separator
    dialogs.path.reset();
    // The second argument is passed as the dialog's root; a cancel empties CBK_OpenDir.
    h.run("BrowseForFolder(\"Pick\",\"" + temp.string() + "\")");
    EXPECT_EQ(dialogs.folderRoots.back(), temp.string());
    EXPECT_EQ(h.text("CBK_OpenDir"), "");
    dialogs.path = "/somewhere";
    const size_t opened = dialogs.folderRoots.size();
    // A root that is not an existing folder opens no dialog, even though the fake would answer,
    // and still empties the result.
    h.run("BrowseForFolder(\"Pick\",\"" + (temp / "missing").string() + "\")");
    EXPECT_EQ(dialogs.folderRoots.size(), opened);  // a root that is no folder: no dialog
    EXPECT_EQ(h.text("CBK_OpenDir"), "");

    dialogs.colour = 0x00FF8001;
    // The picked colour is written low byte first, as in colourText: 0x00FF8001 becomes
    // "1,128,255"; a cancel empties the variable.
    h.run("ColorPicker()");
    EXPECT_EQ(h.text("CBK_SelColor"), "1,128,255");
    dialogs.colour.reset();
    h.run("ColorPicker()");
    EXPECT_EQ(h.text("CBK_SelColor"), "");
}

TEST_F(WindowFileCommands, FileExistAndSearchForFiles) {
    fs::create_directories(temp / "music" / "sub");
    fs::create_directories(temp / "music" / "empty");
    for (const char* name :
         {"music/b.mp3", "music/a.OGG", "music/notes.txt", "music/sub/c.wma", "music/README"})
        std::ofstream(temp / name) << "x";
    // Both a file and a folder give 1; a missing path and a name of 300 characters give 0.
    h.run("FileExist(\"" + (temp / "music" / "b.mp3").string() + "\",\"e1\")\n" + "FileExist(\"" +
          (temp / "music").string() + "\",\"e2\")\n" + "FileExist(\"" + (temp / "none").string() +
          "\",\"e3\")\n" + "FileExist(\"/" + std::string(300, 'a') + "\",\"e4\")");
    EXPECT_EQ(h.number("e1"), 1);
    EXPECT_EQ(h.number("e2"), 1);  // a folder counts
    EXPECT_EQ(h.number("e3"), 0);
    EXPECT_EQ(h.number("e4"), 0);

    const std::string music = (temp / "music").string();
    // An empty pattern uses the default song extensions: the search goes into sub, leaves out
    // notes.txt and README regardless of case rules, and lists a.OGG, b.mp3, sub/c.wma in that
    // order.
    h.run("SearchForFiles(\"" + music + "\",\"\")");
    EXPECT_EQ(h.presenter->songList().entries(),
              (std::vector<std::string>{music + "/a.OGG", music + "/b.mp3", music + "/sub/c.wma"}));
    h.run("SearchForFiles(\"" + music + "\",\"*.*\")");
    // "*.*" takes all five files; the empty folder adds no entry.
    EXPECT_EQ(h.presenter->songList().entries().size(), 5u);
    h.run("SearchForFiles(\"" + (temp / "none").string() + "\",\"*.*\")");
    // Searching a missing folder still replaces the list, leaving it empty.
    EXPECT_TRUE(h.presenter->songList().entries().empty());
}

TEST_F(WindowFileCommands, SavedVariablesRoundTripThroughTheSettingsFiles) {
    platform::IniSettingsStore store(temp / "settings", nullptr);
    h.presenter->services().settings = &store;
    h.project.settings.settingsSection = "My Game";
    // Quotes, an equals sign and a line break must survive the file round trip unchanged.
    h.evaluator.variables().setText("name$", "Ann \"the\" = 1\n");
    const std::string longKey(10000, 'k');
    // The keys cover an empty name, a path-like name, a 10000-character name and a value left
    // empty.
    h.run(
        "SaveVariable(\"score\",\"3.9\")\nSaveVariable(\"who\",\"name$\")\n"
        "SaveVariable(\"\",\"5\")\nSaveVariable(\"../../escape/x\",\"8\")\n"
        "SaveVariable(\"" +
        longKey + "\",\"9\")\nSaveVariable(\"skip\",\"\")");
    // Everything stays in the section's own file.
    std::vector<std::string> files;
    // Walking the whole settings folder shows the path-like key created no folders and every key
    // went into the one file named after the section.
    for (const auto& entry : fs::recursive_directory_iterator(temp / "settings"))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"My Game.ini"});

    // A fresh store on the same folder proves the values were written to disk rather than kept in
    // memory.
    platform::IniSettingsStore reread(temp / "settings", nullptr);
    h.presenter->services().settings = &reread;
    h.run(
        "LoadVariable(\"score\",\"s\")\nLoadVariable(\"who\",\"w$\")\n"
        "LoadVariable(\"who\",\"wn\")\nLoadVariable(\"score\",\"sn$\")\n"
        "LoadVariable(\"\",\"d\")\nLoadVariable(\"../../escape/x\",\"e\")\n"
        "LoadVariable(\"" +
        longKey +
        "\",\"l\")\nLoadVariable(\"never\",\"n\")\n"
        "LoadVariable(\"never\",\"n$\")\ni=2\nLoadVariable(\"who\",\"arr[i]$\")");
    // "3.9" saved as a number loads back as 3.
    EXPECT_EQ(h.number("s"), 3);
    EXPECT_EQ(h.text("w$"), "Ann \"the\" = 1\n");
    EXPECT_EQ(h.number("wn"), 0);  // a string value read as a number
    EXPECT_EQ(h.text("sn$"), "");
    EXPECT_EQ(h.number("d"), 5);
    EXPECT_EQ(h.number("e"), 8);
    EXPECT_EQ(h.number("l"), 9);
    EXPECT_EQ(h.number("n"), 0);
    EXPECT_EQ(h.text("n$"), "");
    EXPECT_EQ(h.text("arr$[2]"), "Ann \"the\" = 1\n");
    // The empty value was never saved, so the key is absent from the section.
    EXPECT_FALSE(reread.getString("My Game", "skip"));
}

TEST_F(WindowFileCommands, ClipboardSendsAndReceives) {
    // With nothing on the clipboard the target variable keeps the value it had before.
    h.run("Clipboard(\"in\",\"got\")");  // an empty clipboard assigns nothing
    EXPECT_EQ(h.number("got"), -12345);
    // The action word is trimmed and read regardless of case; the number 2.7 is sent as "2".
    h.run("Clipboard(\" SEND \",\"2.7\")");
    EXPECT_EQ(clipboard.text(), "2");
    h.evaluator.variables().setText("t$", "12.5 apples");
    h.run("Clipboard(\"send\",\"t$\")\nClipboard(\"get\",\"n\")\nClipboard(\"get\",\"s$\")");
    EXPECT_EQ(clipboard.text(), "12.5 apples");
    // Getting into a number variable reads the leading 12.5 of "12.5 apples", while the text
    // variable takes the whole string.
    EXPECT_EQ(h.number("n"), 12.5);
    EXPECT_EQ(h.text("s$"), "12.5 apples");
    // A missing action or a missing value leaves the clipboard as it was.
    h.run("Clipboard(\"\",\"n\")\nClipboard(\"send\",\"\")");  // missing arguments: nothing
    EXPECT_EQ(clipboard.text(), "12.5 apples");
}
