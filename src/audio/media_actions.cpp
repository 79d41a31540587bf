/*
 * Turns a sound request into playback on a PlaybackService slot. perform() tries the cases in
 * order: a "CD:" word, then a sound embedded in the project (written to a file in the temporary
 * folder first), then a name under five characters (which opens a file dialog and makes the chosen
 * file the song list), and last a file on disk. Every case except the CD one ends in playOnSlot(),
 * which replaces the slot's sound and keeps the song-end flag.
 */
#include "audio/media_actions.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "base/ascii.h"
#include "platform/atomic_file.h"

namespace kvr::audio {

namespace {

// The temporary file's path is appended to this text when writing or closing an embedded sound's
// file fails.
const char* const kTempSpaceFull = "The temporary space is full.\nCannot write file:\n";

// File dialog filters of the bare extensions.
std::vector<std::pair<std::string, std::string>> filtersFor(const std::string& expanded) {
    // Filters are chosen by how the expanded name starts, without regard to case, so ".mp3song"
    // and ".MP3" both give the MP3 group; any other name gets the full list.
    if (ascii::startsWithNoCase(expanded, ".mp3"))
        return {{"Supported song types (*.mpg;*.mp1;*.mp2;*.mp3;*.ogg;*.wma;*.asf)",
                 "*.mpg;*.mp1;*.mp2;*.mp3;*.ogg;*.wma;*.asf"},
                {"MP3 Audio Files (*.mpg;*.mp1;*.mp2;*.mp3)", "*.mpg;*.mp1;*.mp2;*.mp3"},
                {"OggVorbis Files (*.ogg)", "*.ogg"},
                {"Windows Media Audio Files (*.wma)", "*.wma"},
                {"Advanced Streaming Format Files (*.asf)", "*.asf"}};
    if (ascii::startsWithNoCase(expanded, ".wav")) return {{"Wave Files (*.wav)", "*.wav"}};
    if (ascii::startsWithNoCase(expanded, ".mod"))
        return {{"Supported song types (*.mod;*.s3m;*.xm;*.it)", "*.mod;*.s3m;*.xm;*.it"},
                {"Module Files (*.mod)", "*.mod"},
                {"Scream Tracker 3 Files (*.s3m)", "*.s3m"},
                {"Fast Tracker II Files (*.xm)", "*.xm"},
                {"Impulse Tracker Files (*.it)", "*.it"}};
    if (ascii::startsWithNoCase(expanded, ".mid"))
        return {{"Midi Files (*.mid;*.rmi)", "*.mid;*.rmi"}};
    return {{"Supported song types (*.mpg;*.mp1;*.mp2;*.mp3;*.ogg;*.wma;*.asf;*.wav;*.mid;*.rmi;"
             "*.mod;*.s3m;*.xm;*.it)",
             "*.mpg;*.mp1;*.mp2;*.mp3;*.ogg;*.wma;*.asf;*wav;*.mid;*.rmi;*.mod;*.s3m;*.xm;*.it"},
            {"Wave Files (*.wav)", "*.wav"},
            {"MP3 Audio Files (*.mpg;*.mp1;*.mp2;*.mp3)", "*.mpg;*.mp1;*.mp2;*.mp3"},
            {"OggVorbis Files (*.ogg)", "*.ogg"},
            {"Windows Media Audio Files (*.wma)", "*.wma"},
            {"Advanced Streaming Format Files (*.asf)", "*.asf"},
            {"Midi Files (*.mid;*.rmi)", "*.mid;*.rmi"},
            {"Module Files (*.mod)", "*.mod"},
            {"Scream Tracker 3 Files (*.s3m)", "*.s3m"},
            {"Fast Tracker II Files (*.xm)", "*.xm"},
            {"Impulse Tracker Files (*.it)", "*.it"}};
}

}  // namespace

std::string MediaActions::embeddedFileName(int type, const std::string& name) {
    static const char* const kPrefixes[] = {"_mct_wav_", "_mct_mod_", "_mct_mid_", "_mct_s3m_",
                                            "_mct_xm_",  "_mct_it_",  "_mct_rmi_"};
    // Type runs 1 to 7 and indexes kPrefixes from 0; e.g. type 3 gives "_mct_mid_" + name +
    // ".tmp".
    if (type < 1 || type > 7) return {};
    // The stored name becomes part of a file name in our folder: separators cannot lead out.
    std::string safe = name;
    for (char& c : safe)
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    return std::string(kPrefixes[type - 1]) + safe + ".tmp";
}

// Waves take slot 2, MIDI and RMI take slot 3, and the module types (2, 4, 5, 6) take slot 4;
// `background` overrides the type.
int MediaActions::embeddedSlot(int type, bool background) {
    if (type < 1 || type > 7) return -1;
    if (background) return PlaybackService::kBackgroundSlot;
    if (type == 1) return 2;
    if (type == 3 || type == 7) return 3;
    return 4;
}

int MediaActions::cdOperation(const std::string& word, int& track) {
    track = 0;
    // The first of these words found anywhere in `word` wins, in this order; e.g. "STOPPED" gives
    // 1.
    if (word.find("STOP") != std::string::npos) return 1;
    if (word.find("PLAY") != std::string::npos) return 2;
    if (word.find("FW") != std::string::npos) return 3;
    if (word.find("BW") != std::string::npos) return 4;
    if (word.find("PLP") != std::string::npos) return 7;
    if (word.find("PAUSE") != std::string::npos) return 6;
    // Otherwise the word is read as a track number: "12" gives operation 5 with track 12, and text
    // that atoi cannot read gives track 0.
    track = std::atoi(word.c_str());
    return 5;
}

std::optional<std::string> MediaActions::chooseFile(const std::string& expanded) {
    if (!host_.dialogs) return std::nullopt;
    platform::FileDialogRequest ask;
    ask.title = "Open Audio files";
    ask.filters = filtersFor(expanded);
    return host_.dialogs->openFile(ask);
}

bool MediaActions::perform(const MediaRequest& request, int* slotOut) {
    const std::string expanded = host_.expandPath ? host_.expandPath(request.name) : request.name;

    // CD words: the operation is issued to the CD (a missing disc does nothing) and counts as
    // issued either way.
    if (expanded.compare(0, 3, "CD:") == 0) {
        int track = 0;
        const int operation = cdOperation(expanded.substr(3), track);
        service_.cdOperation(operation, track);
        return true;
    }

    // Embedded sounds: a name without "." other than "<File>".
    if (!expanded.empty() && expanded.find('.') == std::string::npos && expanded != "<File>") {
        std::optional<EmbeddedSound> sound =
            host_.findEmbeddedSound ? host_.findEmbeddedSound(expanded) : std::nullopt;
        const int slot = sound ? embeddedSlot(sound->type, request.background) : -1;
        if (!sound && host_.log)
            host_.log->diagnostic(platform::kDiagnosticMissingFile, expanded,
                                  "the project holds no sound of this name");
        // When no sound was found, slot is -1, so the short-circuit stops before `sound` is
        // dereferenced.
        if (slot < 0 || !sound->data || host_.tempFolder.empty()) return false;
        service_.close(slot);  // the slot may hold the file that is about to be replaced
        const std::string path =
            host_.tempFolder + "/" + embeddedFileName(sound->type, sound->name);
        // O_TRUNC replaces an earlier copy of the same sound. O_NOFOLLOW makes the open fail when
        // the last path component is a symbolic link, and 0600 keeps a new file to its owner.
        const int fd =
            ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return false;
        const bool written = platform::writeAll(fd, sound->data->data(), sound->data->size());
        const bool closed = ::close(fd) == 0;
        // After a failed write, the message naming the path is shown and playback is still
        // attempted.
        if ((!written || !closed) && host_.messages) host_.messages->inform(kTempSpaceFull + path);
        return playOnSlot(slot, path, request, true, slotOut);
    }

    // A bare extension asks for a file.
    std::string name = expanded;
    // A bare extension such as ".mp3" is 4 characters long; any expanded name under 5 characters
    // takes this branch, while "a.wav" (5 characters) is looked up as a file.
    if (name.size() < 5) {
        std::optional<std::string> chosen = chooseFile(expanded);
        if (!chosen) return false;
        name = *chosen;
        // The chosen file becomes the song list, which plays on from it.
        if (host_.songList) {
            host_.songList->reset();
            host_.songList->add(name);
            // The song list is cleared so that it holds only the chosen file before it is
            // positioned and activated.
            host_.songList->setPosition(1);
            host_.songList->setActive(true);
        }
    }
    std::string path = host_.hostFileName ? host_.hostFileName(name) : name;
    std::error_code ec;
    // The error_code overload does not throw; a missing file, a directory and a path that cannot
    // be checked all count as absent.
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
        if (host_.log)
            host_.log->diagnostic(
                platform::kDiagnosticMissingFile, name,
                "the sound file is not there" +
                    (path.empty() ? std::string() : " (looked for " + path + ")"));
        return false;
    }
    const int slot = PlaybackService::slotForName(name, request.background);
    // A negative slot from slotForName means the name maps to no slot, so nothing is opened.
    if (slot < 0) return false;
    return playOnSlot(slot, path, request, false, slotOut);
}

bool MediaActions::playOnSlot(int slot, const std::string& path, const MediaRequest& request,
                              bool embedded, int* slotOut) {
    if (!service_.initialised()) return false;
    if (request.stopAll) {
        service_.stopAll();
    } else {
        // When the slot being replaced is still playing, a pending song-end notification is
        // dropped before the slot is closed.
        if (songEnd_ && service_.playing(slot)) songEnd_ = false;
        service_.close(slot);
    }
    service_.setFile(slot, path);
    if (!service_.open(slot, request.loop)) return false;
    // Only file sounds set the flag, to `play`; embedded sounds leave it as it was.
    if (!embedded) songEnd_ = request.play;
    if (slotOut) *slotOut = slot;
    // With `play` false, a successful open alone counts as success.
    return request.play ? service_.play(slot) : true;
}

}  // namespace kvr::audio
