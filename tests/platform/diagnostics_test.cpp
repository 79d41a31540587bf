// Diagnostics: each kind and subject once per run, in the event log and in the windowed player's
// file, which appears only when there is something to say and never stops the player.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/diagnostics_file.h"
#include "platform/event_log.h"

namespace fs = std::filesystem;
using namespace kvr::platform;

namespace {

// The destructor gives the owner full rights back first: one test makes the folder read-only,
// which would stop remove_all from deleting inside it.
struct Folder {
    fs::path path;
    Folder() {
        std::string tmpl = (fs::temp_directory_path() / "kvr-diag-XXXXXX").string();
        path = ::mkdtemp(tmpl.data());
    }
    ~Folder() {
        std::error_code ec;
        fs::permissions(path, fs::perms::owner_all, ec);
        fs::remove_all(path, ec);
    }
};

std::string readAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Splits text into lines without their newline characters.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

}  // namespace

TEST(Diagnostics, EachKindAndSubjectIsReportedOnce) {
    char* buffer = nullptr;
    size_t size = 0;
    // open_memstream gives a FILE that writes into a growing buffer; buffer and size are valid
    // after fclose, and the buffer must be freed.
    std::FILE* out = ::open_memstream(&buffer, &size);
    std::vector<std::string> sunk;
    {
        EventLog log(out);
        log.setDiagnosticSink([&](const std::string& kind, const std::string& subject,
                                  const std::string&) { sunk.push_back(kind + " " + subject); });
        log.diagnostic(kDiagnosticMissingFile, "C:\\intro.wav", "not there");
        // The same kind and subject as before are dropped from both the log and the sink, even
        // though the detail differs.
        log.diagnostic(kDiagnosticMissingFile, "C:\\intro.wav", "not there again");
        // A different kind with the same subject counts as new.
        log.diagnostic(kDiagnosticRefused, "C:\\intro.wav", "another kind, same subject");
        log.diagnostic(kDiagnosticFont, "Arial", "'Arial' is not installed");
    }
    std::fclose(out);
    const std::vector<std::string> logged = lines(std::string(buffer, size));
    std::free(buffer);
    ASSERT_EQ(logged.size(), 3u);
    // The backslash in the subject is escaped in the JSON line.
    EXPECT_EQ(logged[0],
              R"({"t":0,"event":"diagnostic","kind":"missing_file","subject":"C:\\intro.wav",)"
              R"("detail":"not there"})");
    EXPECT_EQ(sunk, (std::vector<std::string>{"missing_file C:\\intro.wav", "refused C:\\intro.wav",
                                              "font Arial"}));
}

TEST(Diagnostics, TheSinkHearsThemWhenTheEventLogIsOff) {
    EventLog log;  // a windowed player without --log
    int heard = 0;
    log.setDiagnosticSink([&](const std::string&, const std::string&, const std::string&) {
        ++heard;
    });
    // Every subject is new, so only the cap on remembered pairs holds them back.
    for (int i = 0; i < 1500; ++i) log.diagnostic(kDiagnosticMissingFile, std::to_string(i), "");
    EXPECT_EQ(heard, 1000);  // a script naming endless new files does not grow the list forever
}

TEST(DiagnosticsFile, CreatedAtTheFirstLineWithTheRunsHeading) {
    Folder folder;
    const fs::path file = folder.path / "state" / "kvrplayer" / "kvrplayer.log";
    {
        DiagnosticsFile diagnostics(file, "kvrplayer demo.kvp");
        EXPECT_FALSE(fs::exists(file.parent_path()));  // nothing to say, nothing written
        // The newline inside the subject is written as a space, as checked below, so each entry
        // stays on one line.
        diagnostics.write("missing_file", "C:\\a\nb.bmp", "not there");
        diagnostics.write("font", "Arial", "'Arial' is not installed; using 'Liberation Sans'");
    }
    const std::vector<std::string> written = lines(readAll(file));
    // The heading with the command line comes first, then one line per entry.
    ASSERT_EQ(written.size(), 3u);
    EXPECT_NE(written[0].find(" kvrplayer demo.kvp"), std::string::npos);
    EXPECT_NE(written[1].find(" missing_file C:\\a b.bmp: not there"), std::string::npos);
    EXPECT_NE(written[2].find(" font Arial: 'Arial' is not installed"), std::string::npos);
}

TEST(DiagnosticsFile, AFileGrownPastAMegabyteIsMovedAside) {
    Folder folder;
    const fs::path file = folder.path / "kvrplayer.log";
    // A file one byte larger than 1 MiB.
    std::ofstream(file) << std::string(1024 * 1024 + 1, 'x');
    {
        DiagnosticsFile diagnostics(file, "kvrplayer");
        diagnostics.write("component", "audio CD", "no CD drive");
    }
    // The old file moves untouched to the name with .1 appended; the fresh file holds the heading
    // and the one entry.
    EXPECT_EQ(fs::file_size(folder.path / "kvrplayer.log.1"), 1024u * 1024 + 1);
    EXPECT_EQ(lines(readAll(file)).size(), 2u);
}

TEST(DiagnosticsFile, AFolderThatCannotBeWrittenIsPassedOver) {
    // The superuser ignores folder permissions, so the write could succeed.
    if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
    Folder folder;
    // Read and search only, so the kvrplayer subfolder cannot be created.
    fs::permissions(folder.path, fs::perms::owner_read | fs::perms::owner_exec);
    DiagnosticsFile diagnostics(folder.path / "kvrplayer" / "kvrplayer.log", "kvrplayer");
    // A second write after the first has failed must neither stop nor throw; failed() reports the
    // loss.
    diagnostics.write("font", "Arial", "substituted");
    diagnostics.write("font", "Tahoma", "substituted");
    EXPECT_TRUE(diagnostics.failed());
}

TEST(DiagnosticsFile, APathThroughAFileIsPassedOver) {
    Folder folder;
    // A plain file where a folder is needed makes the path impossible.
    std::ofstream(folder.path / "plain") << "not a folder";
    DiagnosticsFile diagnostics(folder.path / "plain" / "kvrplayer.log", "kvrplayer");
    diagnostics.write("font", "Arial", "substituted");
    EXPECT_TRUE(diagnostics.failed());
}

TEST(DiagnosticsFile, DefaultPathFollowsXdgStateHome) {
    // The variable is saved and restored, so other tests see the environment as it was.
    const char* saved = std::getenv("XDG_STATE_HOME");
    const std::string keep = saved ? saved : "";
    ::setenv("XDG_STATE_HOME", "/srv/state", 1);
    EXPECT_EQ(DiagnosticsFile::defaultPath(), fs::path("/srv/state/kvrplayer/kvrplayer.log"));
    ::setenv("XDG_STATE_HOME", "relative/ignored", 1);
    EXPECT_EQ(DiagnosticsFile::defaultPath().filename(), "kvrplayer.log");
    EXPECT_NE(DiagnosticsFile::defaultPath().string().find(".local/state/kvrplayer"),
              std::string::npos);
    if (saved)
        ::setenv("XDG_STATE_HOME", keep.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
}
