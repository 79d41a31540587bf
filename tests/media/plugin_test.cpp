// Plug-in objects: where libraries are found, what a library that cannot be loaded, lacks entry
// points, crashes or hangs does to the player (nothing), and the order of the set-up calls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "document/kinds.h"
#include "gfx/canvas.h"
#include "gfx/surface.h"
#include "media/plugin_objects.h"
#include "platform/event_log.h"

namespace kvr::media {
namespace {

namespace fs = std::filesystem;
using presentation::PluginStatus;

// Keeps all three sink fields, because these tests check the diagnostic's subject as well as its
// kind and detail.
struct Diagnostic {
    std::string kind, subject, detail;
};

class PluginTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The current test's name is added to the process id, giving each test its own folder; any
        // leftover from an earlier run is removed first.
        folder_ = fs::temp_directory_path() /
                  ("kvr_plugin_test_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        // The Plugins subfolder is the second place libraries are searched, after the project
        // folder itself.
        fs::create_directories(folder_ / "Plugins");
        log_.setDiagnosticSink(
            [this](const std::string& k, const std::string& s, const std::string& d) {
                diagnostics_.push_back({k, s, d});
            });
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Libraries built for the tests live in KVR_TEST_PLUGIN_DIR under their name plus ".so".
    static std::string built(const std::string& name) {
        return std::string(KVR_TEST_PLUGIN_DIR) + "/" + name + ".so";
    }
    void copyPlugin(const std::string& name, const fs::path& to) {
        // Overwriting lets a test copy over a file with the same name without failing.
        fs::copy_file(built(name), to, fs::copy_options::overwrite_existing);
    }
    void writeFile(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Adds the object to page 0, creating the page if none exists, and returns a reference into
    // the vector. A later push_back to the same page may invalidate that reference, so other
    // objects are added first.
    document::ObjectRecord& addPlugin(const std::string& text) {
        document::ObjectRecord object;
        object.kind = document::KIND_PLUGIN;
        object.name = "plug";
        object.text = text;
        object.rect = {10, 20, 50, 50};
        if (project_.pages.empty()) project_.pages.emplace_back();
        project_.pages[0].objects.push_back(object);
        return project_.pages[0].objects.back();
    }
    // setUp loads the libraries of the objects already in project_, so every object must be added
    // before host is called. The folder given becomes the project folder, and timeoutMs bounds
    // each call into a library.
    std::unique_ptr<PluginObjects> host(int timeoutMs = 5000) {
        auto h = std::make_unique<PluginObjects>(
            PluginServices{{}, {}, folder_.string(), &log_, timeoutMs});
        h->setUp(project_);
        return h;
    }

    fs::path folder_;
    platform::EventLog log_;
    std::vector<Diagnostic> diagnostics_;
    document::Project project_;
};

TEST_F(PluginTest, LibrariesThatCannotLoadAreReportedAndDrawnAsMissing) {
    // A text file with a library's name, which the loader must refuse with "cannot be loaded".
    writeFile(folder_ / "notalib.so", "just text, no library");
    // Bytes that the table expects to be reported as a Windows library rather than an ordinary
    // load failure.
    writeFile(folder_ / "Plugins" / "win.dll", std::string("MZ\x90\0\3\0\0\0", 8));
    struct Case {
        const char* text;
        const char* kind;
        const char* detail;
    } cases[] = {
        {"missing.dll", platform::kDiagnosticMissingFile, "is not there"},
        {"notalib.so", platform::kDiagnosticComponent, "cannot be loaded"},
        {"win.dll", platform::kDiagnosticComponent, "Windows library"},
    };
    // Each case gets a fresh project, log and diagnostics, so exactly one diagnostic is checked
    // per library, with the object's text as its subject.
    for (const Case& c : cases) {
        project_ = {};
        diagnostics_.clear();
        log_ = platform::EventLog();
        log_.setDiagnosticSink(
            [this](const std::string& k, const std::string& s, const std::string& d) {
                diagnostics_.push_back({k, s, d});
            });
        document::ObjectRecord& object = addPlugin(c.text);
        auto plugins = host();
        EXPECT_EQ(plugins->status(object), PluginStatus::NotLoaded) << c.text;
        EXPECT_EQ(plugins->instance(object), nullptr) << c.text;
        ASSERT_EQ(diagnostics_.size(), 1u) << c.text;
        EXPECT_EQ(diagnostics_[0].kind, c.kind) << c.text;
        EXPECT_EQ(diagnostics_[0].subject, c.text);
        EXPECT_NE(diagnostics_[0].detail.find(c.detail), std::string::npos)
            << c.text << ": " << diagnostics_[0].detail;
    }
}

TEST_F(PluginTest, NoLibraryNamedIsNoInstance) {
    document::ObjectRecord& object = addPlugin("");
    auto plugins = host();
    // Empty text gives status None and no diagnostic, unlike a named library that fails, which is
    // NotLoaded and reported.
    EXPECT_EQ(plugins->status(object), PluginStatus::None);
    EXPECT_TRUE(diagnostics_.empty());
}

TEST_F(PluginTest, FoundInThePluginsFolderWithoutRegardToCaseAndDllNamesAsSo) {
    // "C:\Somewhere\Clock.DLL" finds CLOCK.so: the folder part is dropped, case is ignored, and
    // ".DLL" is tried as ".so".
    copyPlugin("draw_only", folder_ / "Plugins" / "CLOCK.so");
    document::ObjectRecord& object = addPlugin("C:\\Somewhere\\Clock.DLL");
    auto plugins = host();
    ASSERT_EQ(plugins->status(object), PluginStatus::Loaded);
    // Only Draw is exported: pointer events and values are ignored, nothing breaks.
    presentation::PluginInstance* plugin = plugins->instance(object);
    plugin->pointer(presentation::PluginEvent::Down, 1, 1);
    plugin->setInteger(5);
    EXPECT_EQ(plugin->getInteger(), 0);
    EXPECT_EQ(plugin->getString(), "");
    // Running a name the library does not export is ignored without changing the status.
    plugin->run("NotExported");
    gfx::Surface surface(60, 60, 0xFFFFFF);
    gfx::Canvas canvas(surface);
    // The rectangle is half-open: (49, 49) is filled blue while (50, 50) and (9, 20) keep the
    // white background.
    plugin->draw(canvas, {10, 20, 50, 50});
    EXPECT_EQ(surface.at(10, 20), 0x0000FFu);
    EXPECT_EQ(surface.at(49, 49), 0x0000FFu);
    EXPECT_EQ(surface.at(9, 20), 0xFFFFFFu);
    EXPECT_EQ(surface.at(50, 50), 0xFFFFFFu);
    EXPECT_EQ(plugins->status(object), PluginStatus::Loaded);
}

TEST_F(PluginTest, TheProjectFolderComesBeforeThePluginsFolder) {
    copyPlugin("empty", folder_ / "Plugins" / "pick.so");
    copyPlugin("draw_only", folder_ / "pick.so");
    // The list starts with the project folder's .so and .dll names and ends with the Plugins
    // folder's .dll name. At least four candidates are expected.
    const auto candidates = pluginCandidates("pick.dll", folder_.string(), {});
    ASSERT_GE(candidates.size(), 4u);
    EXPECT_EQ(candidates[0], (folder_ / "pick.so").string());
    EXPECT_EQ(candidates[1], (folder_ / "pick.dll").string());
    EXPECT_EQ(candidates.back(), (folder_ / "Plugins" / "pick.dll").string());
}

TEST_F(PluginTest, ALibraryWithoutKnownEntryPointsLoadsAndDoesNothing) {
    copyPlugin("empty", folder_ / "empty.so");
    document::ObjectRecord& object = addPlugin("empty.so");
    auto plugins = host();
    ASSERT_EQ(plugins->status(object), PluginStatus::Loaded);
    gfx::Surface surface(60, 60, 0x123456);
    gfx::Canvas canvas(surface);
    // Without a Draw entry point, the surface keeps its colour, and the pointer level is 0.
    plugins->instance(object)->draw(canvas, {10, 20, 50, 50});
    EXPECT_EQ(surface.at(20, 30), 0x123456u);
    EXPECT_EQ(plugins->instance(object)->pointerLevel(), 0);
}

TEST_F(PluginTest, CrashingOrHangingInDrawStopsThePluginNotThePlayer) {
    copyPlugin("crash", folder_ / "crash.so");
    copyPlugin("hang", folder_ / "hang.so");
    struct Case {
        const char* text;
        int timeoutMs;
        const char* detail;
    } cases[] = {
        {"crash.so", 5000, "crashed"},
        {"hang.so", 300, "did not answer within 300 ms"},
    };
    for (const Case& c : cases) {
        project_ = {};
        document::ObjectRecord& object = addPlugin(c.text);
        auto plugins = host(c.timeoutMs);
        ASSERT_EQ(plugins->status(object), PluginStatus::Loaded) << c.text;
        gfx::Surface surface(60, 60, 0xFFFFFF);
        gfx::Canvas canvas(surface);
        plugins->instance(object)->draw(canvas, {10, 20, 50, 50});
        // After the failure, the plugin is stopped and has no instance; the surface is unchanged
        // and the last diagnostic says what happened.
        EXPECT_EQ(plugins->status(object), PluginStatus::Stopped) << c.text;
        EXPECT_EQ(plugins->instance(object), nullptr);
        EXPECT_EQ(surface.at(20, 30), 0xFFFFFFu);
        ASSERT_FALSE(diagnostics_.empty());
        EXPECT_NE(diagnostics_.back().detail.find(c.detail), std::string::npos)
            << diagnostics_.back().detail;
    }
}

TEST_F(PluginTest, ObjectInterfaceIsSetUpInOrderAndExchangesValues) {
    copyPlugin("object", folder_ / "object.so");
    document::ObjectRecord other;
    other.kind = document::KIND_RECTANGLE;
    other.name = "other";
    other.rect = {1, 2, 3, 4};
    // The rectangle is added before the plugin so the reference from addPlugin stays valid. It
    // appears in the record as "partner 1 2 3 4".
    project_.pages.emplace_back();
    project_.pages[0].objects.push_back(other);
    document::ObjectRecord& object = addPlugin("object.so");
    object.actionTarget = "T";
    object.actionArgument = "A";
    object.picture(1) = image::Picture::create(2, 1);
    object.picture(1).rgb[0] = 9;
    auto plugins = host();
    ASSERT_EQ(plugins->status(object), PluginStatus::Loaded);
    presentation::PluginInstance* plugin = plugins->instance(object);
    EXPECT_EQ(plugin->pointerLevel(), 2);
    EXPECT_EQ(plugin->getString(),
              "parent;partner 1 2 3 4;pic1 2x1 first=9;pic2 7 0x0;pic3 0x0;intstring=T;"
              "string=A;path=" +
                  folder_.string() + ";rect 40 30 10 20 0 0;value0;");
    gfx::Surface surface(100, 100, 0xFFFFFF);
    gfx::Canvas canvas(surface);
    canvas.setWindowOrigin({5, 0});  // the page is drawn shifted: logical = device + 5
    plugin->draw(canvas, {10, 20, 50, 50});
    // With the origin at 5, logical x 10 is drawn at device x 5, and device x 4 stays white.
    EXPECT_EQ(surface.at(5, 20), 0x00FF00u);
    EXPECT_EQ(surface.at(4, 20), 0xFFFFFFu);
    plugin->pointer(presentation::PluginEvent::Down, 3, 4);
    plugin->setInteger(4);
    // The test library answers 8 after the value 4 is set, and 10 after the "Bump" call.
    EXPECT_EQ(plugin->getInteger(), 8);
    plugin->run("Bump");
    EXPECT_EQ(plugin->getInteger(), 10);
    plugin->setString("f.txt");
    const std::string record = plugin->getString();
    // The record lists the draw, the press and the string exchange in the order they happened.
    EXPECT_NE(record.find("draw 10,20 40x30;down 3 4;data;file=f.txt;"), std::string::npos)
        << record;
}

}  // namespace
}  // namespace kvr::media
