/*
 * Plays the video objects of a presentation. Each object gets a player holding a playback, a state
 * and a frame timer taken from a fixed range of slots; the player is created on the first
 * operation that carries an argument. operate turns script commands into load, play, pause, stop,
 * seek, resize and the rest. onTimer repaints playing frames, publishes the position, and on
 * reaching the end hands over to complete, which applies the object's end mode. paintFrame and
 * paintOverlay draw frames into the object's rectangle, through its mask, or over the whole
 * client. MCI objects go through text commands sent to mci_. current_ is the object whose length
 * and position are published as CBK_ variables with their mirrors.
 */
#include "presentation/video_objects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "base/ascii.h"
#include "platform/event_log.h"
#include "platform/event_loop.h"
#include "presentation/commands/command_arguments.h"
#include "presentation/painters.h"
#include "presentation/presenter.h"
#include "script/evaluator.h"
#include "script/runner.h"
#include "script/variables.h"

namespace kvr::presentation {

namespace {

// Each frame timer id in the TIMER_VIDEO_FRAME range belongs to one slot, so the size of that
// range caps how many players can exist at once.
constexpr int kMaxPlayers = TIMER_VIDEO_FRAME_LAST - TIMER_VIDEO_FRAME_FIRST + 1;
constexpr uint32_t kPositionPeriodMs = 500;
// Lower limit on the frame timer period, however short the frame or high the rate.
constexpr uint32_t kShortestFrameMs = 10;
constexpr uint32_t kMciFrameMs = 40;
constexpr const char* kVideoFilters[][2] = {
    {"Video Files (*.avi; *.qt; *.mov; *.mpg; *.mpeg; *.m1v; *.asf; *.wmv)",
     "*.avi;*.qt;*.mov;*.mpg;*.mpeg;*.m1v;*.asf;*.mvm"},
    {"AVI Files (*.avi)", "*.avi"},
    {"Windows Media (*.asf; *.wmv)", "*.asf;*.mvm"},
    {"MPEG Files (*.mpg; *.mpeg; *.m1v)", "*.mpg;*.mpeg;*.m1v"},
    {"QuickTime Files (*.qt; *.mov)", "*.qt;*.mov"},
    {"All Files (*.*)", "*.*"},
};

gfx::Rect rectOf(const ObjectRecord& o) {
    return gfx::Rect{o.rect.left, o.rect.top, o.rect.right, o.rect.bottom};
}

}  // namespace

// Examples: 75 gives "01:15", 3725 gives "1:02:05", and negative values read as "00:00". An hour
// or more switches to the h:mm:ss form with an unpadded hour.
std::string videoTimeText(int64_t seconds) {
    if (seconds < 0) seconds = 0;
    char text[32];
    if (seconds < 3600)
        std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(seconds / 60),
                      static_cast<int>(seconds % 60));
    else
        std::snprintf(text, sizeof text, "%d:%02d:%02d", static_cast<int>(seconds / 3600),
                      static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

// The first byte of each RGB triple is the test: above 127 becomes 0, anything else 255. A mask
// holding fewer than width×height×3 bytes gives an empty region, and so does an empty mask.
gfx::Region videoMaskRegion(const document::Picture& mask) {
    if (mask.empty()) return {};
    // Region::fromMask takes the bytes below its threshold: turn "red above 127" into that.
    const size_t count = static_cast<size_t>(mask.width) * static_cast<size_t>(mask.height);
    if (mask.rgb.size() < count * 3) return {};
    std::vector<uint8_t> inside(count);
    for (size_t i = 0; i < count; ++i) inside[i] = mask.rgb[i * 3] > 127 ? 0 : 255;
    return gfx::Region::fromMask(inside.data(), inside.size(), mask.width, mask.height, 128);
}

// Actions 1 to 7 are: play, stop, pause toggle, step forward (4) or back (5), and double (6) or
// halve (7) the rate. The rate actions are skipped without a player, since rate() would then
// report 1.0 and create none.
void performVideoClick(VideoObjects& videos, ObjectRecord& target, int action) {
    switch (action) {
    case 1: videos.operate(target, VIDEO_PLAY, VideoArgument::none()); break;
    case 2: videos.operate(target, VIDEO_STOP, VideoArgument::none()); break;
    case 3: videos.operate(target, VIDEO_PAUSE, VideoArgument::none()); break;
    case 4:
    case 5: videos.operate(target, VIDEO_STEP, VideoArgument::ofFlag(action == 4)); break;
    case 6:
    case 7:
        if (!videos.hasPlayer(target)) break;
        videos.operate(target, VIDEO_SET_RATE,
                       VideoArgument::ofNumber(videos.rate(target) * (action == 6 ? 2.0 : 0.5)));
        break;
    default: break;
    }
}

struct VideoObjects::Player {
    ObjectRecord* object = nullptr;
    int slot = 0;
    std::string file;  // as loaded (host path)
    std::unique_ptr<video::Playback> playback;
    VideoState state = VideoState::Closed;
    // Set from param3: values 0 to 3 are kept and anything else becomes 4. It chooses what
    // complete does, and at 4 it also makes load, play and stop run the object's scripts.
    int endMode = 0;
    bool loop = false;
    bool mute = false;
    double rate = 1.0;
    bool fullScreen = false;
    bool frames = false;  // positions in frames, else milliseconds
    bool windowShown = false;
    // The shape cut from the object's mask, kept while the mask is unchanged.
    const uint8_t* maskData = nullptr;
    size_t maskSize = 0;
    int32_t maskWidth = 0, maskHeight = 0;
    gfx::Region maskRegion;
    // The slot's offset into the frame timer range; onTimer finds the player by this id.
    int timer() const { return TIMER_VIDEO_FRAME_FIRST + slot; }
};

// MCI devices share the presenter's clock and sound, and the host's file name mapping.
VideoObjects::VideoObjects(Presenter& presenter) : presenter_(presenter) {
    PresenterServices& s = presenter_.services();
    video::MciHost host;
    host.playback.now = [this] { return now(); };
    host.playback.sound = s.sound;
    host.hostFileName = s.hostFileName;
    mci_ = std::make_unique<video::MciDevices>(std::move(host));
}

VideoObjects::~VideoObjects() = default;

// Time 0 when there is no event loop.
uint64_t VideoObjects::now() const {
    platform::EventLoop* loop = presenter_.services().loop;
    return loop != nullptr ? loop->now() : 0;
}

VideoObjects::Player* VideoObjects::find(const ObjectRecord& object) const {
    auto it = players_.find(&object);
    return it == players_.end() ? nullptr : it->second.get();
}

bool VideoObjects::hasPlayer(const ObjectRecord& object) const { return find(object) != nullptr; }

// Reports −1 for an object without a player; otherwise the VideoState as a number.
int VideoObjects::state(const ObjectRecord& object) const {
    const Player* p = find(object);
    return p != nullptr ? static_cast<int>(p->state) : -1;
}

bool VideoObjects::fullScreen(const ObjectRecord& object) const {
    const Player* p = find(object);
    return p != nullptr && p->fullScreen;
}

// The name is trimmed and lower-cased before matching. Unknown names, and objects without a
// player, give 0. "time" and "frame" always read as opposites.
double VideoObjects::parameter(const ObjectRecord& object, std::string_view raw) const {
    const Player* p = find(object);
    if (p == nullptr) return 0;
    const std::string name = ascii::lower(ascii::trim(raw));
    if (name == "fullscreen") return p->fullScreen ? 1 : 0;
    if (name == "loop") return p->loop ? 1 : 0;
    if (name == "mute") return p->mute ? 1 : 0;
    if (name == "time") return p->frames ? 0 : 1;
    if (name == "frame") return p->frames ? 1 : 0;
    return 0;
}

// Takes the lowest slot no player uses and returns null when all slots are taken. Defaults come
// from the object's parameters: muted unless param4 is 1, looping when param5 is 1, and rate
// param6/1000 when param6 is positive (1500 gives 1.5).
VideoObjects::Player* VideoObjects::create(ObjectRecord& object) {
    bool used[kMaxPlayers] = {};
    for (const auto& [o, p] : players_) used[p->slot] = true;
    int slot = 0;
    while (slot < kMaxPlayers && used[slot]) ++slot;
    if (slot == kMaxPlayers) return nullptr;
    auto p = std::make_unique<Player>();
    p->object = &object;
    p->slot = slot;
    p->mute = object.param4 != 1;
    p->loop = object.param5 == 1;
    p->rate = object.param6 > 0 ? object.param6 * 0.001 : 1.0;
    p->endMode = (object.param3 >= 0 && object.param3 <= 3) ? object.param3 : 4;
    Player* raw = p.get();
    players_[&object] = std::move(p);
    return raw;
}

// The object rectangle is grown by one pixel on each side before invalidating; a full-screen
// player repaints the whole view instead.
void VideoObjects::invalidate(Player& p) {
    if (p.fullScreen)
        presenter_.invalidateAll();
    else
        presenter_.invalidate(gfx::inflate(rectOf(*p.object), 1, 1));
}

void VideoObjects::startFrameTimer(Player& p) {
    platform::EventLoop* loop = presenter_.services().loop;
    if (loop == nullptr || !p.playback) return;
    // Period = frame duration / rate, with the rate floored at 0.01, and the result capped at 1e6
    // ms and raised to at least 10 ms. For example, 40 ms frames at rate 2 give 20 ms, and at rate
    // 8 give 5 ms, which is raised to 10.
    const double ms = p.playback->frameDurationMs() / std::max(0.01, p.rate);
    loop->setTimer(p.timer(), std::max(kShortestFrameMs, static_cast<uint32_t>(std::min(ms, 1e6))));
}

void VideoObjects::killFrameTimer(Player& p) {
    if (platform::EventLoop* loop = presenter_.services().loop) loop->killTimer(p.timer());
}

// Besides setting CBK_Error and its mirror, a log gets a diagnostic that tells a file not found on
// disk apart from one that exists but could not be played.
void VideoObjects::report(int code, const std::string& file, const std::string& reason) {
    script::VariableStore& vars = presenter_.services().evaluator->variables();
    vars.setNumber("CBK_Error", code);
    presenter_.writeMirror("CBK_Error", std::to_string(code));
    if (platform::EventLog* log = presenter_.services().log) {
        log->write("video_error", {{"file", file}, {"code", code}, {"reason", reason}});
        std::error_code ec;
        const bool missing = !file.empty() && !std::filesystem::exists(file, ec);
        log->diagnostic(missing ? platform::kDiagnosticMissingFile : platform::kDiagnosticRefused,
                        file.empty() ? "video" : file, "the video cannot be played: " + reason);
    }
}

// The script can close or replace this player, so callers look the player up again, or stop using
// it, after this returns.
void VideoObjects::runScript(ObjectRecord&, const document::ScriptBlock& block) {
    if (presenter_.services().runner != nullptr && !block.empty())
        presenter_.services().runner->run(block);
}

// ---- Operations ----

bool VideoObjects::operate(ObjectRecord& object, int op, const VideoArgument& arg) {
    // Without a player, only an argument marked as given creates one. If all slots are taken the
    // operation fails.
    Player* p = find(object);
    if (p == nullptr) {
        if (!arg.given) return false;
        p = create(object);
        if (p == nullptr) return false;
    }
    const bool open = p->playback != nullptr;
    switch (op) {
    case VIDEO_LOAD: return load(*p, arg.text, true);
    case VIDEO_PLAY: return play(*p);
    // Pause toggles: a paused player resumes and restarts its frame timer, and any other open
    // state pauses and kills the timer.
    case VIDEO_PAUSE:
        if (!open || p->state == VideoState::Closed) return false;
        if (p->state == VideoState::Paused) {
            p->playback->play();
            p->state = VideoState::Playing;
            startFrameTimer(*p);
        } else {
            p->playback->pause();
            p->state = VideoState::Paused;
            killFrameTimer(*p);
        }
        invalidate(*p);
        if (platform::EventLog* log = presenter_.services().log)
            log->write("video_pause", {{"object", object.name},
                                       {"paused", p->state == VideoState::Paused},
                                       {"position", p->playback->position()}});
        return true;
    case VIDEO_STOP:
        if (!open) return false;
        stop(*p);
        return true;
    case VIDEO_CLOSE: close(object); return true;
    case VIDEO_SET_POSITION:
    case VIDEO_MOVE_POSITION:
        if (!open) return false;
        seek(*p, arg.number, op == VIDEO_MOVE_POSITION);
        return true;
    case VIDEO_SET_RATE:
    case VIDEO_CHANGE_RATE: {
        if (!open) return false;
        const double rate = op == VIDEO_SET_RATE ? arg.number : p->rate + arg.number;
        if (!p->playback->setRate(rate)) {
            report(kVideoErrorInvalidArg, p->file, "the rate is out of range");
            return false;
        }
        p->rate = rate;
        if (p->state == VideoState::Playing) startFrameTimer(*p);
        return true;
    }
    // Only reports whether a playback is open; the position itself is read through
    // positionSeconds.
    case VIDEO_READ_POSITION: return open;
    // The argument is "w,h". Each part is evaluated through the evaluator when there is one, else
    // parsed with atof, and each must lie in 1 to 65535. The old rectangle is invalidated before
    // right and bottom move, and the new one after.
    case VIDEO_RESIZE: {
        const size_t comma = arg.text.find(',');
        if (comma == std::string::npos) return false;
        script::Evaluator* ev = presenter_.services().evaluator;
        const std::string first = arg.text.substr(0, comma), second = arg.text.substr(comma + 1);
        const double w = ev ? commands::numberArgument(*ev, first) : std::atof(first.c_str());
        const double h = ev ? commands::numberArgument(*ev, second) : std::atof(second.c_str());
        if (!(w >= 1) || !(h >= 1) || w > 65535 || h > 65535) return false;
        presenter_.invalidate(gfx::inflate(rectOf(object), 1, 1));
        object.rect.right =
            gfx::clampCoord(static_cast<int64_t>(object.rect.left) + static_cast<int64_t>(w));
        object.rect.bottom =
            gfx::clampCoord(static_cast<int64_t>(object.rect.top) + static_cast<int64_t>(h));
        invalidate(*p);
        return true;
    }
    case VIDEO_READ_SIZE: return open;
    // Needs an open, not closed player; painting then moves from paintFrame to paintOverlay.
    case VIDEO_FULL_SCREEN:
        if (!open || p->state == VideoState::Closed) return false;
        p->fullScreen = arg.number != 0;
        presenter_.invalidateAll();
        if (platform::EventLog* log = presenter_.services().log)
            log->write("video_fullscreen", {{"object", object.name}, {"on", p->fullScreen}});
        return true;
    case VIDEO_LOOP: p->loop = arg.number != 0; return true;
    case VIDEO_MUTE:
        p->mute = arg.number != 0;
        if (open) p->playback->setMuted(p->mute);
        return true;
    case VIDEO_POSITION_UNIT:
        // Frames only where the file has pictures to count.
        if (arg.number != 0 && (!open || !p->playback->info().hasVideo)) return false;
        p->frames = arg.number != 0;
        return true;
    // Pauses and moves one frame forward (nonzero) or back, never below frame 0, by seeking to
    // index × frame duration rounded. For example, going back from frame 10 with 40 ms frames
    // seeks to 360 ms. The state becomes Paused whatever it was.
    case VIDEO_STEP: {
        if (!open || !p->playback->info().hasVideo) return false;
        if (p->state == VideoState::Playing) killFrameTimer(*p);
        p->playback->pause();
        const int64_t index = p->playback->currentFrame() + (arg.number != 0 ? 1 : -1);
        p->playback->seek(std::llround(static_cast<double>(std::max<int64_t>(0, index)) *
                                       p->playback->frameDurationMs()));
        p->state = VideoState::Paused;
        invalidate(*p);
        refreshPosition(p, false);
        return true;
    }
    // Repaints even without a playback, but reports whether one is open.
    case VIDEO_FIT: invalidate(*p); return open;
    default: return false;
    }
}

// An empty name asks through a file dialog and fails when there is no dialog service or nothing is
// chosen. Any other open failure discards the old playback, closes the player and reports the
// error. On success, with `poster`, the first frame becomes picture 1. The end-mode-4 script runs,
// and a player that was playing starts again.
bool VideoObjects::load(Player& p, const std::string& given, bool poster) {
    PresenterServices& s = presenter_.services();
    std::string name = given;
    if (name.empty()) {
        if (s.dialogs == nullptr) return false;
        platform::FileDialogRequest request;
        request.title = "Open Video";
        for (const auto& f : kVideoFilters) request.filters.emplace_back(f[0], f[1]);
        std::optional<std::string> chosen = s.dialogs->openFile(request);
        if (!chosen) return false;
        name = *chosen;
    }
    // The mapped host path is used for opening, while p.file keeps the name as given; an empty
    // mapping falls back to that name.
    std::string path = s.hostFileName ? s.hostFileName(name) : name;
    if (path.empty()) path = name;
    std::error_code ec;
    // A missing file leaves the player as it was.
    video::OpenVideoResult opened = video::VideoFile::open(path);
    if (opened.error == video::VideoError::NotFound) return false;
    const bool wasPlaying = p.state == VideoState::Playing;
    // In ClosedToPoster the old playback is not paused or hidden before being replaced.
    if (p.state != VideoState::ClosedToPoster && p.playback) {
        p.playback->pause();
        p.windowShown = false;
        invalidate(p);
    }
    killFrameTimer(p);
    p.playback.reset();
    p.file = name;
    if (!opened.file) {
        p.state = VideoState::Closed;
        report(opened.error == video::VideoError::TooLarge ? kVideoErrorOutOfMemory
                                                           : kVideoErrorCannotRender,
               name, opened.message);
        return false;
    }
    video::PlaybackServices ps;
    ps.now = [this] { return now(); };
    ps.sound = s.sound;
    p.playback = std::make_unique<video::Playback>(std::move(opened.file), path, ps);
    video::Playback& pb = *p.playback;
    p.windowShown = pb.info().hasVideo;
    if (!pb.setRate(p.rate)) p.rate = 1.0;
    if (!pb.info().hasVideo) p.frames = false;
    pb.setMuted(p.mute);
    if (poster && pb.info().hasVideo) {
        if (const gfx::Surface* first = pb.frameAt(0)) {
            document::Picture picture = document::Picture::create(first->width(), first->height());
            if (!picture.empty()) {
                uint8_t* out = picture.rgb.data();
                for (int y = 0; y < first->height(); ++y)
                    for (const gfx::Pixel *px = first->row(y), *end = px + first->width();
                         px != end; ++px, out += 3) {
                        // The 0x00RRGGBB pixel is split into red, green and blue bytes, the order
                        // videoMaskRegion reads its first channel from.
                        out[0] = (*px >> 16) & 0xFF;
                        out[1] = (*px >> 8) & 0xFF;
                        out[2] = *px & 0xFF;
                    }
                p.object->picture(1) = std::move(picture);
            }
        }
    }
    p.state = VideoState::Loaded;
    invalidate(p);
    ObjectRecord& object = *p.object;
    if (current_ == &object) refreshDetails(&p, false);
    if (p.endMode == 4) {
        runScript(object, object.scriptA);
        Player* again = find(object);
        // Stops here if the script closed the player or replaced it, since `p` may then be freed.
        if (again == nullptr || again != &p) return true;
    }
    if (wasPlaying) play(p);
    return true;
}

// Refuses when already playing or closed. ClosedToPoster first reloads from the object's text,
// with path macros expanded and no poster. Playing makes this object current_, publishes its
// details, starts the 500 ms position timer and shows the object. With end mode 4, the start
// script runs only when starting from Stopped or Loaded, not when resuming from Paused or Ended.
bool VideoObjects::play(Player& p) {
    if (p.state == VideoState::Playing || p.state == VideoState::Closed) return false;
    ObjectRecord& object = *p.object;
    if (p.state == VideoState::ClosedToPoster) {
        PresenterServices& s = presenter_.services();
        const std::string file = s.expandPath ? s.expandPath(object.text) : object.text;
        if (!load(p, file, false)) return false;
    }
    if (!p.playback) return false;
    const VideoState from = p.state;
    // A video that ran to its end starts again from the beginning.
    if (from == VideoState::Ended ||
        (p.playback->info().lengthMs > 0 && p.playback->position() >= p.playback->info().lengthMs))
        p.playback->seek(0);
    current_ = &object;
    refreshDetails(&p, false);
    if (platform::EventLoop* loop = presenter_.services().loop)
        loop->setTimer(TIMER_VIDEO_POSITION, kPositionPeriodMs);
    p.playback->play();
    p.state = VideoState::Playing;
    startFrameTimer(p);
    p.windowShown = p.playback->info().hasVideo;
    object.hidden = 0;
    invalidate(p);
    if (platform::EventLog* log = presenter_.services().log)
        log->write("video_play", {{"object", object.name}, {"file", p.file}});
    if (p.endMode == 4 && (from == VideoState::Stopped || from == VideoState::Loaded))
        runScript(object, object.script);
    return true;
}

// Needs an open playback, which operate checks. The position timer is killed only when this object
// is the current one. With end mode 4, scriptD runs unless the player was already stopped or
// closed.
void VideoObjects::stop(Player& p) {
    const VideoState was = p.state;
    p.playback->pause();
    p.playback->seek(0);
    p.state = VideoState::Stopped;
    killFrameTimer(p);
    if (current_ == p.object)
        if (platform::EventLoop* loop = presenter_.services().loop)
            loop->killTimer(TIMER_VIDEO_POSITION);
    invalidate(p);
    if (platform::EventLog* log = presenter_.services().log)
        log->write("video_stop", {{"object", p.object->name}});
    if (p.endMode == 4 && was != VideoState::Stopped && was != VideoState::Closed)
        runScript(*p.object, p.object->scriptD);
}

// Blanks the published details and position, hides the object and drops current_ if it pointed
// here. The erase at the end frees the Player, so no reference to it may be used after this call.
void VideoObjects::close(ObjectRecord& object) {
    Player* p = find(object);
    if (p == nullptr) return;
    p->state = VideoState::Closed;
    if (p->playback) p->playback->pause();
    killFrameTimer(*p);
    invalidate(*p);
    object.hidden = 1;
    refreshDetails(p, true);
    refreshPosition(p, true);
    if (current_ == &object) {
        if (platform::EventLoop* loop = presenter_.services().loop)
            loop->killTimer(TIMER_VIDEO_POSITION);
        current_ = nullptr;
    }
    if (p->fullScreen) presenter_.invalidateAll();
    players_.erase(&object);
}

// Value is in frames or in milliseconds. For example, in frames with 40 ms frames, 25 gives 1000
// ms. Relative seeks add the current position; NaN and negatives become 0, and the result is
// capped at 9e15.
void VideoObjects::seek(Player& p, double value, bool relative) {
    video::Playback& pb = *p.playback;
    const double unit = p.frames ? pb.frameDurationMs() : 1.0;
    double ms = value * unit;
    if (relative) ms += static_cast<double>(pb.position());
    if (!(ms >= 0)) ms = 0;
    if (ms > 9e15) ms = 9e15;
    pb.seek(static_cast<int64_t>(ms));
    invalidate(p);
    if (platform::EventLog* log = presenter_.services().log)
        log->write("video_seek", {{"object", p.object->name}, {"position", pb.position()}});
    refreshPosition(&p, false);
}

double VideoObjects::positionSeconds(ObjectRecord& object) {
    Player* p = find(object);
    if (p == nullptr || !p->playback) return 0;
    return static_cast<double>(p->playback->position()) * 0.001;
}

double VideoObjects::rate(ObjectRecord& object) {
    Player* p = find(object);
    return p != nullptr ? p->rate : 1.0;
}

// Falls back to the object rectangle's size while there is no video picture, or in ClosedToPoster.
std::pair<int, int> VideoObjects::naturalSize(ObjectRecord& object) {
    Player* p = find(object);
    if (p == nullptr || !p->playback || !p->playback->info().hasVideo ||
        p->state == VideoState::ClosedToPoster)
        return {object.rect.right - object.rect.left, object.rect.bottom - object.rect.top};
    return {p->playback->info().width, p->playback->info().height};
}

// Every full-screen player is dropped back to its rectangle, with one repaint for all of them.
bool VideoObjects::leaveFullScreen() {
    bool left = false;
    for (auto& [o, p] : players_) {
        if (!p->fullScreen) continue;
        p->fullScreen = false;
        left = true;
        if (platform::EventLog* log = presenter_.services().log)
            log->write("video_fullscreen", {{"object", p->object->name}, {"on", false}});
    }
    if (left) presenter_.invalidateAll();
    return left;
}

// ---- Time ----

bool VideoObjects::onTimer(int id) {
    // MCI ticks repaint the whole view and stop their timer once nothing plays.
    if (id == TIMER_MCI_FRAME) {
        mci_->tick();
        presenter_.invalidateAll();
        if (!mci_->anyPlaying())
            if (platform::EventLoop* loop = presenter_.services().loop) loop->killTimer(id);
        return true;
    }
    if (id == TIMER_VIDEO_POSITION) {
        Player* p = current_ != nullptr ? find(*current_) : nullptr;
        // The timer kills itself when the current player is gone or not playing, but an existing
        // player still gets one last position publish.
        if (p == nullptr || p->state != VideoState::Playing) {
            if (platform::EventLoop* loop = presenter_.services().loop) loop->killTimer(id);
            if (p == nullptr) return true;
        }
        refreshPosition(p, false);
        return true;
    }
    // Ids outside the frame range belong to someone else, so false lets other handlers take them.
    // A frame timer whose player is gone or not playing kills itself.
    if (id < TIMER_VIDEO_FRAME_FIRST || id > TIMER_VIDEO_FRAME_LAST) return false;
    Player* p = nullptr;
    for (auto& [o, player] : players_)
        if (player->timer() == id) p = player.get();
    if (p == nullptr || p->state != VideoState::Playing || !p->playback) {
        if (platform::EventLoop* loop = presenter_.services().loop) loop->killTimer(id);
        return true;
    }
    invalidate(*p);
    // Each tick only repaints, and paintFrame fetches the frame for the current time; only the
    // tick that finds the end goes on to complete.
    if (!p->playback->atEnd()) return true;
    bool nextPage = false;
    complete(*p, nextPage);
    // The page switch comes only after complete has finished with the player.
    if (nextPage) presenter_.switchPage(-1, -1, static_cast<int>(NavigationMode::Next), "");
    return true;
}

// A looping player just rewinds and keeps playing. Otherwise end modes 1 to 3 leave full screen,
// and the player is paused and marked Ended before the mode applies. Mode 1 rewinds to Stopped and
// kills the position timer. Modes 2 and 3 hide the picture, and mode 3 also asks the caller for
// the next page.
void VideoObjects::complete(Player& p, bool& nextPage) {
    if (p.loop) {
        p.playback->seek(0);
        return;
    }
    ObjectRecord& object = *p.object;
    if (p.endMode != 0 && p.endMode != 4 && p.fullScreen) {
        p.fullScreen = false;
        presenter_.invalidateAll();
    }
    p.playback->pause();
    p.state = VideoState::Ended;
    killFrameTimer(p);
    if (platform::EventLog* log = presenter_.services().log)
        log->write("video_end", {{"object", object.name}, {"file", p.file}});
    switch (p.endMode) {
    case 0: break;  // the last frame stays
    case 1:
        p.state = VideoState::Stopped;
        p.playback->seek(0);
        if (platform::EventLoop* loop = presenter_.services().loop)
            loop->killTimer(TIMER_VIDEO_POSITION);
        break;
    case 2:
    case 3:
        p.windowShown = false;
        nextPage = p.endMode == 3;
        break;
    default: runScript(object, object.scriptE); return;  // the script may have closed the player
    }
    invalidate(p);
    refreshPosition(&p, false);
}

// MCI objects of the page are closed first, then its video objects.
void VideoObjects::closePage(Page& page) {
    for (ObjectRecord& object : page.objects)
        if (object.kind == document::KIND_MCI) driveMciObject(object, object.text, "close");
    for (ObjectRecord& object : page.objects)
        if (object.kind == document::KIND_VIDEO) close(object);
}

// Kills every frame timer and the shared timers, then drops all players and MCI devices without
// running any script.
void VideoObjects::shutDown() {
    platform::EventLoop* loop = presenter_.services().loop;
    for (auto& [o, p] : players_)
        if (loop != nullptr) loop->killTimer(p->timer());
    if (loop != nullptr) {
        loop->killTimer(TIMER_VIDEO_POSITION);
        loop->killTimer(TIMER_MCI_FRAME);
    }
    players_.clear();
    current_ = nullptr;
    mciOpen_.clear();
    mci_->closeAll();
}

// ---- Drawing ----

bool VideoObjects::paintFrame(PaintContext& pc, DrawTarget& t) {
    // False when the player has nothing to show, leaving the object to its ordinary painting. A
    // full-screen player returns true without drawing, since paintOverlay draws it.
    Player* p = find(t.object);
    if (p == nullptr || !p->playback || !p->windowShown || p->state == VideoState::Closed ||
        p->state == VideoState::ClosedToPoster)
        return false;
    if (p->fullScreen) return true;  // drawn over the whole window instead
    // Sizes are capped at 32767, and an empty or clipped-out rectangle returns true without
    // fetching a frame.
    const int w = static_cast<int>(std::min<int64_t>(t.eff.width(), 32767));
    const int h = static_cast<int>(std::min<int64_t>(t.eff.height(), 32767));
    if (w <= 0 || h <= 0) return true;
    if (gfx::intersect(pc.canvas.clipBox(), t.eff).empty()) return true;
    const gfx::Surface* frame = p->playback->frame(w, h);
    if (frame == nullptr) return false;
    const document::Picture& mask = t.object.picture(3);
    if (mask.empty()) {
        pc.canvas.bitBlt(t.eff.left, t.eff.top, w, h, *frame, 0, 0);
        return true;
    }
    // A mask shapes the picture: the frame shows only inside it, what lies beneath elsewhere.
    if (p->maskData != mask.rgb.data() || p->maskSize != mask.rgb.size() ||
        p->maskWidth != mask.width || p->maskHeight != mask.height) {
        p->maskRegion = videoMaskRegion(mask);
        p->maskData = mask.rgb.data();
        p->maskSize = mask.rgb.size();
        p->maskWidth = mask.width;
        p->maskHeight = mask.height;
    }
    gfx::Region shape = p->maskRegion;
    const gfx::Point origin = pc.canvas.windowOrigin();
    // The region is built relative to the object; it is moved to the object's corner, less the
    // canvas window origin, so it lines up with the canvas clip, and then intersected with that
    // clip.
    shape.offset(int64_t{t.eff.left} - origin.x, int64_t{t.eff.top} - origin.y);
    // save and restore keep the narrowed clip from leaking into later painting.
    pc.canvas.save();
    pc.canvas.selectClipRegion(shape.intersected(pc.canvas.effectiveClip()));
    pc.canvas.bitBlt(t.eff.left, t.eff.top, w, h, *frame, 0, 0);
    pc.canvas.restore();
    return true;
}

bool VideoObjects::masked(const ObjectRecord& object) const {
    const Player* p = find(object);
    return p != nullptr && !p->fullScreen && !object.picture(3).empty();
}

// Full-screen frames are fetched at the client size and drawn at the origin. MCI windows follow,
// with coordinates clamped to −32768..32767; they are blitted directly when the sizes match, and
// stretched otherwise.
void VideoObjects::paintOverlay(gfx::Canvas& canvas) {
    for (auto& [o, p] : players_) {
        if (!p->fullScreen || !p->playback || !p->windowShown || p->state == VideoState::Closed ||
            p->state == VideoState::ClosedToPoster)
            continue;
        const gfx::Size client = presenter_.clientSize();
        const gfx::Surface* frame = p->playback->frame(client.cx, client.cy);
        if (frame != nullptr) canvas.bitBlt(0, 0, client.cx, client.cy, *frame, 0, 0);
    }
    mci_->forEachWindow([&canvas](const video::MciWindow& w) {
        const gfx::Surface& f = *w.frame;
        auto coord = [](int64_t v) {
            return static_cast<int32_t>(std::clamp<int64_t>(v, -32768, 32767));
        };
        const int32_t x = coord(w.rect.left), y = coord(w.rect.top);
        const int32_t width = coord(w.rect.width), height = coord(w.rect.height);
        if (width == f.width() && height == f.height())
            canvas.bitBlt(x, y, width, height, f, 0, 0);
        else
            canvas.stretchBlt(x, y, width, height, f, 0, 0, f.width(), f.height());
    });
}

// ---- MCI ----

std::string VideoObjects::sendMci(const std::string& command) {
    // Logs the result or the error, starts the MCI frame timer when something plays and it isn't
    // running yet, and repaints. Returns an empty string on failure.
    video::MciReply reply = mci_->send(command);
    if (platform::EventLog* log = presenter_.services().log) {
        nlohmann::ordered_json fields{{"command", command}};
        if (reply.ok)
            fields["result"] = reply.result;
        else
            fields["error"] = reply.error;
        log->write("mci", fields);
    }
    if (mci_->anyPlaying())
        if (platform::EventLoop* loop = presenter_.services().loop)
            if (!loop->hasTimer(TIMER_MCI_FRAME)) loop->setTimer(TIMER_MCI_FRAME, kMciFrameMs);
    presenter_.invalidateAll();
    return reply.ok ? reply.result : std::string();
}

void VideoObjects::driveMciObject(ObjectRecord& object, const std::string& file,
                                  const std::string& word) {
    // The object's name serves as the MCI alias, so two objects of the same name share one alias.
    const std::string& alias = object.name;
    // Close sends "stop" and "close" only for objects this class opened, and erases them first so
    // a repeat does nothing.
    if (word == "close") {
        if (mciOpen_.erase(&object) != 0) {
            sendMci("stop " + alias);
            sendMci("close " + alias);
        }
        return;
    }
    if (!mciOpen_.count(&object)) {
        const size_t wav = ascii::lower(file).find(".wav");
        // A ".wav" found at index 2 or later opens without a window. Anything else opens as a
        // child window, placed over the object's rectangle and hidden at once.
        if (wav != std::string::npos && wav >= 2) {
            sendMci("open " + file + " alias " + alias);
        } else {
            sendMci("open " + file + " alias " + alias + " style child parent 0");
            char place[96];
            std::snprintf(place, sizeof place, "%d %d %d %d", object.rect.left, object.rect.top,
                          object.rect.right - object.rect.left,
                          object.rect.bottom - object.rect.top);
            sendMci("put " + alias + " window at " + place);
            sendMci("window " + alias + " state hide");
        }
        mciOpen_.insert(&object);
    }
    // Only play, pause and stop are forwarded; any other word only opens the device.
    if (word == "play" || word == "pause" || word == "stop") sendMci(word + " " + alias);
}

void VideoObjects::enterMciObject(ObjectRecord& object) {
    // Objects without text are left alone; otherwise the expanded path is opened and played.
    if (object.text.empty()) return;
    PresenterServices& s = presenter_.services();
    driveMciObject(object, s.expandPath ? s.expandPath(object.text) : object.text, "play");
}

// ---- Built-in variables ----

void VideoObjects::publishText(const std::string& name, const std::string& value) {
    presenter_.services().evaluator->variables().setText(name, value);
    presenter_.writeMirror(name, value);
}

void VideoObjects::publishNumber(const std::string& name, double value, const std::string& mirror) {
    presenter_.services().evaluator->variables().setNumber(name, value);
    presenter_.writeMirror(name, mirror);
}

// Cleared or closed players publish zeros, and mirror fixed-width blanks of 8, 5 and 10 spaces.
// For example, a 125000 ms video gives "02:05" and 125 seconds.
void VideoObjects::refreshDetails(Player* p, bool clear) {
    if (p == nullptr || presenter_.services().evaluator == nullptr) return;
    const bool empty = clear || !p->playback || p->state == VideoState::Closed ||
                       p->state == VideoState::ClosedToPoster;
    const int64_t lengthMs = empty ? 0 : p->playback->info().lengthMs;
    const int64_t seconds = lengthMs / 1000;
    const int64_t frames = empty ? 0 : p->playback->info().frameCount;
    publishText("CBK_VName", empty ? std::string() : p->file);
    publishText("CBK_VTotal", empty ? std::string(8, ' ') : videoTimeText(seconds));
    publishNumber("CBK_VTotalSec", static_cast<double>(seconds),
                  empty ? std::string(5, ' ') : std::to_string(seconds));
    publishNumber("CBK_VTotalFrames", static_cast<double>(frames),
                  empty ? std::string(10, ' ') : std::to_string(frames));
}

// Same scheme for the position. For example, 61500 ms gives "01:01" and 61, while blanks are 5
// spaces wide.
void VideoObjects::refreshPosition(Player* p, bool clear) {
    if (p == nullptr || presenter_.services().evaluator == nullptr) return;
    const bool empty = clear || !p->playback || p->state == VideoState::Closed ||
                       p->state == VideoState::ClosedToPoster;
    const int64_t ms = empty ? 0 : p->playback->position();
    const int64_t seconds = ms / 1000;
    const int64_t frame = empty ? 0 : p->playback->currentFrame();
    publishText("CBK_VTime", empty ? std::string(5, ' ') : videoTimeText(seconds));
    publishNumber("CBK_VTimeSec", static_cast<double>(seconds),
                  empty ? std::string(5, ' ') : std::to_string(seconds));
    publishNumber("CBK_VFrame", static_cast<double>(frame),
                  empty ? std::string(5, ' ') : std::to_string(frame));
}

}  // namespace kvr::presentation
