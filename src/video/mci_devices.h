// The MCI devices a project opens with command strings: each is a file playing through a
// Playback under its alias, with the time format, the "play ... to" end and repeat of its last
// play, and the window rectangle it shows its picture in (the player composites it into the
// page). Parsing is mci_parser's; this table carries the commands out and answers them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "video/mci_parser.h"
#include "video/playback.h"

namespace kvr::video {

struct MciHost {
    PlaybackServices playback;
    // The host file for a name as written in the command (empty: the name as it is).
    std::function<std::string(const std::string&)> hostFileName;
    VideoLimits limits;
};

struct MciReply {
    bool ok = true;
    std::string result;  // the command's answer ("playing", "1500", ...)
    std::string error;   // one sentence when it failed
};

struct MciWindow {
    const gfx::Surface* frame = nullptr;
    MciRect rect;  // where the picture is shown (the video's own size when never placed)
};

class MciDevices {
public:
    explicit MciDevices(MciHost host);
    ~MciDevices();

    MciReply send(std::string_view command);
    // Carries playing devices on: the end of a play range stops (or, with repeat, restarts)
    // them. True when a shown picture may have changed.
    bool tick();
    bool anyPlaying() const;
    // Calls `show` for each device whose window is shown, in the order they were opened.
    void forEachWindow(const std::function<void(const MciWindow&)>& show);
    void closeAll();
    size_t size() const { return devices_.size(); }

private:
    struct Device;
    MciReply open(const MciCommand& c);
    MciReply status(Device& d, const MciCommand& c);
    Device* find(const std::string& name);
    int64_t toMs(const Device& d, int64_t value) const;
    int64_t fromMs(const Device& d, int64_t ms) const;

    MciHost host_;
    std::map<std::string, std::unique_ptr<Device>> devices_;  // by lower-cased alias
    int nextId_ = 1;
};

}  // namespace kvr::video
