#include "engine/audio/audio_clip.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <optional>

#include "engine/assets/asset_database.h"
#include "engine/assets/asset_reader.h"
#include "engine/audio/audio_mixer.h"
#include "engine/core/log.h"

namespace engine {
namespace {

// ---- shared helpers -----------------------------------------------------------------------------

// The longest clip we accept (an hour); a larger claim in a header is a broken file.
constexpr uint64_t kMaxFrames = uint64_t{kMixerRate} * 3600;

[[noreturn]] void Fail(const std::string& file, const std::string& problem) {
    throw LoadError(file, "", problem);
}

// `frames` frames of `channels` interleaved samples -> stereo.
void AppendAsStereo(const float* in, size_t frames, int channels, std::vector<float>& out) {
    out.reserve(out.size() + frames * 2);
    for (size_t f = 0; f < frames; ++f) {
        const float* frame = in + f * static_cast<size_t>(channels);
        out.push_back(frame[0]);
        out.push_back(channels == 1 ? frame[0] : frame[1]);  // more than two: the first pair
    }
}

// Linear resampling of interleaved stereo from `rate` to kMixerRate.
std::vector<float> ToMixerRate(std::vector<float> stereo, long rate) {
    if (rate == kMixerRate || stereo.empty()) return stereo;
    const size_t inFrames = stereo.size() / 2;
    const double step = static_cast<double>(rate) / kMixerRate;
    const size_t outFrames = static_cast<size_t>(std::ceil(static_cast<double>(inFrames) / step));
    std::vector<float> out(outFrames * 2);
    for (size_t f = 0; f < outFrames; ++f) {
        double pos = static_cast<double>(f) * step;
        size_t i = std::min(static_cast<size_t>(pos), inFrames - 1);
        size_t j = std::min(i + 1, inFrames - 1);
        float frac = static_cast<float>(pos - static_cast<double>(i));
        for (int c = 0; c < 2; ++c)
            out[f * 2 + c] = stereo[i * 2 + c] + (stereo[j * 2 + c] - stereo[i * 2 + c]) * frac;
    }
    return out;
}

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// ---- WAV ----------------------------------------------------------------------------------------

struct WavFormat {
    uint16_t tag = 0;  // 1 PCM, 3 IEEE float (after resolving WAVE_FORMAT_EXTENSIBLE)
    int channels = 0;
    long rate = 0;
    int bits = 0;
    int blockAlign = 0;
};

float PcmSample(const uint8_t* p, const WavFormat& f) {
    if (f.tag == 3) {
        if (f.bits == 32) {
            float v;
            std::memcpy(&v, p, 4);
            return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
        }
        double v;
        std::memcpy(&v, p, 8);
        return std::isfinite(v) ? static_cast<float>(std::clamp(v, -1.0, 1.0)) : 0.0f;
    }
    switch (f.bits) {
        case 8:
            return (static_cast<float>(p[0]) - 128.0f) / 128.0f;
        case 16:
            return static_cast<float>(static_cast<int16_t>(Le16(p))) / 32768.0f;
        case 24: {
            uint32_t raw = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                           (static_cast<uint32_t>(p[2]) << 16);
            int32_t v = static_cast<int32_t>(raw << 8) >> 8;  // sign-extend the three bytes
            return static_cast<float>(v) / 8388608.0f;
        }
        default:
            return static_cast<float>(static_cast<int32_t>(Le32(p))) / 2147483648.0f;
    }
}

WavFormat ReadFmt(const uint8_t* p, uint32_t size, const std::string& file) {
    if (size < 16)
        Fail(file, fmt::format("the WAV 'fmt ' chunk is {} bytes, expected at least 16", size));
    WavFormat f;
    f.tag = Le16(p);
    f.channels = Le16(p + 2);
    f.rate = static_cast<long>(Le32(p + 4));
    f.blockAlign = Le16(p + 12);
    f.bits = Le16(p + 14);
    if (f.tag == 0xFFFE) {  // WAVE_FORMAT_EXTENSIBLE: the real tag opens the sub-format GUID
        if (size < 40) Fail(file, "the WAV extensible 'fmt ' chunk is shorter than 40 bytes");
        f.tag = Le16(p + 24);
    }
    if (f.tag != 1 && f.tag != 3)
        Fail(file,
             fmt::format("WAV sample format {} is not supported (expected PCM or float)", f.tag));
    bool bitsOk = f.tag == 1 ? (f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32)
                             : (f.bits == 32 || f.bits == 64);
    if (!bitsOk) Fail(file, fmt::format("WAV with {} bits per sample is not supported", f.bits));
    if (f.channels < 1 || f.channels > 8)
        Fail(file,
             fmt::format("WAV with {} channels is not supported (expected 1 to 8)", f.channels));
    if (f.rate < 1000 || f.rate > 384000)
        Fail(file, fmt::format("WAV sample rate {} Hz is out of range (1000 to 384000)", f.rate));
    if (f.blockAlign != f.channels * (f.bits / 8))
        Fail(file, fmt::format("WAV block size {} does not match {} channels of {} bits",
                               f.blockAlign, f.channels, f.bits));
    return f;
}

std::vector<float> DecodeWav(std::span<const uint8_t> b, long& rate, bool& mono,
                             const std::string& file) {
    if (b.size() < 12 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        Fail(file, "not a WAV file (expected \"RIFF\" ... \"WAVE\")");
    WavFormat format;
    bool haveFormat = false;
    size_t at = 12;
    while (at + 8 <= b.size()) {
        const uint8_t* chunk = b.data() + at;
        uint32_t size = Le32(chunk + 4);
        size_t bodyAt = at + 8;
        if (size > b.size() - bodyAt)
            Fail(file, fmt::format("the WAV chunk '{}' claims {} bytes but only {} remain",
                                   std::string(reinterpret_cast<const char*>(chunk), 4), size,
                                   b.size() - bodyAt));
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            format = ReadFmt(b.data() + bodyAt, size, file);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) Fail(file, "the WAV 'data' chunk comes before its 'fmt ' chunk");
            size_t frames = size / static_cast<size_t>(format.blockAlign);
            if (frames > kMaxFrames) Fail(file, "the WAV file is longer than an hour");
            std::vector<float> samples(frames * static_cast<size_t>(format.channels));
            const int bytes = format.bits / 8;
            for (size_t i = 0; i < samples.size(); ++i)
                samples[i] = PcmSample(b.data() + bodyAt + i * static_cast<size_t>(bytes), format);
            std::vector<float> stereo;
            AppendAsStereo(samples.data(), frames, format.channels, stereo);
            rate = format.rate;
            mono = format.channels == 1;
            return stereo;
        }
        at = bodyAt + size + (size & 1);  // chunks are padded to an even length
    }
    Fail(file,
         haveFormat ? "the WAV file has no 'data' chunk" : "the WAV file has no 'fmt ' chunk");
}

// ---- OGG Vorbis ---------------------------------------------------------------------------------

}  // namespace

// A file in memory as libvorbisfile reads it (named, not file-local: ClipStream holds one).
struct ClipFileReader {
    std::span<const uint8_t> bytes;
    size_t at = 0;
};

namespace {

size_t StreamRead(void* out, size_t size, size_t count, void* source) {
    auto* s = static_cast<ClipFileReader*>(source);
    if (size == 0) return 0;
    size_t n = std::min(count, (s->bytes.size() - s->at) / size);
    std::memcpy(out, s->bytes.data() + s->at, n * size);
    s->at += n * size;
    return n;
}

const char* VorbisError(long code) {
    switch (code) {
        case OV_EREAD:
            return "the data could not be read";
        case OV_ENOTVORBIS:
            return "the stream is not Vorbis audio";
        case OV_EVERSION:
            return "the Vorbis version is not supported";
        case OV_EBADHEADER:
            return "the Vorbis header is damaged";
        case OV_EFAULT:
            return "the Vorbis decoder failed";
        case OV_EBADLINK:
            return "the Ogg stream is damaged";
        default:
            return "the Ogg Vorbis data is damaged";
    }
}

std::vector<float> DecodeOgg(std::span<const uint8_t> b, long& rate, bool& mono,
                             const std::string& file) {
    ClipFileReader stream{b};
    OggVorbis_File vf;
    // No seek: a clip is decoded once from start to end, and libvorbisfile's open of a seekable
    // stream (which scans every link of a chain) leaks on some damaged multi-stream files.
    ov_callbacks callbacks{StreamRead, nullptr, nullptr, nullptr};
    if (int rc = ov_open_callbacks(&stream, &vf, nullptr, 0, callbacks); rc != 0)
        Fail(file, fmt::format("cannot open OGG Vorbis: {}", VorbisError(rc)));
    struct Closer {
        OggVorbis_File* f;
        ~Closer() { ov_clear(f); }
    } closer{&vf};

    const vorbis_info* first = ov_info(&vf, -1);
    rate = first->rate;
    std::vector<float> stereo;
    // Room for what the nominal bit rate promises, so the samples are not copied as they grow
    // (never more than 64 samples a byte of the file, whatever a damaged header says).
    if (first->bitrate_nominal > 0 && rate > 0) {
        const double seconds = static_cast<double>(b.size()) * 8.0 / first->bitrate_nominal;
        stereo.reserve(static_cast<size_t>(std::min(2.0 * seconds * static_cast<double>(rate),
                                                    64.0 * static_cast<double>(b.size()))));
    }
    int link = 0;
    mono = true;
    for (;;) {
        float** pcm = nullptr;
        long frames = ov_read_float(&vf, &pcm, 4096, &link);
        if (frames == 0) break;
        if (frames == OV_HOLE) continue;  // a gap in the data; decoding goes on after it
        if (frames < 0)
            Fail(file, fmt::format("cannot decode OGG Vorbis: {}", VorbisError(frames)));
        const vorbis_info* info = ov_info(&vf, link);
        if (info->rate != rate)
            Fail(file, "chained OGG streams with different sample rates are not supported");
        // Written in place: a push per sample was a third of the decoding time.
        const size_t at = stereo.size();
        stereo.resize(at + 2 * static_cast<size_t>(frames));
        float* out = stereo.data() + at;
        const float* left = pcm[0];
        const float* right = pcm[info->channels > 1 ? 1 : 0];
        mono &= info->channels == 1;
        for (long f = 0; f < frames; ++f) {
            out[2 * f] = std::clamp(left[f], -1.0f, 1.0f);
            out[2 * f + 1] = std::clamp(right[f], -1.0f, 1.0f);
        }
        if (stereo.size() / 2 > kMaxFrames) Fail(file, "the OGG file is longer than an hour");
    }
    if (rate < 1000 || rate > 384000)
        Fail(file, fmt::format("OGG sample rate {} Hz is out of range (1000 to 384000)", rate));
    return stereo;
}

// ---- OGG pages ----------------------------------------------------------------------------------

uint64_t Le64(const uint8_t* p) {
    return static_cast<uint64_t>(Le32(p)) | (static_cast<uint64_t>(Le32(p + 4)) << 32);
}

// The Ogg page checksum (CRC-32, polynomial 0x04c11db7, most significant bit first), with the
// page's own checksum field (at `crcAt`) counted as zeros.
uint32_t OggCrc(const uint8_t* page, size_t size, size_t crcAt) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t byte = i - crcAt < 4 ? 0 : page[i];
        crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
    }
    return crc;
}

struct OggLayout {
    size_t frames = 0;  // every stream's last granule position, added up
    long rate = 0;
    int channels = 0;  // the most of any stream
};

// What the pages of a clean OGG Vorbis file say without decoding it: one or more Vorbis streams
// one after the other (a chain), each from its first page to its last, every page whole with its
// checksum right and every stream at one rate. Nothing for any other file: those are decoded
// whole, and that decode says what is wrong with them.
std::optional<OggLayout> WalkOgg(std::span<const uint8_t> b) {
    OggLayout layout;
    bool inStream = false;
    uint32_t serial = 0;
    uint64_t end = 0;
    size_t at = 0;
    while (at < b.size()) {
        const uint8_t* page = b.data() + at;
        const size_t left = b.size() - at;
        if (left < 27 || std::memcmp(page, "OggS", 4) != 0 || page[4] != 0) return std::nullopt;
        const size_t segments = page[26];
        if (left < 27 + segments) return std::nullopt;
        size_t body = 0;
        for (size_t i = 0; i < segments; ++i) body += page[27 + i];
        const size_t size = 27 + segments + body;
        if (left < size || OggCrc(page, size, 22) != Le32(page + 22)) return std::nullopt;
        const uint8_t flags = page[5];
        const uint64_t granule = Le64(page + 6);
        const uint32_t pageSerial = Le32(page + 14);
        if (flags & 0x02) {  // a stream begins: its first page holds the identification header
            const uint8_t* id = page + 27 + segments;
            if (inStream || segments < 1 || page[27] != 30 || std::memcmp(id, "\x01vorbis", 7) != 0)
                return std::nullopt;
            const int channels = id[11];
            const long rate = static_cast<long>(Le32(id + 12));
            if (channels < 1 || rate < 1000 || rate > 384000) return std::nullopt;
            if (layout.rate != 0 && rate != layout.rate) return std::nullopt;
            layout.rate = rate;
            layout.channels = std::max(layout.channels, channels);
            inStream = true;
            serial = pageSerial;
            end = 0;
        } else if (!inStream || pageSerial != serial) {
            return std::nullopt;
        }
        if (granule != ~uint64_t{0}) end = granule;  // all ones: no packet ends on this page
        if (flags & 0x04) {                          // the stream's last page
            if (end > kMaxFrames) return std::nullopt;
            layout.frames += static_cast<size_t>(end);
            inStream = false;
        }
        at += size;
    }
    if (inStream || layout.rate == 0 || layout.frames > kMaxFrames) return std::nullopt;
    return layout;
}

// Opens `vf` on `stream` without seeking (see DecodeOgg); returns libvorbisfile's code.
int OpenOgg(ClipFileReader& stream, OggVorbis_File& vf) {
    ov_callbacks callbacks{StreamRead, nullptr, nullptr, nullptr};
    return ov_open_callbacks(&stream, &vf, nullptr, 0, callbacks);
}

// Interleaved float stereo -> 16-bit, one channel when `mono`.
std::vector<int16_t> Pack(const std::vector<float>& stereo, bool mono) {
    const size_t frames = stereo.size() / 2;
    std::vector<int16_t> out(mono ? frames : frames * 2);
    if (mono) {
        for (size_t f = 0; f < frames; ++f) out[f] = AudioClip::FromFloat(stereo[2 * f]);
    } else {
        for (size_t i = 0; i < out.size(); ++i) out[i] = AudioClip::FromFloat(stereo[i]);
    }
    return out;
}

}  // namespace

// ---- streamed clips -----------------------------------------------------------------------------

struct AudioClip::Compressed {
    std::string name;
    std::string file;
    std::vector<uint8_t> bytes;
    size_t frames = 0;
    mutable std::atomic<bool> faultReported{false};
};

namespace {

// How far past the frame asked for a stream decodes: about 85 ms, a few mixer top-ups.
constexpr size_t kDecodeAhead = 4096;

// Stereo silence for windows past a fault.
constexpr size_t kSilentFrames = 1024;
const int16_t* Silence() {
    static const std::vector<int16_t> zeros(kSilentFrames * 2, 0);
    return zeros.data();
}

}  // namespace

struct ClipStream::Decoder {
    std::shared_ptr<const AudioClip::Compressed> clip;
    ClipFileReader source;
    OggVorbis_File vf{};
    bool open = false;
    bool ended = false;           // nothing more to decode: frames from `decoded` on are silent
    std::vector<int16_t> buffer;  // stereo frames [first, decoded)
    size_t first = 0;
    size_t decoded = 0;
    std::array<int16_t, 2> last{};  // the clip's last frame, once decoded: the loop's seam
    bool haveLast = false;

    ~Decoder() {
        if (open) ov_clear(&vf);
    }

    // Logged once for the clip, however many voices and laps meet it.
    void Fault(const std::string& problem) {
        ended = true;
        if (clip->faultReported.exchange(true)) return;
        Log::Error(fmt::format(
            "{}: at {:.3f} s of {:.3f} s, {}; the sound '{}' is silent from there to its end",
            clip->file, static_cast<double>(decoded) / kMixerRate,
            static_cast<double>(clip->frames) / kMixerRate, problem, clip->name));
    }

    void Restart() {
        if (open) ov_clear(&vf);
        open = false;
        ended = false;
        buffer.clear();
        first = decoded = 0;
        source = ClipFileReader{clip->bytes};
        if (int rc = OpenOgg(source, vf); rc != 0) {
            Fault(fmt::format("cannot open OGG Vorbis ({})", VorbisError(rc)));
            return;
        }
        open = true;
    }

    // Decodes on from `decoded` (<= frame) to a little past `frame`, keeping frames from `frame`.
    void DecodeTo(size_t frame) {
        buffer.clear();
        first = decoded;
        const size_t n = clip->frames;
        const size_t target = std::min(n, frame + kDecodeAhead);
        while (!ended && decoded < target) {
            float** pcm = nullptr;
            int link = 0;
            const long got = ov_read_float(&vf, &pcm, 1024, &link);
            if (got == OV_HOLE) continue;
            if (got < 0) {
                Fault(fmt::format("cannot decode OGG Vorbis ({})", VorbisError(got)));
                break;
            }
            if (got == 0) {
                Fault("the OGG Vorbis data ends before its pages said it would");
                break;
            }
            const vorbis_info* info = ov_info(&vf, link);
            const float* left = pcm[0];
            const float* right = pcm[info->channels > 1 ? 1 : 0];
            const size_t take = std::min(static_cast<size_t>(got), n - decoded);
            const size_t skip = frame > decoded ? std::min(take, frame - decoded) : 0;
            if (buffer.empty()) first = decoded + skip;
            for (size_t f = skip; f < take; ++f) {
                buffer.push_back(AudioClip::FromFloat(left[f]));
                buffer.push_back(AudioClip::FromFloat(right[f]));
            }
            decoded += take;
        }
        if (decoded == n && decoded > first) {
            last = {buffer[buffer.size() - 2], buffer[buffer.size() - 1]};
            haveLast = true;
        }
    }

    ClipWindow Window() const { return {buffer.data(), first, decoded - first, 2}; }

    ClipWindow WindowAt(size_t frame) {
        const size_t n = clip->frames;
        if (frame + 1 == n && haveLast && !Window().Holds(frame)) return {last.data(), frame, 1, 2};
        if (frame < first || (!open && !ended)) Restart();  // going back, or the first use
        if (Window().Holds(frame)) return Window();
        if (!ended) DecodeTo(frame);
        if (Window().Holds(frame)) return Window();
        return {Silence(), frame, std::min(kSilentFrames, n - frame), 2};  // past a fault
    }
};

ClipStream::ClipStream(std::shared_ptr<const AudioClip::Compressed> compressed)
    : decoder_(std::make_unique<Decoder>()) {
    decoder_->clip = std::move(compressed);
}

ClipStream::~ClipStream() = default;

ClipWindow ClipStream::WindowAt(size_t frame) {
    return decoder_->WindowAt(frame);
}

bool ClipStream::Plays(const AudioClip::Compressed* compressed) const {
    return decoder_->clip.get() == compressed;
}

// ---- AudioClip ----------------------------------------------------------------------------------

int16_t AudioClip::FromFloat(float value) {
    if (std::isnan(value)) return 0;
    return static_cast<int16_t>(std::clamp(std::lround(value * 32768.0f), -32768L, 32767L));
}

AudioClip::AudioClip(std::string name, int channels, std::vector<int16_t> samples)
    : name_(std::move(name)), channels_(channels), pcm_(std::move(samples)) {
    if (channels_ != 1 && channels_ != 2)
        throw std::invalid_argument(
            fmt::format("AudioClip '{}': {} channels (expected 1 or 2)", name_, channels_));
    if (pcm_.size() % static_cast<size_t>(channels_) != 0)
        throw std::invalid_argument("AudioClip '" + name_ +
                                    "': stereo data needs an even sample count");
    frames_ = pcm_.size() / static_cast<size_t>(channels_);
}

AudioClip::AudioClip(std::string name, const std::vector<float>& interleavedStereo)
    : AudioClip(std::move(name), 2, Pack(interleavedStereo, false)) {
    if (interleavedStereo.size() % 2 != 0)
        throw std::invalid_argument("AudioClip '" + name_ +
                                    "': stereo data needs an even sample count");
}

AudioClip::AudioClip(std::string name, int channels, size_t frames,
                     std::shared_ptr<const Compressed> compressed)
    : name_(std::move(name)),
      channels_(channels),
      frames_(frames),
      compressed_(std::move(compressed)) {}

AudioClip::~AudioClip() = default;

std::shared_ptr<AudioClip> AudioClip::Decode(std::string name, std::span<const uint8_t> bytes,
                                             const std::string& fileForMessages,
                                             const ClipOptions& options) {
    long rate = 0;
    bool mono = false;
    std::vector<float> stereo;
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0) {
        stereo = DecodeWav(bytes, rate, mono, fileForMessages);
    } else if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) {
        const std::optional<OggLayout> layout = WalkOgg(bytes);
        if (layout && layout->rate == kMixerRate &&
            static_cast<double>(layout->frames) > options.streamLongerThan * kMixerRate) {
            // Streamed: the headers are read now (a broken one fails the load), the audio later.
            ClipFileReader stream{bytes};
            OggVorbis_File vf;
            if (int rc = OpenOgg(stream, vf); rc != 0)
                Fail(fileForMessages, fmt::format("cannot open OGG Vorbis: {}", VorbisError(rc)));
            ov_clear(&vf);
            auto compressed = std::make_shared<Compressed>();
            compressed->name = name;
            compressed->file = fileForMessages;
            compressed->bytes.assign(bytes.begin(), bytes.end());
            compressed->frames = layout->frames;
            return std::shared_ptr<AudioClip>(new AudioClip(std::move(name),
                                                            std::min(layout->channels, 2),
                                                            layout->frames, std::move(compressed)));
        }
        stereo = DecodeOgg(bytes, rate, mono, fileForMessages);
    } else {
        Fail(fileForMessages, "not a sound file (expected WAV \"RIFF\" or OGG \"OggS\" data)");
    }
    return std::make_shared<AudioClip>(std::move(name), mono ? 1 : 2,
                                       Pack(ToMixerRate(std::move(stereo), rate), mono));
}

std::shared_ptr<AudioClip> AudioClip::LoadFile(const std::filesystem::path& file,
                                               const ClipOptions& options) {
    // Through the asset reader when the file lies in an asset root.
    std::vector<uint8_t> bytes;
    std::string error;
    if (!ReadFileBytes(file, bytes, error)) {
        const std::string path = file.string();
        std::string_view why = error;
        if (why.starts_with(path + ": ")) why.remove_prefix(path.size() + 2);
        Fail(path, "cannot read the sound file: " + std::string(why));
    }
    return Decode(file.stem().string(), bytes, file.string(), options);
}

ClipWindow AudioClip::WindowAt(size_t frame, std::unique_ptr<ClipStream>& stream) const {
    if (!compressed_) return {pcm_.data(), 0, frames_, channels_};
    if (!stream || !stream->Plays(compressed_.get()))
        stream = std::make_unique<ClipStream>(compressed_);
    return stream->WindowAt(frame);
}

std::vector<float> AudioClip::ToStereo() const {
    std::vector<float> out(frames_ * 2);
    std::unique_ptr<ClipStream> stream;
    for (size_t f = 0; f < frames_;) {
        const ClipWindow w = WindowAt(f, stream);
        const size_t end = std::min(w.first + w.count, frames_);
        for (; f < end; ++f) {
            const int16_t* p = w.pcm + (f - w.first) * static_cast<size_t>(w.channels);
            out[2 * f] = ToFloat(p[0]);
            out[2 * f + 1] = ToFloat(p[w.channels - 1]);
        }
    }
    return out;
}

// ---- loading through the asset database ---------------------------------------------------------

namespace {

// The game's clips: with an audio device, short ones are decoded at load (on a worker when
// prefetched), so an effect's first sound costs the mixer nothing; without one (headless, CI, no
// sound card) nobody hears them, so every clip that can stream does: its load reads the headers
// and pages, and nothing is decoded unless something mixes it.
ClipOptions OptionsForLoads() {
    const AudioMixer* mixer = AudioMixer::CurrentOrNull();
    return mixer && mixer->HasDevice() ? ClipOptions{} : ClipOptions{.streamLongerThan = 0};
}

std::shared_ptr<AudioClip> LoadClipFile(AssetDatabase& db, const std::string& assetPath) {
    for (const char* extension : {".ogg", ".wav"}) {
        const std::string name = assetPath + extension;
        if (db.HasFile(name)) {
            const AssetReader& reader = db.ReaderOf(name);
            const std::filesystem::path file = reader.PathOf(name);
            return AudioClip::Decode(file.stem().string(), reader.Read(name), file.string(),
                                     OptionsForLoads());
        }
    }
    Fail(db.FileOf(assetPath, "").string(),
         fmt::format("no sound '{}' (expected {}.ogg or {}.wav)", assetPath, assetPath, assetPath));
}

}  // namespace

void RegisterAudioResources(AssetDatabase& db) {
    db.RegisterResourceType<AudioClip>(&LoadClipFile);
    // A template or asset about to load gets its sounds decoded on workers meanwhile; the load
    // takes the clip, or fails as it would have failed decoding the file itself.
    db.RegisterPrefetch("clip:", [](AssetDatabase& d, const std::string& assetPath) {
        if (!AssetDatabase::IsAssetPath(assetPath)) return;  // the load reports it
        for (const char* extension : {".ogg", ".wav"}) {
            const std::string name = assetPath + extension;
            if (!d.HasFile(name)) continue;
            const AssetReader& reader = d.ReaderOf(name);
            const std::filesystem::path file = reader.PathOf(name);
            std::vector<uint8_t> bytes;
            try {
                bytes = reader.Read(name);
            } catch (const std::exception&) {
                return;  // the load reports it
            }
            d.PrefetchResource<AudioClip>(
                assetPath,
                [file, bytes = std::move(bytes),
                 options = OptionsForLoads()]() -> std::shared_ptr<AudioClip> {
                    return AudioClip::Decode(file.stem().string(), bytes, file.string(), options);
                });
            return;
        }
    });
}

std::shared_ptr<AudioClip> LoadAudioClip(AssetDatabase& db, std::string_view assetPath) {
    RegisterAudioResources(db);
    return db.LoadResource<AudioClip>(assetPath);
}

std::shared_ptr<AudioClip> LoadClipForField(ReadContext& ctx, std::string_view assetPath) {
    if (!ctx.assets) ctx.Fail("sound references need an asset database");
    try {
        return LoadAudioClip(*ctx.assets, assetPath);
    } catch (const LoadError& e) {
        ctx.Fail(fmt::format("sound '{}' could not be loaded: {}", assetPath, e.what()));
    }
}

}  // namespace engine
