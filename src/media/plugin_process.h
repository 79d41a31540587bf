// A plug-in library running in a child process of its own. The child is forked from the player,
// loads the library there and answers one request at a time over a socket pair; pictures travel
// through a shared memory block. Every wait for the child is bounded, so a plug-in that crashes
// or hangs costs the player at most one timeout and never the player itself.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kvr::media {

// What the player asks of the child.
enum class PluginOp : uint32_t {
    Load = 1,      // text: candidate paths, one per line → v0 index loaded, v1 type,
                   // v2 has object, v3 pointer level; text: info \0 notice \0 short info
    SetParent,     // (no window on this system)
    SetIntString,  // text
    SetString,     // text
    SetPath,       // text
    PartnerName,   // → text (slot 26)
    PartnerRect,   // a0..a3 (slot 27)
    Pictures,      // shared memory: pictures 1, 2, 3; a0..a5 their widths and heights
    SetRect,       // a0..a3 width, height, left, top (slot 9), then slot 8 with 0.0
    Draw,          // a0..a3 x, y, width, height; a4..a7 visible left, top, width, height;
                   // shared memory: the visible pixels
    Pointer,       // a0 event (PluginPointer), a1 x, a2 y
    SetData,       // a0
    GetData,       // → v0
    SetFile,       // text
    GetFile,       // → text
    Run,           // text: the export's name
};

enum class PluginPointer : int32_t { Down, Up, RightDown, RightUp, Move };

struct PluginRequest {
    PluginOp op = PluginOp::Load;
    int32_t a[8] = {};
    uint64_t sharedSize = 0;  // bytes of the shared block in use for this request
};

struct PluginReply {
    int32_t status = 0;  // 0 done, else failed
    int32_t v[4] = {};
};

class PluginProcess {
public:
    // Every answer is awaited at most this long.
    static constexpr int kDefaultTimeoutMs = 5000;
    // The longest text a request or reply carries.
    static constexpr size_t kMaxText = 65536;
    // The largest shared block (pictures, drawing).
    static constexpr uint64_t kMaxShared = 256ull << 20;

    // Forks the child. Null (with `error`) when the system refuses.
    static std::unique_ptr<PluginProcess> start(std::string* error,
                                                int timeoutMs = kDefaultTimeoutMs);
    ~PluginProcess();
    PluginProcess(const PluginProcess&) = delete;
    PluginProcess& operator=(const PluginProcess&) = delete;

    // Sends the request and waits for the answer. False when the child died, hung or answered
    // nonsense; the child is then stopped and every later call fails at once.
    bool call(const PluginRequest& request, const std::string& text, PluginReply& reply,
              std::string* replyText = nullptr);
    // The shared block, at least `size` bytes; null when that much cannot be had.
    uint8_t* shared(uint64_t size);
    bool alive() const { return socket_ >= 0; }
    // Why the child stopped (empty while it runs).
    const std::string& failure() const { return failure_; }

private:
    PluginProcess() = default;
    void stop(const std::string& why);

    pid_t pid_ = -1;
    int socket_ = -1;
    int memory_ = -1;
    uint8_t* mapped_ = nullptr;
    uint64_t mappedSize_ = 0;
    int timeoutMs_ = kDefaultTimeoutMs;
    std::string failure_;
};

}  // namespace kvr::media
