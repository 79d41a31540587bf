// The environment functions of script expressions (mousex, clientwidth, objectx, isvisible ...)
// answered from the player's window and pages. Everything else an evaluator host does (path
// macros, message boxes, the song list) is handed on to the host given as `fallback`.
#pragma once

#include "script/eval_host.h"

namespace kvr::platform {
class HostWindow;
}

namespace kvr::presentation {

class Presenter;

class EnvironmentHost : public script::EvalHost {
public:
    // `window` may be null (no window yet: window figures are the client size and 0).
    EnvironmentHost(Presenter& presenter, platform::HostWindow* window, script::EvalHost* fallback);

    void setWindow(platform::HostWindow* window) { window_ = window; }

    std::string expandPath(const std::string& text) override;
    std::string hostFileName(const std::string& expanded) override;
    platform::MessageSink* messageSink() override;
    double environment(script::EnvFunction function,
                       const std::vector<std::string>& arguments) override;
    std::string songListEntry(int32_t index) override;

private:
    Presenter& presenter_;
    platform::HostWindow* window_;
    script::EvalHost* fallback_;
    script::EvalHost defaults_;
};

}  // namespace kvr::presentation
