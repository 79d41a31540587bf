// Flash objects without a Flash player: the questions and warnings, the embedded installer handed
// to the launcher, nothing downloaded, no control; and the decision point a later player uses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>

#include "document/kinds.h"
#include "media/flash_objects.h"
#include "platform/event_log.h"
#include "platform/event_loop.h"
#include "platform/message_box.h"

namespace kvr::media {
namespace {

namespace fs = std::filesystem;
using platform::Answer;
using platform::Buttons;
using platform::Icon;

// One recorded call to the services' launch hook, kept as the exact program and parameter text so
// a test can compare both strings.
struct Launch {
    std::string program, parameters;
};

// A player plugged in at the decision point.
class FakeControl : public presentation::FlashControl {
public:
    // Every movie-control call is ignored and the value getters answer empty or zero; only
    // pointer, focus, key and text calls leave a trace in `events`.
    void playbackWord(const std::string&) override {}
    void loadMovie(int, const std::string&) override {}
    void setVariable(const std::string&, const std::string&) override {}
    std::string variable(const std::string&) override { return {}; }
    void setFrame(int) override {}
    int frame() override { return 0; }
    std::string property(const std::string&) override { return {}; }
    // A pointer event is written as the kind's integer value, then "x,y", then " right" for the
    // right button. For example, kind 0 at (5, 2) gives "0 5,2". The keyboard test drops these
    // lines because they begin with a digit.
    void pointer(presentation::FlashPointer kind, int x, int y, bool right) override {
        events.push_back(std::to_string(static_cast<int>(kind)) + " " + std::to_string(x) + "," +
                         std::to_string(y) + (right ? " right" : ""));
    }
    // Focus changes are written as plain words, so they survive the keyboard test's digit filter.
    void setFocus(bool focused) override { events.push_back(focused ? "focus" : "blur"); }
    void key(const std::string& name, unsigned) override { events.push_back("key " + name); }
    void text(const std::string& utf8) override { events.push_back("text " + utf8); }
    std::vector<std::string> events;
};
// Each create call returns a new FakeControl, so a test may cast any control this provider made
// back to FakeControl to read its events.
class FakeProvider : public FlashPlayerProvider {
public:
    // Version 7 is below the movie the newer-version test writes, which is what makes that
    // question appear.
    int installedVersion() override { return 7; }
    std::unique_ptr<presentation::FlashControl> create(document::ObjectRecord&,
                                                       const std::string&) override {
        return std::make_unique<FakeControl>();
    }
};

class FlashTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name carries the process id so concurrent runs do not share files. It plays
        // the embedded folder that expandPath points to.
        folder_ = fs::temp_directory_path() / ("kvr_flash_test_" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        // Each diagnostic is flattened to "kind: detail" with the subject dropped, because the
        // tests only search the detail text.
        log_.setDiagnosticSink(
            [this](const std::string& k, const std::string&, const std::string& d) {
                diagnostics_.push_back(k + ": " + d);
            });
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Message boxes go to boxes_, logging goes to log_, and launches are recorded instead of run.
    // Mode defaults to Auto, and no provider is set, so there is no player unless a test adds one.
    FlashServices services(FlashMode mode = FlashMode::Auto) {
        FlashServices s;
        s.messages = &boxes_;
        s.log = &log_;
        // "<Embedded>\flashplayer7_winax.exe" becomes folder_/flashplayer7_winax.exe, and any
        // other text is returned unchanged. The installer test still expects the launcher to get
        // the unexpanded "<Embedded>" form.
        s.expandPath = [this](const std::string& text) {
            const std::string prefix = "<Embedded>\\";
            return text.rfind(prefix, 0) == 0 ? (folder_ / text.substr(prefix.size())).string()
                                              : text;
        };
        // Host names are passed through unchanged, so paths seen by the code under test are the
        // expanded ones.
        s.hostFileName = [](const std::string& expanded) { return expanded; };
        s.launch = [this](const std::string& program, const std::string& parameters) {
            launches_.push_back({program, parameters});
        };
        s.mode = mode;
        return s;
    }
    // Two movies side by side, at (10, 10)–(60, 40) and (100, 10)–(150, 40), with a player.
    struct TwoMovies {
        // Members are built in declaration order, so provider exists before flash receives its
        // address. a and b are also built before the body runs show on them.
        explicit TwoMovies(FlashServices s) : flash(withProvider(std::move(s), provider)) {
            a.rect = {10, 10, 60, 40};
            b.rect = {100, 10, 150, 40};
            flash.show(a);
            flash.show(b);
        }
        // Static, because it runs inside the member initialiser list before the object is
        // complete; it copies the services with the provider pointer filled in.
        static FlashServices withProvider(FlashServices s, FlashPlayerProvider& provider) {
            s.provider = &provider;
            return s;
        }
        FakeProvider provider;
        FlashObjects flash;
        // Both objects start with flashObject's rectangle; the constructor body then moves them
        // side by side before showing them.
        document::ObjectRecord a = flashObject("a.swf"), b = flashObject("b.swf");
    };

    // The movie path goes in the object's text, and the object is visible by default with a 100 x
    // 100 rectangle at the origin.
    static document::ObjectRecord flashObject(const std::string& movie) {
        document::ObjectRecord o;
        o.kind = document::KIND_FLASH;
        o.name = "movie";
        o.text = movie;
        o.rect = {0, 0, 100, 100};
        return o;
    }

    fs::path folder_;
    // Records each message box request and answers it from the queue that queueAnswer fills.
    platform::RecordingMessageSink boxes_;
    platform::EventLog log_;
    std::vector<std::string> diagnostics_;
    std::vector<Launch> launches_;
};

TEST_F(FlashTest, MissingPlayerAsksOnceWarnsAndCreatesNoControl) {
    // Every combination of mode and answer runs, and the result must be the same each time, apart
    // from the download diagnostic on Yes.
    for (FlashMode mode : {FlashMode::None, FlashMode::Auto}) {
        for (Answer answer : {Answer::No, Answer::Yes}) {
            boxes_.clear();
            diagnostics_.clear();
            // A fresh log replaces the one from SetUp, so its sink has to be installed again or
            // the diagnostics of this round would be lost.
            log_ = platform::EventLog();
            log_.setDiagnosticSink(
                [this](const std::string& k, const std::string&, const std::string& d) {
                    diagnostics_.push_back(k + ": " + d);
                });
            // Only one answer is queued, and the question consumes it; the warning that follows
            // needs no answer.
            boxes_.queueAnswer(answer);
            FlashObjects flash(services(mode));
            document::ObjectRecord a = flashObject("a.swf"), b = flashObject("b.swf");
            flash.show(a);
            flash.show(b);  // a second object asks nothing
            flash.show(a);  // shown already
            // The first show produces both boxes; the second object and the repeated show add
            // none. Three shows therefore give two entries.
            ASSERT_EQ(boxes_.entries().size(), 2u);
            const auto& question = boxes_.entries()[0].request;
            EXPECT_EQ(question.text, kFlashDownloadQuestion);
            EXPECT_EQ(question.caption, "Flash Player Download");
            EXPECT_EQ(question.buttons, Buttons::YesNo);
            EXPECT_EQ(question.icon, Icon::Question);
            const auto& warning = boxes_.entries()[1].request;
            EXPECT_EQ(warning.text,
                      "Flash Player is not installed.\nSome of the pages may not be functional.");
            EXPECT_EQ(warning.caption, "Flash Player Download");
            EXPECT_EQ(warning.icon, Icon::Warning);
            EXPECT_EQ(flash.control(a), nullptr);
            EXPECT_EQ(flash.control(b), nullptr);
            EXPECT_TRUE(flash.missing(a));
            // With no player, the state reports -1 as the installed version.
            EXPECT_EQ(flash.state().installedVersion, -1);
            EXPECT_TRUE(launches_.empty());
            // Yes leads to the download, which this player never does, and says so.
            const bool toldNoDownload =
                std::any_of(diagnostics_.begin(), diagnostics_.end(), [](const std::string& d) {
                    return d.find("does not download") != std::string::npos;
                });
            // Only a Yes answer leads to the "does not download" diagnostic. The "shows no movie"
            // diagnostic comes in every round.
            EXPECT_EQ(toldNoDownload, answer == Answer::Yes);
            EXPECT_TRUE(
                std::any_of(diagnostics_.begin(), diagnostics_.end(), [](const std::string& d) {
                    return d.find("shows no movie") != std::string::npos;
                }));
        }
    }
}

TEST_F(FlashTest, EmbeddedInstallerGoesToTheLauncherOnce) {
    // Both install styles are run; each round clears the records and writes the installers again.
    for (bool quiet : {false, true}) {
        boxes_.clear();
        launches_.clear();
        // Installers for versions 6 and 7 are both present, and only the version 7 one is
        // launched. Two objects still give one launch.
        std::ofstream(folder_ / "flashplayer6_winax.exe") << "MZ";
        std::ofstream(folder_ / "flashplayer7_winax.exe") << "MZ";
        FlashServices s = services();
        s.quietInstall = quiet;
        FlashObjects flash(std::move(s));
        document::ObjectRecord a = flashObject("a.swf"), b = flashObject("b.swf");
        flash.show(a);
        flash.show(b);
        ASSERT_EQ(launches_.size(), 1u);
        EXPECT_EQ(launches_[0].program, "<Embedded>\\flashplayer7_winax.exe");
        // A quiet install adds "/Q:A /R:N" after "WAIT"; otherwise "WAIT" is sent alone.
        EXPECT_EQ(launches_[0].parameters, quiet ? "WAIT /Q:A /R:N" : "WAIT");
        // The install did not bring a player: told once, and no download question follows.
        ASSERT_EQ(boxes_.entries().size(), 1u);
        // Only the installation warning appears; since the install brought no player, the download
        // question is not reached.
        EXPECT_EQ(boxes_.entries()[0].request.caption, "Flash Player installation");
        EXPECT_EQ(boxes_.entries()[0].request.icon, Icon::Warning);
        EXPECT_EQ(flash.control(a), nullptr);
    }
}

TEST_F(FlashTest, HiddenObjectCreatesNothing) {
    FlashObjects flash(services());
    document::ObjectRecord a = flashObject("a.swf");
    // A hidden object triggers neither the question nor the warning.
    a.hidden = 1;
    flash.show(a);
    EXPECT_TRUE(boxes_.entries().empty());
}

TEST_F(FlashTest, APlayerIsUsedOnlyWhenAvailableAndNewerMoviesAskOnce) {
    FakeProvider provider;
    // A player counts as available only when the mode is not None and a provider exists.
    EXPECT_FALSE(flashPlayerAvailable(FlashMode::None, &provider));
    EXPECT_FALSE(flashPlayerAvailable(FlashMode::Auto, nullptr));
    EXPECT_TRUE(flashPlayerAvailable(FlashMode::Auto, &provider));

    // A version 8 movie (header only) with a version 7 player.
    const std::string movie = (folder_ / "v8.swf").string();
    // The length 21 is passed explicitly because the bytes contain zeros, which would otherwise
    // end the string early.
    std::ofstream(movie, std::ios::binary)
        << std::string("FWS\x08\x20\0\0\0\x78\0\x05\x5F\0\0\x0F\xA0\0\0\x18\x01\0", 21);
    FlashServices s = services();
    s.provider = &provider;
    // No is the answer to the newer-version question. The second box is then the not-installed
    // notice, and the second object with the same movie asks nothing.
    boxes_.queueAnswer(Answer::No);
    FlashObjects flash(std::move(s));
    document::ObjectRecord a = flashObject(movie), b = flashObject(movie);
    flash.show(a);
    flash.show(b);
    ASSERT_EQ(boxes_.entries().size(), 2u);
    EXPECT_EQ(boxes_.entries()[0].request.text, kFlashNewerVersion);
    EXPECT_EQ(boxes_.entries()[1].request.text, kFlashNotInstalled);
    // The newer movie still gets a control from the provider, and the object is not marked
    // missing.
    EXPECT_NE(flash.control(a), nullptr);
    EXPECT_FALSE(flash.missing(a));
    // Removing the object drops its control but does not turn it into a missing one.
    flash.remove(a);
    EXPECT_FALSE(flash.missing(a));
    EXPECT_EQ(flash.control(a), nullptr);

    // Mode None ignores a provider that is present.
    FlashServices none = services(FlashMode::None);
    none.provider = &provider;
    FlashObjects off(std::move(none));
    off.show(a);
    EXPECT_EQ(off.control(a), nullptr);
}

TEST_F(FlashTest, APressOverAMovieGoesToItUntilTheRelease) {
    TwoMovies movies(services());
    // The bindings follow the member order of TwoMovies: provider, flash, a, b.
    auto& [provider, flash, a, b] = movies;
    // Returns a copy of the control's event list; it requires the object to still have a control.
    auto events = [&](document::ObjectRecord& o) {
        return static_cast<FakeControl*>(flash.control(o))->events;
    };
    using presentation::FlashPointer;
    // (70, 20) lies between the two rectangles. x = 60 is a's right edge and counts as outside,
    // because rectangles are half-open.
    EXPECT_FALSE(flash.pointer(FlashPointer::Down, 70, 20, false));  // between the movies
    EXPECT_FALSE(flash.pointer(FlashPointer::Move, 60, 20, false));  // right edge is outside
    // Coordinates are passed on relative to the movie's top-left corner: (15, 12) minus (10, 10)
    // gives "0 5,2". The expected list shows Move as 0, Down as 1 and Up as 2.
    EXPECT_TRUE(flash.pointer(FlashPointer::Move, 15, 12, false));
    // A press first gives the movie focus, then delivers the press as "1 10,5 right".
    EXPECT_TRUE(flash.pointer(FlashPointer::Down, 20, 15, true));
    // Captured: the release over the other movie still goes to the pressed one.
    EXPECT_TRUE(flash.pointer(FlashPointer::Up, 120, 15, true));
    EXPECT_EQ(events(a),
              (std::vector<std::string>{"0 5,2", "focus", "1 10,5 right", "2 110,5 right"}));
    EXPECT_TRUE(events(b).empty());
    // (100, 10) is b's top-left corner, which is inside because left and top are inclusive.
    EXPECT_TRUE(flash.pointer(FlashPointer::Down, 100, 10, false));
    flash.remove(b);  // dropped while pressed: nothing holds the pointer any more
    // Once b is removed, the release finds no captured movie and returns false.
    EXPECT_FALSE(flash.pointer(FlashPointer::Up, 100, 10, false));
}

TEST_F(FlashTest, TheMoviePressedLastHasTheKeyboard) {
    TwoMovies movies(services());
    auto& [provider, flash, a, b] = movies;
    // Keeps only non-pointer lines and clears the control's list, so each check sees just the
    // events since the previous call.
    auto events = [&](document::ObjectRecord& o) {
        auto& e = static_cast<FakeControl*>(flash.control(o))->events;
        std::vector<std::string> out;
        for (const std::string& line : e)
            if (!line.empty() && !std::isdigit(static_cast<unsigned char>(line[0])))
                out.push_back(line);  // pointer events left out
        e.clear();
        return out;
    };
    using presentation::FlashPointer;
    using V = std::vector<std::string>;
    EXPECT_FALSE(flash.keyDown("Left", 0));  // nothing pressed yet: the page keeps its keys
    EXPECT_FALSE(flash.typed("x"));
    flash.pointer(FlashPointer::Down, 20, 20, false);
    flash.pointer(FlashPointer::Up, 20, 20, false);
    EXPECT_TRUE(flash.keyDown("Left", 0));
    // A plain "k" returns true but is not sent as a key; it reaches the movie once, as "text k".
    // The Ctrl+k press is sent as "key k".
    EXPECT_TRUE(flash.keyDown("k", 0));  // arrives as text as well: not sent twice
    EXPECT_TRUE(flash.keyDown("k", platform::kModCtrl));
    EXPECT_TRUE(flash.typed("k"));
    EXPECT_EQ(events(a), (V{"focus", "key Left", "key k", "text k"}));
    // A press on the other movie moves the keyboard there; a press on the page drops it.
    flash.pointer(FlashPointer::Down, 120, 20, false);
    flash.pointer(FlashPointer::Up, 120, 20, false);
    // Pressing b takes focus from a ("blur") and gives it to b ("focus").
    EXPECT_EQ(events(a), (V{"blur"}));
    EXPECT_EQ(events(b), (V{"focus"}));
    // A press on the page between the movies returns false and blurs b, leaving no movie with the
    // keyboard.
    EXPECT_FALSE(flash.pointer(FlashPointer::Down, 80, 20, false));
    EXPECT_EQ(events(b), (V{"blur"}));
    EXPECT_FALSE(flash.keyDown("Return", 0));
    // A movie taken down with the keyboard gives it back to the page.
    flash.pointer(FlashPointer::Down, 20, 20, false);
    flash.remove(a);
    EXPECT_FALSE(flash.keyDown("Return", 0));
    EXPECT_FALSE(flash.typed("x"));
}

TEST(FlashMode, OptionThenSettingThenAuto) {
    // Parsing ignores case, and an unknown word gives an empty optional.
    EXPECT_EQ(parseFlashMode("NONE"), FlashMode::None);
    EXPECT_EQ(parseFlashMode("auto"), FlashMode::Auto);
    EXPECT_FALSE(parseFlashMode("ruffle"));
    // The option's value decides the mode. With an empty option and no setting, the mode falls
    // back to Auto.
    EXPECT_EQ(flashMode("none", nullptr), FlashMode::None);
    EXPECT_EQ(flashMode("", nullptr), FlashMode::Auto);
}

}  // namespace
}  // namespace kvr::media
