/*
 * Turns a headless session's start line into the player's project arguments. Words starting with
 * "--" are dropped, together with the next word when the option is in the list that takes a value.
 * Values of --cd and --drive are stored in the player's drive settings before the start and are
 * kept for later starts.
 */
#include "shell/session_player.h"

#include <array>
#include <string_view>

namespace kvr::shell {

namespace {

bool optionTakesValue(std::string_view option) {
    static constexpr std::array<std::string_view, 11> kWithValue = {
        "--codepage",  "--cd",    "--drive",    "--soundfont", "--scale",  "--log",
        "--audio-out", "--flash", "--print-to", "--printer",   "--browser"};
    for (std::string_view known : kWithValue)
        if (option == known) return true;
    return false;
}

}  // namespace

bool SessionPlayerAdapter::start(const std::vector<std::string>& args) {
    std::vector<std::string> project;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i].rfind("--", 0) == 0) {
            // A value-taking option at the end has no value; skipping past the end simply ends the
            // loop.
            const bool hasValue = i + 1 < args.size();
            if (args[i] == "--cd" && hasValue) player_.drives().cdFolder = args[i + 1];
            if (args[i] == "--drive" && hasValue) player_.drives().drives.push_back(args[i + 1]);
            // Example: {"--scale","2","p.kvr","--x"} leaves {"p.kvr"}. "--x" is not in the list,
            // so only the option itself is skipped.
            if (optionTakesValue(args[i])) ++i;
            continue;
        }
        project.push_back(args[i]);
    }
    return player_.start(project) == StartResult::Running;
}

nlohmann::ordered_json SessionPlayerAdapter::variables() {
    // With no window, the variable store is an empty array.
    if (!player_.window()) return nlohmann::ordered_json::array();
    return player_.window()->session().variablesJson();
}

}  // namespace kvr::shell
