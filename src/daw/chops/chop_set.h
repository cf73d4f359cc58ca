// A sung vocal cut into chops: short slices of the audio, each with its pitch,
// loudness and weight, grouped into words and phrases, with one phrase marked
// as the hook. Every chop tool (the chop commands, the arrangement, the edits,
// the chop kit, the medley) reads this record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovu::daw::chops {

// One slice. Frames index interleaved stereo audio (one left/right pair).
struct Chop {
    std::string text;            // the sung syllable, letters and apostrophes, lower case; empty for plain audio
    std::size_t word = 0;        // index of its word in ChopSet::words
    std::size_t word_pos = 0;    // position inside the word
    std::size_t word_len = 1;    // chops in the word
    double start_beat = 0;       // on the song's beat axis
    double len_beats = 0;
    std::uint32_t voiced = 0;    // 1 when a pitch was found
    float pitch = 0;             // fractional MIDI key; meaningful only when voiced
    std::uint32_t start_frame = 0;
    std::uint32_t end_frame = 0;  // exclusive
    float loudness = 0;          // mean 5 ms envelope over the slice
    float score = 0;             // weight 0..1.5
    std::uint8_t key = 60;       // the key the chop stands for
};

struct ChopPhrase {
    std::size_t first = 0;  // first chop
    std::size_t end = 0;    // one past the last chop
    double start_beat = 0;
    double end_beat = 0;
};

// A time-reversed copy of a hook-word chop, appended behind the vocal.
struct ReversedChop {
    std::size_t chop = 0;
    std::uint32_t voiced = 0;
    float pitch = 0;
    std::uint32_t start_frame = 0;  // where the copy sits in the extended audio
    std::uint32_t end_frame = 0;
    float loudness = 0;
};

struct ChopSet {
    std::optional<std::size_t> hook_phrase;
    std::optional<std::size_t> hook_word;
    std::vector<Chop> chops;
    std::vector<ChopPhrase> phrases;
    std::vector<std::pair<std::size_t, std::size_t>> words;  // [first chop, one past the last)
    std::vector<std::string> word_texts;
    std::vector<ReversedChop> reversed;
    std::vector<float> clarity;  // per chop 0..1; a chop without an entry counts as 1
    double tempo = 120;
    std::uint32_t sample_rate = 0;
};

// A chop's clarity, 1 when it has no entry.
float chop_clarity_of(const ChopSet& set, std::size_t chop);

// A slice measured by the caller.
struct ChopSlice {
    std::uint32_t voiced = 0;
    float pitch = 0;
    std::uint32_t start_frame = 0;
    std::uint32_t end_frame = 0;
    float loudness = 0;
};

// One sung note of a MIDI part laid over the audio.
struct ChopSyllable {
    std::string text;  // the note's lyric as written (leading space marks a word, "~" a melisma)
    double start_beat = 0;
    double len_beats = 0;
    double start_s = 0;  // on the audio's time axis
    double end_s = 0;
    std::uint8_t key = 60;
};

struct SyllableCutOptions {
    double lead_in_ms = 0;  // moved back from each syllable start
    bool snap = false;      // move boundaries to quiet points of the audio
};

// Beat ranges of the song's chorus sections.
using BeatSpans = std::vector<std::pair<double, double>>;

}  // namespace tovu::daw::chops
