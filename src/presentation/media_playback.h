// What the pages do with sound beyond starting it: the song list played through the media
// action executor, the playback monitor (window timer 500) and the CD poll (timer 501) that
// publish the playing sound's built-in variables ("CBK_Total", "CBK_Time", "CBK_ID3Song" ...,
// each mirrored into the object of the same name), the end of a stream advancing the song list,
// and a file's length and names measured through the probe slot.
#pragma once

#include <cstdint>
#include <string>

#include "audio/song_list.h"
#include "audio/stream_tags.h"

namespace kvr::audio {
class PlaybackService;
class MediaActions;
}  // namespace kvr::audio

namespace kvr::presentation {

class Presenter;

enum MediaTimerId : int {
    TIMER_MEDIA_MONITOR = 500,  // every 500 ms while a sound plays
    TIMER_CD_POLL = 501,        // every 1000 ms while the CD plays
};

// A file measured through the probe slot.
struct FileDetails {
    int64_t seconds = 0;
    std::string title, artist;
};

class MediaPlayback {
public:
    explicit MediaPlayback(Presenter& presenter);

    audio::PlaybackService* service();
    audio::MediaActions* executor();
    audio::SongList& songList();
    audio::ShuffleRandom& random() { return random_; }

    // ---- The song list ----
    // Plays entry `index` (path macros resolved) on its slot, now and once; true when it started.
    bool playEntry(size_t index);
    // SongListPlay (n 0: the first entry), SongListNext, SongListPrev: the entry is played, the
    // variables refreshed and the monitor started; out-of-range requests do nothing.
    void play(int n);
    void next();
    void previous();
    // Total time of every entry, measured with the sound engine's accurate-timing setting.
    void measureTotal();
    // "CBK_CurItemList", "CBK_NumInList", "CBK_TotalList", "CBK_TotalListSec" and their mirrors.
    void refreshSongList();

    // ---- The playback monitor and the CD poll ----
    void startMonitor();
    void setCdPoll(bool on);
    // Handles timers 500 and 501; false for other identifiers.
    bool onTimer(int id);
    // The end of a stream on slot 0 or 1 (the service's end message): "CBK_MP3EOF" runs, or the
    // active song list moves on.
    void streamEnded(int slot);

    // ---- Built-in variables ----
    void refreshStreamDetails(int slot, bool clear);
    void refreshPlayPosition(int slot, bool stopped);
    void refreshCdTrack(bool clear);
    void refreshCdPosition(bool clear);

    // Length, title and artist of a file through the probe slot; 0 and empty without an engine,
    // with `read` off, for a path longer than 250 characters or a missing file.
    FileDetails fileDetails(const std::string& name, bool read, bool accurate);

private:
    void setNumber(const std::string& name, double value, const std::string& mirror);
    void setText(const std::string& name, const std::string& value, bool doubleAmpersands);
    bool anySoundPlaying(int except) const;
    bool readTags(int slot, audio::TagRecord& tag);

    Presenter& presenter_;
    audio::SongList ownList_;
    audio::ShuffleRandom random_;
    int lastCdTrack_ = -1;
};

// "%02d:%02d" below an hour, "%d:%02d:%02d" from an hour on.
std::string mediaTime(int64_t seconds);

}  // namespace kvr::presentation
