/*
 * Checks how withDriveSettings merges stored drive settings into command-line options, and how
 * applyDriveMappings then fills a DriveTable. Stored values are trimmed and blank list items are
 * dropped. Command-line values take precedence, malformed mappings come back as messages, and a
 * null or empty store adds nothing.
 */
#include "shell/drive_options.h"

#include <gtest/gtest.h>

#include "platform/settings_store.h"

using namespace kvr::shell;

TEST(DriveOptions, CommandLineWinsOverTheSettings) {
    kvr::platform::MemorySettingsStore settings;
    settings.setString(kDriveSettingsSection, kCdFolderKey, " /media/disc ");
    settings.setString(kDriveSettingsSection, kDrivesKey, "E=/srv/e; ;F=/srv/f;bad");

    DriveOptions fromSettings = withDriveSettings({}, &settings);
    EXPECT_EQ(fromSettings.cdFolder, "/media/disc");
    // Splitting keeps the malformed "bad" item; it is refused only when the mappings are applied.
    EXPECT_EQ(fromSettings.drives, (std::vector<std::string>{"E=/srv/e", "F=/srv/f", "bad"}));

    DriveOptions commandLine{std::string("/rip"), {"E=/mine"}};
    DriveOptions merged = withDriveSettings(commandLine, &settings);
    EXPECT_EQ(merged.cdFolder, "/rip");
    DriveTable table;
    std::vector<std::string> refused = applyDriveMappings(merged, table);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0], "bad: expected X=DIR, for example D=/media/cdrom");
    ASSERT_NE(table.find('E'), nullptr);
    EXPECT_EQ(*table.find('E'), "/mine");  // the command line's entry comes last
    EXPECT_EQ(*table.find('F'), "/srv/f");

    // A null store leaves the options exactly as given.
    EXPECT_EQ(withDriveSettings(commandLine, nullptr).drives, commandLine.drives);
    kvr::platform::MemorySettingsStore empty;
    EXPECT_FALSE(withDriveSettings({}, &empty).cdFolder.has_value());
}
