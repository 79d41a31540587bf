// Flash movies through Ruffle: the object's options as Ruffle's configuration, where Ruffle's
// files are found, what the movie's view may load, and which page messages reach the player.
// The web engine is a fake that keeps the view's options and client; the real engine is
// exercised by the regression case flash/ruffle_movie.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "media/ruffle_page.h"
#include "media/ruffle_player.h"
#include "platform/event_log.h"

namespace kvr::media {
namespace {

namespace fs = std::filesystem;
using presentation::BrowserViewClient;
using presentation::BrowserViewOptions;

// The Ruffle side is tested through its pure helpers and through RufflePlayerProvider with fakes.
// ruffleMovieOptions turns an ObjectRecord into RuffleMovieOptions, ruffleConfig renders those as
// JSON text, and rufflePage embeds the options with the movie's address in an HTML page. For the
// control tests a FakeEngine records the BrowserViewOptions and client each view is created with,
// and FakeView records addresses loaded and scripts evaluated. The tests can then call the
// local-file resolver, the navigation check and the page-message handler directly.
// RuffleControlTest builds on RuffleFolderTest, so every test works in its own temporary tree
// under root_, removed in TearDown.
TEST(RuffleOptions, ObjectFieldsMapOntoTheMovie) {
    struct Case {
        int param3;
        const char* quality;
    };
    // param3 picks the quality: 0 is LOW, 1 HIGH, 2 MEDIUM, and anything else, here 3 and -1,
    // falls back to HIGH.
    for (const Case c :
         {Case{0, "LOW"}, Case{1, "HIGH"}, Case{2, "MEDIUM"}, Case{3, "HIGH"}, Case{-1, "HIGH"}}) {
        document::ObjectRecord o;
        o.param3 = c.param3;
        EXPECT_EQ(ruffleMovieOptions(o).quality, c.quality) << c.param3;
    }
    document::ObjectRecord o;
    o.colour1 = 0x00332211;                           // stored blue, green, red
    EXPECT_EQ(ruffleMovieOptions(o).background, -1);  // styleA 0: the movie's own colour
    o.styleA = 1;
    // Once styleA is 1 the stored colour is used with its bytes reversed, so 0x00332211 becomes
    // 0x112233.
    EXPECT_EQ(ruffleMovieOptions(o).background, 0x112233);
    o.transparent1 = 1;
    o.styleE = 1;
    // param3 1 keeps quality HIGH, which the configuration writes in lower case.
    o.param3 = 1;
    const RuffleMovieOptions options = ruffleMovieOptions(o);
    EXPECT_TRUE(options.play);
    EXPECT_TRUE(options.hideMenu);
    const std::string config = ruffleConfig(options);
    // Each piece is searched for on its own, so key order and any further keys in the
    // configuration do not matter; the background appears as the "#112233" derived above.
    for (const char* part :
         {"\"backgroundColor\":\"#112233\"", "\"contextMenu\":\"off\"", "\"quality\":\"high\"",
          "\"splashScreen\":false", "\"unmuteOverlay\":\"hidden\"", "\"openUrlMode\":\"deny\"",
          "\"preferredRenderer\":\"canvas\"", "\"letterbox\":\"off\"",
          "\"publicPath\":\"ruffle/\""})
        EXPECT_NE(config.find(part), std::string::npos) << part;
}

TEST(RufflePage, LoadsOnlyLocalPartsAndKeepsTheNetworkOut) {
    // The movie address carries a closing script tag to check that the page escapes it.
    const std::string page = rufflePage(RuffleMovieOptions{}, "movie/1.swf</script>");
    EXPECT_NE(page.find("<script src=\"ruffle/ruffle.js\">"), std::string::npos);
    EXPECT_NE(page.find("connect-src kvr-local:;"), std::string::npos);
    EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
    // Texts inside the script cannot end it.
    EXPECT_EQ(page.find("1.swf</script>"), std::string::npos);
    EXPECT_NE(page.find("1.swf\\u003c/script\\u003e"), std::string::npos);
}

class RuffleFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the folder name keeps concurrent runs of the test binary from sharing
        // a tree.
        root_ = fs::temp_directory_path() / ("kvr_ruffle_test_" + std::to_string(::getpid()));
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    // Creates any missing parent folders and writes a one-byte file.
    void touch(const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "x";
    }
    fs::path root_;
};

TEST_F(RuffleFolderTest, FoundBesideTheProgramOrWhereTheSettingSays) {
    // The program file itself is never created; the search starts from its path alone, covering
    // root_/share beside bin and bin/share inside it.
    const std::string program = (root_ / "bin" / "kvrplayer").string();
    EXPECT_EQ(findRuffleFolder("", program), "");
    // ruffle.js alone is no Ruffle: its WebAssembly modules must be there too.
    touch(root_ / "share/kvrplayer/ruffle/ruffle.js");
    EXPECT_EQ(findRuffleFolder("", program), "");
    touch(root_ / "share/kvrplayer/ruffle/0123abcd.wasm");
    // Any name ending in .wasm counts, as 0123abcd.wasm here and a.wasm below show.
    EXPECT_EQ(findRuffleFolder("", program), (root_ / "share/kvrplayer/ruffle").string());
    // The build tree: share/ in the program's own folder comes first.
    touch(root_ / "bin/share/kvrplayer/ruffle/ruffle.js");
    touch(root_ / "bin/share/kvrplayer/ruffle/a.wasm");
    EXPECT_EQ(findRuffleFolder("", program), (root_ / "bin/share/kvrplayer/ruffle").string());
    // A configured folder is the only one looked at.
    EXPECT_EQ(findRuffleFolder((root_ / "elsewhere").string(), program), "");
    EXPECT_EQ(findRuffleFolder((root_ / "share/kvrplayer/ruffle").string(), program),
              (root_ / "share/kvrplayer/ruffle").string());
}

class FakeView : public presentation::BrowserView {
public:
    // Loads go into the engine's vector, so the record outlives the view.
    explicit FakeView(std::vector<std::string>& loads) : loads_(loads) {}
    void load(const std::string& address) override { loads_.push_back(address); }
    void back() override {}
    void forward() override {}
    void reload() override {}
    void stop() override {}
    void resize(int, int) override {}
    const gfx::Surface& picture() const override { return picture_; }
    void pointer(presentation::BrowserPointer, int, int, presentation::BrowserButton,
                 unsigned) override {}
    void wheel(int, int, int, unsigned) override {}
    void key(const std::string&, unsigned) override {}
    void text(const std::string&) override {}
    void setFocus(bool) override {}
    // This fixed base is the prefix of every address the tests expect.
    std::string localBase() const override { return "kvr-local://view-1/"; }
    // Every script is recorded and answered with "true".
    std::optional<std::string> evaluate(const std::string& script, uint32_t) override {
        scripts.push_back(script);
        return std::string("true");
    }
    std::vector<std::string> scripts;

private:
    std::vector<std::string>& loads_;
    gfx::Surface picture_;
};

class FakeEngine : public presentation::BrowserEngine {
public:
    // Keeps a copy of the options and a pointer to the client; view points into the returned
    // object and is only valid while the control that owns it lives.
    std::unique_ptr<presentation::BrowserView> createView(const BrowserViewOptions& o,
                                                          BrowserViewClient& c) override {
        options = o;
        client = &c;
        auto v = std::make_unique<FakeView>(loads);
        view = v.get();
        return v;
    }
    void pump() override {}
    // The provider is expected to call settle at least once while creating a control.
    void settle(uint32_t) override { ++settles; }
    BrowserViewOptions options;
    BrowserViewClient* client = nullptr;
    FakeView* view = nullptr;
    std::vector<std::string> loads;
    int settles = 0;
};

class RuffleControlTest : public RuffleFolderTest {
protected:
    void SetUp() override {
        RuffleFolderTest::SetUp();
        // A valid Ruffle folder for the provider, plus secret.txt and movie.swf outside it, so the
        // resolver can be tested against names that escape the folder.
        touch(root_ / "ruffle/ruffle.js");
        touch(root_ / "ruffle/m.wasm");
        touch(root_ / "secret.txt");
        touch(root_ / "movie.swf");
        log_.setDiagnosticSink(
            [this](const std::string& kind, const std::string& subject, const std::string&) {
                diagnostics_.push_back(kind + ": " + subject);
            });
        RuffleServices s;
        s.engine = &engine_;
        s.folder = (root_ / "ruffle").string();
        s.settles = true;
        s.log = &log_;
        // An identity mapping, so movie paths reach the resolver unchanged.
        s.hostFileName = [](const std::string& name) { return name; };
        s.handOverScript = [this](const std::string& text) { handed_.push_back(text); };
        // views_ sums the deltas: 1 while a control lives, 0 after it is released.
        s.viewsChanged = [this](int delta) { views_ += delta; };
        provider_ = std::make_unique<RufflePlayerProvider>(std::move(s));
    }
    FakeEngine engine_;
    platform::EventLog log_;
    std::vector<std::string> diagnostics_, handed_;
    int views_ = 0;
    // Declared after engine_ and log_, so the provider is destroyed before the objects it points
    // to.
    std::unique_ptr<RufflePlayerProvider> provider_;
};

TEST_F(RuffleControlTest, TheViewLoadsTheMoviePageAndServesOnlyItsOwnParts) {
    document::ObjectRecord object;
    object.rect = {0, 0, 200, 100};
    object.transparent2 = 1;
    const std::string movie = (root_ / "movie.swf").string();
    auto control = provider_->create(object, movie);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(views_, 1);
    EXPECT_EQ(engine_.options.width, 200);
    EXPECT_TRUE(engine_.options.pageMessages);
    EXPECT_TRUE(engine_.options.waitForPageMessage);
    ASSERT_EQ(engine_.loads.size(), 1u);
    // The address is the view's local base plus index.html, and the query number counts movies
    // loaded in this view; it becomes ?2 after loadMovie.
    EXPECT_EQ(engine_.loads[0], "kvr-local://view-1/index.html?1");
    EXPECT_GE(engine_.settles, 1);

    // localFiles maps a relative name to an entry with path and content type, and to an empty
    // result for names the view may not load.
    auto& files = engine_.options.localFiles;
    ASSERT_TRUE(files("index.html"));
    EXPECT_EQ(files("index.html")->contentType, "text/html");
    EXPECT_EQ(files("movie/1.swf")->path, movie);
    EXPECT_EQ(files("ruffle/ruffle.js")->path, (root_ / "ruffle/ruffle.js").string());
    EXPECT_EQ(files("ruffle/m.wasm")->contentType, "application/wasm");
    // Refused: climbing out of the folder, the folder itself, a dot file, a movie number other
    // than the current one, files at the root, and a file that does not exist.
    for (const char* refused : {"ruffle/../secret.txt", "ruffle/", "ruffle/.hidden", "movie/2.swf",
                                "secret.txt", "../secret.txt", "ruffle/missing.js"})
        EXPECT_FALSE(files(refused)) << refused;

    // The page never goes anywhere else.
    EXPECT_FALSE(engine_.client->beforeNavigate("kvr-local://view-1/index.html?1"));
    // Anything but the view's current page, including another view's address, is answered true,
    // which refuses the navigation.
    EXPECT_TRUE(engine_.client->beforeNavigate("http://example.com/"));
    EXPECT_TRUE(engine_.client->beforeNavigate("kvr-local://view-2/index.html"));

    // Releasing the control gives up its view and reports the change as -1.
    control.reset();
    EXPECT_EQ(views_, 0);
}

TEST_F(RuffleControlTest, OnlyTheCommandKvrHandsScriptTextOver) {
    document::ObjectRecord object;
    object.transparent2 = 1;
    auto control = provider_->create(object, (root_ / "movie.swf").string());
    ASSERT_NE(control, nullptr);
    BrowserViewClient& client = *engine_.client;
    // The command name matches in any case, but only "kvr" with an argument hands text over; these
    // messages all return false, while "ready" and "error" below return true.
    EXPECT_FALSE(client.pageMessage({"fscommand", "KVR", "x = 1"}));
    EXPECT_FALSE(client.pageMessage({"fscommand", "kvr", "y = 2"}));
    EXPECT_FALSE(client.pageMessage({"fscommand", "quit", "z = 3"}));
    EXPECT_FALSE(client.pageMessage({"fscommand", "kvr"}));  // no arguments: not a command
    EXPECT_FALSE(client.pageMessage({}));
    EXPECT_EQ(handed_, (std::vector<std::string>{"x = 1", "y = 2"}));
    // "ready" and "error" end the wait for the page; an error is reported once.
    EXPECT_TRUE(client.pageMessage({"ready"}));
    EXPECT_TRUE(client.pageMessage({"error", "broken"}));
    EXPECT_TRUE(client.pageMessage({"error", "broken"}));
    // Two errors, but the component diagnostic naming the movie appears only once.
    EXPECT_EQ(std::count(diagnostics_.begin(), diagnostics_.end(),
                         "component: " + (root_ / "movie.swf").string()),
              1);
}

TEST_F(RuffleControlTest, CommandsUseRufflesInterfaceOrSayOnceTheyCannot) {
    document::ObjectRecord object;
    object.transparent2 = 1;
    object.styleA = 1;
    object.colour1 = 0x0000FF;  // red
    const std::string movie = (root_ / "sub" / "intro.swf").string();
    auto control = provider_->create(object, movie);
    ASSERT_NE(control, nullptr);
    control->playbackWord("play");
    control->playbackWord("stop");
    // play maps to Ruffle's play() and stop to pause(), both guarded so nothing runs before
    // kvrPlayer exists.
    EXPECT_EQ(engine_.view->scripts, (std::vector<std::string>{"kvrPlayer && kvrPlayer.play()",
                                                               "kvrPlayer && kvrPlayer.pause()"}));
    // Cleared so only the reports for commands Ruffle cannot carry out are counted.
    diagnostics_.clear();
    control->playbackWord("rewind");
    // rewind twice yields one report: each unsupported command is reported once, and frame and
    // variable queries return 0 and an empty string.
    control->playbackWord("rewind");
    control->setFrame(3);
    EXPECT_EQ(control->frame(), 0);
    control->setVariable("a", "b");
    EXPECT_EQ(control->variable("a"), "");
    EXPECT_EQ(diagnostics_,
              (std::vector<std::string>{"component: Flash rewind", "component: FlashSetFrame",
                                        "component: FlashGetFrame", "component: FlashSetVar",
                                        "component: FlashGetVar"}));
    EXPECT_EQ(control->property("playing"), "true");
    // Only the file name is returned, without its sub folder.
    EXPECT_EQ(control->property("movie"), "intro.swf");
    EXPECT_EQ(control->property("bgcolor"), "FF0000");
    EXPECT_EQ(control->property("playerversion"), "32");
    // sub/intro.swf was never created, so no header can be read: width 0 and file version -1.
    EXPECT_EQ(control->property("originalwidth"), "0");  // no such movie
    EXPECT_EQ(control->property("fileversion"), "-1");
    EXPECT_EQ(control->property("nonsense"), "");
    // Another movie: a new page with new addresses.
    control->loadMovie(0, (root_ / "movie.swf").string());
    EXPECT_EQ(engine_.loads.back(), "kvr-local://view-1/index.html?2");
    EXPECT_TRUE(engine_.options.localFiles("movie/2.swf"));
    EXPECT_FALSE(engine_.options.localFiles("movie/1.swf"));
}

}  // namespace
}  // namespace kvr::media
