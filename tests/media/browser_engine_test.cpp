// The web engine's views through the real WPE WebKit: the page is painted straight from the
// frame the view holds, frames keep coming while the view holds one, and a view whose web process
// ends keeps showing its last picture. Skipped where the build has no web engine or it cannot
// start here.
#include "media/browser_engine.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gfx/canvas.h"

// WebKit's own allocations in this process for the values it hands over are not ours to free.
extern "C" const char* __lsan_default_suppressions() { return "leak:libWPEWebKit-1.1.so\n"; }

namespace kvr::media {
namespace {

using presentation::BrowserView;
using presentation::BrowserViewClient;

class Pictures : public BrowserViewClient {
public:
    bool beforeNavigate(const std::string&) override { return false; }
    void pictureChanged() override { ++count; }
    void statusText(const std::string&) override {}
    void progress(int, int) override {}
    void downloadBegin() override {}
    void downloadComplete() override {}
    void commandState(bool, bool) override {}
    int count = 0;
};

// The processes this test started whose name starts with `name`.
std::vector<pid_t> children(const std::string& name) {
    std::vector<pid_t> found;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const size_t open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        const std::string comm = line.substr(open + 1, close - open - 1);
        int parent = 0;
        char state = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) != 2) continue;
        if (parent == getpid() && comm.rfind(name, 0) == 0) found.push_back(std::stoi(pid));
    }
    return found;
}

class BrowserEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        engine_ = createBrowserEngine(why, true);
        if (!engine_) GTEST_SKIP() << "no web engine: " << why;
    }
    std::unique_ptr<BrowserView> view(Pictures& client, int width, int height) {
        presentation::BrowserViewOptions options;
        options.width = width;
        options.height = height;
        return engine_->createView(options, client);
    }
    // Runs the engine until `done` or 30 s of wall time.
    template <typename Done>
    bool runUntil(Done done) {
        const auto start = std::chrono::steady_clock::now();
        while (!done()) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) return false;
            engine_->pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    std::unique_ptr<presentation::BrowserEngine> engine_;
};

constexpr const char* kBluePage =
    "data:text/html,<body style='margin:0;background:%23123456'>"
    "<div style='width:20px;height:10px;background:%23ff0000'></div></body>";

TEST_F(BrowserEngineTest, ThePageIsPaintedFromTheHeldFrameAsThePictureShowsIt) {
    Pictures client;
    std::unique_ptr<BrowserView> v = view(client, 64, 48);
    ASSERT_NE(v, nullptr);
    gfx::Surface none(4, 4, 0x777777);
    gfx::Canvas noneCanvas(none);
    EXPECT_FALSE(v->drawPicture(noneCanvas, 0, 0, 4, 4)) << "nothing before the first picture";
    EXPECT_EQ(none.at(0, 0), 0x777777u);

    v->load(kBluePage);
    ASSERT_TRUE(runUntil([&] { return client.count > 0; }));
    ASSERT_TRUE(
        runUntil([&] { return v->picture().valid() && v->picture().at(40, 30) == 0x123456u; }));

    // Painted at (5, 4), clipped to the page's rectangle and to the 50 x 40 asked for.
    gfx::Surface page(80, 60, 0x777777);
    gfx::Canvas canvas(page);
    canvas.intersectClipRect({0, 0, 70, 60});
    ASSERT_TRUE(v->drawPicture(canvas, 5, 4, 50, 40));
    const gfx::Surface& picture = v->picture();
    ASSERT_EQ(picture.width(), 64);
    ASSERT_EQ(picture.height(), 48);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            const bool inside = x >= 5 && x < 55 && y >= 4 && y < 44;
            ASSERT_EQ(page.at(x, y), inside ? picture.at(x - 5, y - 4) : 0x777777u)
                << x << "," << y;
        }
    EXPECT_EQ(page.at(5, 4), 0xFF0000u);
    EXPECT_EQ(page.at(54, 43), 0x123456u);
}

TEST_F(BrowserEngineTest, FramesKeepComingWhileTheViewHoldsOne) {
    // A page that draws every frame: the web process gets each buffer back once the next one
    // is here, so it never runs out of buffers to draw into.
    Pictures client;
    std::unique_ptr<BrowserView> v = view(client, 64, 48);
    ASSERT_NE(v, nullptr);
    v->load(
        "data:text/html,<body style='margin:0'><script>let n=0;function f(){"
        "document.body.style.background='rgb('+(n++%25256)+',0,0)';requestAnimationFrame(f)}"
        "requestAnimationFrame(f)</script></body>");
    ASSERT_TRUE(runUntil([&] { return client.count >= 30; })) << client.count << " pictures";
    gfx::Surface page(64, 48);
    gfx::Canvas canvas(page);
    ASSERT_TRUE(v->drawPicture(canvas, 0, 0, 64, 48));
    EXPECT_EQ(page.at(10, 10), v->picture().at(10, 10));
}

TEST_F(BrowserEngineTest, AViewWhoseWebProcessEndsKeepsItsLastPicture) {
    Pictures client;
    std::unique_ptr<BrowserView> v = view(client, 64, 48);
    ASSERT_NE(v, nullptr);
    v->load(kBluePage);
    ASSERT_TRUE(
        runUntil([&] { return v->picture().valid() && v->picture().at(40, 30) == 0x123456u; }));
    // A newer frame held only (not yet copied into the picture) is the case that matters.
    const int before = client.count;
    v->resize(60, 40);
    ASSERT_TRUE(runUntil([&] { return client.count > before; }));

    const std::vector<pid_t> processes = children("WPEWebProcess");
    if (processes.empty()) GTEST_SKIP() << "the web process is not a child of this process";
    for (pid_t pid : processes) kill(pid, SIGKILL);
    // The buffers go away with the process; the engine notices within a few rounds.
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1500)) {
        engine_->pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    gfx::Surface page(64, 48, 0x777777);
    gfx::Canvas canvas(page);
    ASSERT_TRUE(v->drawPicture(canvas, 0, 0, 64, 48));
    EXPECT_EQ(page.at(40, 30), 0x123456u);
    EXPECT_EQ(page.at(1, 1), 0xFF0000u);
    EXPECT_EQ(v->picture().at(40, 30), 0x123456u);

    // The next load starts a new web process and shows its page.
    const int shown = client.count;
    v->load("data:text/html,<body style='background:%23204060'></body>");
    ASSERT_TRUE(
        runUntil([&] { return client.count > shown && v->picture().at(30, 30) == 0x204060u; }));
}

}  // namespace
}  // namespace kvr::media
