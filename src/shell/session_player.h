// The player as a headless session script drives it: start lines, the variable store and
// whether the window is still open.
#pragma once

#include "platform/headless/session_runner.h"
#include "shell/player.h"

namespace kvr::shell {

class SessionPlayerAdapter : public platform::headless::SessionPlayer {
public:
    explicit SessionPlayerAdapter(Player& player) : player_(player) {}

    // Our own options inside a start line are skipped with their values, except "--cd DIR"
    // and "--drive X=DIR", which apply to this start and the later ones; the rest is the
    // project's command line.
    bool start(const std::vector<std::string>& args) override;
    nlohmann::ordered_json variables() override;
    bool running() const override { return player_.running(); }

private:
    Player& player_;
};

}  // namespace kvr::shell
