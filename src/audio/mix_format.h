// The mixer's own format: every voice is brought to it before mixing.
#pragma once

namespace kvr::audio {

inline constexpr int kMixRate = 44100;
inline constexpr int kMixChannels = 2;

}  // namespace kvr::audio
