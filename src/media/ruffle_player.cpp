/*
 * Plays Flash objects through Ruffle inside a browser view. RufflePlayerProvider::create makes one
 * RuffleControl per object, and the control opens a view whose local-file callback serves three
 * things: the generated page, the movie under a name numbered by load, and Ruffle's own files from
 * the configured folder. Playback commands and input go to the view, and most are followed by
 * settle(), which either waits on the engine under a virtual clock or pumps it once. Messages
 * posted by the page come back through pageMessage. Features Ruffle lacks are logged once each
 * through the provider's unsupported(), and findRuffleFolder locates Ruffle's files near the
 * player program.
 */
#include "media/ruffle_player.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "base/ascii.h"
#include "media/ruffle_page.h"
#include "media/swf_header.h"
#include "platform/event_log.h"

namespace kvr::media {

namespace {

using presentation::BrowserLocalFile;

// Wall time a load or command may take to settle in a run on a virtual clock.
constexpr uint32_t kRuffleSettleMs = 60000;

// An empty path is refused before stat is called, and only regular files count.
bool isFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// For example "/opt/kvr/bin/player" gives "/opt/kvr/bin", "/player" gives "/", and a bare "player"
// gives ".".
std::string parentFolder(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A plain file name: no folder, nothing hidden, no way out of the folder it is looked up in.
bool plainName(const std::string& name) {
    // Refusing a leading dot also refuses "." and "..".
    return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos;
}

// The type is chosen by extension alone; anything unrecognised is sent as
// application/octet-stream.
std::string contentType(const std::string& name) {
    if (endsWith(name, ".js")) return "text/javascript";
    if (endsWith(name, ".wasm")) return "application/wasm";
    if (endsWith(name, ".swf")) return "application/x-shockwave-flash";
    if (endsWith(name, ".html")) return "text/html";
    return "application/octet-stream";
}

class RuffleControl : public presentation::FlashControl, public presentation::BrowserViewClient {
public:
    RuffleControl(RufflePlayerProvider& provider, document::ObjectRecord& object,
                  std::string moviePath)
        : provider_(provider),
          object_(object),
          options_(ruffleMovieOptions(object)),
          moviePath_(std::move(moviePath)) {
        const RuffleServices& s = provider_.services();
        presentation::BrowserViewOptions options;
        // An empty or inverted object rectangle still gives a 1×1 view.
        options.width = std::max(1, object.rect.right - object.rect.left);
        options.height = std::max(1, object.rect.bottom - object.rect.top);
        options.noContextMenu = true;  // the browser's own menu; Ruffle's follows the options
        // The callback captures this, so the view must not outlive the control; the destructor
        // resets view_ before anything else.
        options.localFiles = [this](const std::string& path) { return localFile(path); };
        options.pageMessages = true;
        options.waitForPageMessage = true;
        view_ = s.engine->createView(options, *this);
        // Without a view the constructor stops here and valid() is false; the destructor then also
        // skips viewsChanged(-1), so the view count stays paired.
        if (!view_) return;
        if (s.viewsChanged) s.viewsChanged(1);
        reportOptions();
        start();
    }
    ~RuffleControl() override {
        if (!view_) return;
        // The view is destroyed before the count is lowered.
        view_.reset();
        if (provider_.services().viewsChanged) provider_.services().viewsChanged(-1);
    }
    RuffleControl(const RuffleControl&) = delete;
    RuffleControl& operator=(const RuffleControl&) = delete;

    bool valid() const { return view_ != nullptr; }

    // ---- FlashControl ----
    void playbackWord(const std::string& word) override {
        if (word == "play" || word == "stop") {
            // The guard `kvrPlayer &&` makes the script do nothing when the page failed to create
            // a player.
            run(word == "play" ? "kvrPlayer && kvrPlayer.play()"
                               : "kvrPlayer && kvrPlayer.pause()");
            settle();
            return;
        }
        // Any other word is logged only the first time, because unsupported() checks its `what`
        // text, which includes the word.
        provider_.unsupported("Flash " + word, "Ruffle offers no way to do this: Flash \"" + word +
                                                   "\" does nothing");
    }
    void loadMovie(int level, const std::string& path) override {
        if (level != 0) {
            provider_.unsupported("Flash level",
                                  "Ruffle plays one movie: movies loaded into other levels are "
                                  "not shown");
            return;
        }
        // Level 0 replaces the current movie; start() gives the reload a new generation and so new
        // addresses.
        moviePath_ = path;
        start();
    }
    void setVariable(const std::string&, const std::string&) override {
        provider_.unsupported("FlashSetVar",
                              "Ruffle offers no access to movie variables: FlashSetVar does "
                              "nothing");
    }
    std::string variable(const std::string&) override {
        provider_.unsupported("FlashGetVar",
                              "Ruffle offers no access to movie variables: FlashGetVar reads an "
                              "empty text");
        return std::string();
    }
    void setFrame(int) override {
        provider_.unsupported("FlashSetFrame",
                              "Ruffle offers no control of frames: FlashSetFrame does nothing");
    }
    int frame() override {
        provider_.unsupported("FlashGetFrame",
                              "Ruffle offers no control of frames: FlashGetFrame reads 0");
        return 0;
    }
    std::string property(const std::string& name) override;
    void pointer(presentation::FlashPointer kind, int x, int y, bool right) override {
        using presentation::BrowserPointer;
        // Every kind other than Move and Down is sent as Up.
        const BrowserPointer what = kind == presentation::FlashPointer::Move ? BrowserPointer::Move
                                    : kind == presentation::FlashPointer::Down
                                        ? BrowserPointer::Down
                                        : BrowserPointer::Up;
        view_->pointer(
            what, x, y,
            right ? presentation::BrowserButton::Right : presentation::BrowserButton::Left, 0);
        // Only presses and releases wait for the page to settle; moves are sent without waiting.
        if (kind != presentation::FlashPointer::Move) settle();
    }
    void setFocus(bool focused) override { view_->setFocus(focused); }
    void key(const std::string& name, unsigned modifiers) override {
        view_->key(name, modifiers);
        settle();
    }
    void text(const std::string& utf8) override {
        view_->text(utf8);
        settle();
    }
    const gfx::Surface* picture() const override {
        // Null when there is no view or its picture is not valid.
        return view_ && view_->picture().valid() ? &view_->picture() : nullptr;
    }
    void drawPicture(gfx::Canvas& canvas, int x, int y, int w, int h) const override {
        if (view_) view_->drawPicture(canvas, x, y, w, h);
    }

    // ---- BrowserViewClient ----
    bool beforeNavigate(const std::string& address) override {
        // The movie's page stays where it is: nothing else is ever loaded into the view.
        return !view_ || address.rfind(view_->localBase(), 0) != 0;
    }
    void pictureChanged() override {
        // Each picture change asks the host to redraw the object, when an invalidate callback is
        // given.
        if (provider_.services().invalidate) provider_.services().invalidate(object_);
    }
    void statusText(const std::string&) override {}
    void progress(int, int) override {}
    void downloadBegin() override {}
    void downloadComplete() override {}
    void commandState(bool, bool) override {}
    bool pageMessage(const std::vector<std::string>& fields) override;

private:
    void start();
    void settle();
    // The script's result is ignored here; property("playing") calls evaluate directly to read
    // one.
    void run(const std::string& script) { view_->evaluate(script, kRuffleScriptMs); }
    std::string movieHostFile() const {
        const auto& host = provider_.services().hostFileName;
        // hostFileName maps the object's movie path to a file on this system; with no mapping, or
        // an empty result, the path is used as given.
        const std::string file = host ? host(moviePath_) : moviePath_;
        return file.empty() ? moviePath_ : file;
    }
    std::optional<BrowserLocalFile> localFile(const std::string& path);
    void reportOptions();

    RufflePlayerProvider& provider_;
    document::ObjectRecord& object_;
    RuffleMovieOptions options_;
    std::string moviePath_;
    std::unique_ptr<presentation::BrowserView> view_;
    int generation_ = 0;  // each load of a movie gets new addresses
    bool errorReported_ = false;
};

void RuffleControl::start() {
    // The generation changes both the page address and the movie name. For example, the second
    // load asks for index.html?2, whose page points at movie/2.swf.
    ++generation_;
    // Cleared so that each load can log one Ruffle error of its own.
    errorReported_ = false;
    // A missing movie is only logged; the page still loads, and Ruffle reports its own error.
    if (!isFile(movieHostFile()) && provider_.services().log != nullptr)
        provider_.services().log->diagnostic(platform::kDiagnosticMissingFile, moviePath_,
                                             "the Flash movie " + moviePath_ + " does not exist");
    view_->load(view_->localBase() + kRufflePagePath + "?" + std::to_string(generation_));
    settle();
}

void RuffleControl::settle() {
    presentation::BrowserEngine* engine = provider_.services().engine;
    // With settles, the wait lasts until the engine settles or kRuffleSettleMs passes; otherwise
    // the engine is pumped once.
    if (provider_.services().settles)
        engine->settle(kRuffleSettleMs);
    else
        engine->pump();
}

std::optional<BrowserLocalFile> RuffleControl::localFile(const std::string& path) {
    // Only the current generation's movie name is served; a request for an earlier movie gets
    // nothing.
    const std::string movie = std::string(kRuffleMoviePath) + std::to_string(generation_) + ".swf";
    if (path == kRufflePagePath)
        return BrowserLocalFile{std::string(), rufflePage(options_, movie), "text/html"};
    if (path == movie) return BrowserLocalFile{movieHostFile(), std::string(), contentType(path)};
    const std::string files = kRuffleFilesPath;
    if (path.rfind(files, 0) == 0) {
        const std::string name = path.substr(files.size());
        const std::string file = provider_.services().folder + "/" + name;
        // Only a plain name directly inside the Ruffle folder is served, and only when it names an
        // existing regular file.
        if (plainName(name) && isFile(file))
            return BrowserLocalFile{file, std::string(), contentType(name)};
    }
    return std::nullopt;
}

bool RuffleControl::pageMessage(const std::vector<std::string>& fields) {
    if (fields.empty()) return false;
    // fscommand messages need both the command and its arguments; shorter ones fall to the checks
    // below.
    if (fields[0] == "fscommand" && fields.size() >= 3) {
        // Only the command "kvr" hands script text to the player; others mean nothing to it.
        if (ascii::lower(fields[1]) == "kvr" && provider_.services().handOverScript)
            provider_.services().handOverScript(fields[2]);
        return false;
    }
    // Only the first error of each load is logged; fields[1] is the error the page turned into
    // text.
    if (fields[0] == "error" && !errorReported_ && provider_.services().log != nullptr) {
        errorReported_ = true;
        provider_.services().log->diagnostic(
            platform::kDiagnosticComponent, moviePath_,
            "Ruffle cannot play the movie: " + (fields.size() > 1 ? fields[1] : std::string()));
    }
    // True only for "ready" and "error"; fscommand messages and unknown ones return false.
    return fields[0] == "ready" || fields[0] == "error";
}

std::string RuffleControl::property(const std::string& name) {
    // The header is read only for the properties that need it, and is read again on each such
    // call.
    auto header = [this] { return readSwfHeaderFile(movieHostFile()); };
    if (name == "scale") return "ShowAll";
    if (name == "quality") return options_.quality;
    if (name == "bgcolor") {
        if (options_.background < 0) return std::string();
        char text[16];
        std::snprintf(text, sizeof text, "%06X",
                      static_cast<unsigned>(options_.background) & 0xFFFFFFu);
        return text;
    }
    if (name == "playing") {
        const std::optional<std::string> playing =
            view_->evaluate("String(!!(kvrPlayer && kvrPlayer.isPlaying))", kRuffleScriptMs);
        // A failed or unanswered evaluation reads as "false".
        return playing.value_or("false") == "true" ? "true" : "false";
    }
    if (name == "movie") {
        // Both slash kinds separate folders here, so "media\intro.swf" gives "intro.swf".
        const size_t slash = moviePath_.find_last_of("\\/");
        return slash == std::string::npos ? moviePath_ : moviePath_.substr(slash + 1);
    }
    if (name == "totalframes") {
        const auto h = header();
        // Empty when the header cannot be read or has no frame information.
        return h && h->hasFrameInfo ? std::to_string(h->frameCount) : std::string();
    }
    if (name == "originalwidth" || name == "originalheight") {
        const auto h = header();
        // An unreadable header gives "0" rather than an empty text.
        if (!h) return "0";
        return std::to_string(name == "originalwidth" ? h->widthPixels() : h->heightPixels());
    }
    if (name == "fileversion") return std::to_string(swfFileVersion(movieHostFile()));
    if (name == "playerversion") return std::to_string(kRuffleFlashVersion);
    return std::string();
}

// Options Ruffle has no setting for are said once when an object asks for them.
void RuffleControl::reportOptions() {
    // Each message goes through unsupported(), so it is logged once per provider, not once per
    // object.
    if (options_.startFrame)
        provider_.unsupported("Flash start frame",
                              "Ruffle offers no control of frames: movies start at their first "
                              "frame");
    // Looping is on in Ruffle's hands only, so it is an object that turns looping off that gets
    // reported.
    if (!options_.loop)
        provider_.unsupported("Flash loop",
                              "Ruffle offers no control of looping: movies follow their own "
                              "timeline");
}

}  // namespace

bool isRuffleFolder(const std::string& folder) {
    // A Ruffle folder needs ruffle.js and at least one regular .wasm file; the module names are
    // not fixed, so the folder is scanned.
    if (folder.empty() || !isFile(folder + "/ruffle.js")) return false;
    // The WebAssembly modules carry hashed names.
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    bool wasm = false;
    if (DIR* dir = ::opendir(folder.c_str())) {
        // The scan reads every entry even after a match; wasm can only change from false to true.
        while (dirent* entry = ::readdir(dir))
            if (endsWith(entry->d_name, ".wasm") && isFile(folder + "/" + entry->d_name))
                wasm = true;
        ::closedir(dir);
    }
    return wasm;
}

std::string findRuffleFolder(const std::string& configured, const std::string& playerProgram) {
    // A configured folder is accepted or refused as it stands, with no search after a refusal.
    if (!configured.empty()) return isRuffleFolder(configured) ? configured : std::string();
    if (playerProgram.empty()) return std::string();
    const std::string own = parentFolder(playerProgram);
    // Looks in the program's folder and then in its parent. For example, for /opt/kvr/bin/player
    // it tries /opt/kvr/bin/ and then /opt/kvr/, each followed by kRuffleInstallFolder.
    for (const std::string& prefix : {own, parentFolder(own)}) {
        const std::string folder = prefix + "/" + kRuffleInstallFolder;
        if (isRuffleFolder(folder)) return folder;
    }
    return std::string();
}

RufflePlayerProvider::RufflePlayerProvider(RuffleServices services)
    : services_(std::move(services)) {}

RufflePlayerProvider::~RufflePlayerProvider() = default;

std::unique_ptr<presentation::FlashControl> RufflePlayerProvider::create(
    document::ObjectRecord& object, const std::string& moviePath) {
    // Without an engine the result is null and nothing is logged; a failed view gives null and a
    // diagnostic.
    if (services_.engine == nullptr) return nullptr;
    auto control = std::make_unique<RuffleControl>(*this, object, moviePath);
    if (!control->valid()) {
        unsupported("Flash view", "the web engine could not make a view for Flash movies");
        return nullptr;
    }
    return control;
}

void RufflePlayerProvider::unsupported(const std::string& what, const std::string& detail) {
    // reported_ keeps every `what` ever passed, so each is logged at most once in the provider's
    // life. The insert happens even when there is no log, so later calls stay silent as well.
    if (!reported_.insert(what).second || services_.log == nullptr) return;
    services_.log->diagnostic(platform::kDiagnosticComponent, what, detail);
}

}  // namespace kvr::media
