// Sound clips: WAV and OGG Vorbis decode into 48 kHz 16-bit samples (one channel for a mono
// source), long OGG clips stream to the same samples as a whole decode, bad files are refused with
// a message naming the file and the fault (and a fault met only while streaming silences the rest
// of the clip, logged once), and clips load through the asset database by "clip:path" fields and
// Resources::Load. Fixtures are written by the tests themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>

#include "engine/assets/asset_database.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_mixer.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/engine_types.h"
#include "tests/support/scratch_dir.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// ---- fixture writers ----------------------------------------------------------------------------

void Put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
void PutTag(std::vector<uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(tag[i]));
}

struct WavSpec {
    int channels = 1;
    uint32_t rate = 48000;
    int bits = 16;
    bool floating = false;
    bool extensible = false;
    bool oddChunk = true;  // an unknown odd-sized chunk before "fmt " (oggenc cannot read it)
};

// A WAV of `samples` (interleaved, -1..1) in the given format.
std::vector<uint8_t> MakeWav(const WavSpec& s, const std::vector<float>& samples) {
    std::vector<uint8_t> data;
    for (float v : samples) {
        if (s.floating) {
            uint32_t u;
            std::memcpy(&u, &v, 4);
            Put32(data, u);
        } else if (s.bits == 8) {
            data.push_back(static_cast<uint8_t>(std::lround(v * 127.0f) + 128));
        } else {
            const double scale = std::ldexp(1.0, s.bits - 1) - 1;
            auto q = static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * scale)));
            for (int i = 0; i < s.bits / 8; ++i) data.push_back(static_cast<uint8_t>(q >> (8 * i)));
        }
    }
    std::vector<uint8_t> fmt;
    const uint16_t tag = s.floating ? 3 : 1;
    Put16(fmt, s.extensible ? 0xFFFE : tag);
    Put16(fmt, static_cast<uint32_t>(s.channels));
    Put32(fmt, s.rate);
    Put32(fmt, s.rate * static_cast<uint32_t>(s.channels * s.bits / 8));
    Put16(fmt, static_cast<uint32_t>(s.channels * s.bits / 8));
    Put16(fmt, static_cast<uint32_t>(s.bits));
    if (s.extensible) {
        Put16(fmt, 22);
        Put16(fmt, static_cast<uint32_t>(s.bits));
        Put32(fmt, 0);
        Put16(fmt, tag);  // the sub-format GUID starts with the real tag
        for (int i = 0; i < 14; ++i) fmt.push_back(0);
    }
    std::vector<uint8_t> b;
    PutTag(b, "RIFF");
    Put32(b, 0);  // patched below
    PutTag(b, "WAVE");
    if (s.oddChunk) {  // a chunk we do not know: skipped, with its padding byte
        PutTag(b, "LIST");
        Put32(b, 3);
        b.insert(b.end(), {'a', 'b', 'c', 0});
    }
    PutTag(b, "fmt ");
    Put32(b, static_cast<uint32_t>(fmt.size()));
    b.insert(b.end(), fmt.begin(), fmt.end());
    PutTag(b, "data");
    Put32(b, static_cast<uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    uint32_t riff = static_cast<uint32_t>(b.size() - 8);
    std::memcpy(b.data() + 4, &riff, 4);  // little-endian hosts only, like the rest of the tests
    return b;
}

void WriteFile(const fs::path& file, const std::vector<uint8_t>& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::vector<float> Sine(int frames, int channels, double rate, double hz, float amplitude) {
    std::vector<float> out;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            out.push_back(amplitude *
                          static_cast<float>(std::sin(2 * std::numbers::pi * hz * f / rate)) *
                          (c == 0 ? 1.0f : -1.0f));
    return out;
}

std::vector<uint8_t> BytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

void AppendBytes(std::vector<uint8_t>& to, const std::vector<uint8_t>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

class AudioClipTest : public ::testing::Test {
  protected:
    // An OGG Vorbis file of a 440 Hz tone, encoded by oggenc (vorbis-tools, tools/packages.txt)
    // from a WAV we write. Each file gets a stream serial number of its own, as the links of a
    // real chain have: oggenc's own choice comes from the clock, so two files made in the same
    // second would share one and a chain of them would not be a chain.
    std::vector<uint8_t> EncodeOgg(const std::string& name, uint32_t rate, double seconds,
                                   int channels = 1) {
        const fs::path wav = root_ / (name + ".wav"), ogg = root_ / (name + ".ogg");
        const int frames = static_cast<int>(rate * seconds);
        WriteFile(wav, MakeWav({channels, rate, 16, false, false, false},
                               Sine(frames, channels, rate, 440, 0.5f)));
        const std::string command = "oggenc --quiet -q 2 --serial " + std::to_string(++serial_) +
                                    " -o '" + ogg.string() + "' '" + wav.string() + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return BytesOf(ogg);
    }

    engine::testsupport::ScratchDir root_{"audio"};
    int serial_ = 0;
};

// ---- WAV ----------------------------------------------------------------------------------------

// Half a step of the 16 bits a clip keeps: the most storing a sample can move it.
constexpr float kHalfStep = 0.5f / 32768;

TEST_F(AudioClipTest, WavFormatsDecodeTo16BitsAtTheMixerRate) {
    struct Case {
        const char* label;
        WavSpec spec;
        float tolerance;
    };
    const Case cases[] = {
        {"8-bit mono", {1, 48000, 8}, 1.0f / 100},
        {"16-bit stereo", {2, 48000, 16}, 1.0f / 30000},
        {"24-bit stereo", {2, 48000, 24}, 1e-6f},
        {"32-bit PCM mono", {1, 48000, 32}, 1e-6f},
        {"float stereo", {2, 48000, 32, true}, 0},
        {"extensible 16-bit stereo", {2, 48000, 16, false, true}, 1.0f / 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::vector<float> in = Sine(480, c.spec.channels, 48000, 1000, 0.5f);
        auto clip = AudioClip::Decode("tone", MakeWav(c.spec, in), "tone.wav");
        ASSERT_EQ(clip->samples(), 480u);
        EXPECT_DOUBLE_EQ(clip->length(), 0.01);
        EXPECT_EQ(clip->name(), "tone");
        EXPECT_EQ(clip->channels(), c.spec.channels == 1 ? 1 : 2) << "mono stays one channel";
        EXPECT_EQ(clip->Pcm().size(), 480u * static_cast<size_t>(clip->channels()));
        const std::vector<float> stereo = clip->ToStereo();
        for (size_t f = 0; f < 480; f += 37) {
            const float left = in[f * static_cast<size_t>(c.spec.channels)];
            const float right = c.spec.channels == 1 ? left : in[f * 2 + 1];
            EXPECT_NEAR(stereo[f * 2], left, c.tolerance + kHalfStep) << "left of frame " << f;
            EXPECT_NEAR(stereo[f * 2 + 1], right, c.tolerance + kHalfStep)
                << "right of frame " << f;
        }
    }
}

TEST_F(AudioClipTest, OtherSampleRatesAreResampledTo48kHz) {
    // A slow ramp at 24 kHz: twice the frames at 48 kHz, the in-between frames interpolated.
    std::vector<float> ramp;
    ramp.reserve(240);
    for (int i = 0; i < 240; ++i) ramp.push_back(static_cast<float>(i) / 480.0f);
    auto clip = AudioClip::Decode("ramp", MakeWav({1, 24000, 32, true}, ramp), "ramp.wav");
    EXPECT_EQ(clip->samples(), 480u);
    EXPECT_NEAR(clip->length(), 0.01, 1e-9);
    ASSERT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->Pcm()[100], std::lround(50.0 / 480 * 32768));
    EXPECT_EQ(clip->Pcm()[101], std::lround(50.5 / 480 * 32768)) << "linear between source frames";
}

TEST_F(AudioClipTest, BrokenWavFilesAreRefusedNamingTheFault) {
    const std::vector<uint8_t> good = MakeWav({1, 48000, 16}, Sine(10, 1, 48000, 1000, 0.5f));
    auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> b = good;
        for (size_t i = 0; i < bytes.size(); ++i) b.at(at + i) = bytes[i];
        return b;
    };
    // Offsets in `good`: RIFF header 12, LIST chunk 12 (8 + 4 padded), "fmt " chunk at 24.
    const size_t fmtBody = 32, dataHeader = 48;
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    const Case cases[] = {
        {"not a sound", {'h', 'e', 'l', 'l', 'o', '!'}, "not a sound file"},
        {"RIFF but not WAVE", patched(8, {'A', 'V', 'I', ' '}), "not a WAV file"},
        {"ADPCM", patched(fmtBody, {2, 0}), "sample format 2 is not supported"},
        {"12 bits", patched(fmtBody + 14, {12, 0}), "12 bits per sample"},
        {"no channels", patched(fmtBody + 2, {0, 0}), "0 channels"},
        {"rate 0", patched(fmtBody + 4, {0, 0, 0, 0}), "sample rate 0 Hz"},
        {"wrong block size", patched(fmtBody + 12, {3, 0}), "block size 3"},
        {"data overruns", patched(dataHeader + 4, {0xFF, 0xFF, 0, 0}), "claims 65535 bytes"},
        {"no data", std::vector<uint8_t>(good.begin(), good.begin() + dataHeader),
         "no 'data' chunk"},
        {"data before fmt", patched(24, {'d', 'a', 't', 'a'}), "before its 'fmt '"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        try {
            AudioClip::Decode("x", c.bytes, "sounds/x.wav");
            ADD_FAILURE() << "expected a LoadError";
        } catch (const LoadError& e) {
            EXPECT_EQ(e.File(), "sounds/x.wav");
            EXPECT_NE(e.Problem().find(c.message), std::string::npos) << e.what();
        }
    }
}

// ---- OGG Vorbis ---------------------------------------------------------------------------------

TEST_F(AudioClipTest, OggVorbisDecodesToTheSameSoundAsItsSource) {
    // oggenc (vorbis-tools, in tools/packages.txt) encodes a WAV we write; we decode the result.
    const fs::path wav = root_ / "tone.wav", ogg = root_ / "tone.ogg";
    const std::vector<float> tone = Sine(22050, 2, 44100, 440, 0.5f);  // 0.5 s at 44.1 kHz
    WriteFile(wav, MakeWav({2, 44100, 16, false, false, false}, tone));
    const std::string command =
        "oggenc --quiet -q 4 -o '" + ogg.string() + "' '" + wav.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0)
        << "oggenc is needed (tools/packages.txt): " << command;

    auto clip = AudioClip::LoadFile(ogg);
    EXPECT_EQ(clip->name(), "tone");
    EXPECT_NEAR(clip->length(), 0.5, 0.001);
    EXPECT_NEAR(static_cast<double>(clip->samples()), 24000, 48);
    // Lossy, so compare the signal: correlation with the source tone at 48 kHz.
    double dot = 0, energy = 0, sourceEnergy = 0;
    const std::vector<float> d = clip->ToStereo();
    for (size_t f = 2000; f < 22000; ++f) {
        const double expected =
            0.5 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(f) / 48000);
        dot += d[f * 2] * expected - d[f * 2 + 1] * expected;
        energy += d[f * 2] * d[f * 2] + d[f * 2 + 1] * d[f * 2 + 1];
        sourceEnergy += 2 * expected * expected;
    }
    EXPECT_GT(dot / std::sqrt(energy * sourceEnergy), 0.98)
        << "the decoded tone matches its source";
}

// The decoder reads a chain of streams straight through (it never seeks): links of one rate make
// one clip, links of different rates are refused.
TEST_F(AudioClipTest, ChainedOggStreamsDecodeWholeOrAreRefusedForMixedRates) {
    std::vector<uint8_t> first = EncodeOgg("a", 44100, 0.25), second = EncodeOgg("b", 44100, 0.5),
                         slower = EncodeOgg("c", 22050, 0.5);
    std::vector<uint8_t> chain = first;
    chain.insert(chain.end(), second.begin(), second.end());
    EXPECT_NEAR(AudioClip::Decode("chain", chain, "chain.ogg")->length(), 0.75, 0.002);

    std::vector<uint8_t> mixed = first;
    mixed.insert(mixed.end(), slower.begin(), slower.end());
    try {
        AudioClip::Decode("mixed", mixed, "mixed.ogg");
        ADD_FAILURE() << "expected a LoadError";
    } catch (const LoadError& e) {
        EXPECT_NE(e.Problem().find("different sample rates"), std::string::npos) << e.what();
    }
}

TEST_F(AudioClipTest, DamagedOggIsRefused) {
    std::vector<uint8_t> bytes = {'O', 'g', 'g', 'S'};
    bytes.resize(200, 0x5A);
    try {
        AudioClip::Decode("bad", bytes, "bad.ogg");
        ADD_FAILURE() << "expected a LoadError";
    } catch (const LoadError& e) {
        EXPECT_EQ(e.File(), "bad.ogg");
        EXPECT_NE(e.Problem().find("cannot open OGG Vorbis"), std::string::npos) << e.what();
    }
}

// ---- streamed clips -----------------------------------------------------------------------------

// Where each Ogg page of `b` starts.
std::vector<size_t> OggPages(const std::vector<uint8_t>& b) {
    std::vector<size_t> pages;
    for (size_t at = 0; at + 27 <= b.size();) {
        pages.push_back(at);
        size_t size = 27 + b[at + 26];
        for (size_t i = 0; i < b[at + 26]; ++i) size += b[at + 27 + i];
        at += size;
    }
    return pages;
}

// Puts right the checksum of the page at `page` after its bytes were changed.
void FixOggChecksum(std::vector<uint8_t>& b, size_t page) {
    size_t size = 27 + b[page + 26];
    for (size_t i = 0; i < b[page + 26]; ++i) size += b[page + 27 + i];
    std::fill(b.begin() + static_cast<long>(page) + 22, b.begin() + static_cast<long>(page) + 26,
              0);
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= static_cast<uint32_t>(b[page + i]) << 24;
        for (int k = 0; k < 8; ++k) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i) b[page + 22 + i] = static_cast<uint8_t>(crc >> (8 * i));
}

const ClipOptions kStream{.streamLongerThan = 0};
const ClipOptions kWhole{.streamLongerThan = 1e9};

TEST_F(AudioClipTest, StreamedOggHasTheSamplesAndLengthOfAWholeDecode) {
    std::vector<uint8_t> chain = EncodeOgg("first", 48000, 0.3, 2);
    AppendBytes(chain, EncodeOgg("second", 48000, 0.45, 2));
    struct Case {
        const char* label;
        std::vector<uint8_t> bytes;
        bool streams;
    };
    const Case cases[] = {
        {"stereo", EncodeOgg("stereo", 48000, 0.5, 2), true},
        {"mono", EncodeOgg("mono", 48000, 0.5, 1), true},
        {"a chain of two streams", chain, true},
        {"44.1 kHz: resampled whole at load", EncodeOgg("cd", 44100, 0.5, 2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto whole = AudioClip::Decode("w", c.bytes, "w.ogg", kWhole);
        auto streamed = AudioClip::Decode("s", c.bytes, "s.ogg", kStream);
        EXPECT_FALSE(whole->streamed());
        ASSERT_EQ(streamed->streamed(), c.streams);
        EXPECT_EQ(streamed->samples(), whole->samples()) << "the pages tell the decoded length";
        EXPECT_EQ(streamed->channels(), whole->channels());
        if (c.streams) {
            EXPECT_TRUE(streamed->Pcm().empty()) << "nothing decoded at load";
        }
        const std::vector<float> a = whole->ToStereo(), b = streamed->ToStereo();
        ASSERT_EQ(a.size(), b.size());
        const auto differ = std::mismatch(a.begin(), a.end(), b.begin());
        EXPECT_TRUE(differ.first == a.end())
            << "they differ at sample " << differ.first - a.begin();
    }
}

// Mixing a streamed clip sounds exactly as mixing it decoded whole: across the loop's seam at a
// pitch that lands anywhere, after seeking back and forth, and with a one-shot of the same clip
// (its own decoder) over it.
TEST_F(AudioClipTest, StreamedClipsMixExactlyAsDecodedOnes) {
    std::vector<uint8_t> bytes = EncodeOgg("a", 48000, 0.3, 2);
    AppendBytes(bytes, EncodeOgg("b", 48000, 0.4, 2));
    RegisterEngineTypes();
    std::vector<float> heard[2];
    for (int streamed = 0; streamed < 2; ++streamed) {
        World world;
        AudioMixer mixer(world);
        auto clip = AudioClip::Decode("tune", bytes, "tune.ogg", streamed ? kStream : kWhole);
        ASSERT_EQ(clip->streamed(), streamed == 1);
        auto* s = GameObject::Create("Music")->AddComponent<AudioSource>();
        s->clip = clip;
        s->loop = true;
        s->pitch = 1.37f;
        s->Play();
        auto render = [&](size_t frames) {
            std::vector<float> out(frames * 2);
            mixer.Render(out.data(), frames);
            heard[streamed].insert(heard[streamed].end(), out.begin(), out.end());
        };
        render(70000);  // three seams
        s->SetTime(0.1);
        render(5000);
        s->SetTime(0.6);
        s->PlayOneShot(clip, 0.5f);
        render(40000);
        s->pitch = 1;
        render(50000);
    }
    ASSERT_EQ(heard[0].size(), heard[1].size());
    const auto differ = std::mismatch(heard[0].begin(), heard[0].end(), heard[1].begin());
    EXPECT_TRUE(differ.first == heard[0].end())
        << "they differ at output sample " << differ.first - heard[0].begin();
    float loudest = 0;
    for (float v : heard[1]) loudest = std::max(loudest, std::abs(v));
    EXPECT_GT(loudest, 0.3f) << "the tone is heard";
}

// A fault the load cannot see (the second stream of a chain has a damaged setup header, its page
// checksum put right) is met only while the clip plays: the rest of the clip is silent, one error
// names the file, and the loop plays the good part again. Advancing without a device decodes
// nothing, so it meets no fault. Decoded whole, the same file is refused at load.
TEST_F(AudioClipTest, AFaultMetWhileStreamingSilencesTheRestAndIsLoggedOnce) {
    std::vector<uint8_t> bytes = EncodeOgg("a", 48000, 0.5, 1);
    const size_t second = bytes.size();
    AppendBytes(bytes, EncodeOgg("b", 48000, 0.5, 1));
    const std::vector<size_t> pages = OggPages(bytes);
    const size_t setupPage =
        *std::find_if(pages.begin(), pages.end(), [&](size_t p) { return p > second; });
    const uint8_t signature[] = {5, 'v', 'o', 'r', 'b', 'i', 's'};
    auto at = std::search(bytes.begin() + static_cast<long>(setupPage), bytes.end(),
                          std::begin(signature), std::end(signature));
    ASSERT_NE(at, bytes.end());
    *at = 9;  // no such header
    FixOggChecksum(bytes, setupPage);

    EXPECT_THROW(AudioClip::Decode("bad", bytes, "sounds/bad.ogg", kWhole), LoadError);

    auto clip = AudioClip::Decode("bad", bytes, "sounds/bad.ogg", kStream);
    ASSERT_TRUE(clip->streamed());
    EXPECT_NEAR(clip->length(), 1.0, 0.002) << "what the pages say";
    std::vector<std::string> errors;
    const Log::ListenerId listener = Log::AddListener([&](LogLevel level, std::string_view text) {
        if (level == LogLevel::Error) errors.emplace_back(text);
    });
    RegisterEngineTypes();
    World world;
    AudioMixer mixer(world);
    auto* s = GameObject::Create("Music")->AddComponent<AudioSource>();
    s->clip = clip;
    s->loop = true;
    s->Play();
    mixer.Advance(2.5);
    EXPECT_TRUE(errors.empty()) << "advancing decodes nothing: " << errors.front();

    s->SetTime(0);
    auto loudness = [&](size_t frames) {
        std::vector<float> out(frames * 2);
        mixer.Render(out.data(), frames);
        float loudest = 0;
        for (float v : out) loudest = std::max(loudest, std::abs(v));
        return loudest;
    };
    for (int lap = 0; lap < 2; ++lap) {
        SCOPED_TRACE(lap);
        EXPECT_GT(loudness(23000), 0.3f) << "the first stream plays";
        loudness(2000);  // the joint
        EXPECT_EQ(loudness(23000), 0.0f) << "the damaged stream is silent";
        EXPECT_TRUE(s->isPlaying());
        loudness(clip->samples() - 48000);  // to the loop's end
    }
    Log::RemoveListener(listener);
    ASSERT_EQ(errors.size(), 1u) << "logged once, not every lap";
    EXPECT_NE(errors[0].find("sounds/bad.ogg"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("is silent from there"), std::string::npos) << errors[0];
}

// ---- loading through the asset database ---------------------------------------------------------

TEST_F(AudioClipTest, ClipsLoadByPathFromFieldsAndResourcesOnce) {
    WriteFile(root_ / "audio/win.wav", MakeWav({1, 48000, 16}, Sine(4800, 1, 48000, 500, 0.5f)));
    WriteFile(root_ / "resources/Audio/bgm.wav",
              MakeWav({2, 48000, 16}, Sine(480, 2, 48000, 500, 0.5f)));
    const std::string player = R"({"name": "Music", "components": [{"type": "AudioSource",
        "clip": "clip:audio/win", "volume": 0.5, "pitch": 1.5, "loop": true,
        "playOnAwake": false, "mute": true}]})";
    WriteFile(root_ / "prefabs/player.json", {player.begin(), player.end()});
    AssetDatabase db(root_);
    RegisterAudioResources(db);
    RegisterEngineTypes();
    World world;

    auto bgm = Resources::Load<AudioClip>("Audio/bgm");
    EXPECT_EQ(bgm->name(), "bgm");
    EXPECT_EQ(bgm->samples(), 480u);
    EXPECT_EQ(Resources::Load<AudioClip>("Audio/bgm"), bgm) << "a clip loads once";

    GameObject* music = db.LoadTemplate("prefabs/player")->Instantiate();
    auto* source = music->GetComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->clip, nullptr);
    EXPECT_EQ(source->clip->name(), "win");
    EXPECT_DOUBLE_EQ(source->clip->length(), 0.1);
    EXPECT_EQ(source->clip, LoadAudioClip(db, "audio/win")) << "fields share the cached clip";
    EXPECT_FLOAT_EQ(source->volume, 0.5f);
    EXPECT_FLOAT_EQ(source->pitch, 1.5f);
    EXPECT_TRUE(source->loop);
    EXPECT_TRUE(source->mute);
    EXPECT_FALSE(source->isPlaying()) << "playOnAwake was off";
}

TEST_F(AudioClipTest, BadClipReferencesNameTheFieldAndTheProblem) {
    WriteFile(root_ / "audio/broken.wav", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
    AssetDatabase db(root_);
    RegisterEngineTypes();
    const FieldInfo* field = TypeRegistry::Instance().Find("AudioSource")->FindField("clip");
    ASSERT_NE(field, nullptr);
    struct Case {
        nlohmann::json value;
        const char* message;
    };
    const Case cases[] = {
        {"sprite:audio/win", "expected a sound reference \"clip:path\""},
        {42, "expected a sound reference"},
        {"clip:audio/missing",
         "no sound 'audio/missing' (expected audio/missing.ogg or audio/missing.wav)"},
        {"clip:audio/broken", "no 'fmt ' chunk"},
        {"clip:../outside", "not a valid resource path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.dump());
        ReadContext ctx;
        ctx.file = "prefabs/player.json";
        ctx.path = "/components/0/clip";
        ctx.assets = &db;
        try {
            field->check(c.value, ctx);
            ADD_FAILURE() << "expected a LoadError";
        } catch (const LoadError& e) {
            EXPECT_EQ(e.File(), "prefabs/player.json");
            EXPECT_EQ(e.JsonPath(), "/components/0/clip");
            EXPECT_NE(e.Problem().find(c.message), std::string::npos) << e.what();
        }
    }
    ReadContext ctx;
    ctx.assets = &db;
    EXPECT_NO_THROW(field->check(nullptr, ctx)) << "null means no clip";
}

// Without an audio device (here no mixer, then one that opened none) nobody hears the game's
// clips: an OGG clip loaded through the database is streamed, whatever its length, and nothing of
// it is decoded; a WAV is decoded as ever.
TEST_F(AudioClipTest, WithoutADeviceLoadedOggClipsAreNotDecoded) {
    WriteFile(root_ / "audio/tick.ogg", EncodeOgg("tick", 48000, 0.2));
    WriteFile(root_ / "audio/tock.wav", MakeWav({1, 48000, 16}, Sine(480, 1, 48000, 500, 0.5f)));
    for (bool mixer : {false, true}) {
        SCOPED_TRACE(mixer ? "a mixer without a device" : "no mixer");
        AssetDatabase db(root_);
        World world;
        std::unique_ptr<AudioMixer> silent;
        if (mixer) silent = std::make_unique<AudioMixer>(world);
        auto tick = LoadAudioClip(db, "audio/tick");
        EXPECT_TRUE(tick->streamed());
        EXPECT_TRUE(tick->Pcm().empty());
        EXPECT_NEAR(tick->length(), 0.2, 0.001);
        EXPECT_FALSE(LoadAudioClip(db, "audio/tock")->streamed());
    }
}

// A template about to load has the sounds it and the assets it names refer to decoded on workers;
// the loads take them, and a sound that does not decode fails its load as it did undecoded.
TEST_F(AudioClipTest, PrefetchedSoundsAreTakenByTheirLoadsAndFailAsTheLoadWould) {
    WriteFile(root_ / "audio/win.wav", MakeWav({1, 48000, 16}, Sine(4800, 1, 48000, 500, 0.5f)));
    WriteFile(root_ / "audio/broken.wav", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
    const std::string sounds = R"({"type": "Sounds", "win": "clip:audio/win",
        "broken": "clip:audio/broken", "missing": "clip:audio/missing"})";
    WriteFile(root_ / "data/Sounds.json", {sounds.begin(), sounds.end()});
    const std::string prefab =
        R"({"name": "P", "components": [{"type": "X", "s": "asset:Sounds"}]})";
    WriteFile(root_ / "prefabs/p.json", {prefab.begin(), prefab.end()});

    // What the load of the broken file says when nothing was prefetched.
    std::string undecoded;
    {
        AssetDatabase plain(root_);
        try {
            LoadAudioClip(plain, "audio/broken");
        } catch (const LoadError& e) {
            undecoded = e.what();
        }
    }
    ASSERT_NE(undecoded.find("no 'fmt ' chunk"), std::string::npos) << undecoded;

    AssetDatabase db(root_);
    RegisterAudioResources(db);
    db.PrefetchTemplate("prefabs/p");
    EXPECT_EQ(db.PrefetchedResourceCount(), 2u) << "the two files there are, through the asset";
    auto win = LoadAudioClip(db, "audio/win");
    EXPECT_EQ(win->name(), "win");
    EXPECT_EQ(win->samples(), 4800u);
    EXPECT_EQ(LoadAudioClip(db, "audio/win"), win) << "cached as a loaded clip";
    for (const char* attempt : {"decoded on a worker", "decoded by the load"}) {
        SCOPED_TRACE(attempt);
        try {
            LoadAudioClip(db, "audio/broken");
            ADD_FAILURE() << "expected a LoadError";
        } catch (const LoadError& e) {
            EXPECT_EQ(std::string(e.what()), undecoded);
        }
    }
    EXPECT_EQ(db.PrefetchedResourceCount(), 0u);
}

}  // namespace
}  // namespace engine
