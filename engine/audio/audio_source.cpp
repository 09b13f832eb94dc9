#include "engine/audio/audio_source.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"

namespace engine {
namespace {

std::vector<AudioSource*>& LiveList() {
    static std::vector<AudioSource*> live;
    return live;
}

// Binary digits after the point of `x` (finite, not negative): 2^bits * x is a whole number.
int FractionBits(double x) {
    const auto bits = std::bit_cast<uint64_t>(x);
    const auto biased = static_cast<int>(bits >> 52 & 0x7ff);
    if (biased == 0) return x == 0 ? 0 : 1075;  // zero, or too fine to count (subnormal)
    // x = (2^52 + fraction) * 2^(biased - 1075): whole below the lowest set digit.
    const uint64_t digits = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
    return std::max(0, 1075 - biased - std::countr_zero(digits));
}

// Moves `pos` (in [0, length)) on by `frames` steps at once, when every sum the step-by-step walk
// makes is exact: the position, the step and the length are whole multiples of one power of two
// and the walk's sums (below length + step) fit a double's digits. Then each step's wrap is a
// remainder of whole numbers, and the walk's last position is one remainder of the total. Returns
// false (nothing changed) when that does not hold; `ended` is set when a non-looping walk would
// have reached the end.
bool AdvanceExactly(double& pos, double step, double length, bool looping, size_t frames,
                    bool& ended) {
    constexpr double kExactLimit = 9007199254740992.0;  // 2^53
    const int bits = std::max(FractionBits(pos), FractionBits(step));
    if (bits > 40) return false;
    const double scale = static_cast<double>(uint64_t{1} << bits);  // exact: a power of two
    if (!((length + step) * scale < kExactLimit)) return false;
    const auto p = static_cast<uint64_t>(pos * scale);
    const auto s = static_cast<uint64_t>(step * scale);
    const auto l = static_cast<uint64_t>(length * scale);
    if (frames > (UINT64_MAX - p) / s) return false;
    const uint64_t total = p + s * frames;
    ended = !looping && total >= l;
    if (!ended) pos = static_cast<double>(looping ? total % l : total) / scale;
    return true;
}

}  // namespace

AudioSource::AudioSource() {
    LiveList().push_back(this);
}

AudioSource::~AudioSource() {
    std::erase(LiveList(), this);
}

const std::vector<AudioSource*>& AudioSource::Live() {
    return LiveList();
}

// ---- lifecycle ----------------------------------------------------------------------------------

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
    if (playing_ || !oneShots_.empty()) Stop();
}

// ---- playback -----------------------------------------------------------------------------------

void AudioSource::Play() {
    Emit("play", clip.get());
    if (!clip) {
        Log::Warning(fmt::format("AudioSource on '{}' has no clip to play", PlayerName()));
        return;
    }
    if (!IsActiveAndEnabled()) {
        Log::Warning(
            fmt::format("AudioSource on '{}' cannot play while it is disabled or its "
                        "object is inactive",
                        PlayerName()));
        return;
    }
    const double length = static_cast<double>(clip->samples());
    if (playing_ || position_ >= length)
        position_ = 0;  // a restart; a time set while stopped stays
    if (playingClip_ != clip) stream_.reset();
    playingClip_ = clip;
    playing_ = true;
    paused_ = false;
}

void AudioSource::Stop() {
    Emit("stop", CurrentClip());
    playing_ = false;
    paused_ = false;
    position_ = 0;
    playingClip_.reset();
    stream_.reset();
    oneShots_.clear();
}

void AudioSource::Pause() {
    Emit("pause", CurrentClip());
    if (playing_) paused_ = true;
}

void AudioSource::UnPause() {
    Emit("resume", CurrentClip());
    paused_ = false;
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> shot, float volumeScale) {
    Emit("play", shot.get(), true);
    if (!shot) {
        Log::Warning(
            fmt::format("AudioSource on '{}': PlayOneShot was given no clip", PlayerName()));
        return;
    }
    if (!IsActiveAndEnabled()) {
        Log::Warning(
            fmt::format("AudioSource on '{}' cannot play while it is disabled or its "
                        "object is inactive",
                        PlayerName()));
        return;
    }
    oneShots_.push_back({std::move(shot), 0.0, std::max(volumeScale, 0.0f), nullptr});
}

double AudioSource::time() const {
    return position_ / kMixerRate;
}

void AudioSource::SetTime(double seconds) {
    const AudioClip* current = CurrentClip();
    if (!current) {
        Log::Warning(
            fmt::format("AudioSource on '{}': cannot set the time without a clip", PlayerName()));
        return;
    }
    const double length = current->length();
    if (!(seconds >= 0 && seconds <= length)) {  // also catches NaN
        Log::Warning(
            fmt::format("AudioSource on '{}': time {} is outside the clip '{}' (0 to {} s)",
                        PlayerName(), seconds, current->name(), length));
        seconds = std::isnan(seconds) ? 0 : std::clamp(seconds, 0.0, length);
    }
    position_ = seconds * kMixerRate;
}

// ---- mixing -------------------------------------------------------------------------------------

bool AudioSource::MixVoice(Voice& voice, float gain, double step, bool looping, float* out,
                           size_t frames) {
    const AudioClip& clip = *voice.clip;
    const size_t n = clip.samples();
    const double length = static_cast<double>(n);
    if (n == 0) return false;
    double pos = voice.position;
    if (pos >= length) {
        if (!looping) return false;
        pos = std::fmod(pos, length);
    }
    if (step <= 0) return true;  // pitch 0 holds the position, silently
    if (!out) {
        bool ended = false;
        if (AdvanceExactly(pos, step, length, looping, frames, ended)) {
            voice.position = ended ? length : pos;
            return !ended;
        }
    }
    // The samples come a window at a time: all of a decoded clip, or what a stream has decoded
    // (only when mixing: advancing decodes nothing).
    ClipWindow window;
    auto frameAt = [&](size_t i, float& left, float& right) {
        if (!window.Holds(i)) window = clip.WindowAt(i, voice.stream);
        const int16_t* p = window.pcm + (i - window.first) * static_cast<size_t>(window.channels);
        left = AudioClip::ToFloat(p[0]);
        right = AudioClip::ToFloat(p[window.channels - 1]);  // mono: the one channel on both
    };
    for (size_t f = 0; f < frames; ++f) {
        if (out) {
            const size_t i0 = static_cast<size_t>(pos);
            const size_t i1 = i0 + 1 < n ? i0 + 1 : (looping ? 0 : i0);
            const float frac = static_cast<float>(pos - static_cast<double>(i0));
            float a[kMixerChannels], b[kMixerChannels];
            frameAt(i0, a[0], a[1]);
            frameAt(i1, b[0], b[1]);
            for (int c = 0; c < kMixerChannels; ++c)
                out[f * kMixerChannels + c] += (a[c] + (b[c] - a[c]) * frac) * gain;
        }
        pos += step;
        if (pos >= length) {
            if (!looping) {
                voice.position = length;
                return false;
            }
            pos = std::fmod(pos, length);
        }
    }
    voice.position = pos;
    return true;
}

void AudioSource::MixInto(float* out, size_t frames) {
    if (!(playing_ && !paused_ && playingClip_) && oneShots_.empty()) return;  // nothing sounds
    const float gain = mute ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    const double step = std::isnan(pitch) ? 1.0 : std::clamp(static_cast<double>(pitch), 0.0, 3.0);
    if (playing_ && !paused_ && playingClip_) {
        Voice main{playingClip_, position_, 1, std::move(stream_)};
        const bool goesOn = MixVoice(main, gain, step, loop, out, frames);
        stream_ = std::move(main.stream);
        if (goesOn) {
            position_ = main.position;
        } else {  // a non-looping clip ran out: stopped, back at the start
            playing_ = false;
            position_ = 0;
            playingClip_.reset();
            stream_.reset();
        }
    }
    std::erase_if(oneShots_, [&](Voice& shot) {
        return !MixVoice(shot, gain * shot.gain, step, false, out, frames);
    });
}

// ---- trace --------------------------------------------------------------------------------------

std::string AudioSource::PlayerName() const {
    return gameObject() ? gameObject()->Name() : std::string();
}

void AudioSource::Emit(const char* op, const AudioClip* what, bool oneShot) const {
    if (!Trace::Active()) return;
    Trace::Record fields{{"player", PlayerName()}, {"op", op}};
    fields["clip"] = what ? Trace::Record(what->name()) : Trace::Record(nullptr);
    if (oneShot) fields["oneShot"] = true;
    Trace::Emit("sound", std::move(fields));
}

// ---- registration -------------------------------------------------------------------------------

void RegisterAudioTypes() {
    TypeRegistry::Instance()
        .Component<AudioSource>("AudioSource")
        .Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Field("pitch", &AudioSource::pitch)
        .Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("mute", &AudioSource::mute);
}

}  // namespace engine
