/*
 * Carries out objects' sound requests in two ways. Media strings go through the media action
 * executor, whose host is given a lookup of the project's embedded sounds. Stream play, pause,
 * seek and stop go straight to the playback service's stream slot. The executor's song-end
 * notification is switched on after a successful play and off after a stop. Video clicks go to the
 * VideoObjects set by setVideos and are ignored until it is set.
 */
#include "shell/session_media.h"

#include "base/ascii.h"

namespace kvr::shell {

namespace {

audio::MediaHost withEmbeddedSounds(audio::MediaHost host, const document::Project& project) {
    host.findEmbeddedSound =
        [&project](const std::string& name) -> std::optional<audio::EmbeddedSound> {
        for (const document::EmbeddedFile& file : project.embeddedFiles) {
            // Only types 1 to 7 are searched; the first entry whose name matches, ignoring case,
            // is returned.
            if (file.type < 1 || file.type > 7) continue;
            if (ascii::equalsNoCase(file.entryName, name))
                return audio::EmbeddedSound{file.type, file.entryName, &file.data};
        }
        return std::nullopt;
    };
    return host;
}

}  // namespace

SessionMediaActions::SessionMediaActions(audio::PlaybackService& service,
                                         const document::Project& project, audio::MediaHost host)
    : service_(service), executor_(service, withEmbeddedSounds(std::move(host), project)) {}

void SessionMediaActions::perform(const std::string& mediaString) {
    executor_.perform(mediaString);
}

void SessionMediaActions::stopStream() {
    service_.stop(audio::PlaybackService::kStreamSlot);
    executor_.setSongEndNotification(false);
}

void SessionMediaActions::playOrResumeStream() {
    const int slot = audio::PlaybackService::kStreamSlot;
    if (service_.playing(slot)) {
        // A paused stream is resumed with the call togglePauseStream also makes; a stream that is
        // already playing is left alone.
        if (service_.paused(slot)) service_.pause(slot, true);
        return;
    }
    if (service_.play(slot)) executor_.setSongEndNotification(true);
}

void SessionMediaActions::togglePauseStream() {
    service_.pause(audio::PlaybackService::kStreamSlot, true);
}

void SessionMediaActions::seekStream(int deltaMs) {
    service_.seek(audio::PlaybackService::kStreamSlot, deltaMs, true);
}

void SessionMediaActions::video(document::ObjectRecord& target,
                                presentation::VideoOperation operation) {
    // The operation's enum value plus one is the click mode; for example, value 0 becomes mode 1.
    if (videos_ != nullptr)
        presentation::performVideoClick(*videos_, target, static_cast<int>(operation) + 1);
}

}  // namespace kvr::shell
