/*
 * Decides which key and chords a section uses, and turns typed chords into a progression that fits
 * a key. Sections are sorted into letters: B for choruses, C for breaks and bridges, D for builds,
 * A for the rest. section_key and section_progression derive their answers from these letters, the
 * harmony profile and the seed. Nothing is stored, so a section can be asked about in any order,
 * but its answer depends on the whole section list. Progressions are roman numerals, read relative
 * to the section's key.
 */
#include "song/song_harmony.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "assist/word_match.h"
#include "music/chord_read.h"
#include "music/genre_tables.h"
#include "music/keys.h"
#include "music/roman.h"
#include "song/song_movements.h"
#include "song/song_rng.h"
#include "text/text_case.h"
#include "text/utf8.h"

namespace tovu::song {

namespace {

using SV = std::string_view;
using Chord = std::pair<std::uint8_t, music::ChordQuality>;

// A run of separators such as "->" leaves empty pieces between its characters, and flush drops
// them. A hyphen splits as well, so "C-7" arrives as "C" and "7".
std::vector<std::string> split_chord_text(std::string_view text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    std::size_t piece = 0;
    auto flush = [&](std::size_t end) {
        if (end > piece) out.emplace_back(text.substr(piece, end - piece));
    };
    while (i < text.size()) {
        std::size_t next = i;
        const char32_t cp = text::utf8_decode(text, next);
        // Moves on by at least one byte even if the decoder doesn't, so the loop ends on malformed
        // text.
        const std::size_t len = next > i ? next - i : 1;
        if (text::is_unicode_space(cp) || cp == ',' || cp == '-' || cp == '>' || cp == '|' || cp == U'\u2013') {
            flush(i);
            piece = i + len;
        }
        i += len;
    }
    flush(text.size());
    return out;
}

// Reads a letter name from A to G in upper case, an optional accidental and a suffix. A bass note
// after a slash is ignored: "C/E" reads as C. An unknown suffix rejects the whole name.
std::optional<Chord> read_chord_name(std::string_view tok) {
    if (tok.empty() || tok[0] < 'A' || tok[0] > 'G') return std::nullopt;
    // Semitones above C, indexed from the letter A.
    static constexpr int kRoots[7] = {9, 11, 0, 2, 4, 5, 7};
    int root = kRoots[tok[0] - 'A'];
    tok.remove_prefix(1);
    if (tok.starts_with('#')) root += 1, tok.remove_prefix(1);
    else if (tok.starts_with('b')) root -= 1, tok.remove_prefix(1);
    else if (tok.starts_with("\u266F")) root += 1, tok.remove_prefix(3);
    else if (tok.starts_with("\u266D")) root -= 1, tok.remove_prefix(3);
    if (std::size_t slash = tok.find('/'); slash != std::string_view::npos) tok = tok.substr(0, slash);
    std::string_view suffix = tok;
    // Maps common spellings to the one the quality table is asked for.
    if (suffix == "o" || suffix == "\u00B0") suffix = "dim";
    else if (suffix == "+") suffix = "aug";
    else if (suffix == "min7") suffix = "m7";
    else if (suffix == "M7" || suffix == "Maj7") suffix = "maj7";
    else if (suffix == "\u00F8" || suffix == "\u00F87") suffix = "m7b5";
    else if (suffix == "min") suffix = "m";
    else if (suffix == "sus") suffix = "sus4";
    const auto q = music::chord_quality_code(suffix);
    if (!q) return std::nullopt;
    // Adding 12 keeps a flattened C from going negative: "Cb" gives -1, stored as 11.
    return Chord{static_cast<std::uint8_t>((root + 12) % 12), *q};
}

// Minor also accepts the raised sixth and seventh. In A minor this lets G sharp through, so an E
// major chord counts as fitting.
bool tone_fits(std::uint8_t mode, std::uint8_t tonic, int pc) {
    const int iv = ((pc - tonic) % 12 + 12) % 12;
    if (mode == 1 && (iv == 9 || iv == 11)) return true;
    return music::pitch_class_in_key(music::MusicKey{mode, tonic}, pc);
}

// A chord fits when its tones, counted up from its root, pass tone_fits; one outside tone is
// enough to fail it.
bool chord_fits(std::uint8_t mode, std::uint8_t tonic, const Chord& c) {
    const music::ChordQualityRow& row = music::chord_quality(c.second);
    for (std::uint8_t k = 0; k < row.tone_count; ++k)
        if (!tone_fits(mode, tonic, c.first + row.tones[k])) return false;
    return true;
}

// Decides which outside chords may count as borrowed. Codes 0, 6 and 7 are the major triad,
// dominant seventh and major seventh, as diatonic_chord_quality assigns them.
bool major_type(music::ChordQuality q) { return q == 0 || q == 13 || q == 11 || q == 6 || q == 7 || q == 12 || q == 4 || q == 5; }
// Lets a replacement chord keep the seventh of the chord it stands in for.
bool seventh_type(music::ChordQuality q) { return q >= 6 && q <= 12; }

std::string label_of(const Chord& c, std::uint8_t mode, std::uint8_t tonic) {
    music::ChordSpan span;
    span.root = c.first;
    span.quality = c.second;
    return music::roman_numeral_label(span, mode == 1, tonic);
}

std::string key_text(std::uint8_t mode, std::uint8_t tonic) { return music::format_key_name(music::MusicKey{mode, tonic}); }

// Spreads nearby inputs apart, so that neighbouring seeds or letters don't give neighbouring
// picks. Callers still multiply the state by kStarMultiplier before taking a remainder.
std::uint64_t mix_pick(std::uint64_t x) { return xorshift_step(seeded_state(x * kGolden)); }

// The held and swell tables are indexed with two random bits, so each must keep exactly four
// entries. The build tables are copied into a list and may change size.
const char* const kHeldMajor[] = {"I I I I", "I I IV I", "I bVII I I", "I ii I ii"};
const char* const kHeldMinor[] = {"i i i i", "i i iv i", "i i VII i", "i VI i VI"};
const char* const kSwellMajor[] = {"IV IV V V", "vi vi IV V", "IV iv I V", "ii ii IV V"};
const char* const kSwellMinor[] = {"VI VI VII VII", "iv iv V V", "VI VII VI V", "i iv VI V"};
const char* const kBuildMajor[] = {"IV V", "ii V", "IV I V V", "vi IV V V"};
const char* const kBuildMinor[] = {"iv V", "VI VII", "iv VII", "ii° V"};

// A low spread limits the pick to the front of a list, so the order of the entries there matters.
// With 8 entries and spread 0.4 the factor is 0.61, giving 4.88 and so the first 5. The result
// stays within 1..n, and a NaN spread gives 1.
std::size_t pick_count(std::size_t n, double spread) {
    const double c = std::ceil(static_cast<double>(n) * (0.65 * spread + 0.35));
    return std::clamp<std::size_t>(std::isfinite(c) && c > 0 ? static_cast<std::size_t>(c) : 1, 1, n);
}

// Turns "I V vi IV" into "I V II IV", or puts bII in that place in minor. With fewer than three
// chords the text comes back unchanged.
std::string replace_second_to_last(const std::string& prog, std::uint8_t mode) {
    std::vector<std::string> chords;
    std::size_t i = 0;
    while (i < prog.size()) {
        while (i < prog.size() && prog[i] == ' ') ++i;
        std::size_t b = i;
        while (i < prog.size() && prog[i] != ' ') ++i;
        if (i > b) chords.push_back(prog.substr(b, i - b));
    }
    if (chords.size() < 3) return prog;
    chords[chords.size() - 2] = mode == 1 ? "bII" : "II";
    std::string out;
    for (std::size_t k = 0; k < chords.size(); ++k) out += (k ? " " : "") + chords[k];
    return out;
}

}  // namespace

// Works in a fixed order: read, cut to eight, fit to the key, make sure there is a home chord,
// then write roman numerals. Changes along the way are reported in notes. Text with no readable
// chord gives an empty progression, with the dropped pieces in the notes.
FittedChords fit_chord_list(std::string_view text, std::uint8_t mode, std::uint8_t tonic) {
    FittedChords out;
    std::vector<Chord> chords;
    for (const std::string& tok : split_chord_text(text)) {
        // Roman numerals are tried first; a note name is read only where that fails.
        if (auto r = music::parse_roman_symbol(tok, mode, tonic)) chords.emplace_back(r->root, r->quality);
        else if (auto c = read_chord_name(tok)) chords.push_back(*c);
        else out.notes.push_back("dropped \"" + tok + "\"");
    }
    if (chords.size() > 8) {
        chords.resize(8);
        out.notes.push_back("kept the first 8 chords");
    }
    // A single chord is not fitted, as the test for a secondary dominant needs a following chord.
    if (chords.size() >= 2) {
        // Judging happens on the chords as read, so replacing one doesn't change how the chord
        // before it is seen.
        const std::vector<Chord> read = chords;
        for (std::size_t i = 0; i < chords.size(); ++i) {
            const Chord& c = read[i];
            if (chord_fits(mode, tonic, c)) continue;
            // The progression loops, so the last chord is followed by the first.
            const Chord& next = read[(i + 1) % read.size()];
            // Keeps a major or dominant seventh chord that falls a fifth onto a fitting chord: in
            // C major, D7 before G stays.
            const bool secondary = (c.second == 0 || c.second == 6) && next.first == (c.first + 5) % 12 &&
                                   chord_fits(mode, tonic, next);
            const int iv = (c.first - tonic + 12) % 12;
            // In major this allows major chords on the flat third, sixth and seventh and a minor
            // chord on the fourth; in minor, major chords on the flat second and the fourth.
            const bool borrowed =
                mode == 0 ? (major_type(c.second) && (iv == 3 || iv == 8 || iv == 10)) ||
                                ((c.second == 1 || c.second == 8) && iv == 5)
                          : major_type(c.second) && (iv == 1 || iv == 5);
            if (secondary || borrowed) continue;
            int best_degree = 0;
            int best_distance = 99;
            // Looks for the scale degree with the nearest root, measured around the octave, so B
            // and C are 1 apart and not 11. On a tie the lower degree wins: in "C F# G" in C
            // major, F# is as near to F as to G and becomes F.
            for (std::uint32_t d = 0; d < 7; ++d) {
                const int root = diatonic_chord_quality(mode, tonic, d, false).first;
                const int diff = std::abs(root - c.first);
                const int dist = std::min(diff, 12 - diff);
                if (dist < best_distance) best_distance = dist, best_degree = static_cast<int>(d);
            }
            const Chord repl = diatonic_chord_quality(mode, tonic, static_cast<std::uint32_t>(best_degree),
                                                      seventh_type(c.second));
            out.notes.push_back(label_of(c, mode, tonic) + " is not in " + key_text(mode, tonic) + ": " +
                                label_of(repl, mode, tonic));
            chords[i] = repl;
        }
    }
    if (!chords.empty()) {
        // The root of the relative key: A for C major, C for A minor. Either this or the tonic
        // counts as home.
        const std::uint8_t home2 = static_cast<std::uint8_t>((tonic + (mode == 1 ? 3 : 9)) % 12);
        const bool home = std::any_of(chords.begin(), chords.end(),
                                      [&](const Chord& c) { return c.first == tonic || c.first == home2; });
        if (!home) {
            // The first chord is overwritten rather than one being added, so the length stays the
            // same. "ii V" in C major holds neither C nor A and becomes "I V".
            chords[0] = diatonic_chord_quality(mode, tonic, 0, seventh_type(chords[0].second));
            out.notes.push_back("starts on " + label_of(chords[0], mode, tonic) + " so the loop has a home");
        }
    }
    for (std::size_t i = 0; i < chords.size(); ++i) {
        if (i) out.progression += ' ';
        out.progression += label_of(chords[i], mode, tonic);
    }
    return out;
}

// Sets how freely later steps may move. A variety below 0.25 would treat the sections as one kind,
// and mode_bias counts steps of a fifth, negative ones downward. The family "auto" leaves the
// choice to harmonic_family.
music::HarmonyProfile genre_harmony_profile(std::string_view g) {
    using assist::is_one_of;
    auto P = [](SV family, double spread, double variety, double contrast, double fourth, std::int32_t bias,
                double sidechain) {
        music::HarmonyProfile p;
        p.family = std::string(family);
        p.spread = spread;
        p.variety = variety;
        p.contrast = contrast;
        p.fourth = fourth;
        p.mode_bias = bias;
        p.sidechain = sidechain;
        return p;
    };
    // The genres' own sidechain amounts belong to the mix recipes; until
    // those are loaded here the planner reads none.
    const double own = 0.0;
    if (g == "jazz") return P("circle", 0.6, 0.8, 0.4, 0.4, -1, 0);
    if (is_one_of(g, {"lofi", "hip hop"})) return P("circle", 0.45, 0.45, 0.25, 0.45, 0, own);
    if (g == "rock") return P("modal", 0.45, 0.5, 0.4, 0.5, 1, own);
    if (g == "folk") return P("loop", 0.4, 0.5, 0.4, 0.5, 1, own);
    if (is_one_of(g, {"house", "trance", "techno", "garage", "hardstyle", "deep house"}))
        return P("loop", 0.3, 0.35, 0.3, 0.75, 0, own);
    if (is_one_of(g, {"dubstep", "drum and bass"})) return P("loop", 0.35, 0.4, 0.45, 0.65, 0, own);
    if (is_one_of(g, {"dub", "disco", "afrobeat", "reggaeton"})) return P("circle", 0.4, 0.45, 0.3, 0.5, 0, own);
    if (g == "ambient") return P("modal", 0.5, 0.4, 0.3, 0.85, 1, own);
    if (g == "synthwave") return P("andalusian", 0.35, 0.45, 0.4, 0.6, 0, own);
    if (is_one_of(g, {"cinematic", "orchestral"})) return P("borrowed", 0.5, 0.7, 0.6, 0.8, -2, own);
    if (g == "witch house") return P("andalusian", 0.4, 0.4, 0.5, 0.6, -1, 0.6);
    return P("auto", 0.4, 0.5, 0.35, 0.55, 1, own);
}

std::pair<double, double> genre_groove_pair(std::string_view g) {
    using assist::is_one_of;
    if (is_one_of(g, {"jazz", "lofi", "disco", "hip hop", "deep house"})) return {0.6, 0.35};
    if (is_one_of(g, {"folk", "ambient", "cinematic", "orchestral"})) return {0.35, 0.4};
    if (is_one_of(g, {"trance", "techno", "dubstep", "hardstyle", "drum and bass"})) return {0.15, 0.2};
    return {0.25, 0.25};
}

// A known family name is used as it is, and an unknown one other than "auto" counts as "loop".
// Otherwise some genre families settle it, and after that the arc offers candidates and the seed
// picks one. No section enters the choice, so the whole song shares a family.
std::string harmonic_family(const music::GeneratedSong& song) {
    using assist::is_one_of;
    const std::string& word = song.harmony.family;
    if (is_one_of(word, {"loop", "circle", "modal", "andalusian", "borrowed"})) return word;
    if (!word.empty() && word != "auto") return "loop";
    const std::string_view fam = music::find_genre_preset(song.genre).family;
    if (is_one_of(fam, {"jazz", "lofi", "disco", "deep house"})) return "circle";
    std::vector<SV> list;
    const std::string& a = song.arc;
    if (a == "storm") list = {"andalusian", "modal", "borrowed"};
    else if (a == "release") list = {"loop", "circle", "loop"};
    else if (a == "triumph") list = {"modal", "loop", "borrowed"};
    else if (a == "lullaby") list = {"circle", "loop"};
    else if (a == "slow burn") list = {"modal", "loop", "borrowed"};
    else if (a == "melancholy") list = {"andalusian", "circle", "borrowed"};
    else if (a == "bittersweet") list = {"borrowed", "circle", "loop"};
    else list = {"loop", "circle", "modal", "borrowed"};
    std::uint64_t h = ((song.seed * 0x7FBD48E7666174C5ULL) | 1ULL) + 0xCF66AE543FA75A36ULL;
    h ^= kSeedMask;
    h = xorshift_step(h) * kStarMultiplier;
    return std::string(list[h % list.size()]);
}

// The last return serves "loop" and names not handled above. Because pick_count favours the front,
// moving an entry changes which songs can get it. The views point at string literals, so they stay
// valid after the call.
std::vector<std::string_view> degree_chords_of_family(std::string_view f, std::uint8_t mode) {
    const bool minor = mode == 1;
    if (f == "circle")
        return minor ? std::vector<SV>{"i iv VII III", "VI ii° V i", "i iv VII III VI ii° V i", "iv VII III VI"}
                     : std::vector<SV>{"vi ii V I", "I vi ii V", "iii vi ii V", "I IV vii° iii vi ii V I"};
    if (f == "modal")
        return minor ? std::vector<SV>{"i IV i VII", "i bII i VII", "i IV VII i", "i ii VII i"}
                     : std::vector<SV>{"I bVII IV I", "I II IV I", "I bVII bVI bVII", "I IV bVII IV"};
    if (f == "borrowed")
        return minor ? std::vector<SV>{"i IV VI V", "i bII VI V", "VI iv V i", "i VI III bII"}
                     : std::vector<SV>{"I iv I bVI", "I bIII IV iv", "IV iv I I", "I bVI bVII I"};
    if (f == "andalusian")
        return minor ? std::vector<SV>{"i VII VI V", "i VII VI VII", "VI VII i i"}
                     : std::vector<SV>{"vi V IV iii", "I V IV iii", "vi V IV V"};
    return minor ? std::vector<SV>{"i VI III VII", "i iv v i", "i VII VI VII", "i iv VII III", "i v VI VII",
                                   "VI VII i i", "i VI iv V"}
                 : std::vector<SV>{"I V vi IV", "I IV I V", "vi IV I V", "I iii IV V", "I vi IV V", "IV V iii vi",
                                   "I V IV V", "I IV vi V"};
}

// Intros, verses and outros share the letter A with names not listed here, and so also share the
// song's own progression when it has one.
char section_letter(std::string_view name) {
    using assist::is_one_of;
    if (music::is_chorus_name(name)) return 'B';
    if (is_one_of(name, {"pre", "build", "buildup", "prechorus", "pre-chorus"})) return 'D';
    if (is_one_of(name, {"break", "bridge", "breakdown", "development"})) return 'C';
    return 'A';
}

// Stacks thirds within the scale and reads the quality from the distances. In C major degree 4 has
// root 7, third 4 and fifth 7; with a seventh 10 above the root it becomes code 6, the dominant
// seventh.
std::pair<std::uint8_t, music::ChordQuality> diatonic_chord_quality(std::uint8_t mode, std::uint8_t tonic,
                                                                    std::uint32_t degree, bool seventh) {
    const int m = mode == 1 ? 1 : 0;
    // Minor lowers the third, sixth and seventh steps by one, so its fifth degree gives a minor
    // chord: in A minor, E minor.
    const int steps[7] = {0, 2, 4 - m, 5, 7, 9 - m, 11 - m};
    auto s = [&](std::uint32_t d) { return (tonic + steps[d % 7]) % 12; };
    const int root = s(degree);
    const int third = (s(degree + 2) - root + 12) % 12;
    const int fifth = (s(degree + 4) - root + 12) % 12;
    music::ChordQuality q = 0;
    if (third == 3 && fifth == 6) q = seventh ? 9 : 2;
    else if (third == 3 && fifth == 7) q = seventh ? 8 : 1;
    else if (third == 4 && fifth == 7 && seventh) q = (s(degree + 6) - root + 12) % 12 == 11 ? 7 : 6;
    return {static_cast<std::uint8_t>(root), q};
}

// A movement's own key change comes first; otherwise the section's letter decides. An index past
// the end gets the song's key.
std::pair<std::uint8_t, std::uint8_t> section_key(const music::GeneratedSong& song, std::size_t i) {
    std::uint8_t mode = song.mode;
    int tonic = song.tonic;
    const auto& secs = song.sections;
    if (i >= secs.size()) return {mode, static_cast<std::uint8_t>(tonic)};
    if (const auto m = movement_of_section(song, i); m && (m->key_shift != 0 || m->key_lean)) {
        // A shift moves the tonic and keeps the mode. A lean goes to minor: nine semitones up from
        // a major key, as C major to A minor, and five up from a minor one, as A minor to D minor.
        if (m->key_shift != 0) return {mode, static_cast<std::uint8_t>(((tonic + m->key_shift) % 12 + 12) % 12)};
        return {1, static_cast<std::uint8_t>((tonic + (mode == 0 ? 9 : 5)) % 12)};
    }
    const double variety = song.harmony.variety;
    const char letter = variety < 0.25 ? 'A' : section_letter(secs[i].name);
    auto letter_of = [&](std::size_t k) { return variety < 0.25 ? 'A' : section_letter(secs[k].name); };
    // Counts the sections of this letter in j and those before i in n, so n + 1 == j marks the
    // last of them.
    std::size_t n = 0, j = 0;
    for (std::size_t k = 0; k < secs.size(); ++k) {
        if (letter_of(k) != letter) continue;
        ++j;
        if (k < i) ++n;
    }
    const int bias = song.harmony.mode_bias;
    const double contrast = song.harmony.contrast;
    if (letter == 'B') {
        // Lifts the last chorus by two semitones, but not a chorus that is the song's only one.
        if (j > 1 && n + 1 == j && contrast > 0.65) tonic += 2;
    } else if (letter == 'C') {
        // Moves by fifths: a bias of 1 takes C to G, and -2 takes it 14 semitones down to B flat.
        // Without a bias, enough contrast switches to the relative key instead.
        if (bias != 0) tonic += bias * 7;
        else if (contrast > 0.5) {
            if (mode == 0) mode = 1, tonic += 9;
            else mode = 0, tonic += 3;
        }
    } else if (letter == 'D') {
        // A build before a break goes half the way: with a bias of -2 it moves one fifth down, and
        // the break that follows moves two.
        if (std::abs(bias) > 1 && variety > 0.5 && i + 1 < secs.size() && letter_of(i + 1) == 'C')
            tonic += (bias / 2) * 7;
    } else {
        bool earlier = false;
        for (std::size_t k = 0; k < i; ++k) earlier |= secs[k].name == secs[i].name;
        // A repeated section name moves one fifth, in the direction of the bias. The last section
        // is left out, so that a returning verse at the end stays in the home key.
        if (earlier && variety > 0.7 && bias != 0 && i + 1 < secs.size()) tonic += 7 * (bias > 0 ? 1 : -1);
    }
    // The double modulo brings negative sums back into 0..11: from C, -14 becomes 10.
    return {mode, static_cast<std::uint8_t>(((tonic % 12) + 12) % 12)};
}

// The song's own progressions come first, then the intro styles, then a pick from a family list.
// The pick depends on the seed and the letter, so sections of one letter and mode normally share
// their chords.
std::string section_progression(const music::GeneratedSong& song, std::size_t i) {
    const auto& secs = song.sections;
    if (i >= secs.size()) return song.progression;
    const double variety = song.harmony.variety;
    const double spread = song.harmony.spread;
    const char letter = variety < 0.25 ? 'A' : section_letter(secs[i].name);
    if (letter == 'A' && !song.progression.empty()) return song.progression;
    if (letter == 'B' && !song.chorus_progression.empty()) return song.chorus_progression;
    const auto [mode, tonic] = section_key(song, i);
    (void)tonic;
    // An intro has the letter A, so this runs just for songs without a progression of their own.
    if (i == 0 && secs[0].name == "intro" && variety >= 0.25) {
        std::uint64_t st = seeded_state(song.seed * 0x3B0BA36A51959E83ULL + 0x4250145603692477ULL);
        const std::string& o = song.intro;
        if (o == "drone" || o == "beat") {
            st = xorshift_step(st);
            return (mode == 1 ? kHeldMinor : kHeldMajor)[st & 3];
        }
        if (o == "theme" || o == "cold") {
            // Uses the first chorus's chords. The call can't come back here, because k is at least
            // 1. Without a chorus the ordinary pick below applies.
            for (std::size_t k = 1; k < secs.size(); ++k)
                if (music::is_chorus_name(secs[k].name)) return section_progression(song, k);
        } else if (o == "swell" || o == "solo") {
            st = xorshift_step(st);
            // Half of the seeds take a swell progression; the others go on to the ordinary pick.
            if ((st & 1) == 0) {
                st = xorshift_step(st);
                return (mode == 1 ? kSwellMinor : kSwellMajor)[st & 3];
            }
        }
    }
    std::vector<SV> list;
    if (letter == 'D') {
        for (const char* p : mode == 1 ? kBuildMinor : kBuildMajor) list.emplace_back(p);
    } else {
        std::string fam = harmonic_family(song);
        // A break or bridge moves to another family, so that it contrasts with the song around it.
        if (letter == 'C') {
            if (fam == "loop" || fam == "modal") fam = "circle";
            else if (fam == "circle" || fam == "andalusian") fam = "borrowed";
            else fam = "modal";
        }
        list = degree_chords_of_family(fam, mode);
    }
    const std::size_t n = list.size();
    const std::size_t count = pick_count(n, spread);
    std::uint64_t same = 0;
    for (std::size_t k = 0; k < i; ++k)
        if ((variety < 0.25 ? 'A' : section_letter(secs[k].name)) == letter) ++same;
    // Repeats change the input only above a variety of 0.75; the second section of a letter then
    // adds 7 and can land on other chords.
    const std::uint64_t base = (variety > 0.75 ? 7 * same : 0) + song.seed * 40503ULL +
                               static_cast<std::uint64_t>(letter) * 131ULL;
    std::uint64_t state = mix_pick(base);
    std::size_t index = (state * kStarMultiplier) % count;
    // Keeps a chosen chorus from repeating the verse. If the song has no progression, a verse is
    // drawn from the seed for the first A section, just for this comparison.
    if (letter == 'B' && variety >= 0.3) {
        std::string verse = song.progression;
        std::size_t verse_index = n;
        if (verse.empty()) {
            for (std::size_t k = 0; k < secs.size(); ++k) {
                if (section_letter(secs[k].name) != 'A') continue;
                const auto vkey = section_key(song, k);
                const std::vector<SV> vlist = degree_chords_of_family(harmonic_family(song), vkey.first);
                std::uint64_t vs =
                    xorshift_step(seeded_state(song.seed * 0x3B0BA36A51959E83ULL - 0x70CA3B0B1582D181ULL));
                const std::size_t vi = (vs * kStarMultiplier) % pick_count(vlist.size(), spread);
                verse = std::string(vlist[vi]);
                break;
            }
        }
        for (std::size_t k = 0; k < n; ++k)
            if (list[k] == verse) verse_index = k;
        if (!verse.empty() && list[index] == verse) {
            state = xorshift_step(state);
            // The new draw covers the whole list, not only the front part that the spread allows.
            const std::uint64_t k = (state * kStarMultiplier) % (n < 3 ? 2 : n);
            index = (k == 0 ? 1 : k) % n;
            // If the draw hits the verse again, the entry after it is taken, wrapping at the end.
            // The entries of a list differ, so this one does too.
            if (list[index] == verse && verse_index < n) index = (verse_index + 1) % n;
        }
    }
    std::string prog(list[index]);
    if (spread > 0.6) {
        state = xorshift_step(state);
        const double u = unit_of(state * kStarMultiplier);
        // The chance grows from 0 at a spread of 0.6 to 0.3 at 0.8 and 0.6 at 1.
        if (u < (spread - 0.6) * 1.5) prog = replace_second_to_last(prog, mode);
    }
    return prog;
}

// The profile is indexed by pitch class and compared with the seven triads of the key. Equal
// weights of 1 on C, E and G in C major give degree 0 a score of 3.33, against 1.95 for E minor
// and 1.67 for A minor. An empty profile gives the tonic.
std::uint32_t best_degree_for_profile(const std::array<double, 12>& profile, std::uint8_t mode, std::uint8_t tonic) {
    double total = 0;
    for (double w : profile) total += w;
    std::uint32_t best = 0;
    double best_score = 0;
    for (std::uint32_t d = 0; d < 7; ++d) {
        const auto [root, quality] = diatonic_chord_quality(mode, tonic, d, false);
        const auto& row = music::chord_quality(quality);
        const double r = profile[root], third = profile[(root + row.tones[1]) % 12], fifth = profile[(root + row.tones[2]) % 12];
        const double others = total - r - third - fifth;
        // Small enough to matter in near ties only, where it favours the tonic and then the fifth
        // and sixth degrees.
        const double bonus = d == 0 ? 0.03 : (d == 4 || d == 5) ? 0.015 : 0.0;
        const double score = 1.3 * r + third + fifth - 0.35 * others + bonus;
        // Degree 0 sets the first score whatever its sign, so negative scores compare correctly.
        // On an exact tie the earlier degree stays.
        if (d == 0 || score > best_score) best = d, best_score = score;
    }
    return best;
}

std::string describe_song_harmony(const music::GeneratedSong& song) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < song.sections.size(); ++i) {
        const auto [mode, tonic] = section_key(song, i);
        std::string line = song.sections[i].name + " " + section_progression(song, i);
        if (mode != song.mode || tonic != song.tonic) line += " in " + key_text(mode, tonic);
        // Sections with the same name, chords and key appear once; a verse that returns in another
        // key gets its own entry.
        if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(std::move(line));
    }
    std::string out = "\tharmony: ";
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "; " : "") + lines[i];
    return out;
}

}  // namespace tovu::song
