// Runs a parsed session script against the player on the headless backend.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/session_script.h"

namespace kvr::platform::headless {

// The player as the session sees it.
class SessionPlayer {
public:
    virtual ~SessionPlayer() = default;
    // Starts the player with these arguments (its own options included); false when it did not
    // start (its messages are already in the log).
    virtual bool start(const std::vector<std::string>& args) = 0;
    // The variable store in its order: [{"name":..,"number":..,"text":..}, ...].
    virtual nlohmann::ordered_json variables() = 0;
    // Whether a started player is still running (it has not closed).
    virtual bool running() const = 0;
};

// Runs every step in order. Returns the process exit code: 0 when the script ran to its end.
// Problems of single steps (a snapshot that cannot be written, input after the player closed)
// are reported on `diagnostics` and the session goes on.
int runSession(const SessionScript& script, Platform& platform, SessionPlayer& player,
               EventLog& log, std::FILE* diagnostics);

}  // namespace kvr::platform::headless
