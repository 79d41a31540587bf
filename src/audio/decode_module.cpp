// Tracker modules (MOD, S3M, XM, IT and the rest libopenmpt knows) rendered at the mixer's rate.
#include <libopenmpt/libopenmpt.hpp>
#include <sstream>

#include "audio/decoders.h"
#include "audio/mix_format.h"

namespace kvr::audio {

namespace {

class ModuleDecoder : public Decoder {
public:
    explicit ModuleDecoder(std::unique_ptr<openmpt::module> module) : module_(std::move(module)) {
        info_.sampleRate = kMixRate;
        info_.channels = 2;
        const double seconds = module_->get_duration_seconds();
        info_.frames = seconds > 0 ? static_cast<int64_t>(seconds * kMixRate + 0.5) : -1;
        info_.format = "module";
    }
    const StreamInfo& info() const override { return info_; }
    long read(float* out, long frames) override {
        try {
            return static_cast<long>(
                module_->read_interleaved_stereo(kMixRate, static_cast<std::size_t>(frames), out));
        } catch (...) {
            return 0;
        }
    }
    bool seek(int64_t frame) override {
        if (frame < 0) return false;
        try {
            module_->set_position_seconds(static_cast<double>(frame) / kMixRate);
            return true;
        } catch (...) {
            return false;
        }
    }

private:
    std::unique_ptr<openmpt::module> module_;
    StreamInfo info_;
};

}  // namespace

std::unique_ptr<Decoder> openModule(const std::string& path, std::string& error) {
    std::string bytes;
    if (!readWholeFile(path, bytes, error)) return nullptr;
    try {
        // The module's log goes nowhere: a damaged file is reported once, by the caller.
        std::ostringstream quiet;
        auto module = std::make_unique<openmpt::module>(bytes.data(), bytes.size(), quiet);
        module->set_repeat_count(0);
        // Without a fade at the end, so that a looping module starts again at once.
        module->ctl_set_text("play.at_end", "stop");
        if (module->get_num_orders() <= 0) {
            error = "the module has no song";
            return nullptr;
        }
        return std::make_unique<ModuleDecoder>(std::move(module));
    } catch (const std::exception& e) {
        error = std::string("not a playable module (") + e.what() + ")";
        return nullptr;
    } catch (...) {
        error = "not a playable module";
        return nullptr;
    }
}

}  // namespace kvr::audio
