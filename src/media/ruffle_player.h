// Flash movies played by the Ruffle web player (the npm package "@ruffle-rs/ruffle", installed
// beside the player at set-up and never fetched at run time) in a browser view of the player's
// web engine. Each Flash object gets its own view showing a page the player makes: the page
// loads Ruffle and the movie from the view's local addresses only, so nothing reaches the
// network, and reports back when the movie is ready and when it sends a command.
//
// Ruffle's page interface offers play and pause; frames, variables and the context menu's
// state have no counterpart there. Those commands do nothing and say so once per run.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>

#include "media/flash_objects.h"
#include "presentation/browser_exchange.h"

namespace kvr::platform {
class EventLog;
}

namespace kvr::media {

// The Flash version Ruffle reports to movies.
inline constexpr int kRuffleFlashVersion = 32;
// Where Ruffle's files lie below the installation prefix (and below the build folder).
inline constexpr const char* kRuffleInstallFolder = "share/kvrplayer/ruffle";
// The setting (section "Player") that names another folder of Ruffle's files.
inline constexpr const char* kRuffleFolderKey = "RuffleFolder";
// Wall time a page script of the movie's view may take to answer.
inline constexpr uint32_t kRuffleScriptMs = 2000;

// Whether a folder holds Ruffle's self-hosted files (ruffle.js and its WebAssembly modules).
bool isRuffleFolder(const std::string& folder);
// The folder of Ruffle's files: `configured` when given (it must hold them), else beside the
// player's executable: "share/kvrplayer/ruffle" in its folder (the build tree) or in its
// parent (an installation, /usr/bin and /usr/share). Empty when there is none.
std::string findRuffleFolder(const std::string& configured, const std::string& playerProgram);

struct RuffleServices {
    presentation::BrowserEngine* engine = nullptr;  // required
    std::string folder;                             // Ruffle's files
    bool settles = false;  // a run on a virtual clock: loads and commands settle
    platform::EventLog* log = nullptr;
    // The host file of an expanded name; empty result: there is none.
    std::function<std::string(const std::string&)> hostFileName;
    // The object's picture changed.
    std::function<void(const document::ObjectRecord&)> invalidate;
    // Script text a movie handed over with its command "kvr".
    std::function<void(const std::string&)> handOverScript;
    // A view was made (+1) or dropped (−1): the engine must be pumped while views exist.
    std::function<void(int)> viewsChanged;
};

class RufflePlayerProvider : public FlashPlayerProvider {
public:
    explicit RufflePlayerProvider(RuffleServices services);
    ~RufflePlayerProvider() override;

    int installedVersion() override { return kRuffleFlashVersion; }
    std::unique_ptr<presentation::FlashControl> create(document::ObjectRecord& object,
                                                       const std::string& moviePath) override;

    // Something Ruffle cannot do: a `component` diagnostic, once per run for each `what`.
    void unsupported(const std::string& what, const std::string& detail);
    const RuffleServices& services() const { return services_; }

private:
    RuffleServices services_;
    std::set<std::string> reported_;
};

}  // namespace kvr::media
