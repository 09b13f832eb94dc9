// rubout-synth: makes the game's sounds at build time, so no recorded audio is ever committed.
// Writes every clip of clips.h as a 16-bit 48 kHz WAV (stereo, or one channel for the clips
// clips.h marks so, whose voices all sit in the middle) into the folder it is given
// (the build passes <build>/assets/audio), and the built-in resources into resources/ beside
// that folder (<build>/assets/resources/Audio/bgm.wav). Soft sine and triangle voices with
// envelopes; the looping clips are rendered on a circular buffer (tails wrap to the start), so
// they repeat without a click. Deterministic: the same build makes the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "tools/synth/clips.h"

namespace synth {
namespace {

namespace fs = std::filesystem;
constexpr double kTau = 2 * std::numbers::pi;

// ---- buffers and voices -------------------------------------------------------------------------

struct Buffer {
    std::vector<float> left, right;
    bool wraps = false;  // looping clip: writes past the end continue at the start

    explicit Buffer(const ClipSpec& spec)
        : left(static_cast<size_t>(std::lround(spec.seconds * kRate))),
          right(left.size()),
          wraps(spec.loops) {}
    size_t Frames() const { return left.size(); }
    // Adds a sample at frame `i` (may be past the end: wrapped or dropped) with the gains of
    // Pan().
    void Add(size_t i, double value, std::pair<double, double> gains) {
        if (i >= Frames()) {
            if (!wraps) return;
            i %= Frames();
        }
        left[i] += static_cast<float>(value * gains.first);
        right[i] += static_cast<float>(value * gains.second);
    }
    // Equal-power left and right gains for a position -1 (left) .. 1 (right); 1 each at 0.
    static std::pair<double, double> Pan(double pan) {
        const double angle = (pan + 1) * std::numbers::pi / 4;
        return {std::cos(angle) * std::numbers::sqrt2, std::sin(angle) * std::numbers::sqrt2};
    }
};

enum class Shape { Sine, Triangle, Bell };

// One oscillator cycle at phase x (radians).
double Wave(Shape shape, double x) {
    switch (shape) {
        case Shape::Sine:
            return std::sin(x);
        case Shape::Triangle:  // the first three odd harmonics: round, not buzzy
            return 8 / (std::numbers::pi * std::numbers::pi) *
                   (std::sin(x) - std::sin(3 * x) / 9 + std::sin(5 * x) / 25);
        case Shape::Bell:
            return std::sin(x) + 0.25 * std::sin(2 * x) + 0.1 * std::sin(3 * x);
    }
    return 0;
}

// One cycle of each shape, sampled finely and read with linear interpolation (keeps the build
// step fast; the error is far below 16-bit resolution).
class WaveTable {
  public:
    static constexpr size_t kSize = 8192;
    explicit WaveTable(Shape shape) : table_(kSize + 1) {
        for (size_t i = 0; i <= kSize; ++i)
            table_[i] = Wave(shape, kTau * static_cast<double>(i) / kSize);
    }
    // `cycle` in 0..1.
    double At(double cycle) const {
        const double x = cycle * kSize;
        const auto i = static_cast<size_t>(x);
        return table_[i] + (table_[i + 1] - table_[i]) * (x - static_cast<double>(i));
    }
    static const WaveTable& For(Shape shape) {
        static const WaveTable sine(Shape::Sine), triangle(Shape::Triangle), bell(Shape::Bell);
        return shape == Shape::Sine ? sine : shape == Shape::Triangle ? triangle : bell;
    }

  private:
    std::vector<double> table_;
};

double Midi(double note) {
    return 440 * std::pow(2.0, (note - 69) / 12);
}

struct Tone {
    double start = 0;     // seconds
    double length = 0.5;  // seconds, release included
    double freq = 440;    // Hz at the start
    double freqEnd = 0;   // Hz at the end (glide); 0 = no glide
    double amp = 0.3;
    Shape shape = Shape::Sine;
    double attack = 0.01;   // seconds of linear rise
    double decay = 0;       // exponential decay time constant in seconds; 0 = sustained
    double release = 0.05;  // seconds of fade at the end
    double pan = 0;         // -1 left .. 1 right
};

void AddTone(Buffer& b, const Tone& t) {
    const WaveTable& wave = WaveTable::For(t.shape);
    const auto first = static_cast<size_t>(std::lround(t.start * kRate));
    const auto count = static_cast<size_t>(std::lround(t.length * kRate));
    const double decayStep = t.decay > 0 ? std::exp(-1.0 / (t.decay * kRate)) : 1.0;
    const double glideStep =
        t.freqEnd > 0 ? std::pow(t.freqEnd / t.freq, 1.0 / static_cast<double>(count)) : 1.0;
    const auto gains = Buffer::Pan(t.pan);
    double cycle = 0, decay = 1, freq = t.freq;
    for (size_t k = 0; k < count; ++k) {
        const double s = static_cast<double>(k) / kRate;
        double env = std::min(1.0, s / std::max(t.attack, 1e-4)) * decay;
        const double left = t.length - s;
        if (left < t.release) env *= std::max(0.0, left / t.release);
        b.Add(first + k, t.amp * env * wave.At(cycle), gains);
        cycle += freq / kRate;
        cycle -= std::floor(cycle);
        decay *= decayStep;
        freq *= glideStep;
    }
}

// White noise, deterministic (xorshift32), -1..1.
class Noise {
  public:
    double Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<double>(state_) / 2147483648.0 - 1.0;
    }

  private:
    uint32_t state_ = 0x9e3779b9u;
};

// State-variable band-pass filter (Chamberlin); `cutoff` may change per sample.
class BandPass {
  public:
    double Step(double in, double cutoff, double damping) {
        const double f = 2 * std::sin(std::numbers::pi * std::min(cutoff, kRate / 6.0) / kRate);
        const double high = in - low_ - damping * band_;
        band_ += f * high;
        low_ += f * band_;
        return band_;
    }

  private:
    double low_ = 0, band_ = 0;
};

// Scales the clip so its loudest sample is `peak`; non-looping clips also get a 4 ms fade at both
// ends so they start and stop on silence, and 128 frames (2.7 ms) of digital silence before the
// fade-in and after the fade-out: the Vorbis encoder's blocks overlap their neighbours by up to
// that much, and the silence keeps its coding noise from reaching the clip's first and last
// samples (without it they decode at up to -52 dB, a faint click as an effect starts).
void Finish(Buffer& b, double peak) {
    float loudest = 1e-9f;
    for (size_t i = 0; i < b.Frames(); ++i)
        loudest = std::max({loudest, std::abs(b.left[i]), std::abs(b.right[i])});
    const double gain = peak / loudest;
    const size_t quiet = b.wraps ? 0 : std::min<size_t>(128, b.Frames() / 4);
    const size_t fade = b.wraps ? 0 : std::min<size_t>(kRate * 4 / 1000, b.Frames() / 4);
    for (size_t i = 0; i < b.Frames(); ++i) {
        // How far the frame lies from the nearer end of the clip.
        const size_t fromEnd = std::min(i, b.Frames() - 1 - i);
        double g = gain;
        if (fromEnd < quiet)
            g = 0;
        else if (fromEnd - quiet < fade)
            g *= static_cast<double>(fromEnd - quiet) / static_cast<double>(fade);
        b.left[i] = static_cast<float>(b.left[i] * g);
        b.right[i] = static_cast<float>(b.right[i] * g);
    }
}

// ---- the effects --------------------------------------------------------------------------------

// A happy C major arpeggio up to C6, ending on the whole chord.
void Win(Buffer& b) {
    const double notes[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i)
        AddTone(b, {.start = 0.09 * i,
                    .length = 0.5,
                    .freq = Midi(notes[i]),
                    .amp = 0.3,
                    .shape = Shape::Bell,
                    .attack = 0.005,
                    .decay = 0.22,
                    .release = 0.1,
                    .pan = -0.3 + 0.2 * i});
    for (double n : {72.0, 76.0, 79.0, 84.0})
        AddTone(b, {.start = 0.4,
                    .length = 1.0,
                    .freq = Midi(n),
                    .amp = 0.14,
                    .shape = Shape::Triangle,
                    .attack = 0.03,
                    .decay = 0.45,
                    .release = 0.3});
}

// A soft, open C major chord (with a ninth) that swells in and fades; two slightly detuned voices
// per note, one each side, for warmth.
void Win2(Buffer& b) {
    for (double n : {60.0, 67.0, 74.0, 76.0})
        for (double side : {-1.0, 1.0})
            AddTone(b, {.start = 0,
                        .length = 1.8,
                        .freq = Midi(n) + side * 0.8,
                        .amp = 0.12,
                        .shape = Shape::Triangle,
                        .attack = 0.15,
                        .decay = 0.8,
                        .release = 0.5,
                        .pan = 0.5 * side});
}

// Two short gliding notes stepping down.
void Fail(Buffer& b) {
    AddTone(b, {.start = 0,
                .length = 0.18,
                .freq = Midi(67),
                .freqEnd = Midi(65),
                .amp = 0.3,
                .shape = Shape::Triangle,
                .attack = 0.005,
                .decay = 0.12,
                .release = 0.04});
    AddTone(b, {.start = 0.19,
                .length = 0.3,
                .freq = Midi(64),
                .freqEnd = Midi(57),
                .amp = 0.3,
                .shape = Shape::Triangle,
                .attack = 0.005,
                .decay = 0.14,
                .release = 0.08});
}

// A short, soft tick.
void UiClick(Buffer& b) {
    AddTone(b, {.start = 0,
                .length = 0.06,
                .freq = 1760,
                .amp = 0.3,
                .attack = 0.002,
                .decay = 0.012,
                .release = 0.01});
    AddTone(b, {.start = 0,
                .length = 0.06,
                .freq = 880,
                .amp = 0.2,
                .attack = 0.002,
                .decay = 0.018,
                .release = 0.01});
}

// A bright chime: A5 then E6.
void StepWon(Buffer& b) {
    AddTone(b, {.start = 0,
                .length = 0.6,
                .freq = Midi(81),
                .amp = 0.3,
                .shape = Shape::Bell,
                .attack = 0.003,
                .decay = 0.25,
                .release = 0.15,
                .pan = -0.15});
    AddTone(b, {.start = 0.11,
                .length = 0.59,
                .freq = Midi(88),
                .amp = 0.3,
                .shape = Shape::Bell,
                .attack = 0.003,
                .decay = 0.25,
                .release = 0.15,
                .pan = 0.15});
}

// Filtered noise sweeping up, with a faint rising tone inside it.
void NextLevel(Buffer& b) {
    Noise noise;
    BandPass filter;
    const double length = static_cast<double>(b.Frames()) / kRate;
    for (size_t i = 0; i < b.Frames(); ++i) {
        const double s = static_cast<double>(i) / kRate, u = s / length;
        const double cutoff = 250 * std::pow(16.0, u);                     // 250 Hz to 4 kHz
        const double env = std::sin(std::numbers::pi * std::pow(u, 0.7));  // swells, then fades
        b.Add(i, 0.6 * env * filter.Step(noise.Next(), cutoff, 0.6), Buffer::Pan(0));
    }
    AddTone(b, {.start = 0.05,
                .length = 0.7,
                .freq = 300,
                .freqEnd = 1200,
                .amp = 0.06,
                .attack = 0.3,
                .release = 0.3});
}

// A soft pencil-like scratch: band-passed noise with a gentle grain. The noise is crossfaded
// into its own continuation over the first 0.1 s, and the grain repeats a whole number of
// times per clip, so the loop has no seam.
void Drawing(Buffer& b) {
    const size_t n = b.Frames(), fade = kRate / 10;
    Noise noise;
    BandPass filter;
    std::vector<double> x(n + fade);
    for (size_t i = 0; i < 2 * fade; ++i) filter.Step(noise.Next(), 2200, 1.2);  // settle
    for (double& v : x) v = filter.Step(noise.Next(), 2200, 1.2);
    const double length = static_cast<double>(n) / kRate;
    for (size_t i = 0; i < n; ++i) {
        double v = x[i];
        if (i < fade) {
            const double w =
                static_cast<double>(i) / static_cast<double>(fade) * std::numbers::pi / 2;
            v = x[i] * std::sin(w) + x[n + i] * std::cos(w);
        }
        const double s = static_cast<double>(i) / kRate;
        // 14 and 23 cycles per clip: the grain wraps exactly.
        const double grain = 0.65 + 0.2 * std::sin(kTau * 14 * s / length) +
                             0.15 * std::sin(kTau * 23 * s / length + 1);
        b.Add(i, v * grain, Buffer::Pan(0));
    }
}

// ---- the tune -----------------------------------------------------------------------------------

struct Note {
    double beat;   // from the start of the tune
    double beats;  // how long
    double pitch;  // MIDI note
};

// Calm C major tune over C, Am, F, G (three four-bar phrases), with a sine bass, soft triangle
// pads and a quiet plucked arpeggio. Rendered on the circular buffer, so the last chord's tail
// runs into the first bar and the loop is seamless; the melody ends on D over G, leading back
// to the opening E over C.
void Music(Buffer& b) {
    const double beat = 60.0 / kMusicBpm;
    const double chords[4][3] = {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}};
    const double bass[4][2] = {{36, 43}, {45, 40}, {41, 48}, {43, 38}};
    for (int bar = 0; bar < kMusicBars; ++bar) {
        const int c = bar % 4;
        const double t = bar * 4 * beat;
        for (double n : chords[c])
            AddTone(b, {.start = t,
                        .length = 4 * beat + 0.4,
                        .freq = Midi(n),
                        .amp = 0.07,
                        .shape = Shape::Triangle,
                        .attack = 0.35,
                        .release = 0.7});
        for (int h = 0; h < 2; ++h)
            AddTone(b, {.start = t + 2 * h * beat,
                        .length = 2 * beat,
                        .freq = Midi(bass[c][h]),
                        .amp = 0.28,
                        .shape = Shape::Sine,
                        .attack = 0.02,
                        .decay = 1.2,
                        .release = 0.3});
        const int pattern[8] = {0, 1, 2, 1, 0, 1, 2, 1};
        for (int e = 0; e < 8; ++e)
            AddTone(b, {.start = t + e * beat / 2,
                        .length = 0.5,
                        .freq = Midi(chords[c][pattern[e]] + 12),
                        .amp = 0.045,
                        .shape = Shape::Bell,
                        .attack = 0.004,
                        .decay = 0.15,
                        .release = 0.1,
                        .pan = -0.35});
    }
    // Melody, one phrase (16 beats) per row group.
    const double phrases[3][16][2] = {
        {{76, 1},
         {79, 1},
         {76, 1},
         {74, 1},
         {72, 1.5},
         {76, 0.5},
         {74, 2},
         {72, 1},
         {69, 1},
         {72, 1},
         {74, 1},
         {76, 1},
         {74, 1},
         {71, 2},
         {0, 0},
         {0, 0}},
        {{79, 1},
         {81, 1},
         {79, 1},
         {76, 1},
         {76, 1},
         {74, 1},
         {72, 2},
         {69, 1},
         {72, 1},
         {74, 1},
         {76, 1},
         {74, 3},
         {71, 1},
         {0, 0},
         {0, 0},
         {0, 0}},
        {{72, 1},
         {76, 1},
         {79, 2},
         {81, 1},
         {79, 1},
         {76, 2},
         {77, 1},
         {76, 1},
         {74, 1},
         {72, 1},
         {74, 2},
         {71, 1},
         {74, 1},
         {0, 0},
         {0, 0},
         {0, 0}},
    };
    double at = 0;
    for (const auto& phrase : phrases)
        for (const auto& [pitch, beats] : phrase) {
            if (beats == 0) continue;
            AddTone(b, {.start = at * beat,
                        .length = beats * beat + 0.3,
                        .freq = Midi(pitch),
                        .amp = 0.2,
                        .shape = Shape::Bell,
                        .attack = 0.012,
                        .decay = 0.6,
                        .release = 0.25,
                        .pan = 0.15});
            at += beats;
        }
}

// The loading scene's waltz: a bass note on each bar's first beat, soft triangle chords on beats
// two and three, and a music-box melody (bell voice) an octave up. Circular buffer as for the
// game's tune: the last bar's tails run into the first, and the melody ends on G over C, leading
// back to the opening A over F.
void LoadingWaltz(Buffer& b) {
    const double beat = 60.0 / kLoadingBpm;
    const double chords[4][3] = {{65, 69, 72}, {62, 65, 69}, {58, 62, 65}, {60, 64, 67}};
    const double bass[4] = {41, 38, 46, 36};
    for (int bar = 0; bar < kLoadingBars; ++bar) {
        const int c = bar % 4;
        const double t = bar * 3 * beat;
        AddTone(b, {.start = t,
                    .length = 3 * beat,
                    .freq = Midi(bass[c]),
                    .amp = 0.26,
                    .attack = 0.02,
                    .decay = 1.0,
                    .release = 0.3});
        for (int hit = 1; hit <= 2; ++hit)
            for (double n : chords[c])
                AddTone(b, {.start = t + hit * beat,
                            .length = 0.8 * beat,
                            .freq = Midi(n),
                            .amp = 0.05,
                            .shape = Shape::Triangle,
                            .attack = 0.03,
                            .decay = 0.35,
                            .release = 0.15,
                            .pan = -0.25});
    }
    // Melody: (pitch, beats), 24 beats per half; the second half answers the first.
    const double melody[][2] = {{81, 2}, {84, 1}, {81, 2}, {77, 1}, {74, 2}, {77, 1}, {81, 3},
                                {82, 2}, {81, 1}, {79, 2}, {77, 1}, {76, 3}, {79, 3}, {81, 2},
                                {84, 1}, {86, 2}, {84, 1}, {82, 2}, {81, 1}, {77, 3}, {74, 1},
                                {77, 1}, {82, 1}, {81, 2}, {79, 1}, {79, 3}};
    double at = 0;
    for (const auto& [pitch, beats] : melody) {
        AddTone(b, {.start = at * beat,
                    .length = beats * beat + 0.25,
                    .freq = Midi(pitch),
                    .amp = 0.18,
                    .shape = Shape::Bell,
                    .attack = 0.004,
                    .decay = 0.45,
                    .release = 0.2,
                    .pan = 0.2});
        at += beats;
    }
}

// ---- output -------------------------------------------------------------------------------------

void Put(std::vector<char>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

int16_t Quantise(float v) {
    return static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767));
}

// One channel when `stereo` is false (the left one; the caller checked they are the same).
std::vector<char> EncodeWav(const Buffer& b, bool stereo) {
    const uint32_t channels = stereo ? 2 : 1;
    const auto dataBytes = static_cast<uint32_t>(b.Frames() * channels * 2);
    std::vector<char> out;
    out.reserve(44 + dataBytes);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    Put(out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put(out, 16, 4);
    Put(out, 1, 2);  // PCM
    Put(out, channels, 2);
    Put(out, kRate, 4);
    Put(out, kRate * channels * 2, 4);
    Put(out, channels * 2, 2);
    Put(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put(out, dataBytes, 4);
    for (size_t i = 0; i < b.Frames(); ++i) {
        Put(out, static_cast<uint16_t>(Quantise(b.left[i])), 2);
        if (stereo) Put(out, static_cast<uint16_t>(Quantise(b.right[i])), 2);
    }
    return out;
}

// A clip kept as one channel must have the same samples on both: a voice placed to one side
// would be lost.
bool SameOnBothSides(const Buffer& b) {
    for (size_t i = 0; i < b.Frames(); ++i)
        if (Quantise(b.left[i]) != Quantise(b.right[i])) return false;
    return true;
}

// Writes next to the target and renames, so a failed run never leaves half a file behind.
bool WriteFile(const fs::path& file, const std::vector<char>& bytes) {
    const fs::path temporary = file.string() + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "rubout-synth: cannot write %s\n", temporary.c_str());
            return false;
        }
    }
    std::error_code error;
    fs::rename(temporary, file, error);
    if (error) {
        std::fprintf(stderr, "rubout-synth: cannot rename %s to %s: %s\n", temporary.c_str(),
                     file.c_str(), error.message().c_str());
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

using Generator = void (*)(Buffer&);

struct Recipe {
    Generator make;
    double peak;  // loudness of the finished clip
};

Recipe RecipeFor(const std::string& name) {
    if (name == "win") return {Win, 0.7};
    if (name == "win2") return {Win2, 0.6};
    if (name == "fail") return {Fail, 0.55};
    if (name == "ui_click") return {UiClick, 0.4};
    if (name == "step_won") return {StepWon, 0.6};
    if (name == "next_level") return {NextLevel, 0.5};
    if (name == "music") return {Music, 0.5};
    if (name == "drawing") return {Drawing, 0.3};
    if (name == "Audio/bgm") return {LoadingWaltz, 0.45};
    return {nullptr, 0};
}

}  // namespace
}  // namespace synth

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc != 2) {
        std::fprintf(
            stderr, "usage: rubout-synth OUTPUT_FOLDER  (writes the game's sounds as WAV files)\n");
        return 2;
    }
    const fs::path folder = argv[1];
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "rubout-synth: cannot create %s: %s\n", folder.c_str(),
                     error.message().c_str());
        return 1;
    }
    auto make = [](const synth::ClipSpec& spec, const fs::path& file) {
        const synth::Recipe recipe = synth::RecipeFor(spec.name);
        if (!recipe.make) {
            std::fprintf(stderr, "rubout-synth: no recipe for the clip '%s'\n", spec.name);
            return false;
        }
        std::error_code made;
        fs::create_directories(file.parent_path(), made);
        if (made) {
            std::fprintf(stderr, "rubout-synth: cannot create %s: %s\n", file.parent_path().c_str(),
                         made.message().c_str());
            return false;
        }
        synth::Buffer buffer(spec);
        recipe.make(buffer);
        synth::Finish(buffer, recipe.peak);
        if (!spec.stereo && !synth::SameOnBothSides(buffer)) {
            std::fprintf(stderr,
                         "rubout-synth: the clip '%s' is kept as one channel but its voices are "
                         "not all in the middle\n",
                         spec.name);
            return false;
        }
        return synth::WriteFile(file, synth::EncodeWav(buffer, spec.stereo));
    };
    for (const synth::ClipSpec& spec : synth::kClips)
        if (!make(spec, folder / (std::string(spec.name) + ".wav"))) return 1;
    // Built-in resources live in resources/ beside the audio folder (the generated asset root).
    const fs::path resources = folder.parent_path() / "resources";
    for (const synth::ClipSpec& spec : synth::kResourceClips)
        if (!make(spec, resources / (std::string(spec.name) + ".wav"))) return 1;
    return 0;
}
