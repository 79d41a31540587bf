#include "document/picture_jobs.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace kvr::document::detail {

// At least one worker is allowed, even when 0 or a negative count is asked for.
PictureJobs::PictureJobs(int threads) : threads_(std::max(1, threads)) {}

PictureJobs::~PictureJobs() {
    // Waiting first lets every queued job finish before stopping_ is set.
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
        // Each submit starts at most one new worker until the limit is reached; with threads_ 4,
        // the first four submits each start one.
        if (static_cast<int>(workers_.size()) < threads_) {
            try {
                workers_.emplace_back([this] { work(); });
            } catch (const std::system_error&) {
                // No thread to be had: the workers already started take the job, and without
                // any the job runs here.
                if (workers_.empty()) {
                    // With no worker at all, the job runs here under the lock, and the return
                    // skips the notify because no thread is waiting for it.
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

Picture PictureJobs::submitPicture(int32_t width, int32_t height,
                                   std::function<bool(uint8_t*)> fill) {
    Picture p;
    // Dividing instead of multiplying avoids overflow; 1000 x 1000 gives 3,000,000 bytes, within
    // the limit.
    if (width <= 0 || height <= 0 || int64_t{width} > Picture::kMaxBytes / 3 / height) return p;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 3;
    slots_.push_back(std::make_unique<Slot>());
    Slot* slot = slots_.back().get();
    p.width = width;
    p.height = height;
    p.rgb.assign(1, 0);
    // A stand-in buffer of a picture that was dropped may come back at the same address: the
    // newer picture takes the key over, the older one can no longer be reached.
    standIns_[p.rgb.data()] = slot;
    // The job keeps a Slot pointer, which stays valid because slots_ holds each Slot behind a
    // unique_ptr as the vector grows.
    submit([slot, bytes, fill = std::move(fill)] {
        slot->pixels.resize(bytes);
        return fill(slot->pixels.data());
    });
    return p;
}

bool PictureJobs::pending(const Picture& p) const {
    return p.rgb.size() == 1 && standIns_.count(p.rgb.data()) != 0;
}

void PictureJobs::install(Picture& p) {
    if (p.rgb.size() != 1) return;
    auto it = standIns_.find(p.rgb.data());
    if (it == standIns_.end()) return;
    // The entry is erased so a later install at the same address does nothing.
    p.rgb = std::move(it->second->pixels);
    standIns_.erase(it);
}

void PictureJobs::install(ObjectRecord& object) {
    for (Picture& p : object.pictures) install(p);
}

void PictureJobs::install(Project& project) {
    if (standIns_.empty()) return;
    install(project.settings.backdropPicture);
    auto page = [this](Page& pg) {
        install(pg.background);
        for (ObjectRecord& o : pg.objects) install(o);
    };
    for (Page& pg : project.pages) page(pg);
    page(project.masterPage);
    page(project.masterLayer);
}

void PictureJobs::fail() {
    std::lock_guard lock(mutex_);
    failed_ = true;
}

bool PictureJobs::wait() {
    std::unique_lock lock(mutex_);
    // Idle means the queue is empty and no job is still running, not just that the queue is empty.
    idle_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
    return !failed_;
}

void PictureJobs::work() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        // A worker returns only once the queue is empty, so every job left when stopping is still
        // run.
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
        // The job and its captures are destroyed before the lock is taken again.
        job = nullptr;
        lock.lock();
        --running_;
        if (!ok) failed_ = true;
        if (queue_.empty() && running_ == 0) idle_.notify_all();
    }
}

int pictureThreadCount(int requested) {
    // hardware_concurrency may return 0, so a negative request gets at least 2 threads.
    if (requested >= 0) return requested;
    return std::max(2, static_cast<int>(std::thread::hardware_concurrency()));
}

}  // namespace kvr::document::detail
