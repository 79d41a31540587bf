// Page music and CD tracks of entered pages, played through the playback service.
#pragma once

#include <functional>
#include <string>

#include "audio/playback_service.h"
#include "presentation/presenter.h"

namespace kvr::shell {

class AudioPageMedia : public presentation::PageMedia {
public:
    using HostName = std::function<std::string(const std::string&)>;
    // `hostName` maps an expanded stored name to a file on this machine; empty: as written.
    AudioPageMedia(audio::PlaybackService& service, HostName hostName)
        : service_(service), hostName_(std::move(hostName)) {}

    // The page's CD track, played once.
    void playCdTrack(int track) override { service_.cdOperation(5, track); }
    // The page's music goes to the background slot, looping when the page says so.
    void playPageMusic(const std::string& file, bool loop) override;
    int musicVolume() override { return service_.volume(); }

private:
    audio::PlaybackService& service_;
    HostName hostName_;
};

}  // namespace kvr::shell
