// An inner archive inflated on a thread of its own while the reader walks it: the reader starts
// on the first bytes instead of waiting for the whole archive, and the archive's memory is
// first touched on that thread. The bytes inflated stay where they are, so views of them (the
// picture jobs' blocks) remain valid until this object goes.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <thread>

#include "document/archive_reader.h"

namespace kvr::document::detail {

class StreamedInflate final : public ArchiveSource {
public:
    // Starts inflating `stream` (which must stay until this object goes) into room for
    // `expected` bytes; null when there is no memory or no thread for it.
    static std::unique_ptr<StreamedInflate> start(std::span<const uint8_t> stream,
                                                  uint64_t expected);
    ~StreamedInflate() override;
    StreamedInflate(const StreamedInflate&) = delete;
    StreamedInflate& operator=(const StreamedInflate&) = delete;

    std::span<const uint8_t> more(uint64_t end) override;
    // Waits for the stream's end; true when it gave exactly the expected bytes.
    bool finish();

private:
    StreamedInflate(std::span<const uint8_t> stream, uint64_t expected);
    void run();

    std::span<const uint8_t> stream_;
    uint64_t expected_;
    std::unique_ptr<uint8_t[]> buffer_;
    std::mutex mutex_;
    std::condition_variable progress_;
    uint64_t filled_ = 0;
    bool done_ = false;
    bool ok_ = false;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace kvr::document::detail
