// The page side of the main window: the presentation of the current project's pages, the frame
// they are drawn into, the fonts, and the path services that stored and scripted file names go
// through. The main window owns one PageView per opened project and forwards its timers and
// repaints to it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "document/project.h"
#include "platform/backend.h"
#include "platform/event_log.h"
#include "shell/script_bridge.h"

namespace kvr::presentation {
class Presenter;
}

namespace kvr::shell {

struct PageViewServices {
    platform::Platform& platform;
    platform::EventLog& log;
    ScriptBridge& scripts;
    std::string projectPath;            // where the project came from ("<SrcDir>", drive C)
    std::string codepage = "CP1252";
    std::function<void()> exitPlayer;   // the Exit command and the exit timer
};

class PageView {
public:
    // Null when the script engine is not part of this build (pages need it to run at all).
    static std::unique_ptr<PageView> create(document::Project& project, PageViewServices services);
    ~PageView();

    // Enters the first page (or `startPage`, 0-based) with its masters and draws it; the entry
    // script is run separately, once the command-line variables are set.
    void enterStartPage(int startPage);
    // Runs the current page's entry script now, or after `delayMs` when it must wait for the
    // window (video, MoveTo, Refresh).
    void runEntryScript(uint32_t delayMs);
    // Handles the presentation's window timers; false for any other identifier.
    bool onTimer(int id);
    // Draws what is invalid (everything with `all`) and shows the frame when anything changed.
    void present(bool all = false);
    // The page shown now (0-based), or -1.
    int currentPage();
    // Switches by page name as a page link or the hand-over does.
    void showPage(const std::string& name);
    void takeDown();

    presentation::Presenter& presenter();

private:
    struct Impl;
    explicit PageView(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace kvr::shell
