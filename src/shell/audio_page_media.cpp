#include "shell/audio_page_media.h"

namespace kvr::shell {

void AudioPageMedia::playPageMusic(const std::string& file, bool loop) {
    std::string path = hostName_ ? hostName_(file) : file;
    if (path.empty()) return;  // no such file on this machine
    service_.playFile(path, loop, /*play=*/true, /*background=*/true, /*stopAll=*/false);
}

}  // namespace kvr::shell
