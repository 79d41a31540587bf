#include "shell/host_path.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "files_test_util.h"
#include "shell/path_macros.h"

using namespace kvr::shell;

TEST(HostPath, MapsDrivesSeparatorsAndCase) {
    files_test::TempDir dir;
    dir.write("game/Images/Logo.BMP", "logo");
    dir.write("game/sounds/intro.wav", "wav");
    dir.write("game/Data/both", "upper");
    dir.write("game/data/both", "lower");
    dir.write("cd/VIDEO/Intro.avi", "video");
    const std::string game = dir.at("game");

    HostPathContext context;
    context.drives.set('C', game);
    context.drives.set('d', dir.at("cd"));
    context.currentFolder = game;

    struct Case {
        std::string path;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"C:\\Images\\Logo.BMP", game + "/Images/Logo.BMP"},
        {"c:\\IMAGES\\logo.bmp", game + "/Images/Logo.BMP"},
        {"C:/images//logo.bmp", game + "/Images/Logo.BMP"},
        {"C:images\\logo.bmp", game + "/Images/Logo.BMP"},
        {"D:\\video\\INTRO.AVI", dir.at("cd") + "/VIDEO/Intro.avi"},
        // A name that exists exactly is used even when another case also exists.
        {"C:\\data\\both", game + "/data/both"},
        {"C:\\Data\\both", game + "/Data/both"},
        // Nothing matches: the rest is kept as written (a file about to be created).
        {"C:\\Saves\\Slot1.sav", game + "/Saves/Slot1.sav"},
        {"C:\\sounds\\New.wav", game + "/sounds/New.wav"},
        // ".." never climbs above a drive's folder.
        {"C:\\..\\..\\sounds\\INTRO.wav", game + "/sounds/intro.wav"},
        {"C:\\Images\\..\\sounds\\.\\intro.WAV", game + "/sounds/intro.wav"},
        {"C:\\", game},
        // Relative names start at the current folder.
        {"images\\logo.bmp", game + "/Images/Logo.BMP"},
        {"..\\cd\\video\\intro.avi", dir.at("cd") + "/VIDEO/Intro.avi"},
        // Host folders from the macros, with Windows separators behind them.
        {game + "\\IMAGES\\logo.bmp", game + "/Images/Logo.BMP"},
        {dir.path() + "/GAME\\images\\logo.bmp", game + "/Images/Logo.BMP"},
        // Unmapped drives and empty names give nothing.
        {"E:\\setup.exe", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(toHostPath(c.path, context), c.expected) << c.path;
}

TEST(HostPath, ExpandedMacrosResolveOnTheHost) {
    files_test::TempDir dir;
    dir.write("Game/GAME.EXE", "MZ");
    dir.write("Game/Images/a.bmp", "bmp");
    dir.write("disc/Video/intro.avi", "avi");
    dir.write("private/Logo.gif", "gif");

    DriveTable drives;
    ApplicationFolders folders =
        projectFolders(dir.at("Game/GAME.EXE"), drives, dir.at("disc"), "/tmp", dir.at("private"));
    EXPECT_EQ(folders.srcDir, dir.at("Game"));
    EXPECT_EQ(folders.srcDrive, "C:");
    EXPECT_EQ(folders.cdDrive, "D:");
    HostPathContext context{drives, ""};

    auto resolve = [&](const char* text) {
        return toHostPath(ExpandPath(text, folders, ""), context);
    };
    EXPECT_EQ(resolve("<SrcDir>\\images\\A.BMP"), dir.at("Game/Images/a.bmp"));
    EXPECT_EQ(resolve("<SrcDir>Images\\a.bmp"), dir.at("Game/Images/a.bmp"));
    EXPECT_EQ(resolve("<SrcDrive>\\IMAGES\\a.bmp"), dir.at("Game/Images/a.bmp"));
    EXPECT_EQ(resolve("<CD>\\VIDEO\\Intro.avi"), dir.at("disc/Video/intro.avi"));
    EXPECT_EQ(resolve("<Embedded>\\logo.GIF"), dir.at("private/Logo.gif"));
    EXPECT_EQ(resolve("<Temp>\\x"), "/tmp/x");

    // Without --cd, "<CD>" is empty and the name is rooted nowhere useful.
    DriveTable noCd;
    ApplicationFolders plain =
        projectFolders(dir.at("Game/GAME.EXE"), noCd, std::nullopt, "/tmp", "/p");
    EXPECT_EQ(plain.cdDrive, "");
    EXPECT_EQ(ExpandPath("<CD>Video\\intro.avi", plain, ""), "\\Video\\intro.avi");

    // An explicit --drive C= wins over the project's folder; --cd takes the next free letter.
    DriveTable mapped;
    EXPECT_EQ(mapped.addOption("C=" + dir.at("disc")), "");
    EXPECT_EQ(mapped.addOption("d:=" + dir.path()), "");
    ApplicationFolders withDrives =
        projectFolders(dir.at("Game/GAME.EXE"), mapped, dir.at("disc"), "/tmp", "/p");
    EXPECT_EQ(*mapped.find('C'), dir.at("disc"));
    EXPECT_EQ(withDrives.cdDrive, "E:");
}

TEST(DriveTable, OptionParsing) {
    DriveTable drives;
    EXPECT_NE(drives.addOption("D"), "");
    EXPECT_NE(drives.addOption("=/x"), "");
    EXPECT_NE(drives.addOption("DD=/x"), "");
    EXPECT_NE(drives.addOption("1=/x"), "");
    EXPECT_NE(drives.addOption("D="), "");
    EXPECT_FALSE(drives.has('D'));
    EXPECT_EQ(drives.addOption("x=/mnt/stuff/"), "");
    ASSERT_TRUE(drives.find('X'));
    EXPECT_EQ(*drives.find('X'), "/mnt/stuff");
    EXPECT_EQ(drives.addOption("Y=relative"), "");
    EXPECT_EQ(drives.find('Y')->front(), '/');  // made absolute
    EXPECT_EQ(drives.firstFree('X'), 'Z');
}
