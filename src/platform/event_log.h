// The record of what a person would see and hear: one JSON object per line, each with the
// time `t` in milliseconds of the player's clock and an `event` name. The headless backend
// writes it to standard output (or --log FILE); the windowed player writes it only with --log.
// The events and their fields are listed in docs/session-log.md; keep them stable.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>

namespace kvr::platform {

// What kind of problem a diagnostic reports (the `kind` field of a `diagnostic` event).
inline constexpr const char* kDiagnosticMissingFile = "missing_file";
inline constexpr const char* kDiagnosticFont = "font";
inline constexpr const char* kDiagnosticComponent = "component";
inline constexpr const char* kDiagnosticRefused = "refused";

class EventLog {
public:
    using Clock = std::function<uint64_t()>;
    // Receives each diagnostic once: kind, subject, detail.
    using DiagnosticSink =
        std::function<void(const std::string&, const std::string&, const std::string&)>;

    EventLog() = default;
    // Writes to `out` (not owned; nullptr: the log is off).
    explicit EventLog(std::FILE* out) : out_(out) {}

    void setOutput(std::FILE* out) { out_ = out; }
    void setClock(Clock clock) { clock_ = std::move(clock); }
    void setDiagnosticSink(DiagnosticSink sink) { sink_ = std::move(sink); }
    bool enabled() const { return out_ != nullptr; }

    // Writes {"t":..,"event":name, ...fields}. Fields keep the order they were given in.
    void write(const std::string& event, const nlohmann::ordered_json& fields = {});

    // A problem a user porting a project may want to fix: a missing file, a substituted font, a
    // component this system lacks, an operation the player refused. Each kind and subject is
    // reported once per run: a `diagnostic` event, and the diagnostic sink (the windowed
    // player's log file) whether or not the event log is on.
    void diagnostic(const std::string& kind, const std::string& subject, const std::string& detail);

    // The last line written, for tests.
    const std::string& lastLine() const { return last_; }

private:
    std::FILE* out_ = nullptr;
    Clock clock_;
    DiagnosticSink sink_;
    std::set<std::pair<std::string, std::string>> diagnosed_;
    std::string last_;
};

}  // namespace kvr::platform
