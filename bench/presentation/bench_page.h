// A one-page project played by a presenter without a window, for the presentation benchmarks:
// fill `page()`, call `start()`, then paint or drive the presenter.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "gfx/font.h"
#include "gfx/surface.h"
#include "platform/message_box.h"
#include "presentation/presenter.h"

namespace kvr::bench {

struct BenchPage {
    document::Project project;
    gfx::FontLibrary fonts;
    platform::RecordingMessageSink messages;
    std::unique_ptr<presentation::Presenter> presenter;
    gfx::Surface frame;

    BenchPage(int width, int height) : frame{width, height} {
        project.settings.windowWidth = width;
        project.settings.windowHeight = height;
        project.pages.emplace_back();
    }
    document::Page& page() { return project.pages.front(); }

    // Creates the presenter (once the page is filled; what attaches to it comes next).
    presentation::Presenter& createPresenter() {
        presentation::PresenterServices services;
        services.messages = &messages;
        services.fonts = &fonts;
        presenter = std::make_unique<presentation::Presenter>(project, std::move(services));
        return *presenter;
    }
    // Enters the page and paints it once, so texts are sized and the caches filled before
    // anything is measured.
    void start() {
        if (!presenter) createPresenter();
        presenter->start();
        presenter->paint(frame);
    }
};

// The benchmarks' main: the pinned test fonts, then Google Benchmark.
inline int runBenchmarks(int argc, char** argv) {
    setenv("FONTCONFIG_FILE", KVR_FONTCONFIG_FILE, 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace kvr::bench
