/*
 * Inflates a zlib stream on a worker thread into a buffer sized for the expected output, while the
 * reader consumes the front of it. start allocates the buffer and launches run(). run reports the
 * filled count under the mutex every 256 KiB and wakes any waiter. more() blocks until the
 * requested end is filled or inflation is done. finish() waits for completion and returns the
 * result. The destructor sets stop_; the next report then returns false, which halts inflation
 * before the thread is joined.
 */
#include "document/streamed_inflate.h"

#include <new>
#include <system_error>

#include "document/zlib_inflate.h"

namespace kvr::document::detail {

namespace {
// Bytes inflated between two reports to the reader.
constexpr uint64_t kStep = 256 * 1024;
}  // namespace

StreamedInflate::StreamedInflate(std::span<const uint8_t> stream, uint64_t expected)
    : stream_(stream), expected_(expected) {}

std::unique_ptr<StreamedInflate> StreamedInflate::start(std::span<const uint8_t> stream,
                                                        uint64_t expected) {
    // Rejects an expected size the compressed length could not produce, before any memory is
    // taken.
    if (expected > maxInflatedSize(stream.size())) return nullptr;
    std::unique_ptr<StreamedInflate> s(new StreamedInflate(stream, expected));
    try {
        // Left unfilled: the inflating thread writes every byte before the reader may see it.
        s->buffer_ = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(expected));
        // buffer_ is set before the thread starts, so run() sees it. The thread uses a raw
        // pointer, which the destructor keeps valid by joining.
        s->thread_ = std::thread([raw = s.get()] { raw->run(); });
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (const std::system_error&) {
        return nullptr;
    }
    return s;
}

StreamedInflate::~StreamedInflate() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    thread_.join();
}

void StreamedInflate::run() {
    auto report = [this](uint64_t filled) {
        std::lock_guard lock(mutex_);
        filled_ = filled;
        progress_.notify_all();
        return !stop_;
    };
    const bool ok = inflateInSteps(stream_, buffer_.get(), expected_, kStep, report);
    std::lock_guard lock(mutex_);
    ok_ = ok;
    done_ = true;
    progress_.notify_all();
}

std::span<const uint8_t> StreamedInflate::more(uint64_t end) {
    std::unique_lock lock(mutex_);
    // When inflation ends early, the returned span can be shorter than `end`.
    progress_.wait(lock, [&] { return done_ || filled_ >= end; });
    return {buffer_.get(), static_cast<size_t>(filled_)};
}

bool StreamedInflate::finish() {
    std::unique_lock lock(mutex_);
    progress_.wait(lock, [&] { return done_; });
    return ok_;
}

}  // namespace kvr::document::detail
