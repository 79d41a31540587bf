#include "document/picture_jobs.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace kvr::document::detail {

PictureJobs::PictureJobs(int threads) : threads_(std::max(1, threads)) {}

PictureJobs::~PictureJobs() {
    wait();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void PictureJobs::submit(std::function<bool()> job) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(job));
        if (static_cast<int>(workers_.size()) < threads_) {
            try {
                workers_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                // No thread to be had: the workers already started take the job, and without
                // any the job runs here.
                if (workers_.empty()) {
                    std::function<bool()> here = std::move(queue_.back());
                    queue_.pop_back();
                    if (!here()) failed_ = true;
                    return;
                }
            }
        }
    }
    wake_.notify_one();
}

bool PictureJobs::wait() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
    return !failed_;
}

void PictureJobs::work() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, nothing left
        std::function<bool()> job = std::move(queue_.front());
        queue_.pop_front();
        ++running_;
        lock.unlock();
        bool ok = false;
        try {
            ok = job();
        } catch (const std::bad_alloc&) {
            ok = false;
        }
        job = nullptr;
        lock.lock();
        --running_;
        if (!ok) failed_ = true;
        if (queue_.empty() && running_ == 0) idle_.notify_all();
    }
}

int pictureThreadCount(int requested) {
    if (requested >= 0) return requested;
    return std::max(2, static_cast<int>(std::thread::hardware_concurrency()));
}

}  // namespace kvr::document::detail
