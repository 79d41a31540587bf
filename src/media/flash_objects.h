// Flash objects. The platform's Flash control does not exist here: a movie plays only through a
// FlashPlayerProvider (the Ruffle web player in a browser view, media/ruffle_player.h). Without
// one every Flash object takes the path of a missing player: the checks find no player
// installed, the user is told so once, a Flash installer packed into the project is handed to
// the program launcher (it is a Windows program), nothing is ever downloaded, and the object
// shows no movie. Whether a player is available is decided in one place (flashPlayerAvailable).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "document/project.h"
#include "presentation/flash_exchange.h"

namespace kvr::platform {
class EventLog;
class MessageSink;
class SettingsStore;
}  // namespace kvr::platform

namespace kvr::media {

// The player option "--flash" and the setting "Flash" of the settings section "Player".
enum class FlashMode { None, Auto };
std::optional<FlashMode> parseFlashMode(const std::string& text);
inline constexpr const char* kFlashSection = "Player";
inline constexpr const char* kFlashKey = "Flash";
// The option when given, else the setting, else auto.
FlashMode flashMode(const std::string& option, platform::SettingsStore* settings);

// A Flash player the object can use in place of the missing platform control.
class FlashPlayerProvider {
public:
    virtual ~FlashPlayerProvider() = default;
    // Major version of the player, −1 when it cannot tell.
    virtual int installedVersion() = 0;
    // A control playing the movie over the object's rectangle; null when it cannot be made.
    virtual std::unique_ptr<presentation::FlashControl> create(document::ObjectRecord& object,
                                                               const std::string& moviePath) = 0;
};

// Is a Flash player available? Never with `none`; with `auto` when a provider is given (the
// Ruffle web player in a browser view, where the web engine runs and Ruffle is installed).
bool flashPlayerAvailable(FlashMode mode, const FlashPlayerProvider* provider);

// What the Flash objects of one run share: each question is asked at most once per run.
struct FlashRunState {
    bool versionRead = false;
    int installedVersion = -1;
    bool installed = false;
    bool embeddedCheckDone = false;    // an embedded installer was tried
    bool installOffered = false;       // the download question was asked (or an install failed)
    bool movieVersionOffered = false;  // the user was told a movie needs a newer player
};

struct FlashServices {
    platform::MessageSink* messages = nullptr;  // required
    platform::EventLog* log = nullptr;          // diagnostics; null: none
    std::function<std::string(const std::string&)> expandPath;
    // The host file of an expanded name; empty result: there is none.
    std::function<std::string(const std::string&)> hostFileName;
    // Starts a program (a stored name, path macros not yet expanded) with the launcher's option
    // words and parameters, e.g. "WAIT /Q:A /R:N".
    std::function<void(const std::string& program, const std::string& parameters)> launch;
    bool quietInstall = false;  // the project's quietFlashInstall
    FlashMode mode = FlashMode::Auto;
    FlashPlayerProvider* provider = nullptr;  // null: no Flash player is built in
    FlashRunState* state = nullptr;           // null: the objects keep their own
};

// The message texts and captions the Flash objects show.
inline constexpr const char* kFlashDownloadCaption = "Flash Player Download";
inline constexpr const char* kFlashInstallCaption = "Flash Player installation";
inline constexpr const char* kFlashDownloadQuestion =
    "Macromedia Flash Player is not installed on your computer.\nWould you like to download it "
    "now?";
inline constexpr const char* kFlashNotInstalled =
    "Flash Player is not installed.\nSome of the pages may not be functional.";
inline constexpr const char* kFlashNewerVersion =
    "To view these pages new version of Flash player is required.\nDo you want to install and "
    "run Macromedia Flash player? ";

class FlashObjects : public presentation::FlashHost {
public:
    explicit FlashObjects(FlashServices services);
    ~FlashObjects() override;

    void show(document::ObjectRecord& object) override;
    void remove(document::ObjectRecord& object) override;
    presentation::FlashControl* control(document::ObjectRecord& object) override;
    bool missing(document::ObjectRecord& object) override;

    const FlashRunState& state() const { return *state_; }

    // The pointer in page pixels: a press over a movie goes to it, and the movie keeps the
    // pointer until the release; moves go to the movie under the pointer. True when a movie
    // took the event.
    bool pointer(presentation::FlashPointer kind, int x, int y, bool right);
    // The movie pressed last has the keyboard until a press lands anywhere else. Keys that
    // type text come through `typed` as well, so `keyDown` passes on only the others and
    // shortcuts. True when a movie took the event.
    bool keyDown(const std::string& key, unsigned modifiers);
    bool typed(const std::string& utf8);
    // A press landed outside every movie (on the page or on a web view).
    void dropFocus();

private:
    struct Host {
        std::string moviePath;
        std::unique_ptr<presentation::FlashControl> control;
    };

    int readInstalledVersion();
    bool embeddedInstallerCheck();
    bool downloadInstall();
    void movieVersionCheck(const std::string& path);
    void create(document::ObjectRecord& object);

    FlashServices services_;
    FlashRunState ownState_;
    FlashRunState* state_;
    std::unordered_map<const document::ObjectRecord*, Host> hosts_;
    const document::ObjectRecord* captured_ = nullptr;  // pressed until the release
    const document::ObjectRecord* focused_ = nullptr;   // has the keyboard
};

}  // namespace kvr::media
