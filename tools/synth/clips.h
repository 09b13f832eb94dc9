// The game's synthesised sounds: which clips the build makes, how long each is and whether it is
// meant to loop. Shared by the synthesiser (tools/synth) and the tests that check its output.
// The synthesiser writes every clip as audio/<name>.wav, the built-in resources (kResourceClips)
// as resources/<path>.wav beside that folder; the build encodes the ones marked `ogg` as OGG
// Vorbis (<name>.ogg) into the asset root and would copy any other there as it is (today every
// clip ships as OGG: the effects too, at a fifteenth of their WAV size).
#pragma once

#include <array>

namespace synth {

inline constexpr int kRate = 48000;  // frames per second, the mixer's rate

struct ClipSpec {
    const char* name;  // file name without extension ("win" -> audio/win.wav)
    double seconds;    // exact length of the clip
    bool loops;        // made to repeat seamlessly (its last sample leads into its first)
    bool ogg;          // shipped as OGG Vorbis; else as the synthesised WAV
    bool stereo;       // has voices placed left or right; else written (and kept) as one channel

    const char* Extension() const { return ogg ? ".ogg" : ".wav"; }
};

// Background tune: 90 beats a minute, 12 bars of 4 beats (C, Am, F, G three times) = 32 s.
inline constexpr double kMusicBpm = 90;
inline constexpr int kMusicBars = 12;

inline constexpr std::array<ClipSpec, 8> kClips{{
    {"win", 1.4, false, true, true},          // happy rising arpeggio ending on a held chord
    {"win2", 1.8, false, true, true},         // gentle major chord, softly swelling
    {"fail", 0.5, false, true, false},        // short descending blip
    {"ui_click", 0.06, false, true, false},   // soft tick
    {"step_won", 0.7, false, true, true},     // bright two-note chime
    {"next_level", 0.8, false, true, false},  // whoosh up
    {"music", kMusicBars * 4 * 60.0 / kMusicBpm, true, true, true},  // calm looping tune, 32 s
    {"drawing", 2.0, true, true, false},  // soft scratch of filtered noise
}};

// The loading scene's tune: a music-box waltz in F major, 96 beats a minute, 8 bars of 3 beats
// (F, Dm, Bb, C twice) = 15 s; unrelated to the game's tune, so the two never sound alike.
inline constexpr double kLoadingBpm = 96;
inline constexpr int kLoadingBars = 8;

// Built-in resources, by their path under resources/ (the engine's Resources::Load path).
inline constexpr std::array<ClipSpec, 1> kResourceClips{{
    // gentle looping waltz, 15 s
    {"Audio/bgm", kLoadingBars * 3 * 60.0 / kLoadingBpm, true, true, true},
}};

}  // namespace synth
