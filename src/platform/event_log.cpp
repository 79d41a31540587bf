#include "platform/event_log.h"

namespace kvr::platform {

void EventLog::write(const std::string& event, const nlohmann::ordered_json& fields) {
    if (!out_) return;
    nlohmann::ordered_json line;
    line["t"] = clock_ ? clock_() : 0;
    line["event"] = event;
    if (fields.is_object()) {
        for (auto it = fields.begin(); it != fields.end(); ++it) line[it.key()] = it.value();
    }
    // Texts from projects are 8-bit; anything that is not UTF-8 is replaced, never rejected.
    last_ = line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    std::fputs(last_.c_str(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
}

}  // namespace kvr::platform
