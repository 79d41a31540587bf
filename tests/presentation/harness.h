// A small player around the presentation for tests: an in-memory project, the real script
// engine and command handlers, the headless backend's virtual-clock loop and a recording sink.
#pragma once

#include <memory>
#include <string>

#include "document/project.h"
#include "gfx/font.h"
#include "gfx/surface.h"
#include "platform/event_loop.h"
#include "platform/headless/headless_backend.h"
#include "platform/message_box.h"
#include "presentation/commands/command_binding.h"
#include "presentation/presenter.h"
#include "script/compiler.h"
#include "script/engine.h"

namespace kvr::presentation::testing {

// Gives the script engine a way to dispatch pending events by pumping the headless loop. It
// reports false once the loop is quitting.
class LoopPump : public script::MessagePump {
public:
    explicit LoopPump(platform::headless::HeadlessLoop& loop) : loop_(loop) {}
    bool dispatchPending() override {
        loop_.pump();
        return !loop_.quitting();
    }

private:
    platform::headless::HeadlessLoop& loop_;
};

// Members are initialised in declaration order, and the order matters here. The pump needs the
// loop, and the engine needs the message sink, the pump and this host. The evaluator, executor and
// runner references are taken from the engine, so they must stay declared after it.
struct Harness : platform::EventHandler, script::RunnerHost {
    document::Project project;
    platform::RecordingMessageSink messages;
    platform::headless::HeadlessLoop loop;  // virtual time: timers fire as it advances
    LoopPump pump{loop};
    script::Engine engine{messages, pump, *this};
    script::Evaluator& evaluator = engine.evaluator();
    script::CommandExecutor& executor = engine.commands();
    script::ScriptRunner& runner = engine.runner();
    gfx::FontLibrary fonts;
    std::unique_ptr<Presenter> presenter;
    bool exited = false;
    // Must be set before make, because make copies it into the presenter's services.
    const platform::WallClock* clock = nullptr;  // null: the system clock

    // Registering as the loop's handler routes fired timers through onTimer to the presenter.
    Harness() { loop.setHandler(this); }

    // Creates the presenter (after the project is filled in) and registers the commands.
    Presenter& make(gfx::Size client = {200, 100}) {
        // The client size becomes the project's window size before the presenter reads the
        // project.
        project.settings.windowWidth = client.cx;
        project.settings.windowHeight = client.cy;
        PresenterServices services;
        services.runner = &runner;
        services.evaluator = &evaluator;
        services.messages = &messages;
        services.loop = &loop;
        services.fonts = &fonts;
        // Both this callback and the RunnerHost exitPlayer only set the exited flag, which tests
        // can check.
        services.exitPlayer = [this] { exited = true; };
        services.clock = clock;
        presenter = std::make_unique<Presenter>(project, std::move(services));
        // The commands are bound to the presenter just made, so they can only be registered after
        // it exists.
        commands::registerCommands(executor, *presenter);
        return *presenter;
    }

    document::Page& addPage(const std::string& name) {
        project.pages.emplace_back();
        project.pages.back().pageName = name;
        return project.pages.back();
    }
    // Only the kind, name and rectangle are set; every other field keeps its default for the test
    // to fill in.
    static document::ObjectRecord& add(document::Page& page, int kind, const std::string& name,
                                       document::Rect rect) {
        page.objects.emplace_back();
        document::ObjectRecord& o = page.objects.back();
        o.kind = kind;
        o.name = name;
        o.rect = rect;
        return o;
    }
    // Compile diagnostics go to the recording sink rather than stopping the test.
    script::ScriptBlock compile(const std::string& text) {
        script::ScriptBlock block;
        script::compileScript(text, block, messages);
        return block;
    }
    // Returns the runner's own result for the compiled block.
    bool run(const std::string& text) {
        script::ScriptBlock block = compile(text);
        return runner.run(block);
    }
    // -12345 stands for a variable that is missing or has no numeric value.
    double number(const std::string& name) {
        return evaluator.variables().getNumber(name).value_or(-12345);
    }
    std::string text(const std::string& name) {
        return evaluator.variables().getText(name).value_or("");
    }
    // The static fallback lets a reference be returned even when there is no current page.
    const std::string& currentPageName() {
        static const std::string none = "<none>";
        Page* p = presenter->stage().currentPage();
        return p ? p->pageName : none;
    }
    // The frame starts filled with 0x123456, so any area the presenter leaves unpainted shows that
    // colour. invalidateAll makes paint redraw the whole client area.
    gfx::Surface render() {
        gfx::Surface frame(presenter->clientSize().cx, presenter->clientSize().cy, 0x123456);
        presenter->invalidateAll();
        presenter->paint(frame);
        return frame;
    }

    // EventHandler
    void onTimer(int id) override {
        // Timers can fire before make has created a presenter, so the null check is needed.
        if (presenter) presenter->onTimer(id);
    }
    void onMessage(const platform::PostedMessage&) override {}
    void onInput(const platform::InputEvent&) override {}
    void onCloseRequest() override {}
    // RunnerHost
    void invalidate(const script::ScreenRect& area, bool) override {
        if (presenter) presenter->invalidate(area);
    }
    void invalidateWindow() override {
        if (presenter) presenter->invalidateAll();
    }
    void exitPlayer() override { exited = true; }
};

}  // namespace kvr::presentation::testing
