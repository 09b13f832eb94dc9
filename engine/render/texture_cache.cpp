#include "engine/render/texture_cache.h"

#include <algorithm>
#include <stdexcept>

#include "engine/render/device.h"

namespace engine {

TextureCache& TextureCache::Instance() {
    // A core left to the main thread, and at least the two workers a two-core phone gets; past
    // four, a stage's dozen files gain nothing.
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    static TextureCache cache(std::clamp(cores - 1, 2, 4));
    return cache;
}

TextureCache::TextureCache(int workers, size_t unclaimedBudgetBytes)
    : budget_(unclaimedBudgetBytes), workerCount_(std::max(1, workers)) {}

TextureCache::~TextureCache() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

// What a decoded job weighs against the budget, held as pixels or uploaded ahead.
size_t TextureCache::Bytes(const Job& job) {
    return job.error.empty() ? static_cast<size_t>(job.width) * job.height * sizeof(Color32) : 0;
}

std::shared_ptr<Texture> TextureCache::TextureOf(Job& job) {
    auto texture =
        Texture::FromPixels(job.width, job.height, std::move(job.pixels), false, job.file);
    texture->SetName(job.file.stem().string());
    return texture;
}

void TextureCache::Decode(Job& job) {
    if (!Texture::DecodePng(job.file, job.width, job.height, job.pixels, job.error))
        job.pixels.clear();
}

std::shared_ptr<Texture> TextureCache::Load(const std::filesystem::path& file) {
    const std::string key = file.lexically_normal().string();
    std::unique_lock lock(mutex_);
    Entry& entry = entries_[key];
    if (auto live = entry.live.lock()) {
        entry.held.reset();
        if (entry.job && entry.job->ahead == live) {
            // Uploaded ahead: the load takes it as it is.
            ForgetUnclaimedLocked(entry.job);
            entry.job.reset();
            ++stats_.prefetchedHits;
            live->MarkUsed();
            return live;
        }
        ++stats_.hits;
        return live;
    }
    std::shared_ptr<Job> job = entry.job;
    if (!job) job = std::make_shared<Job>(Job{.file = file});
    Complete(lock, job);
    Entry& e = entries_[key];  // the map may have changed while unlocked
    e.job.reset();
    ForgetUnclaimedLocked(job);
    // Another load of the same file may have claimed it meanwhile.
    if (auto live = e.live.lock()) return live;
    if (!job->error.empty()) {
        std::string error = job->error;
        lock.unlock();
        throw std::runtime_error(error);
    }
    auto texture = TextureOf(*job);
    e.live = texture;
    return texture;
}

void TextureCache::Prefetch(const std::filesystem::path& file) {
    const std::string key = file.lexically_normal().string();
    {
        std::lock_guard lock(mutex_);
        if (stop_) return;
        Entry& entry = entries_[key];
        if (entry.job) return;
        if (auto live = entry.live.lock()) {
            entry.held = std::move(live);
            return;
        }
        QueueLocked(entry, file);
    }
    wake_.notify_one();
}

void TextureCache::QueueLocked(Entry& entry, const std::filesystem::path& file) {
    entry.job = std::make_shared<Job>(Job{.file = file});
    queue_.push_back(entry.job);
    while (static_cast<int>(workers_.size()) < workerCount_)
        workers_.emplace_back([this] { Run(); });
}

void TextureCache::ForgetUnclaimedLocked(const std::shared_ptr<Job>& job) {
    if (std::erase(unclaimed_, job)) unclaimedBytes_ -= Bytes(*job);
}

void TextureCache::Prefetch(const Texture& texture) {
    if (!texture.IsReleased() || texture.SourceFile().empty()) return;
    const std::filesystem::path& file = texture.SourceFile();
    {
        std::lock_guard lock(mutex_);
        if (stop_) return;
        Entry& entry = entries_[file.lexically_normal().string()];
        if (entry.job) return;
        QueueLocked(entry, file);
    }
    wake_.notify_one();
}

void TextureCache::Complete(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Job>& job) {
    const bool prefetched = job->started;
    if (!job->started) {
        // Not reached by the worker (or never queued): decode it here.
        job->started = true;
        std::erase(queue_, job);
        lock.unlock();
        Decode(*job);
        lock.lock();
        job->done = true;
        ++stats_.decodes;
        ++stats_.callerDecodes;
    }
    finished_.wait(lock, [&] { return job->done; });
    if (prefetched) ++stats_.prefetchedHits;
}

bool TextureCache::DecodeAgain(const std::filesystem::path& file, int& width, int& height,
                               std::vector<Color32>& pixels, std::string& error) {
    const std::string key = file.lexically_normal().string();
    std::unique_lock lock(mutex_);
    ++stats_.decodedAgain;
    auto it = entries_.find(key);
    std::shared_ptr<Job> job = it != entries_.end() ? it->second.job : nullptr;
    // Pixels uploaded ahead are on the GPU only: the file is read again.
    if (!job || job->ahead) job = std::make_shared<Job>(Job{.file = file});
    Complete(lock, job);
    it = entries_.find(key);  // the map may have changed while unlocked
    if (it != entries_.end() && it->second.job == job) it->second.job.reset();
    ForgetUnclaimedLocked(job);
    if (!job->error.empty()) {
        error = job->error;
        return false;
    }
    width = job->width;
    height = job->height;
    pixels = std::move(job->pixels);
    return true;
}

int TextureCache::EndFrame(long undrawnFrames, long idleFrames) {
    Texture::AdvanceFrame();
    const long now = Texture::CurrentFrame();
    int released = 0;
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end();) {
        Entry& entry = it->second;
        // Art held for the next stage stays as it is until that stage claims it.
        if (entry.held || (entry.job && entry.job->ahead)) {
            ++it;
            continue;
        }
        std::shared_ptr<Texture> live = entry.live.lock();
        // A file nobody holds and nothing is decoding is forgotten: the walk stays as long as
        // the art in use, however many stages were played.
        if (!live && !entry.job) {
            it = entries_.erase(it);
            continue;
        }
        ++it;
        if (!live || live->KeepResident()) continue;
        const long wait = live->WasDrawn() ? idleFrames : undrawnFrames;
        if (now - live->LastUsedFrame() >= wait && live->ReleaseCopies()) ++released;
    }
    stats_.released += released;
    return released;
}

void TextureCache::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (stop_) return;
        std::shared_ptr<Job> job = queue_.front();
        queue_.pop_front();
        job->started = true;
        ++busy_;
        lock.unlock();
        Decode(*job);
        lock.lock();
        --busy_;
        job->done = true;
        ++stats_.decodes;
        // Only pixels still wanted count against the budget (a load may be waiting for them).
        if (job->error.empty()) {
            unclaimed_.push_back(job);
            unclaimedBytes_ += Bytes(*job);
            TrimLocked();
        }
        finished_.notify_all();
    }
}

void TextureCache::TrimLocked() {
    while (unclaimedBytes_ > budget_ && unclaimed_.size() > 1) {
        std::shared_ptr<Job> oldest = unclaimed_.front();
        unclaimed_.pop_front();
        unclaimedBytes_ -= Bytes(*oldest);
        auto it = entries_.find(oldest->file.lexically_normal().string());
        if (it != entries_.end() && it->second.job == oldest) it->second.job.reset();
        std::vector<Color32>().swap(oldest->pixels);
        oldest->ahead.reset();
    }
}

int TextureCache::UploadAhead(long pixelBudget) {
    if (!GraphicsDevice::HasGpu()) return 0;
    int uploaded = 0;
    long pixels = 0;
    while (uploaded == 0 || pixels < pixelBudget) {
        std::shared_ptr<Job> job;
        {
            std::lock_guard lock(mutex_);
            // Oldest first; pixels decoded for a texture that is alive (released art drawn again
            // soon) stay for its own DecodeAgain.
            for (const std::shared_ptr<Job>& j : unclaimed_) {
                if (j->ahead) continue;
                auto it = entries_.find(j->file.lexically_normal().string());
                if (it != entries_.end() && it->second.job == j && it->second.live.expired()) {
                    job = j;
                    break;
                }
            }
        }
        if (!job) break;
        // Only this thread claims or uploads, and a worker is done with a job in unclaimed_: the
        // upload runs unlocked, so the workers go on meanwhile.
        auto texture = TextureOf(*job);
        texture->UploadAhead();
        std::lock_guard lock(mutex_);
        job->ahead = texture;
        entries_[job->file.lexically_normal().string()].live = texture;
        ++stats_.uploadedAhead;
        ++uploaded;
        pixels += static_cast<long>(job->width) * job->height;
    }
    return uploaded;
}

void TextureCache::WaitIdle() {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return queue_.empty() && busy_ == 0; });
}

size_t TextureCache::DropUnclaimed() {
    std::lock_guard lock(mutex_);
    const size_t dropped = unclaimedBytes_;
    // Textures uploaded ahead go with their jobs, before the entries are looked at.
    unclaimed_.clear();
    unclaimedBytes_ = 0;
    for (auto it = entries_.begin(); it != entries_.end();) {
        Entry& e = it->second;
        // A job being decoded now stays: a load may be waiting for it.
        if (e.job && (e.job->done || !e.job->started)) e.job.reset();
        e.held.reset();
        it = e.job || !e.live.expired() ? std::next(it) : entries_.erase(it);
    }
    queue_.clear();
    finished_.notify_all();
    return dropped;
}

bool TextureCache::InUse(const std::filesystem::path& file) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(file.lexically_normal().string());
    return it != entries_.end() && !it->second.live.expired();
}

bool TextureCache::IsPrefetched(const std::filesystem::path& file) const {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(file.lexically_normal().string());
    return it != entries_.end() && (it->second.job != nullptr || it->second.held != nullptr);
}

size_t TextureCache::KnownFiles() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

size_t TextureCache::UnclaimedBytes() const {
    std::lock_guard lock(mutex_);
    return unclaimedBytes_;
}

TextureCache::Stats TextureCache::GetStats() const {
    std::lock_guard lock(mutex_);
    return stats_;
}

void TextureCache::ResetStats() {
    std::lock_guard lock(mutex_);
    stats_ = {};
}

}  // namespace engine
