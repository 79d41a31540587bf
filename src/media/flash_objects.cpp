/*
 * Decides whether a Flash player can play movies, runs the install checks and questions at most
 * once per run, and keeps one Host per shown Flash object. show calls create, which runs
 * embeddedInstallerCheck (reading the provider's version and possibly launching a packed
 * installer), may ask the download question, checks the movie's SWF version and only then asks the
 * provider for a control. Which questions were already asked lives in a FlashRunState, either the
 * one passed in FlashServices (shared by several FlashObjects) or the object's own. Pointer, key
 * and text input reach hosted controls through captured_ and focused_, which remove clears when
 * their object goes away.
 */
#include "media/flash_objects.h"

#include <sys/stat.h>

#include <algorithm>

#include "base/ascii.h"
#include "media/swf_header.h"
#include "platform/event_log.h"
#include "platform/event_loop.h"
#include "platform/message_box.h"
#include "platform/settings_store.h"

namespace kvr::media {

namespace {

// An empty path is false without calling stat, and directories or other non-regular entries are
// false too.
bool isFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// Lowercasing lets "None" or "AUTO" match; any other word, the empty string included, gives
// nullopt so the caller can fall back.
std::optional<FlashMode> parseFlashMode(const std::string& text) {
    const std::string word = ascii::lower(text);
    if (word == "none") return FlashMode::None;
    if (word == "auto") return FlashMode::Auto;
    return std::nullopt;
}

// Example: option "" and setting "none" gives None, because the empty option does not parse and
// the setting does; an unparsable setting or a null store gives Auto.
FlashMode flashMode(const std::string& option, platform::SettingsStore* settings) {
    if (std::optional<FlashMode> mode = parseFlashMode(option)) return *mode;
    if (settings != nullptr)
        if (std::optional<std::string> value = settings->getString(kFlashSection, kFlashKey))
            if (std::optional<FlashMode> mode = parseFlashMode(*value)) return *mode;
    return FlashMode::Auto;
}

// Only the mode and whether a provider exists matter here; the provider's version is not
// consulted.
bool flashPlayerAvailable(FlashMode mode, const FlashPlayerProvider* provider) {
    if (mode == FlashMode::None) return false;
    // A provider exists where the web engine runs and Ruffle's files are installed.
    return provider != nullptr;
}

// services_ is declared before state_, so it is already moved in when state_'s initializer reads
// services_.state.
FlashObjects::FlashObjects(FlashServices services)
    : services_(std::move(services)), state_(services_.state ? services_.state : &ownState_) {}

FlashObjects::~FlashObjects() = default;

// installed is true only for a positive version: -1 (no player or unknown) and 0 both count as not
// installed.
int FlashObjects::readInstalledVersion() {
    state_->versionRead = true;
    state_->installedVersion = flashPlayerAvailable(services_.mode, services_.provider)
                                   ? services_.provider->installedVersion()
                                   : -1;
    state_->installed = state_->installedVersion > 0;
    return state_->installedVersion;
}

bool FlashObjects::embeddedInstallerCheck() {
    // The cached answer is used only after an installer was found and launched; the other early
    // returns leave embeddedCheckDone false, so a later call checks again.
    if (state_->embeddedCheckDone) return state_->installed;
    readInstalledVersion();
    if (state_->installed) return true;
    // An installer the project carries: version 7 first, then 6.
    std::string installer;
    // The stored, unexpanded name is what launch receives, so it is kept apart from the expanded
    // one used for the file test.
    for (const char* name : {"flashplayer7_winax.exe", "flashplayer6_winax.exe"}) {
        const std::string stored = std::string("<Embedded>\\") + name;
        const std::string expanded = services_.expandPath ? services_.expandPath(stored) : stored;
        // Expanded names longer than 250 characters are skipped, not searched.
        if (expanded.size() > 250) continue;
        // An empty host name from hostFileName makes isFile fail, so that installer counts as
        // absent.
        const std::string host =
            services_.hostFileName ? services_.hostFileName(expanded) : expanded;
        if (isFile(host)) {
            installer = stored;
            break;
        }
    }
    if (installer.empty()) return state_->installed;
    // The installer is a Windows program: the launcher runs it as it runs those (through the
    // configured runner, or says why it cannot), and the player waits for it.
    if (services_.launch)
        services_.launch(installer, services_.quietInstall ? "WAIT /Q:A /R:N" : "WAIT");
    // Read again so a player installed by the launched program is seen.
    readInstalledVersion();
    // A failed install warns once and sets installOffered, which keeps create from asking the
    // download question as well.
    if (state_->installedVersion < 0) {
        services_.messages->show({kFlashNotInstalled, kFlashInstallCaption, platform::Buttons::Ok,
                                  platform::Icon::Warning, false});
        state_->installOffered = true;
    }
    state_->embeddedCheckDone = true;
    return state_->installed;
}

// Nothing changes installed here, so the result is whatever the last version read found.
bool FlashObjects::downloadInstall() {
    if (state_->installOffered) return state_->installed;
    // Nothing is downloaded: the player never fetches and runs programs from the network.
    if (services_.log != nullptr)
        services_.log->diagnostic(
            platform::kDiagnosticComponent, "Flash Player download",
            "the player does not download or install a Flash player; Flash movies are not "
            "played on this system");
    state_->installOffered = true;
    return state_->installed;
}

// The host file is read when hostFileName maps the path; otherwise the path itself is used.
void FlashObjects::movieVersionCheck(const std::string& path) {
    const std::string host = services_.hostFileName ? services_.hostFileName(path) : path;
    const int movie = swfFileVersion(host.empty() ? path : host);
    // Silent when the movie version cannot be read, the player version is unknown, the player is
    // new enough, or the user was already told. Example: player 9, movie 10 asks the question.
    if (movie < 0 || state_->installedVersion < 0 || state_->installedVersion >= movie ||
        state_->movieVersionOffered)
        return;
    const platform::Answer answer =
        services_.messages->show({kFlashNewerVersion, kFlashDownloadCaption,
                                  platform::Buttons::YesNo, platform::Icon::Question, false});
    if (answer == platform::Answer::Yes) downloadInstall();
    // downloadInstall never raises installedVersion, so with player 9 and movie 10 this warning
    // follows either answer.
    if (state_->installedVersion < movie)
        services_.messages->show({kFlashNotInstalled, kFlashDownloadCaption, platform::Buttons::Ok,
                                  platform::Icon::Warning, false});
    state_->movieVersionOffered = true;
}

void FlashObjects::create(document::ObjectRecord& object) {
    const std::string path = services_.expandPath ? services_.expandPath(object.text) : object.text;
    // The download question comes only when no player or embedded installer helped and nothing was
    // offered yet; installOffered then stops every later object from asking.
    if (!embeddedInstallerCheck() && !state_->installOffered) {
        const platform::Answer answer =
            services_.messages->show({kFlashDownloadQuestion, kFlashDownloadCaption,
                                      platform::Buttons::YesNo, platform::Icon::Question, false});
        if (answer == platform::Answer::Yes) downloadInstall();
        if (!state_->installed)
            services_.messages->show({kFlashNotInstalled, kFlashDownloadCaption,
                                      platform::Buttons::Ok, platform::Icon::Warning, false});
        state_->installOffered = true;
    }
    // Runs even without a player; it returns at once while installedVersion is -1.
    movieVersionCheck(path);
    Host host;
    host.moviePath = path;
    // The provider may still return null, which the diagnostic below reports.
    if (state_->installed && services_.provider != nullptr)
        host.control = services_.provider->create(object, path);
    if (!host.control && services_.log != nullptr)
        services_.log->diagnostic(platform::kDiagnosticComponent,
                                  object.text.empty() ? object.name : object.text,
                                  "no Flash player on this system: the Flash object \"" +
                                      object.name + "\" shows no movie");
    // The Host is stored even without a control, so show does not repeat the checks and missing
    // reports the object.
    hosts_[&object] = std::move(host);
}

void FlashObjects::show(document::ObjectRecord& object) {
    // A hidden object gets no Host, so a later show after it becomes visible creates it then.
    if (hosts_.count(&object) != 0) return;  // shown already
    if (object.hidden != 0) return;
    create(object);
}

void FlashObjects::remove(document::ObjectRecord& object) {
    // Cleared first so pointer and key routing never reach an erased Host.
    if (captured_ == &object) captured_ = nullptr;
    if (focused_ == &object) focused_ = nullptr;
    hosts_.erase(&object);
}

bool FlashObjects::pointer(presentation::FlashPointer kind, int x, int y, bool right) {
    // A captured movie gets every event until the release, wherever the pointer is.
    const document::ObjectRecord* target = captured_;
    if (target == nullptr) {
        for (const auto& [object, host] : hosts_) {
            const auto& r = object->rect;
            // min/max accept rectangles stored with reversed corners; left and top are inside,
            // right and bottom outside. When movies overlap, the map's iteration order decides
            // which one is picked.
            if (host.control && object->hidden == 0 && x >= std::min(r.left, r.right) &&
                x < std::max(r.left, r.right) && y >= std::min(r.top, r.bottom) &&
                y < std::max(r.top, r.bottom))
                target = object;
        }
    }
    if (target == nullptr) {
        // A press outside every movie takes the keyboard from the focused one; false lets the page
        // handle the event.
        if (kind == presentation::FlashPointer::Down) dropFocus();
        return false;
    }
    if (kind == presentation::FlashPointer::Down) {
        captured_ = target;
        // Focus changes only for a different movie, so a second press does not send setFocus(true)
        // again.
        if (focused_ != target) {
            dropFocus();
            focused_ = target;
            hosts_[target].control->setFocus(true);
        }
    }
    // Released after the target was chosen, so the Up still reaches the captured movie.
    if (kind == presentation::FlashPointer::Up) captured_ = nullptr;
    const auto& r = target->rect;
    // Coordinates become relative to the rectangle's top-left: rect left 100, top 50 and a press
    // at (130, 70) arrive as (30, 20).
    hosts_[target].control->pointer(kind, x - std::min(r.left, r.right),
                                    y - std::min(r.top, r.bottom), right);
    return true;
}

void FlashObjects::dropFocus() {
    if (focused_ == nullptr) return;
    auto it = hosts_.find(focused_);
    // focused_ is cleared before setFocus(false), so the object loses focus even when it has no
    // control.
    focused_ = nullptr;
    if (it != hosts_.end() && it->second.control) it->second.control->setFocus(false);
}

bool FlashObjects::keyDown(const std::string& key, unsigned modifiers) {
    auto it = hosts_.find(focused_);
    if (focused_ == nullptr || it == hosts_.end() || !it->second.control) return false;
    // Text-typing keys still return true: they are consumed here and arrive through typed.
    if (!platform::keyTypesText(key, modifiers)) it->second.control->key(key, modifiers);
    return true;
}

bool FlashObjects::typed(const std::string& utf8) {
    auto it = hosts_.find(focused_);
    if (focused_ == nullptr || it == hosts_.end() || !it->second.control) return false;
    it->second.control->text(utf8);
    return true;
}

bool FlashObjects::missing(document::ObjectRecord& object) {
    auto it = hosts_.find(&object);
    // True only for a shown object without a control; an object never shown is not missing.
    return it != hosts_.end() && !it->second.control;
}

presentation::FlashControl* FlashObjects::control(document::ObjectRecord& object) {
    auto it = hosts_.find(&object);
    return it != hosts_.end() ? it->second.control.get() : nullptr;
}

}  // namespace kvr::media
