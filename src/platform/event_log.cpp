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

void EventLog::diagnostic(const std::string& kind, const std::string& subject,
                          const std::string& detail) {
    // A script that names a new missing file on every pass must not grow the log without end.
    constexpr size_t kDiagnosticLimit = 1000;
    if (diagnosed_.size() >= kDiagnosticLimit) return;
    if (!diagnosed_.emplace(kind, subject).second) return;
    write("diagnostic", {{"kind", kind}, {"subject", subject}, {"detail", detail}});
    if (sink_) sink_(kind, subject, detail);
}

}  // namespace kvr::platform
