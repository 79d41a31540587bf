// The per-user settings store: named sections of text values (window positions, saved
// variables, the default font).
//
// On disk each section is one INI file under $XDG_CONFIG_HOME/Tolmarin/Korvander Player/.
// Every change is written at once and atomically (temporary file, fsync, rename), after the
// file is read again so that values another copy of the player wrote meanwhile are kept.
// A file that cannot be parsed is renamed aside (never overwritten) and the user is told once.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/message_box.h"

namespace kvr::platform {

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual std::optional<std::string> getString(const std::string& section,
                                                 const std::string& key) = 0;
    // Returns false when the value could not be stored on disk (it is kept for this run).
    virtual bool setString(const std::string& section, const std::string& key,
                           const std::string& value) = 0;
    virtual bool remove(const std::string& section, const std::string& key) = 0;
    // Keys of a section in the order they were first stored.
    virtual std::vector<std::string> keys(const std::string& section) = 0;

    // Integers are stored as decimal text; a missing or non-numeric value gives `fallback`.
    int getInt(const std::string& section, const std::string& key, int fallback);
    bool setInt(const std::string& section, const std::string& key, int value);
};

// Keeps everything in memory (tests, and a fallback when no folder can be used).
class MemorySettingsStore : public SettingsStore {
public:
    std::optional<std::string> getString(const std::string& section,
                                         const std::string& key) override;
    bool setString(const std::string& section, const std::string& key,
                   const std::string& value) override;
    bool remove(const std::string& section, const std::string& key) override;
    std::vector<std::string> keys(const std::string& section) override;

private:
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> sections_;
};

class IniSettingsStore : public SettingsStore {
public:
    // `folder` is created (0700) when first written; `messages` hears about unreadable files.
    IniSettingsStore(std::filesystem::path folder, MessageSink* messages);

    // $XDG_CONFIG_HOME (else ~/.config) / "Tolmarin" / "Korvander Player".
    static std::filesystem::path defaultFolder();
    // The file of a section: its name with every character outside letters, digits, blank,
    // '-', '_' and '.' (and a leading '.') written as %XX, plus ".ini".
    std::filesystem::path fileFor(const std::string& section) const;

    std::optional<std::string> getString(const std::string& section,
                                         const std::string& key) override;
    bool setString(const std::string& section, const std::string& key,
                   const std::string& value) override;
    bool remove(const std::string& section, const std::string& key) override;
    std::vector<std::string> keys(const std::string& section) override;

private:
    using Entries = std::vector<std::pair<std::string, std::string>>;
    struct Section {
        Entries entries;
        bool loaded = false;
        bool readOnly = false;  // the file exists but cannot be read: never write over it
    };
    Section& load(const std::string& name, bool fresh);
    bool write(const std::string& name, Section& section);
    void report(const std::string& text);

    std::filesystem::path folder_;
    MessageSink* messages_;
    std::map<std::string, Section> sections_;
};

// The INI text of one section and its parser, shared with the tests.
std::string formatIni(const std::string& section,
                      const std::vector<std::pair<std::string, std::string>>& entries);
// Returns false (with the 1-based line in `badLine`) when the text is not a valid section file;
// the entries that could be read are still returned.
bool parseIni(const std::string& text, std::vector<std::pair<std::string, std::string>>& entries,
              int& badLine);

}  // namespace kvr::platform
