// Pictures decoded on worker threads while the reader walks the records. The reader sizes each
// picture from what the record states and leaves a one-byte stand-in in it; a worker allocates
// the pixel buffer and fills it, so the memory of the pixels is first touched (and its pages
// mapped) on the workers, not on the reading thread. Once the jobs are waited for, install()
// finds the stand-ins wherever the records holding them were moved to and puts the pixels in.
// A job answers whether its picture came out exactly as decoding on the reading thread would
// have made it; the read is trusted only when all did.
//
// The data a job reads must live until the jobs are waited for: the reader waits before it
// lets go of the archive the jobs read from.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "document/project.h"

namespace kvr::document::detail {

class PictureJobs {
public:
    // Up to `threads` workers, started with the first job.
    explicit PictureJobs(int threads);
    ~PictureJobs();
    PictureJobs(const PictureJobs&) = delete;
    PictureJobs& operator=(const PictureJobs&) = delete;

    void submit(std::function<bool()> job);
    // A picture of `width` x `height` whose pixels `fill` writes on a worker (into a buffer of
    // width x height x 3 bytes). Until install() it holds a stand-in and is empty(); the result
    // is an empty picture, with no job, when the size is not one a picture can have.
    Picture submitPicture(int32_t width, int32_t height, std::function<bool(uint8_t*)> fill);
    // Waits until every job submitted so far has run; true when all of them succeeded.
    bool wait();
    // Counts as a failed job: the read is not trusted.
    void fail();

    // True while `p` holds a stand-in of a picture submitted here.
    bool pending(const Picture& p) const;
    // After wait(): gives the pictures whose stand-ins they hold their pixels.
    void install(Picture& p);
    void install(ObjectRecord& object);
    void install(Project& project);

private:
    void work();

    // Where a worker leaves one picture's pixels.
    struct Slot {
        std::vector<uint8_t> pixels;
    };
    // Stand-in buffer -> its slot. Both are only used on the reading thread; a worker touches
    // nothing but its own slot, which stays where it is until this object goes.
    std::unordered_map<const uint8_t*, Slot*> standIns_;
    std::vector<std::unique_ptr<Slot>> slots_;

    int threads_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::function<bool()>> queue_;
    int running_ = 0;
    bool failed_ = false;
    bool stopping_ = false;
};

// Threads for a read: `requested` when it is positive, 0 when it is 0, otherwise one per core
// and at least 2.
int pictureThreadCount(int requested);

}  // namespace kvr::document::detail
