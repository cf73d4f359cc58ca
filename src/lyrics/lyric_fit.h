// Fitting lyric syllables onto the notes of a melody: notes starting
// together form one group singing one syllable, short grace notes only hold
// the vowel, lines are matched to spans of groups by dynamic programming
// over rhythm and syllable counts, and each line's syllables are spread
// over its groups (several on long notes, or a melisma when too few).
#pragma once

#include "lyrics/sung_syllables.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovu::lyrics {

struct LyricNote {
    double start = 0.0;  // beats
    double len = 0.0;    // beats
    std::uint8_t key = 60;
};

struct NoteGroup {
    std::vector<std::size_t> members;  // indices into the LyricNote list
    double start = 0.0;
    double len = 0.0;
    double end = 0.0;
    std::size_t top = 0;  // index of the member with the highest key
};

enum class LyricFitMode : std::uint8_t { Auto = 0, Even = 1, Strict = 2 };

struct LyricFitOptions {
    double ornament_len = 0.3;
    double phrase_rest = 1.0;
    LyricLanguage language = LyricLanguage::Auto;
    LyricFitMode mode = LyricFitMode::Auto;
    bool cycle = false;
    bool top = false;
    bool shape = false;
};

struct LyricFitResult {
    std::vector<std::string> lyrics;  // one per note; "" continues, "~" holds
    std::size_t syllables = 0;
    std::size_t lines = 0;
    std::size_t groups = 0;
    std::size_t phrases = 0;
    std::size_t chord_groups = 0;
    std::size_t sung_groups = 0;
};

// "fit:mode:cycle:ornament:top:rest:language"; nothing when the first field
// is not exactly "fit".
std::optional<LyricFitOptions> parse_fit_mode(std::string_view text);

LyricFitResult fit_lyrics_phonemes(const std::vector<LyricNote>& notes, std::string_view lyric_text,
                                   const LyricFitOptions& opt);
LyricFitResult fit_lyrics_to_notes(const std::vector<LyricNote>& notes, std::string_view lyric_text,
                                   const LyricFitOptions& opt);
LyricFitResult fit_lyrics(const std::vector<LyricNote>& notes, const std::vector<std::vector<std::string>>& lines,
                          const LyricFitOptions& opt);

std::vector<NoteGroup> group_note_onsets(const std::vector<LyricNote>& notes);

// What an alignment cost: the most cells of lines by positions it held at
// once, and the spans it weighed.
struct AlignWork {
    std::size_t largest_table = 0;
    std::size_t line_costs = 0;
};

// One span [a, b) of sung positions per line, or nothing when no split
// exists. Lines and positions of common size are aligned whole; a sheet
// far past them (a whole book on one section) in pieces of lines, each on
// the positions its share of the syllables reaches, so the work grows with
// the text and not with its square.
std::optional<std::vector<std::pair<std::size_t, std::size_t>>> align_lines_to_groups(
    const std::vector<NoteGroup>& groups, const std::vector<std::size_t>& sung,
    const std::vector<std::size_t>& counts, AlignWork* work = nullptr);

// For each listed group: nothing, or a non-empty list of syllable texts.
std::vector<std::optional<std::vector<std::string>>> assign_line_syllables(
    const std::vector<NoteGroup>& groups, const std::vector<std::size_t>& list,
    const std::vector<std::string>& syllables, LyricFitMode mode, bool cycle);

// How natural a start of a line or syllable on group g is, after `prev`
// (none for the first group): the grid weight of its start, a rest before
// it, the length of the group before and its own length.
double phrase_start_score(const NoteGroup& g, const NoteGroup* prev);

// Writes the text into the lyric of every member; with `top`, only the top
// member gets it and the others get "".
void assign_group_lyric(bool top, std::vector<std::string>& lyrics, const NoteGroup& group, const std::string& text);

}  // namespace tovu::lyrics
