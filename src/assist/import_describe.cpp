/*
 * Turns an imported song into plain text for a language model. describe_import_parts writes a
 * header with tempo, length and part count, then has part_line judge each listed part from its
 * notes: instrument, register, texture, density and voices. build_genre_prompt puts the genre
 * question after that text. The bar count is worked out once for the song and passed down, and it
 * must be at least 1 because the density divides by it.
 */
#include "assist/import_describe.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "assist/import_reply.h"
#include "assist/polyphony.h"
#include "assist/word_match.h"
#include "music/gm_names.h"
#include "seqhelp/pitch_steps.h"

namespace tovu::assist {

namespace {

// The plugin name is lower-cased before the search but the needles are not, so a needle has to be
// written in lower case to match.
struct PluginRow {
    std::initializer_list<std::string_view> needles;
    std::string_view description;
};

// Tested in order; short needles ("ep") sit late so longer ones win first.
const PluginRow kPluginRows[] = {
    {{"sytrus", "harmor", "morphine", "toxic biohazard", "poizone", "sawer", "autogun"},
     " (an FM / additive synth: leads, pads and basses; Razuv is the closest)"},
    {{"3x osc", "3xosc", "fruity 3"}, " (a plain oscillator: simple saw, square or sine voices; Tovu Rodiv E is the closest)"},
    {{"fpc", "drumaxx", "fruity kick", "kick", "drum", "slicex", "grosbeat", "gross beat"},
     " (a drum machine or beat slicer: drums)"},
    {{"sakura", "vocodex", "vocoder", "voice"}, " (a vocal or vocoder sound: Tovu Voice)"},
    {{"directwave", "sampler", "soundfont", "sf2"}, " (plays samples or soundfonts: acoustic instruments, use General MIDI)"},
    {{"flex"}, " (a preset-based synth: leads, plucks and pads of every kind)"},
    {{"minisynth", "fruity dx10", "dx10", "dream", "plucked", "ogun", "wasp"}, " (a simple synth or FM keys / pluck)"},
    {{"piano", "ep", "keys"}, " (keyboards)"},
    {{"bass", "boobass", "transistor"}, " (a bass instrument)"},
    {{"growl", "reese", "wobble"}, " (a growling bass: Tovu Zarad)"},
    {{"string", "orchestra"}, " (strings)"},
    {{"brass", "trumpet"}, " (brass)"},
    {{"guitar"}, " (guitar)"},
    {{"pad", "ambient"}, " (a pad)"},
};

// snprintf cuts the text to the buffer and ends it with a null, so a huge value is shortened
// rather than written past the end.
std::string fixed_digits(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

std::vector<std::pair<double, double>> spans_of(const ImportPart& p) {
    std::vector<std::pair<double, double>> s;
    s.reserve(p.notes.size());
    for (const ImportNote& n : p.notes) s.emplace_back(n.start, n.length);
    return s;
}

// The tests run from special to general: audio placements, then a sample slot, then a program or
// drums. A part with both audio placements and notes is described as audio alone. n is printed as
// given, so the first part is Part 0.
std::string part_line(std::size_t n, const ImportPart& p, double bars) {
    std::string head = "Part " + std::to_string(n) + ": \"" + p.name + "\" - ";
    if (p.audio_placements > 0)
        return head + "audio samples (" + std::to_string(p.audio_placements) + " placements); no instrument is needed";

    std::vector<unsigned> keys;
    keys.reserve(p.notes.size());
    for (const ImportNote& note : p.notes) keys.push_back(note.key);
    std::sort(keys.begin(), keys.end());
    // With no notes both ends fall back to key 0, so a sample slot without notes still gets a
    // range, C-1-C-1.
    const unsigned low = keys.empty() ? 0 : keys.front();
    const unsigned high = keys.empty() ? 0 : keys.back();
    const std::string count = std::to_string(p.notes.size());
    const std::string range = note_name(low) + "-" + note_name(high);

    if (p.sample_slot) {
        const char* kind = p.drum_sample
                               ? "a drum / percussion sample (its own sample, played at different pitches for variety)"
                               : "a sampled instrument";
        return head + kind + ", " + count + " notes, range " + range;
    }

    std::string instrument;
    if (p.has_program) {
        std::string plugin;
        if (!p.source.empty()) plugin = " played by the FL Studio plugin \"" + p.source + "\"" + std::string(describe_source_plugin(p.source));
        // The stored program counts from 0 and the text from 1, so program 0 reads as GM program
        // 1. The mask keeps the name index within 0..127.
        instrument = "GM program " + std::to_string(p.program + 1u) + " \"" +
                     std::string(music::gm_program_names()[p.program & 127u]) + "\"" + plugin;
    } else {
        instrument = "drums (General MIDI percussion)";
    }
    // The code below takes a median and divides by the note count, so a part without notes has to
    // leave here.
    if (keys.empty()) return head + instrument + ", no notes";

    // With an even count this is the upper of the two middle keys: 36, 40, 43, 48 gives 43, the
    // bass register.
    const unsigned median = keys[keys.size() / 2];
    const char* reg = median < 45 ? "bass register" : median < 55 ? "low register" : median < 67 ? "middle register"
                                                   : median < 79 ? "high register" : "very high register";
    const auto spans = spans_of(p);
    const NoteOverlap ov = note_overlap_stats(spans);
    // Fewer than two notes at once means single notes. Otherwise the mean overlap at note starts
    // separates real chords from a line whose notes now and then run into each other.
    std::string texture = ov.largest < 2 ? "single notes"
                          : ov.mean_at_start >= 2.5f ? "chords of up to " + std::to_string(ov.largest) + " notes"
                                                     : "a few overlapping notes";
    double total_length = 0, total_velocity = 0;
    for (const ImportNote& note : p.notes) {
        total_length += note.length;
        total_velocity += note.velocity;
    }
    const double count_d = static_cast<double>(p.notes.size());
    std::string length_phrase;
    // Drums get no remark on length, nor does a mean between 0.3 and 3.0.
    if (p.has_program) {
        const double mean = total_length / count_d;
        if (mean < 0.3) length_phrase = ", staccato";
        else if (mean > 3.0) length_phrase = ", long sustained notes";
    }
    // The average runs over the whole song, not the bars where the part plays: 64 notes packed
    // into 4 bars of a 32-bar song give 2 per bar, which reads as sparse.
    const double per_bar = count_d / bars;
    const char* density = per_bar > 12 ? "very busy" : per_bar > 5 ? "busy" : "sparse";
    const std::string voices = p.has_program ? voice_mode_description(analyse_polyphony(spans)) : "drums";
    return head + instrument + ", " + reg + ", " + texture + length_phrase + ", " + density + " (" + count + " notes, range " +
           range + "), avg velocity " + fixed_digits(total_velocity / count_d, 2) + ", voices: " + voices;
}

}  // namespace

std::string note_name(unsigned key) {
    // The octave is computed as a signed int, so keys below 12 give -1 instead of wrapping round.
    // Key 61 is pitch class 1 in octave 61 / 12 - 1 = 4.
    return std::string(seqhelp::pitch_class_name(static_cast<std::uint8_t>(key % 12))) +
           std::to_string(static_cast<int>(key / 12) - 1);
}

// The first row with a matching needle wins, whatever later rows would say. The result views the
// static table, not the local lower-cased copy, so it stays valid after the return.
std::string_view describe_source_plugin(std::string_view plugin) {
    const std::string low = lower(plugin);
    for (const PluginRow& row : kPluginRows)
        for (std::string_view needle : row.needles)
            if (contains(low, needle)) return row.description;
    return {};
}

std::string describe_import_parts(std::string_view file_name, const ImportSong& song) {
    // Four beats make a bar and a started bar counts in full: 33 beats give 9 bars.
    double bars = std::ceil(song.length * 0.25);
    if (!(bars >= 1)) bars = 1;  // also a NaN length
    // A tempo the file cannot really hold reads as missing.
    const std::string tempo = song.tempo && std::isfinite(*song.tempo) ? fixed_digits(*song.tempo, 0) : "unknown";
    std::string out = "File: " + std::string(file_name) + "\nTempo: " + tempo + " BPM, length " + shortest_decimal(bars) +
                      " bars, " + std::to_string(song.parts.size()) + " parts.\n";
    // The header states the full number of parts even when the list stops at 40.
    const std::size_t listed = std::min<std::size_t>(song.parts.size(), 40);
    for (std::size_t n = 0; n < listed; ++n) {
        out += part_line(n, song.parts[n], bars);
        out += '\n';
    }
    return out;
}

std::string build_genre_prompt(std::string_view file_name, const ImportSong& song) {
    // The description already ends in a line break, so the one added here leaves an empty line
    // before the question.
    return describe_import_parts(file_name, song) + "\nGenres to choose from: " + import_genres_text() +
           ".\nWhat genre is this song? Answer with the genre only, as JSON like {\"genre\": \"house\"}.";
}

}  // namespace tovu::assist
