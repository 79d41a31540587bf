/*
 * Publishes the state of sound and CD playback into script variables: each value goes to the
 * evaluator, and a display text goes through the presenter's writeMirror. A monitor timer polls
 * the playback service and refreshes the times and stream details of the first playing slot, and
 * stops itself when nothing plays. A CD poll timer does the same for the CD track and position.
 * Song list commands pick an entry from the shared or own SongList and hand it to MediaActions.
 * fileDetails measures any file in the probe slot and puts the accurate-MP3 setting back
 * afterwards.
 */
#include "presentation/media_playback.h"

#include <cstdio>
#include <filesystem>

#include "audio/media_actions.h"
#include "audio/playback_service.h"
#include "platform/event_loop.h"
#include "presentation/presenter.h"
#include "script/evaluator.h"

namespace kvr::presentation {

namespace {

using audio::PlaybackService;

// The monitor ticks every half second and the CD poll every second.
constexpr uint32_t kMonitorMs = 500;
constexpr uint32_t kCdPollMs = 1000;
// Names whose expanded form is longer than this are not measured.
constexpr size_t kMaxMeasuredPath = 250;
// Eight and five spaces, written as the display text of a time and of its seconds while nothing
// plays.
const char* const kTimeBlanks = "        ";
const char* const kSecondsBlanks = "     ";

// The sound slots the monitor looks at, in its order.
constexpr int kWaveSlot = 2, kMidiSlot = 3, kModuleSlot = 4;

std::string doubled(const std::string& text) {
    // Doubles each ampersand for the display text: "A&B" becomes "A&&B". The variable itself keeps
    // the single one.
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

std::string decimal(long long value) { return std::to_string(value); }

std::string fileTitle(const std::string& path) {
    // The name without folder and extension: "music/song.mp3" gives "song".
    std::filesystem::path p(path);
    return p.stem().string();
}

std::string mpegType(const audio::StreamInfo& info) {
    static const char* const kLayers[] = {"Layer I", "Layer II", "Layer III"};
    // Version 4 is reported as MPEG 2.5. Version 1, layer 3 gives "MPEG 1 Layer III", and any
    // other version or layer gives an empty text.
    const char* version = info.mpegVersion == 1   ? "MPEG 1 "
                          : info.mpegVersion == 2 ? "MPEG 2 "
                          : info.mpegVersion == 4 ? "MPEG 2.5 "
                                                  : nullptr;
    if (version == nullptr || info.mpegLayer < 1 || info.mpegLayer > 3) return {};
    return std::string(version) + kLayers[info.mpegLayer - 1];
}

std::string channelText(const audio::StreamInfo& info) {
    // A negative mode means the channel layout is unknown, which gives an empty text.
    if (info.channelMode < 0) return {};
    // MPEG gives its channel mode (3 is mono); Ogg Vorbis its channel count.
    const bool mono = info.format == "ogg" ? info.channelMode == 1 : info.channelMode == 3;
    return mono ? "Mono" : "Stereo";
}

}  // namespace

std::string mediaTime(int64_t seconds) { return audio::SongList::formatTime(seconds); }

MediaPlayback::MediaPlayback(Presenter& presenter) : presenter_(presenter) {}

audio::PlaybackService* MediaPlayback::service() {
    // A service that exists but is not initialised counts as none.
    audio::PlaybackService* s = presenter_.services().audio;
    return s != nullptr && s->initialised() ? s : nullptr;
}

audio::MediaActions* MediaPlayback::executor() { return presenter_.services().mediaActions; }

audio::SongList& MediaPlayback::songList() {
    audio::SongList* shared = presenter_.services().songList;
    // Uses the song list the services share when there is one, otherwise this object's own.
    return shared != nullptr ? *shared : ownList_;
}

// ---- Variables

void MediaPlayback::setNumber(const std::string& name, double value, const std::string& mirror) {
    // Without an evaluator nothing is set, not even the display text. The text can differ from the
    // number, for example blanks while the number is 0.
    if (presenter_.services().evaluator == nullptr) return;
    presenter_.services().evaluator->variables().setNumber(name, value);
    presenter_.writeMirror(name, mirror);
}

void MediaPlayback::setText(const std::string& name, const std::string& value,
                            bool doubleAmpersands) {
    if (presenter_.services().evaluator == nullptr) return;
    presenter_.services().evaluator->variables().setText(name, value);
    presenter_.writeMirror(name, doubleAmpersands ? doubled(value) : value);
}

void MediaPlayback::refreshSongList() {
    audio::SongList& list = songList();
    // Sends the position, entry count and total length of the song list to script variables.
    setNumber("CBK_CurItemList", list.position(), decimal(list.position()));
    setNumber("CBK_NumInList", list.count(), decimal(list.count()));
    setText("CBK_TotalList", mediaTime(list.totalSeconds()), false);
    setNumber("CBK_TotalListSec", static_cast<double>(list.totalSeconds()),
              decimal(list.totalSeconds()));
}

bool MediaPlayback::anySoundPlaying(int except) const {
    const audio::PlaybackService* s = presenter_.services().audio;
    if (s == nullptr) return false;
    // Checks every monitored slot except `except`. Passing -1 checks all of them.
    for (int slot : {PlaybackService::kStreamSlot, kWaveSlot, kModuleSlot, kMidiSlot})
        if (slot != except && s->playing(slot)) return true;
    return false;
}

bool MediaPlayback::readTags(int slot, audio::TagRecord& tag) {
    // The tag is reset first, so a failed read leaves it empty.
    tag = {};
    audio::PlaybackService* s = service();
    const audio::StreamInfo* info = s ? s->info(slot) : nullptr;
    if (info == nullptr) return false;
    // MP3 tags are read from the file as ID3v1; Ogg tags come from the stream's comments. Other
    // formats give false.
    if (info->format == "mp3") return audio::readId3v1File(s->file(slot), tag);
    if (info->format == "ogg") {
        audio::applyVorbisComments(info->comments, tag);
        return true;
    }
    return false;
}

void MediaPlayback::refreshStreamDetails(int slot, bool clear) {
    audio::PlaybackService* s = service();
    const audio::StreamInfo* info = (s != nullptr && !clear) ? s->info(slot) : nullptr;
    // The monitor publishes no details for MIDI and modules, only that they play.
    if (slot == kMidiSlot || slot == kModuleSlot) info = nullptr;
    // When clearing while a CD or another slot still plays, the total, total seconds and name are
    // left alone so that the other source's figures stay.
    const bool keepFirst = clear && ((s != nullptr && s->cdPlaying()) || anySoundPlaying(slot));
    if (!keepFirst) {
        const int64_t seconds = info ? s->length(slot) / 1000 : 0;
        setText("CBK_Total", mediaTime(seconds), false);
        setNumber("CBK_TotalSec", static_cast<double>(seconds), decimal(seconds));
        // The name has its ampersands doubled for display.
        setText("CBK_MP3Name", info ? fileTitle(s->file(slot)) : std::string(), true);
    }
    // Only the stream slot publishes type, frequency, channels and tags.
    if (slot != PlaybackService::kStreamSlot) return;
    audio::TagRecord tag;
    const bool tagged = info != nullptr && readTags(slot, tag);
    std::string freq;
    if (info && info->sampleRate > 0) {
        char text[32];
        // 44100 Hz prints as "   44.1kHz": three significant digits in a 7-wide field.
        std::snprintf(text, sizeof text, "%7.3gkHz", info->sampleRate * 0.001);
        freq = text;
    }
    setText("CBK_MP3Type", info ? mpegType(*info) : std::string(), true);
    setText("CBK_MP3Freq", freq, true);
    setText("CBK_Channels", info ? channelText(*info) : std::string(), true);
    setText("CBK_ID3Song", tagged ? tag.title : std::string(), true);
    setText("CBK_ID3Artist", tagged ? tag.artist : std::string(), true);
    setText("CBK_ID3Album", tagged ? tag.album : std::string(), true);
    setText("CBK_ID3Year", tagged ? tag.year : std::string(), true);
    setText("CBK_ID3Genre", tagged ? tag.genre : std::string(), true);
}

void MediaPlayback::refreshPlayPosition(int slot, bool stopped) {
    audio::PlaybackService* s = service();
    // A stopped slot, or no service, shows blanks for the time and an empty bitrate, with 0
    // seconds.
    if (stopped || s == nullptr) {
        setText("CBK_Time", kTimeBlanks, false);
        setNumber("CBK_TimeSec", 0, kSecondsBlanks);
        setText("CBK_MP3Bit", "", false);
        return;
    }
    const int64_t seconds = s->position(slot) / 1000;
    setText("CBK_Time", mediaTime(seconds), false);
    setNumber("CBK_TimeSec", static_cast<double>(seconds), decimal(seconds));
    const audio::StreamInfo* info = s->info(slot);
    setText("CBK_MP3Bit",
            info && info->bitrateKbps >= 1 ? decimal(info->bitrateKbps) + "kbps" : std::string(),
            false);
}

void MediaPlayback::refreshCdTrack(bool clear) {
    audio::PlaybackService* s = service();
    if (!clear && s != nullptr) {
        const int track = s->cdCurrentTrack();
        // Asked with -1, presumably for the current track, and converted from milliseconds to
        // seconds.
        const int64_t seconds = s->cdTrackLength(-1) / 1000;
        setText("CBK_Total", mediaTime(seconds), false);
        setNumber("CBK_TotalSec", static_cast<double>(seconds), decimal(seconds));
        // For a CD, CBK_MP3Name holds the track number instead of a file name.
        setNumber("CBK_MP3Name", track, decimal(track));
        // Remembered so that the CD poll rebuilds these figures only when the track changes.
        lastCdTrack_ = track;
        char count[16];
        // Two digits with a leading zero: 7 tracks shows "07".
        std::snprintf(count, sizeof count, "%02d", s->cdTrackCount());
        setNumber("CBK_NumTracks", s->cdTrackCount(), count);
        return;
    }
    // The total and name are blanked only when no sound is playing, so a playing file keeps its
    // figures.
    if (!anySoundPlaying(-1)) {
        setText("CBK_Total", kTimeBlanks, false);
        const double seconds = s ? static_cast<double>(s->cdTrackLength(-1) / 1000) : 0;
        setNumber("CBK_TotalSec", seconds, kSecondsBlanks);
        setNumber("CBK_MP3Name", -1, "");
    }
    setNumber("CBK_NumTracks", -1, "  ");
}

void MediaPlayback::refreshCdPosition(bool clear) {
    audio::PlaybackService* s = service();
    const int64_t seconds = s ? s->cdPosition() / 1000 : 0;
    // When clearing, the number keeps the current position while the display text shows blanks.
    if (clear || s == nullptr) {
        setText("CBK_Time", kTimeBlanks, false);
        setNumber("CBK_TimeSec", static_cast<double>(seconds), kSecondsBlanks);
        return;
    }
    setText("CBK_Time", mediaTime(seconds), false);
    setNumber("CBK_TimeSec", static_cast<double>(seconds), decimal(seconds));
}

// ---- Timers

void MediaPlayback::startMonitor() {
    platform::EventLoop* loop = presenter_.services().loop;
    if (loop == nullptr || service() == nullptr) return;
    // One tick runs at once so the variables are current before the first timer interval.
    onTimer(TIMER_MEDIA_MONITOR);
    // That tick may have killed the timer; the timer is then set again unless it is still running.
    if (service() != nullptr && !loop->hasTimer(TIMER_MEDIA_MONITOR))
        loop->setTimer(TIMER_MEDIA_MONITOR, kMonitorMs);
}

void MediaPlayback::setCdPoll(bool on) {
    platform::EventLoop* loop = presenter_.services().loop;
    if (loop == nullptr) return;
    if (on)
        loop->setTimer(TIMER_CD_POLL, kCdPollMs);
    else
        loop->killTimer(TIMER_CD_POLL);
}

bool MediaPlayback::onTimer(int id) {
    // Returns false for other timer ids so the caller can pass them on.
    if (id != TIMER_MEDIA_MONITOR && id != TIMER_CD_POLL) return false;
    audio::PlaybackService* s = service();
    platform::EventLoop* loop = presenter_.services().loop;
    // What ended since the last tick is collected first, so that the figures are current.
    if (s != nullptr) s->poll();
    if (id == TIMER_CD_POLL) {
        if (s != nullptr && s->cdPlaying()) {
            if (s->cdCurrentTrack() != lastCdTrack_) refreshCdTrack(false);
            refreshCdPosition(false);
        } else {
            if (loop) loop->killTimer(TIMER_CD_POLL);
            refreshCdTrack(false);
            refreshCdPosition(false);
        }
        return true;
    }
    int slot = -1;
    // Only the first playing slot is reported, checked in the order stream, wave, module, MIDI.
    for (int candidate : {PlaybackService::kStreamSlot, kWaveSlot, kModuleSlot, kMidiSlot})
        if (s != nullptr && s->playing(candidate)) {
            slot = candidate;
            break;
        }
    if (slot < 0) {
        // With nothing playing, the monitor stops and the stream figures are cleared;
        // anySoundPlaying then decides whether CD figures are kept.
        if (loop) loop->killTimer(TIMER_MEDIA_MONITOR);
        refreshStreamDetails(PlaybackService::kStreamSlot, true);
        refreshPlayPosition(PlaybackService::kStreamSlot, true);
        return true;
    }
    refreshStreamDetails(slot, false);
    refreshPlayPosition(slot, false);
    return true;
}

// ---- The song list

bool MediaPlayback::playEntry(size_t index) {
    audio::MediaActions* actions = executor();
    const audio::SongList& list = songList();
    // Fails without an executor, without a ready service, or with an index past the list.
    if (actions == nullptr || service() == nullptr || index >= list.entries().size()) return false;
    audio::MediaRequest request;
    request.name = list.entries()[index];
    request.loop = false;
    request.play = true;
    return actions->perform(request);
}

void MediaPlayback::play(int n) {
    audio::SongList& list = songList();
    if (list.count() == 0) return;
    // Entry 0 is treated as entry 1.
    std::optional<size_t> index = list.play(n == 0 ? 1 : n);
    if (!index) return;
    // The monitor starts only when the entry plays, but the list figures are refreshed either way.
    if (playEntry(*index)) startMonitor();
    refreshSongList();
}

void MediaPlayback::next() {
    std::optional<size_t> index = songList().next();
    if (!index) return;
    playEntry(*index);
    refreshSongList();
    // Unlike play, this starts the monitor and refreshes the stream details even when the entry
    // failed to play.
    startMonitor();
    refreshStreamDetails(PlaybackService::kStreamSlot, false);
}

void MediaPlayback::previous() {
    std::optional<size_t> index = songList().previous();
    if (!index) return;
    playEntry(*index);
    refreshSongList();
    startMonitor();
    refreshStreamDetails(PlaybackService::kStreamSlot, false);
}

void MediaPlayback::streamEnded(int /*slot*/) {
    audio::MediaActions* actions = executor();
    // Nothing happens unless song-end notification is on.
    if (actions == nullptr || !actions->songEndNotification()) return;
    // An object with this name takes over the end of the song: the stream is stopped, its script
    // runs, and the list does not move on.
    if (ObjectRecord* handler = presenter_.findTarget("CBK_MP3EOF")) {
        if (audio::PlaybackService* s = service()) s->stop(PlaybackService::kStreamSlot);
        presenter_.runObjectScript(*handler);
        return;
    }
    audio::SongList& list = songList();
    if (!list.active()) return;
    std::optional<size_t> index = list.next();
    // The end of the list: playback just stops.
    if (!index) return;  // the end of the list
    playEntry(*index);
    startMonitor();
    refreshSongList();
}

void MediaPlayback::measureTotal() {
    audio::SongList& list = songList();
    audio::PlaybackService* s = service();
    const bool accurate = s != nullptr && s->accurateMp3();
    int64_t total = 0;
    // Each entry is measured with reading on and the service's current accuracy setting; entries
    // that cannot be measured add 0.
    for (const std::string& entry : list.entries())
        total += fileDetails(entry, /*read=*/true, accurate).seconds;
    list.setTotalSeconds(total);
}

FileDetails MediaPlayback::fileDetails(const std::string& name, bool read, bool accurate) {
    FileDetails out;
    audio::PlaybackService* s = service();
    // Without a service, or with read off, the result is empty.
    if (s == nullptr || !read) return out;
    const PresenterServices& ps = presenter_.services();
    // Path expansion and the host file name conversion are both optional services.
    const std::string expanded = ps.expandPath ? ps.expandPath(name) : name;
    std::string path = ps.hostFileName ? ps.hostFileName(expanded) : expanded;
    std::error_code ec;
    // The length limit is checked on the expanded name, not on the host path.
    if (path.empty() || expanded.size() > kMaxMeasuredPath ||
        !std::filesystem::is_regular_file(path, ec))
        return out;
    // The service's accuracy setting is saved here and put back after the probe.
    const bool previous = s->accurateMp3();
    s->setAccurateMp3(accurate);
    const int probe = PlaybackService::kProbeSlot;
    // Closing first releases whatever file the probe slot held before.
    s->close(probe);
    s->setFile(probe, path);
    if (s->open(probe, false)) {
        // The length is reported in milliseconds and stored in whole seconds.
        out.seconds = s->length(probe) / 1000;
        audio::TagRecord tag;
        if (readTags(probe, tag)) {
            out.title = tag.title;
            out.artist = tag.artist;
        }
    }
    s->close(probe);
    s->setAccurateMp3(previous);
    return out;
}

}  // namespace kvr::presentation
