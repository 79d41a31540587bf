/*
 * Carries out parsed MCI commands on a table of open playback devices keyed by lower-cased alias.
 * send parses the text and handles open and "close all" itself. For any other verb it finds the
 * named device and drives its Playback. Each device also keeps state that Playback does not hold:
 * time format, play end, repeat, paused, shown and the placed rectangle. The host calls tick to
 * stop or loop devices at their end, and forEachWindow to composite shown pictures in opening
 * order.
 */
#include "video/mci_devices.h"

#include <cmath>
#include <vector>

#include "base/ascii.h"

namespace kvr::video {

// A device's id is its reply to open and also its place in the opening order.
struct MciDevices::Device {
    int id = 0;
    int order = 0;
    std::unique_ptr<Playback> playback;
    bool frames = false;  // time format frames, else milliseconds
    std::optional<int64_t> endMs;
    bool repeat = false;
    // Set only by pause. It lets status tell "paused" from "stopped" and lets resume restart only
    // a paused device.
    bool paused = false;
    bool shown = false;
    // Unset until a put gives a rectangle; readers then fall back to the video's own size.
    std::optional<MciRect> rect;
};

namespace {

MciReply failure(std::string text) { return MciReply{false, {}, std::move(text)}; }

}  // namespace

MciDevices::MciDevices(MciHost host) : host_(std::move(host)) {}
MciDevices::~MciDevices() = default;

MciDevices::Device* MciDevices::find(const std::string& name) {
    auto it = devices_.find(ascii::lower(name));
    return it == devices_.end() ? nullptr : it->second.get();
}

// In frame format, value counts frames. With a frame duration of 40 ms, 25 frames become 1000 ms;
// fromMs divides back and rounds to the nearest frame.
int64_t MciDevices::toMs(const Device& d, int64_t value) const {
    if (!d.frames) return value;
    return std::llround(static_cast<double>(value) * d.playback->frameDurationMs());
}

int64_t MciDevices::fromMs(const Device& d, int64_t ms) const {
    if (!d.frames) return ms;
    return std::llround(static_cast<double>(ms) / d.playback->frameDurationMs());
}

MciReply MciDevices::send(std::string_view text) {
    MciParseResult parsed = parseMci(text);
    if (parsed.error != MciError::None) return failure(mciErrorText(parsed.error, parsed.word));
    const MciCommand& c = parsed.command;
    if (c.verb == MciVerb::Open) return open(c);
    // "close all" is caught before the lookup, since "all" names no device.
    if (c.verb == MciVerb::Close && ascii::equalsNoCase(c.device, "all")) {
        closeAll();
        return {};
    }
    Device* d = find(c.device);
    if (d == nullptr) return failure("The device \"" + c.device + "\" is not open.");
    Playback& p = *d->playback;
    switch (c.verb) {
    // Unreachable, because open returned above.
    case MciVerb::Open: break;
    case MciVerb::Close: devices_.erase(ascii::lower(c.device)); return {};
    case MciVerb::Play:
        // Positions in the command are in the device's time format and are converted to
        // milliseconds first.
        if (c.from) p.seek(toMs(*d, *c.from));
        d->endMs.reset();
        if (c.to) d->endMs = toMs(*d, *c.to);
        d->repeat = c.repeat;
        // A device at or past its end rewinds to 0, so a plain "play" starts again. With a length
        // of 0 nothing is rewound.
        if (p.info().lengthMs > 0 && p.position() >= p.info().lengthMs) p.seek(0);
        d->paused = false;
        d->shown = p.info().hasVideo;
        p.play();
        return {};
    case MciVerb::Pause:
        if (p.running()) {
            p.pause();
            d->paused = true;
        }
        return {};
    case MciVerb::Resume:
        if (d->paused) {
            d->paused = false;
            p.play();
        }
        return {};
    case MciVerb::Stop:
        // Stop pauses without setting paused, so status then says "stopped" and resume does
        // nothing.
        p.pause();
        d->paused = false;
        return {};
    case MciVerb::Seek:
        p.pause();
        d->paused = false;
        // The parser only yields a seek with "to start", "to end" or a number, so *c.to is set
        // when neither flag is.
        if (c.toStart)
            p.seek(0);
        else if (c.toEnd)
            p.seek(p.info().lengthMs);
        else
            p.seek(toMs(*d, *c.to));
        return {};
    case MciVerb::Status: return status(*d, c);
    case MciVerb::Set:
        if (c.timeFormat) {
            const std::string& f = *c.timeFormat;
            if (f == "ms" || f == "milliseconds")
                d->frames = false;
            else if (f == "frames" && p.info().hasVideo)
                d->frames = true;
            else
                return failure("The time format \"" + f + "\" is not supported.");
        }
        if (c.audio) p.setMuted(!*c.audio);
        if (c.speed) {
            // Speed is in thousandths: 1000 asks for rate 1.0, 500 for half speed.
            if (!p.setRate(static_cast<double>(*c.speed) / 1000.0))
                return failure("The speed is out of range.");
        }
        return {};
    case MciVerb::Put:
        if (c.rect) d->rect = c.rect;
        return {};
    case MciVerb::Where: {
        // Without a put the rectangle is the video's own size, and "where ... source" always
        // reports that size.
        MciRect r = d->rect.value_or(MciRect{0, 0, p.info().width, p.info().height});
        if (c.target == "source") r = MciRect{0, 0, p.info().width, p.info().height};
        return MciReply{true,
                        std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                            std::to_string(r.width) + " " + std::to_string(r.height),
                        {}};
    }
    case MciVerb::Window:
        if (c.state) {
            // Any state other than "hide" shows the window, but only for a file with video.
            if (*c.state == "hide")
                d->shown = false;
            else if (p.info().hasVideo)
                d->shown = true;
        }
        return {};
    case MciVerb::Info:
        if (c.item.empty() || c.item == "file") return MciReply{true, p.path(), {}};
        if (c.item == "product") return MciReply{true, "FFmpeg", {}};
        return failure("Unknown information item \"" + c.item + "\".");
    }
    return {};
}

MciReply MciDevices::open(const MciCommand& c) {
    // The alias falls back to the device word and is lower-cased, so "Movie" and "movie" clash.
    const std::string alias = ascii::lower(c.alias.value_or(c.device));
    if (devices_.count(alias)) return failure("The alias \"" + alias + "\" is already in use.");
    std::string path = host_.hostFileName ? host_.hostFileName(c.device) : c.device;
    // An empty mapping keeps the name as written.
    if (path.empty()) path = c.device;
    OpenVideoResult opened = VideoFile::open(path, host_.limits);
    if (!opened.file) return failure("Cannot open \"" + c.device + "\": " + opened.message + ".");
    auto d = std::make_unique<Device>();
    // Ids start at 1 and grow. order copies the id so forEachWindow can sort by opening.
    d->id = nextId_++;
    d->order = d->id;
    d->playback = std::make_unique<Playback>(std::move(opened.file), path, host_.playback);
    const int id = d->id;
    devices_[alias] = std::move(d);
    return MciReply{true, std::to_string(id), {}};
}

MciReply MciDevices::status(Device& d, const MciCommand& c) {
    Playback& p = *d.playback;
    const std::string& item = c.item;
    auto number = [](int64_t v) { return MciReply{true, std::to_string(v), {}}; };
    if (item == "mode") {
        // A running device reports "playing" whatever its paused flag says.
        if (p.running()) return MciReply{true, "playing", {}};
        return MciReply{true, d.paused ? "paused" : "stopped", {}};
    }
    if (item == "position") return number(fromMs(d, p.position()));
    if (item == "length") return number(fromMs(d, p.info().lengthMs));
    if (item == "time format") return MciReply{true, d.frames ? "frames" : "milliseconds", {}};
    if (item == "ready" || item == "media present") return MciReply{true, "true", {}};
    if (item == "number of tracks") return number(1);
    if (item == "current track") return number(1);
    // A rate of 1.0 reports 1000, the same thousandths that set speed takes.
    if (item == "speed") return number(std::llround(p.rate() * 1000));
    if (item == "window handle") return number(0);
    if (item == "window visible") return MciReply{true, d.shown ? "true" : "false", {}};
    if (item == "audio") return MciReply{true, p.muted() ? "off" : "on", {}};
    return failure("Unknown status item \"" + item + "\".");
}

bool MciDevices::tick() {
    bool changed = false;
    for (auto& [alias, d] : devices_) {
        Playback& p = *d->playback;
        if (!p.running()) continue;
        // A device marks a change only while it runs and is shown.
        changed = changed || d->shown;
        const int64_t length = p.info().lengthMs;
        // The play end is capped by the file length when that is known: "to 5000" in a 3000 ms
        // file ends at 3000. Without "to" the end is the length itself. An end of 0 means no known
        // end, and the device keeps playing.
        const int64_t end =
            d->endMs ? std::min(*d->endMs, length > 0 ? length : *d->endMs) : length;
        if (end <= 0 || p.position() < end) continue;
        // Repeat restarts at 0, not at the play's "from". Without repeat the device stops and sits
        // exactly at the end, so status position matches the range.
        if (d->repeat) {
            p.seek(0);
        } else {
            p.pause();
            p.seek(end);
        }
    }
    return changed;
}

bool MciDevices::anyPlaying() const {
    for (const auto& [alias, d] : devices_)
        if (d->playback->running()) return true;
    return false;
}

void MciDevices::forEachWindow(const std::function<void(const MciWindow&)>& show) {
    std::vector<Device*> order;
    for (auto& [alias, d] : devices_)
        if (d->shown) order.push_back(d.get());
    // The map is ordered by alias, so devices are sorted by order to follow the opening sequence.
    std::sort(order.begin(), order.end(),
              [](const Device* a, const Device* b) { return a->order < b->order; });
    for (Device* d : order) {
        MciWindow w;
        w.frame = d->playback->frame();
        const VideoInfo& info = d->playback->info();
        w.rect = d->rect.value_or(MciRect{0, 0, info.width, info.height});
        // Devices with no decoded frame yet are skipped.
        if (w.frame != nullptr) show(w);
    }
}

void MciDevices::closeAll() { devices_.clear(); }

}  // namespace kvr::video
