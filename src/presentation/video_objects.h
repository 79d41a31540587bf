// Video objects (kind 12): one player per object, made by the first operation that names a file,
// driven through one entry point with an operation number, and shown in the page in drawing
// order (the current frame over the object's rectangle, the poster when the player shows none).
// Also keeps the MCI devices that command strings open, whose pictures are shown over the page.
//
// Window timers: 502 publishes the position of the current video every 500 ms; each player has
// its own frame timer, 2000 + its slot (2000–2099), which repaints it at its frame rate and
// notices its end; 2100 repaints the MCI devices' pictures while one plays.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "document/project.h"
#include "gfx/canvas.h"
#include "gfx/region.h"
#include "video/mci_devices.h"

namespace kvr::presentation {

class Presenter;
struct PaintContext;
struct DrawTarget;
using document::ObjectRecord;
using document::Page;

enum VideoTimer : int {
    TIMER_VIDEO_POSITION = 502,
    TIMER_VIDEO_FRAME_FIRST = 2000,
    TIMER_VIDEO_FRAME_LAST = 2099,
    TIMER_MCI_FRAME = 2100,
};

enum class VideoState : int {
    Stopped = 0,
    Paused = 1,
    Playing = 2,
    Ended = 3,
    ClosedToPoster = 4,
    Loaded = 5,
    Closed = 6,
};

// The operations of the entry point.
enum VideoOp : int {
    VIDEO_LOAD = 0,
    VIDEO_PLAY = 1,
    VIDEO_PAUSE = 2,
    VIDEO_STOP = 3,
    VIDEO_CLOSE = 4,
    VIDEO_SET_POSITION = 5,
    VIDEO_MOVE_POSITION = 6,
    VIDEO_SET_RATE = 7,
    VIDEO_CHANGE_RATE = 8,
    VIDEO_READ_POSITION = 9,
    VIDEO_RESIZE = 10,
    VIDEO_READ_SIZE = 11,
    VIDEO_FULL_SCREEN = 12,
    VIDEO_LOOP = 13,
    VIDEO_MUTE = 14,
    VIDEO_POSITION_UNIT = 15,
    VIDEO_STEP = 16,
    VIDEO_FIT = 17,
};

// An operation's argument: a text (file, size), a number (position, rate) or a flag (number
// not 0). `given` false: the operation has none.
struct VideoArgument {
    bool given = false;
    std::string text;
    double number = 0;

    static VideoArgument none() { return {}; }
    static VideoArgument ofText(std::string t) { return {true, std::move(t), 0}; }
    static VideoArgument ofNumber(double n) { return {true, {}, n}; }
    static VideoArgument ofFlag(bool f) { return {true, {}, f ? 1.0 : 0.0}; }
};

// Failure codes published in "CBK_Error" (the codes the original's video components return).
inline constexpr int kVideoErrorCannotRender = static_cast<int>(0x80040265u);  // unsupported
inline constexpr int kVideoErrorOutOfMemory = static_cast<int>(0x8007000Eu);   // too large
inline constexpr int kVideoErrorInvalidArg = static_cast<int>(0x80070057u);    // bad rate

class VideoObjects {
public:
    explicit VideoObjects(Presenter& presenter);
    ~VideoObjects();
    VideoObjects(const VideoObjects&) = delete;
    VideoObjects& operator=(const VideoObjects&) = delete;

    // The entry point: false when nothing was done (no player and no argument, a closed
    // player, a failure).
    bool operate(ObjectRecord& object, int operation, const VideoArgument& argument);
    // Operation 9: the position in seconds (0 without a player).
    double positionSeconds(ObjectRecord& object);
    // The playback rate (1 without a player).
    double rate(ObjectRecord& object);
    // Operation 11: the natural size, or the rectangle's size without a picture.
    std::pair<int, int> naturalSize(ObjectRecord& object);
    // The player's state, or -1 when the object has none.
    int state(const ObjectRecord& object) const;
    bool hasPlayer(const ObjectRecord& object) const;
    bool fullScreen(const ObjectRecord& object) const;
    // getvideoparam: "fullscreen", "loop", "mute" (1 when on), "time" (1 in media time), "frame"
    // (1 in frames), the name trimmed and lower-cased; 0 for other names or without a player.
    double parameter(const ObjectRecord& object, std::string_view name) const;

    // A left click while a video covers the window: full screen is left. False when no video
    // was full screen (the click goes on to the page).
    bool leaveFullScreen();

    // Window timers of the videos; false for another identifier.
    bool onTimer(int id);
    // Closes every Video object of the page (page leave) and every MCI device.
    void closePage(Page& page);
    void shutDown();

    // Whether the object's picture is shaped by its mask (picture 3): the poster then shows
    // beneath the frame, around the shape.
    bool masked(const ObjectRecord& object) const;
    // Draws the object's current frame over its rectangle (inside its mask's shape when it has
    // one); false when the poster shows.
    bool paintFrame(PaintContext& pc, DrawTarget& target);
    // Draws what lies above the page: a full-screen video over the whole window, and the
    // pictures of the MCI devices.
    void paintOverlay(gfx::Canvas& canvas);

    // MCI command strings; returns the answer text (empty after an error, which is logged).
    std::string sendMci(const std::string& command);
    // An MCI object (its file after the path macros, its name the alias): "close" closes its
    // device when open; any other word opens it first, then "play", "pause" and "stop" are sent.
    void driveMciObject(ObjectRecord& object, const std::string& file, const std::string& word);
    // Page entry of an MCI object that plays at once.
    void enterMciObject(ObjectRecord& object);
    video::MciDevices& mci() { return *mci_; }

private:
    struct Player;
    Player* find(const ObjectRecord& object) const;
    Player* create(ObjectRecord& object);
    bool load(Player& p, const std::string& name, bool poster);
    bool play(Player& p);
    void stop(Player& p);
    void close(ObjectRecord& object);
    void seek(Player& p, double value, bool relative);
    void complete(Player& p, bool& nextPage);
    void startFrameTimer(Player& p);
    void killFrameTimer(Player& p);
    void invalidate(Player& p);
    void report(int code, const std::string& file, const std::string& reason);
    void runScript(ObjectRecord& object, const document::ScriptBlock& block);
    void refreshDetails(Player* p, bool clear);
    void refreshPosition(Player* p, bool clear);
    void publishText(const std::string& name, const std::string& value);
    void publishNumber(const std::string& name, double value, const std::string& mirror);
    uint64_t now() const;

    Presenter& presenter_;
    std::unordered_map<const ObjectRecord*, std::unique_ptr<Player>> players_;
    const ObjectRecord* current_ = nullptr;  // the video whose position is published
    std::unique_ptr<video::MciDevices> mci_;
    std::unordered_set<const ObjectRecord*> mciOpen_;
};

// A click action on a Video object: play, stop, pause, a frame forward or back, double or half
// the rate.
void performVideoClick(VideoObjects& videos, ObjectRecord& target, int action);

// The shape of a video's picture on the page from its mask (picture 3): the pixels whose red
// byte is above 127, relative to the object's top-left; the mask is neither stretched nor
// repeated, so everything past its size is outside. Empty for an empty mask.
gfx::Region videoMaskRegion(const document::Picture& mask);

// Whole seconds as "mm:ss", or "h:mm:ss" from an hour on.
std::string videoTimeText(int64_t seconds);

}  // namespace kvr::presentation
