// The texture cache: every PNG texture of the game comes from here, so that art in use is decoded
// once however many stages, sprites or loads ask for it (the texture's shared_ptr count is its
// reference count; the cache holds it weakly and finds it again while anyone holds it).
//
// Decoding runs on worker threads: Prefetch queues a file, and a later Load takes the decoded
// pixels (waiting for the worker if it is still on that file, or decoding on the calling thread
// when the worker has not reached it). The GPU upload happens on the main thread: a few files a
// frame ahead of the load (UploadAhead, while the screen before plays), else the first time the
// texture is drawn. Decoded art nobody has claimed (pixels, or a texture uploaded ahead) is
// bounded: past the budget the oldest is dropped (and decoded again if it is asked for).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/texture.h"

namespace engine {

class TextureCache {
  public:
    // What the cache did, for tests and benchmarks.
    struct Stats {
        long decodes = 0;         // PNG files decoded, on any thread
        long callerDecodes = 0;   // ... of them on the thread that asked (nothing was prefetched)
        long hits = 0;            // loads answered with a texture already in use
        long prefetchedHits = 0;  // loads answered with pixels the worker had decoded
        long released = 0;        // textures that gave their copies up (EndFrame)
        long decodedAgain = 0;    // ... read again when drawn (DecodeAgain)
        long uploadedAhead = 0;   // prefetched files uploaded before a load claimed them
    };

    // The cache of the process (its workers start on the first prefetch): a worker for each core
    // but one, two to four of them.
    static TextureCache& Instance();

    explicit TextureCache(int workers = 2, size_t unclaimedBudgetBytes = size_t{96} << 20);
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The (not readable) texture of a PNG file: the one in use if any, else the prefetched pixels,
    // else decoded now. Throws std::runtime_error naming the file and what is wrong with it.
    std::shared_ptr<Texture> Load(const std::filesystem::path& file);
    // Queues the file of `texture` for decoding on a worker when the texture gave its copies up
    // (Texture::ReleaseCopies), so that it is ready when it is drawn again; nothing otherwise.
    void Prefetch(const Texture& texture);
    // The pixels of a released texture's file, for Texture::GlTexture: those a prefetch decoded
    // (waiting for a worker still on it), else decoded on the calling thread. As DecodePng.
    bool DecodeAgain(const std::filesystem::path& file, int& width, int& height,
                     std::vector<Color32>& pixels, std::string& error);
    // Once a frame, on a device with a GPU (the null device keeps every texture's pixels): art
    // off screen gives up its copies (Texture::ReleaseCopies), unless it is kept resident. A
    // texture never drawn since it was loaded (a panel not opened yet) lets its decoded pixels
    // go after `undrawnFrames` frames; one drawn before (a screen left) its GPU copy after
    // `idleFrames` frames without a draw. Returns how many textures gave theirs up.
    int EndFrame(long undrawnFrames = kUndrawnFrames, long idleFrames = kIdleFrames);
    // Two seconds, and half a minute, at 60 frames a second: art that comes and goes in play
    // (the win's panel, the eraser) stays between its shows.
    static constexpr long kUndrawnFrames = 120;
    static constexpr long kIdleFrames = 1800;
    // Once a frame on the main thread, on a device with a GPU: uploads the files the workers have
    // decoded and no load has claimed yet, oldest first, until `pixelBudget` pixels are uploaded
    // (at least one file when any is waiting). A later Load takes the texture as it is: no
    // decoding, no upload. Returns how many files it uploaded; nothing on the null device.
    int UploadAhead(long pixelBudget = kUploadAheadPixels);
    // About a millisecond of llvmpipe's upload: a stage's art goes up in a few frames of its win.
    static constexpr long kUploadAheadPixels = long{1} << 20;
    // Queues `file` for decoding on a worker, unless it is decoded or queued already; a texture
    // in use is held instead until a load claims it, so that art the next stage shares with the
    // one being unloaded stays decoded across the change.
    void Prefetch(const std::filesystem::path& file);
    // Waits until the worker has nothing queued (tests, benchmarks).
    void WaitIdle();
    // Forgets every decoded pixel and texture uploaded ahead that nobody claimed, every hold on
    // art for the next load, and every queued file not yet started (low memory; tests,
    // benchmarks). Returns the bytes of decoded art it let go.
    size_t DropUnclaimed();

    bool InUse(const std::filesystem::path& file) const;
    // Decoded (or being decoded) and not yet claimed by a load.
    bool IsPrefetched(const std::filesystem::path& file) const;
    size_t UnclaimedBytes() const;
    // The files the cache keeps an entry for (in use, held, or decoding or decoded for a load).
    size_t KnownFiles() const;
    Stats GetStats() const;
    void ResetStats();

  private:
    struct Job {
        std::filesystem::path file;
        bool started = false, done = false;
        int width = 0, height = 0;
        std::vector<Color32> pixels;
        std::string error;
        // The pixels uploaded (UploadAhead), until a load claims them.
        std::shared_ptr<Texture> ahead;
    };
    struct Entry {
        std::weak_ptr<Texture> live;
        std::shared_ptr<Job> job;
        std::shared_ptr<Texture> held;  // in use when prefetched, kept until a load claims it
    };

    void Run();
    static void Decode(Job& job);
    static size_t Bytes(const Job& job);
    // The (not readable) texture of a decoded job, taking its pixels.
    static std::shared_ptr<Texture> TextureOf(Job& job);
    // Decodes `job` on the calling thread unless a worker has taken it, then waits until it is
    // done; counts a prefetch's hit. Called, and returns, with `lock` held.
    void Complete(std::unique_lock<std::mutex>& lock, const std::shared_ptr<Job>& job);
    void TrimLocked();
    // With the lock held: queues a new job for `file` as the entry's, starting the workers.
    void QueueLocked(Entry& entry, const std::filesystem::path& file);
    // With the lock held: a job a caller takes its pixels from is no longer waiting to be claimed.
    void ForgetUnclaimedLocked(const std::shared_ptr<Job>& job);

    mutable std::mutex mutex_;
    std::condition_variable wake_, finished_;
    std::map<std::string, Entry> entries_;
    std::deque<std::shared_ptr<Job>> queue_;      // waiting for the worker
    std::deque<std::shared_ptr<Job>> unclaimed_;  // decoded, oldest first
    size_t unclaimedBytes_ = 0, budget_;
    int workerCount_, busy_ = 0;
    bool stop_ = false;
    Stats stats_;
    std::vector<std::thread> workers_;
};

}  // namespace engine
