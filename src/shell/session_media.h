// What objects ask of sound (over and click sounds, the media click actions), carried out by
// the media action executor and the playback service's stream slot.
#pragma once

#include "audio/media_actions.h"
#include "document/project.h"
#include "presentation/interaction.h"
#include "presentation/video_objects.h"

namespace kvr::shell {

class SessionMediaActions : public presentation::MediaActions {
public:
    // `project` provides the embedded sounds; `host.findEmbeddedSound` is filled from it.
    SessionMediaActions(audio::PlaybackService& service, const document::Project& project,
                        audio::MediaHost host);

    void perform(const std::string& mediaString) override;
    void stopStream() override;
    void playOrResumeStream() override;
    void togglePauseStream() override;
    void seekStream(int deltaMs) override;
    // The click modes of Video objects go to the presenter's video players.
    void video(document::ObjectRecord& target, presentation::VideoOperation operation) override;
    void setVideos(presentation::VideoObjects* videos) { videos_ = videos; }

    audio::MediaActions& executor() { return executor_; }

private:
    audio::PlaybackService& service_;
    audio::MediaActions executor_;
    presentation::VideoObjects* videos_ = nullptr;
};

}  // namespace kvr::shell
