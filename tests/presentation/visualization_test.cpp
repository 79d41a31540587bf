// Audio visualization objects: the analyser's bars and gradient, the oscilloscope's rows, the
// display's lifecycle on its timer while sound plays and stops, the colour and type commands,
// and a picture drawn at another size being stretched.
#include <gtest/gtest.h>

#include <vector>

#include "../audio/audio_test_util.h"
#include "audio/playback_service.h"
#include "harness.h"
#include "presentation/visualization_display.h"

using namespace kvr;
using namespace kvr::presentation;
using kvr::presentation::testing::Harness;

namespace {

constexpr Colour kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000;

// Rows from the bottom that hold something other than the background, in column x.
int barHeight(const gfx::Surface& s, int x, gfx::Pixel background) {
    int n = 0;
    for (int y = s.height() - 1; y >= 0 && s.at(x, y) != background; --y) ++n;
    return n;
}

TEST(VisualizationDrawing, BandsOfTheDisplayParameters) {
    const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {1, 12}, {10, 116}, {44, 511}, {-1, -12}};
    for (auto [value, band] : cases) EXPECT_EQ(visualizationBand(value), band) << value;
}

TEST(VisualizationDrawing, AnalyserBarHeights) {
    // One column per band 0..3; band 4 and beyond lie past the end of the spectrum.
    const std::vector<float> spectrum = {0.25f, 0.5f, 2.0f, 0.0f};
    gfx::Surface picture(6, 100);
    drawAnalyser(picture, {kBlue, kGreen, kRed}, 0, 5, spectrum);
    const gfx::Pixel bg = gfx::toPixel(kBlue);
    const int expected[] = {50, 99, 99, 0, 0, 0};
    for (int x = 0; x < 6; ++x) EXPECT_EQ(barHeight(picture, x, bg), expected[x]) << x;
    // The gradient: the first colour at the bottom, ⌊first + (second − first) × y / H⌋ above.
    EXPECT_EQ(picture.at(0, 99), gfx::toPixel(kGreen));
    EXPECT_EQ(picture.at(0, 99 - 49), gfx::toPixel(0x00827C));  // red 124, green 130 at y 49
    EXPECT_EQ(picture.at(1, 1), gfx::toPixel(0x0005F9));        // y 98: red 249, green 5
    EXPECT_EQ(picture.at(1, 0), bg) << "a bar never reaches the top row";
}

TEST(VisualizationDrawing, AnalyserOnePixelWideShowsTheLowBand) {
    const std::vector<float> spectrum = {0.0f, 0.0f, 0.1f, 0.0f};
    gfx::Surface picture(1, 10);
    drawAnalyser(picture, {0, kGreen, kGreen}, 2, 40, spectrum);
    EXPECT_EQ(barHeight(picture, 0, 0), 2);
    // Spread: 3 columns over bands 1..3, the last one beyond the spectrum's end counts as 0.
    gfx::Surface wide(3, 10);
    drawAnalyser(wide, {0, kGreen, kGreen}, 2, 6, spectrum);
    EXPECT_EQ(barHeight(wide, 0, 0), 2);
    EXPECT_EQ(barHeight(wide, 1, 0), 0);
    EXPECT_EQ(barHeight(wide, 2, 0), 0);
}

TEST(VisualizationDrawing, OscilloscopeRows) {
    struct Case {
        int16_t sample;
        int height;
        int rowFromBottom;
    };
    const Case cases[] = {{-32768, 100, 0}, {0, 100, 50},  {32767, 100, 99},
                          {0, 7, 3},        {16384, 4, 3}, {-1, 4, 1}};
    for (const Case& c : cases) {
        gfx::Surface picture(4, c.height);
        const std::vector<int16_t> samples(20, c.sample);
        drawOscilloscope(picture, {kBlue, kRed, 0}, samples, 16);
        for (int y = 0; y < c.height; ++y) {
            const bool trace = y == c.height - 1 - c.rowFromBottom;
            EXPECT_EQ(picture.at(2, y), gfx::toPixel(trace ? kRed : kBlue))
                << c.sample << " in " << c.height << " rows, row " << y;
        }
    }
}

TEST(VisualizationDrawing, OscilloscopeJoinsEachSampleToTheNextColumns) {
    // Two columns over four samples: column 0 joins samples 0 and 2, column 1 samples 2 and 4
    // (the first spare sample after the block).
    const std::vector<int16_t> samples = {-32768, 0, 32767, 0, -32768};
    gfx::Surface picture(2, 8);
    drawOscilloscope(picture, {0, kRed, 0}, samples, 4);
    EXPECT_EQ(barHeight(picture, 0, 0), 8);
    EXPECT_EQ(barHeight(picture, 1, 0), 8);
    // A single column reaches past the block; past the samples given the last one repeats.
    gfx::Surface narrow(1, 8);
    drawOscilloscope(narrow, {0, kRed, 0}, std::vector<int16_t>{-32768, 32767}, 4);
    EXPECT_EQ(barHeight(narrow, 0, 0), 8);
}

struct Visualizations : ::testing::Test {
    Harness h;
    audio::test::TempDir dir;
    audio::test::PulledDevice device;
    audio::PlaybackService service{
        device, audio::PlaybackHost{nullptr, nullptr, &h.loop, false}, {}};
    document::ObjectRecord* bars = nullptr;
    document::ObjectRecord* scope = nullptr;

    void SetUp() override {
        audio::test::writeSine(dir.file("tone.wav"), 1000, 2.0);
        ASSERT_EQ(service.startEngine(1), 1);
        document::Page& page = h.addPage("Main");
        page.objects.reserve(2);  // the pointers below stay valid
        bars = &Harness::add(page, KIND_AUDIO_VISUALIZATION, "Bars", {10, 10, 60, 50});
        bars->styleB = 40;
        bars->styleD = 10;
        bars->param4 = 4;
        bars->colour1 = kBlue;
        bars->colour2 = kGreen;
        bars->colour3 = kRed;
        scope = &Harness::add(page, KIND_AUDIO_VISUALIZATION, "Scope", {100, 10, 140, 50});
        scope->styleA = 1;
        scope->styleB = 40;
        scope->styleD = 11;
        scope->hiddenOnEntry = 1;
        Presenter& p = h.make();
        p.services().audio = &service;
        p.enterStartPage(0);
    }
    VisualizationDisplay& display(document::ObjectRecord* o) {
        return *h.presenter->visualizationOf(*o);
    }
    bool plain(document::ObjectRecord* o) {
        const gfx::Surface& s = display(o).picture();
        const gfx::Pixel bg = gfx::toPixel(display(o).colours().background);
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x)
                if (s.at(x, y) != bg) return false;
        return true;
    }
    // One tick of the object's timer; true when it repainted the object.
    bool tick(document::ObjectRecord* o) {
        h.presenter->clearInvalid();
        EXPECT_TRUE(h.presenter->onTimer(o->styleD));
        return !h.presenter->invalidArea().empty();
    }
};

TEST_F(Visualizations, TimersFollowThePageAndTheHiddenState) {
    EXPECT_TRUE(h.loop.hasTimer(10));
    EXPECT_FALSE(h.loop.hasTimer(11)) << "a hidden object's display waits";
    ASSERT_NE(h.presenter->visualizationOf(*scope), nullptr) << "made hidden or not";
    EXPECT_EQ(display(scope).picture().width(), 40);
    h.presenter->setHidden(*h.presenter->stage().currentPage(), *scope, false);
    EXPECT_TRUE(h.loop.hasTimer(11));
    h.presenter->setHidden(*h.presenter->stage().currentPage(), *bars, true);
    EXPECT_FALSE(h.loop.hasTimer(10));
    h.presenter->takeDownPage();
    EXPECT_FALSE(h.loop.hasTimer(11));
    EXPECT_NE(h.presenter->visualizationOf(*bars), nullptr) << "the display outlives its page";
}

TEST_F(Visualizations, DrawsWhileSoundPlaysThenOnceMore) {
    EXPECT_FALSE(tick(bars)) << "nothing plays";
    ASSERT_TRUE(service.playFile(dir.file("tone.wav"), false, true, false, false));
    device.pull(100);
    // The hidden oscilloscope, made last, chose the units: the analyser's first tick finds no
    // spectrum, shows its background and takes the units back.
    EXPECT_TRUE(tick(bars));
    EXPECT_TRUE(plain(bars));
    device.pull(100);
    EXPECT_TRUE(tick(bars));
    EXPECT_FALSE(plain(bars));
    bars->styleC = 1;
    EXPECT_FALSE(tick(bars)) << "a frozen display keeps its picture";
    bars->styleC = 0;
    service.stop(2);
    display(bars).setColours(kRed, std::nullopt);  // the last drawing uses them
    EXPECT_TRUE(tick(bars)) << "drawn once more after the sound stopped";
    EXPECT_EQ(display(bars).picture().at(25, 39), gfx::toPixel(kRed));
    EXPECT_FALSE(tick(bars));
}

TEST_F(Visualizations, TheTypeSetLastDecides) {
    ASSERT_TRUE(service.playFile(dir.file("tone.wav"), false, true, false, false));
    device.pull(100);
    ASSERT_TRUE(h.run("AudioVisualizationType(\"Bars\",\"OSCILLOSCOPE\")"));
    EXPECT_TRUE(service.visualization().samplesActive());
    EXPECT_EQ(display(bars).type(), 1);
    ASSERT_TRUE(h.run("AudioVisualizationType(\"Bars\",\"ANALYZER\")"));
    EXPECT_EQ(display(bars).type(), 0);
    for (const char* word : {"oscilloscope", "Analyzer", "SCOPE"}) {
        ASSERT_TRUE(h.run(std::string("AudioVisualizationType(\"Bars\",\"") + word + "\")"));
        EXPECT_EQ(display(bars).type(), 0) << word;
    }
    ASSERT_TRUE(h.run("AudioVisualizationType(\"Scope\",\"ANALYZER\")"));
    ASSERT_TRUE(h.run("AudioVisualizationType(\"Scope\",\"OSCILOSCOPE\")"));
    EXPECT_TRUE(service.visualization().samplesActive());
    // The analyser finds no spectrum: it shows its background and takes the units back.
    EXPECT_TRUE(tick(bars));
    EXPECT_TRUE(plain(bars));
    EXPECT_TRUE(service.visualization().spectrumActive());
    EXPECT_TRUE(tick(bars));
    EXPECT_FALSE(plain(bars));
}

TEST_F(Visualizations, ColourCommands) {
    h.evaluator.variables().setText("CBK_SelColor", "1,2,3");
    h.evaluator.variables().setText("c$", "10,20,30");
    struct Case {
        const char* argument;
        Colour background, first, second;
    };
    const Colour picked = 0x030201;
    const Case cases[] = {
        {"BACKGROUND=0,0,255", kBlue, kGreen, kRed},
        {"BACKGROUND=RGB(0,255,0)", kGreen, kGreen, kRed},
        {"BACKGROUND= CBK_SelColor", picked, kGreen, kRed},
        {"BACKGROUND=0,0,0", kBlue, kGreen, kRed},  // a black background is passed over
        {"CBK_SelColor,255,0,0", kBlue, picked, kRed},
        {"255,0,0,CBK_SelColor", kBlue, kRed, picked},
        {"1,2,3,4,5", kBlue, kGreen, kRed},
        {"0,0,255", kBlue, kBlue, kRed},
        {"RGB(0,0,255)", kBlue, kBlue, kRed},
        {"CBK_SelColor", kBlue, picked, kRed},
        {"c$", kBlue, 0x1E140A, kRed},
        {"c$,CBK_SelColor", kBlue, 0x1E140A, picked},
        {"RGB(255,0,0),RGB(0,255,0)", kBlue, kRed, kGreen},
        {"1,2,3,4", kBlue, picked, 4},
        {"256+7,0,0", kBlue, 7, kRed},
    };
    for (const Case& c : cases) {
        display(bars).setBackground(kBlue);
        display(bars).setColours(kGreen, kRed);
        ASSERT_TRUE(h.run(std::string("AudioVisualizationColor(\"Bars\",\"") + c.argument + "\")"));
        const VisualizationColours& got = display(bars).colours();
        EXPECT_EQ(got.background, c.background) << c.argument;
        EXPECT_EQ(got.first, c.first) << c.argument;
        EXPECT_EQ(got.second, c.second) << c.argument;
    }
    // The background fills the picture at once.
    ASSERT_TRUE(h.run("AudioVisualizationColor(\"Bars\",\"BACKGROUND=255,0,0\")"));
    EXPECT_EQ(display(bars).picture().at(0, 0), gfx::toPixel(kRed));
}

TEST_F(Visualizations, DrawnAtAnotherSizeIsStretched) {
    display(bars).setBackground(kGreen);
    bars->rect = {10, 10, 110, 90};  // twice the size the display was made at
    const gfx::Surface frame = h.render();
    EXPECT_EQ(frame.at(10, 10), gfx::toPixel(kGreen));
    EXPECT_EQ(frame.at(109, 89), gfx::toPixel(kGreen));
    EXPECT_NE(frame.at(110, 90), gfx::toPixel(kGreen));
    EXPECT_EQ(display(bars).picture().width(), 50) << "not redrawn at the new size";
}

}  // namespace
