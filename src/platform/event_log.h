// The record of what a person would see and hear: one JSON object per line, each with the
// time `t` in milliseconds of the player's clock and an `event` name. The headless backend
// writes it to standard output (or --log FILE); the windowed player writes it only with --log.
// The events and their fields are listed in docs/session-log.md; keep them stable.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace kvr::platform {

class EventLog {
public:
    using Clock = std::function<uint64_t()>;

    EventLog() = default;
    // Writes to `out` (not owned; nullptr: the log is off).
    explicit EventLog(std::FILE* out) : out_(out) {}

    void setOutput(std::FILE* out) { out_ = out; }
    void setClock(Clock clock) { clock_ = std::move(clock); }
    bool enabled() const { return out_ != nullptr; }

    // Writes {"t":..,"event":name, ...fields}. Fields keep the order they were given in.
    void write(const std::string& event, const nlohmann::ordered_json& fields = {});

    // The last line written, for tests.
    const std::string& lastLine() const { return last_; }

private:
    std::FILE* out_ = nullptr;
    Clock clock_;
    std::string last_;
};

}  // namespace kvr::platform
