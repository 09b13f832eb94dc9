// The glyph atlas: glyph metrics through SDL2_ttf (with the fallback face for characters a font
// lacks), rasterisation into a signed distance field (exact Euclidean transform of the coverage,
// refined by the coverage on edge pixels) and shelf packing into one-channel pages that grow by
// doubling.
#include "engine/render/glyph_atlas.h"

#include <SDL2/SDL_ttf.h>
#include <fmt/format.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "engine/core/log.h"
#include "engine/render/gl.h"
#include "engine/render/text_layout.h"
#include "engine/render/texture.h"

namespace engine::text_detail {
namespace {

// An atlas page: one byte of distance field a texel, kept on the processor (glyphs are written
// there, and a lost GL context is refilled from it) and drawn from an R8 texture. The text
// shader reads only the red channel, so a quarter of an RGBA page's memory, on both sides.
class FieldTexture final : public Texture {
  public:
    explicit FieldTexture(int size)
        : Texture(size, size, false, false), field_(static_cast<size_t>(size) * size, 0) {}
    TextureFormat Format() const override { return TextureFormat::R8; }
    const std::vector<uint8_t>& Field() const { return field_; }
    void Set(int x, int y, uint8_t value) {
        field_[static_cast<size_t>(y) * width_ + x] = value;
        dirty_ = true;
    }
    // Byte (x, y) for a field worker: the page counts as changed already (MarkChanged, on the
    // thread that owns the atlas), and nobody reads the page before the worker is done.
    uint8_t& At(int x, int y) { return field_[static_cast<size_t>(y) * width_ + x]; }
    void MarkChanged() { dirty_ = true; }

  protected:
    void Upload() override { UploadTexels(GL_R8, GL_RED, field_.data()); }

  private:
    std::vector<uint8_t> field_;
};

FieldTexture& FieldOf(Page& page) {
    return static_cast<FieldTexture&>(*page.texture);
}

// 1-D squared distance transform (Felzenszwalb and Huttenlocher) of f into d.
void Edt1d(const std::vector<float>& f, int n, std::vector<float>& d, std::vector<int>& v,
           std::vector<float>& z) {
    constexpr float kInf = 1e20f;
    int k = 0;
    v[0] = 0;
    z[0] = -kInf;
    z[1] = kInf;
    for (int q = 1; q < n; ++q) {
        float s;
        while (true) {
            int p = v[static_cast<size_t>(k)];
            s = ((f[static_cast<size_t>(q)] + static_cast<float>(q * q)) -
                 (f[static_cast<size_t>(p)] + static_cast<float>(p * p))) /
                static_cast<float>(2 * q - 2 * p);
            if (s <= z[static_cast<size_t>(k)] && k > 0)
                --k;
            else
                break;
        }
        if (s <= z[static_cast<size_t>(k)]) {  // k == 0 and the new parabola wins everywhere
            v[0] = q;
            z[1] = kInf;
            continue;
        }
        ++k;
        v[static_cast<size_t>(k)] = q;
        z[static_cast<size_t>(k)] = s;
        z[static_cast<size_t>(k) + 1] = kInf;
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[static_cast<size_t>(k) + 1] < static_cast<float>(q)) ++k;
        int p = v[static_cast<size_t>(k)];
        d[static_cast<size_t>(q)] =
            static_cast<float>((q - p) * (q - p)) + f[static_cast<size_t>(p)];
    }
}

// Squared distance from every pixel to the nearest pixel where `seed` is true.
void Edt2d(const std::vector<uint8_t>& seed, int w, int h, std::vector<float>& out) {
    int n = std::max(w, h);
    std::vector<float> f(static_cast<size_t>(n)), d(static_cast<size_t>(n)),
        z(static_cast<size_t>(n) + 1);
    std::vector<int> v(static_cast<size_t>(n));
    out.assign(static_cast<size_t>(w) * h, 0);
    for (size_t i = 0; i < out.size(); ++i) out[i] = seed[i] ? 0.0f : 1e20f;
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) f[static_cast<size_t>(y)] = out[static_cast<size_t>(y) * w + x];
        Edt1d(f, h, d, v, z);
        for (int y = 0; y < h; ++y) out[static_cast<size_t>(y) * w + x] = d[static_cast<size_t>(y)];
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) f[static_cast<size_t>(x)] = out[static_cast<size_t>(y) * w + x];
        Edt1d(f, w, d, v, z);
        for (int x = 0; x < w; ++x) out[static_cast<size_t>(y) * w + x] = d[static_cast<size_t>(x)];
    }
}

}  // namespace

// A distance field to compute: the glyph's coverage and the cell of the page it goes to. Outside
// the file's anonymous namespace, as FieldJobs (declared in the header) holds a queue of them.
struct FieldJob {
    std::vector<uint8_t> coverage;  // cw x ch, rows from the top
    int cw = 0, ch = 0, spread = 0, cellX = 0, cellY = 0;
    std::shared_ptr<Texture> page;  // a FieldTexture
};

namespace {

// Fills the job's cell with the distance field of its coverage. Touches only the job and its
// cell, so any thread may run it.
void ComputeField(FieldJob& job) {
    const int cw = job.cw, ch = job.ch;
    const std::vector<uint8_t>& coverage = job.coverage;
    size_t count = static_cast<size_t>(cw) * ch;
    std::vector<uint8_t> inside(count), outside(count);
    bool any = false;
    for (size_t i = 0; i < count; ++i) any = any || coverage[i] >= 128;
    for (size_t i = 0; i < count; ++i) {
        inside[i] = any ? coverage[i] >= 128 : coverage[i] > 0;
        outside[i] = !inside[i];
    }
    std::vector<float> toInside, toOutside;
    Edt2d(inside, cw, ch, toInside);
    Edt2d(outside, cw, ch, toOutside);
    auto& page = static_cast<FieldTexture&>(*job.page);
    for (int y = 0; y < ch; ++y) {
        for (int x = 0; x < cw; ++x) {
            size_t i = static_cast<size_t>(y) * cw + x;
            float cov = static_cast<float>(coverage[i]) / 255.0f;
            float d = inside[i] ? std::sqrt(toOutside[i]) - 0.5f : 0.5f - std::sqrt(toInside[i]);
            if (cov > 0 && cov < 1 && std::abs(d) <= 0.5f) d = cov - 0.5f;
            float v = std::clamp(0.5f + d / (2.0f * static_cast<float>(job.spread)), 0.0f, 1.0f);
            // Cell rows run from the top; the texture's rows from the bottom.
            page.At(job.cellX + x, job.cellY + (ch - 1 - y)) =
                static_cast<uint8_t>(std::lround(v * 255.0f));
        }
    }
}

}  // namespace

// The fields waiting for a thread, and the workers that take them.
class FieldJobs {
  public:
    explicit FieldJobs(int workers) : workerCount_(workers) {}
    ~FieldJobs() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : workers_) t.join();
    }
    FieldJobs(const FieldJobs&) = delete;
    FieldJobs& operator=(const FieldJobs&) = delete;

    bool Inline() const { return workerCount_ <= 0; }
    void Push(FieldJob job) {
        {
            std::lock_guard lock(mutex_);
            if (workers_.empty())
                for (int i = 0; i < workerCount_; ++i) workers_.emplace_back([this] { Run(); });
            queue_.push_back(std::move(job));
            pending_.fetch_add(1);
        }
        wake_.notify_one();
    }
    // Runs what no worker has taken yet, then waits for the rest.
    void Finish() {
        if (pending_.load(std::memory_order_acquire) == 0) return;
        std::unique_lock lock(mutex_);
        while (!queue_.empty()) {
            FieldJob job = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            ComputeField(job);
            lock.lock();
            pending_.fetch_sub(1);
        }
        done_.wait(lock, [this] { return pending_.load() == 0; });
    }

  private:
    void Run() {
        std::unique_lock lock(mutex_);
        while (true) {
            wake_.wait(lock, [this] { return stop_ || !queue_.empty(); });
            if (queue_.empty()) return;  // stopping, nothing left
            FieldJob job = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            ComputeField(job);
            job.page.reset();
            lock.lock();
            if (pending_.fetch_sub(1) == 1) done_.notify_all();
        }
    }

    const int workerCount_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<FieldJob> queue_;
    std::atomic<int> pending_{0};  // queued or being computed
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

GlyphAtlas& GlyphAtlas::Get() {
    static auto* atlas = new GlyphAtlas();
    return *atlas;
}

GlyphAtlas::GlyphAtlas(int fieldWorkers) : jobs_(std::make_unique<FieldJobs>(fieldWorkers)) {}

GlyphAtlas::~GlyphAtlas() {
    FinishFields();
}

void GlyphAtlas::FinishFields() {
    jobs_->Finish();
}

Page& GlyphAtlas::PageAt(int index) {
    FinishFields();
    return pages_[static_cast<size_t>(index)];
}

const std::vector<uint8_t>& GlyphAtlas::PageField(int index) {
    return FieldOf(PageAt(index)).Field();
}

Glyph& GlyphAtlas::GlyphFor(const Font& font, int raster, char32_t cp) {
    uint64_t key = (font.Id() << 41) ^ (static_cast<uint64_t>(raster) << 22) ^ cp;
    auto [it, fresh] = glyphs_.try_emplace(key);
    Glyph& g = it->second;
    if (fresh) {
        TTF_Font* f = TtfAt(font, raster);
        if (cp != '\n' && !IsSpace(cp) && !TTF_GlyphIsProvided32(f, static_cast<Uint32>(cp))) {
            if (const Font* face = FallbackFor(font, cp)) {
                g.face = face;
                f = TtfAt(*face, raster);
            }
        }
        int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
        if (TTF_GlyphMetrics32(f, static_cast<Uint32>(cp), &minx, &maxx, &miny, &maxy, &adv) == 0) {
            g.advance = static_cast<float>(adv);
            g.bearingX = minx;
            g.bearingY = maxy;
        }
    }
    return g;
}

void GlyphAtlas::Rasterise(const Font& font, int raster, char32_t cp, Glyph& g) {
    if (g.rasterised) return;
    g.rasterised = true;
    if (IsSpace(cp) || cp == '\n') return;
    TTF_Font* f = TtfAt(g.face ? *g.face : font, raster);
    int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
    TTF_GlyphMetrics32(f, static_cast<Uint32>(cp), &minx, &maxx, &miny, &maxy, &adv);
    SDL_Surface* s =
        TTF_RenderGlyph32_Blended(f, static_cast<Uint32>(cp), SDL_Color{255, 255, 255, 255});
    if (!s) return;
    SDL_Surface* argb = s->format->format == SDL_PIXELFORMAT_ARGB8888
                            ? s
                            : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) {
        SDL_FreeSurface(s);
        return;
    }
    SDL_LockSurface(argb);
    auto alphaAt = [&](int x, int y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) +
                                                          static_cast<ptrdiff_t>(y) * argb->pitch);
        return static_cast<uint8_t>(row[x] >> 24);
    };
    int left = argb->w, right = -1, top = argb->h, bottom = -1;
    for (int y = 0; y < argb->h; ++y)
        for (int x = 0; x < argb->w; ++x)
            if (alphaAt(x, y)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    if (right >= 0) {
        // SDL_ttf puts the pen at x = max(0, -minx) and the baseline at row `ascent`.
        int originX = std::max(0, -minx);
        g.bearingX = left - originX;
        g.bearingY = TTF_FontAscent(f) - top;
        g.inkW = right - left + 1;
        g.inkH = bottom - top + 1;
        int spread = SpreadFor(raster);
        int cw = g.inkW + 2 * spread, ch = g.inkH + 2 * spread;
        coverage_.assign(static_cast<size_t>(cw) * ch, 0);
        for (int y = 0; y < g.inkH; ++y)
            for (int x = 0; x < g.inkW; ++x)
                coverage_[static_cast<size_t>(y + spread) * cw + x + spread] =
                    alphaAt(left + x, top + y);
        StoreField(g, cw, ch, spread);
    }
    SDL_UnlockSurface(argb);
    if (argb != s) SDL_FreeSurface(argb);
    SDL_FreeSurface(s);
}

const Font* GlyphAtlas::FallbackFor(const Font& font, char32_t cp) {
    if (!fallbackResolved_) {
        fallbackResolved_ = true;
        if (!fallbackFamily_.empty()) {
            try {
                fallback_ = Font::Find(fallbackFamily_, fallbackLanguage_);
            } catch (const std::exception& e) {
                Log::Warning(fmt::format("text: no fallback face: {}", e.what()));
            }
        }
    }
    const Font* face = fallback_ && fallback_->Id() != font.Id() &&
                               TTF_GlyphIsProvided32(TtfAt(*fallback_, 32), static_cast<Uint32>(cp))
                           ? fallback_.get()
                           : nullptr;
    if (reported_.insert({font.Id(), cp}).second) {
        auto& line = unreported_[font.Family()];
        AppendUtf8(line, cp);
        if (!face) missingFaces_.insert(font.Family());
    }
    return face;
}

void GlyphAtlas::SetFallback(std::string family, std::string language) {
    fallbackFamily_ = std::move(family);
    fallbackLanguage_ = std::move(language);
    fallbackResolved_ = false;
    fallback_.reset();
    reported_.clear();
    FinishFields();
    glyphs_.clear();
    pages_.clear();
}

void GlyphAtlas::ReportMissing() {
    if (unreported_.empty()) return;
    for (const auto& [family, chars] : unreported_) {
        const bool none = missingFaces_.contains(family) || !fallback_;
        Log::Warning(
            fmt::format("text: the face \"{}\" lacks \"{}\"; {}", family, chars,
                        none ? "some have no face at all and show as boxes"
                             : fmt::format("they are drawn with \"{}\"", fallback_->Family())));
    }
    unreported_.clear();
    missingFaces_.clear();
}

void GlyphAtlas::Clear() {
    FinishFields();
    glyphs_.clear();
    pages_.clear();
}

void GlyphAtlas::StoreField(Glyph& g, int cw, int ch, int spread) {
    Allocate(g, cw, ch);
    Page& page = pages_[static_cast<size_t>(g.page)];
    FieldOf(page).MarkChanged();
    FieldJob job{std::move(coverage_), cw, ch, spread, g.cellX, g.cellY, page.texture};
    if (jobs_->Inline())
        ComputeField(job);
    else
        jobs_->Push(std::move(job));
}

void GlyphAtlas::Allocate(Glyph& g, int cw, int ch) {
    if (cw > kMaxPageSize || ch > kMaxPageSize)
        throw std::logic_error(fmt::format("glyph cell {}x{} larger than an atlas page", cw, ch));
    if (pages_.empty()) AddPage(kFirstPageSize);
    while (true) {
        Page& p = pages_.back();
        for (Shelf& s : p.shelves) {
            if (ch <= s.height && ch * 4 >= s.height * 3 && s.x + cw <= p.size) {
                Place(g, s, cw);
                return;
            }
        }
        if (p.nextY + ch <= p.size && cw <= p.size) {
            p.shelves.push_back({p.nextY, ch, 0});
            p.nextY += ch;
            Place(g, p.shelves.back(), cw);
            return;
        }
        if (p.size < kMaxPageSize) {
            FinishFields();  // the grown page starts as a copy of this one
            Grow(p);
        } else {
            AddPage(kFirstPageSize);
        }
    }
}

void GlyphAtlas::Place(Glyph& g, Shelf& s, int cw) {
    g.page = static_cast<int>(pages_.size()) - 1;
    g.cellX = s.x;
    g.cellY = s.y;
    s.x += cw;
}

void GlyphAtlas::AddPage(int size) {
    Page p;
    p.size = size;
    p.texture = std::make_shared<FieldTexture>(size);
    p.texture->SetName(fmt::format("Glyph atlas {}", pages_.size()));
    pages_.push_back(std::move(p));
}

void GlyphAtlas::Grow(Page& p) {
    const int size = p.size * 2;
    auto texture = std::make_shared<FieldTexture>(size);
    const std::vector<uint8_t>& old = FieldOf(p).Field();
    for (int y = 0; y < p.size; ++y)
        for (int x = 0; x < p.size; ++x)
            texture->Set(x, y, old[static_cast<size_t>(y) * p.size + x]);
    texture->SetName(p.texture->Name());
    p.texture = std::move(texture);
    p.size = size;
}

}  // namespace engine::text_detail
