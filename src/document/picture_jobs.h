// Pictures decoded on worker threads while the reader walks the records. The reader sizes each
// picture from what the record states and hands the worker a job that fills the picture's
// pixel buffer; the buffer's storage stays where it is when the record holding the picture is
// moved, so the reader goes on at once. A job answers whether its picture came out exactly as
// decoding on the reading thread would have made it; the read is trusted only when all did.
//
// A picture handed to a job must live until the jobs are waited for: pictures are read into
// records that stay in the project even when the read ends in the middle of them, and the
// reader waits before it drops a record or the archive the jobs read from.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kvr::document::detail {

class PictureJobs {
public:
    // Up to `threads` workers, started with the first job.
    explicit PictureJobs(int threads);
    ~PictureJobs();
    PictureJobs(const PictureJobs&) = delete;
    PictureJobs& operator=(const PictureJobs&) = delete;

    void submit(std::function<bool()> job);
    // Waits until every job submitted so far has run; true when all of them succeeded.
    bool wait();

private:
    void work();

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
