// The window and application operations of the commands of one project session: minimising and
// restoring, placing the window, other projects, the program launcher. The window itself is the
// platform's; the main window supplies what it decides (minimising with a backdrop, the deferred
// opening of another project, the start-up placement).
#pragma once

#include <functional>
#include <string>

#include "presentation/application_host.h"

namespace kvr::platform {
class HostWindow;
}

namespace kvr::shell {

class ProgramLauncher;

struct ApplicationWindowActions {
    std::function<void()> minimise;
    std::function<void(const std::string& path, const std::string& page)> openProject;
    // Drops a window placement still pending from start-up.
    std::function<void()> cancelStartPlacement;
};

class SessionApplication : public presentation::ApplicationHost {
public:
    SessionApplication(platform::HostWindow& window, ProgramLauncher& launcher,
                       ApplicationWindowActions actions)
        : window_(window), launcher_(launcher), actions_(std::move(actions)) {}

    void minimise() override;
    void restore() override;
    void moveWindow(int x, int y) override;
    void resizeClient(int width, int height) override;
    void centreWindow() override;
    void setTopmost(bool on) override;
    void openProject(const std::string& path, const std::string& page) override;
    int launch(const std::string& target, const std::string& parameters, int mode) override;

private:
    platform::HostWindow& window_;
    ProgramLauncher& launcher_;
    ApplicationWindowActions actions_;
};

}  // namespace kvr::shell
