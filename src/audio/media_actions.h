// The media action executor: what scripts, object actions (over and click sounds), page sounds
// and the song list ask of sound. It turns a sound name into playback on the right slot: CD
// words, embedded sounds (unpacked into the private temporary folder), a file dialog for a bare
// extension, a file on disk.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "audio/playback_service.h"
#include "audio/song_list.h"
#include "platform/message_box.h"
#include "platform/services.h"

namespace kvr::audio {

// A sound stored in the project: its type (1 wave, 2 MOD, 3 MIDI, 4 S3M, 5 XM, 6 IT, 7 RMI).
struct EmbeddedSound {
    int type = 0;
    std::string name;  // as stored
    const std::vector<uint8_t>* data = nullptr;
};

struct MediaHost {
    // Path macros of a stored or scripted name; empty: used as written.
    std::function<std::string(const std::string&)> expandPath;
    // The file on this machine for an expanded name (drive table, case); empty result: none.
    std::function<std::string(const std::string&)> hostFileName;
    // The project's embedded sound of this name (compared without regard to case).
    std::function<std::optional<EmbeddedSound>(const std::string&)> findEmbeddedSound;
    std::string tempFolder;  // the private temporary folder
    platform::MessageSink* messages = nullptr;
    platform::Dialogs* dialogs = nullptr;
    // The song list a file chosen in the dialog replaces; null: none.
    SongList* songList = nullptr;
    // Diagnostics of sounds that are not there (null: none).
    platform::EventLog* log = nullptr;
};

struct MediaRequest {
    std::string name;
    bool loop = false;
    bool play = true;         // start it now (else only open it)
    bool background = false;  // the background slot whatever the type
    bool stopAll = false;     // stop every slot first
};

class MediaActions {
public:
    MediaActions(PlaybackService& service, MediaHost host)
        : service_(service), host_(std::move(host)) {}

    // True when a sound was opened (and, with `play`, started) or a CD operation was issued.
    // `slotOut` receives the slot used.
    bool perform(const MediaRequest& request, int* slotOut = nullptr);
    // A sound name as an object action gives it: played now, once.
    bool perform(const std::string& mediaString) { return perform(MediaRequest{mediaString}); }

    // Set when a sound started with `play` so that its end is reported to the song list.
    bool songEndNotification() const { return songEnd_; }
    void setSongEndNotification(bool on) { songEnd_ = on; }

    // The temporary file name of an embedded sound of `type`: "_mct_wav_NAME.tmp" ...; empty for
    // types that are not sounds.
    static std::string embeddedFileName(int type, const std::string& name);
    // The slot of an embedded sound type (the background slot with `background`); -1 for others.
    static int embeddedSlot(int type, bool background);
    // The CD operation a "CD:" word names (1 stop, 2 play, 3 next, 4 previous, 7 play/pause,
    // 6 pause, else 5 with the track number in `track`).
    static int cdOperation(const std::string& word, int& track);

private:
    bool playOnSlot(int slot, const std::string& path, const MediaRequest& request, bool embedded,
                    int* slotOut);
    std::optional<std::string> chooseFile(const std::string& expanded);

    PlaybackService& service_;
    MediaHost host_;
    bool songEnd_ = false;
};

}  // namespace kvr::audio
