/*
 * Writes a song's settings as one line of key=value items and applies such a line to a copy of a
 * song. Both directions use the same keys, and fields that are empty go out as words such as
 * "none", "auto" or "same" that the reader turns back into empty ones. Items are applied from left
 * to right onto one working copy, and some read what earlier items set: a structure is read with
 * the current genre's form, and an opening is chosen from the sections as they then stand. The
 * render bound is applied once, after the last item.
 */
#include "song/plan_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "assist/word_match.h"
#include "compose/part_spec.h"
#include "music/genre_tables.h"
#include "music/keys.h"
#include "song/song_bound.h"
#include "song/song_form.h"
#include "song/song_story.h"
#include "song/song_words.h"

namespace tovu::song {

namespace {

// Two decimals is all the line carries, so applying an unedited line rounds these fields: a drive
// of 0.333 comes back as 0.33.
std::string two(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

std::string signed_two(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%+.2f", v);
    return buf;
}

bool read_number(std::string_view v, double& out) { return assist::read_decimal(v, out) && std::isfinite(out); }

bool read_unsigned(std::string_view v, std::uint64_t& out) {
    if (v.starts_with('+')) v.remove_prefix(1);
    if (v.empty()) return false;
    std::uint64_t n = 0;
    for (char c : v) {
        if (c < '0' || c > '9') return false;
        const std::uint64_t d = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, because unsigned arithmetic would wrap silently. The largest
        // value ends in 5, so with n at 1844674407370955161 a next digit of 5 is taken and a 6 is
        // refused.
        if (n > (std::numeric_limits<std::uint64_t>::max() - d) / 10) return false;
        n = n * 10 + d;
    }
    out = n;
    return true;
}

// Reads the digits as an unsigned magnitude and puts the sign on afterwards, in 64 bits, so that
// -2147483648 can be formed although +2147483648 is refused. A leading plus is refused too, also
// after a minus; a caller that allows one has to strip it first.
bool read_signed32(std::string_view v, std::int64_t& out) {
    bool negative = false;
    if (v.starts_with('-')) negative = true, v.remove_prefix(1);
    std::uint64_t n = 0;
    if (v.starts_with('+') || !read_unsigned(v, n) || n > 2147483648ULL) return false;
    if (!negative && n > 2147483647ULL) return false;
    out = negative ? -static_cast<std::int64_t>(n) : static_cast<std::int64_t>(n);
    return true;
}

// A number outside the range is pulled to its nearer end, so a bpm of 500 becomes 220. Text that
// is no finite number leaves the field as it was.
void clamped(std::string_view v, double lo, double hi, double& field) {
    double x = 0;
    if (read_number(v, x)) field = std::clamp(x, lo, hi);
}

// Keeps a cold opening from starting much below the song's first chorus: the intro gets at least
// 90 % of that chorus's energy. With a chorus at 0.8, an intro at 0.3 rises to 0.72, while one at
// 0.75 stays. Later choruses are not looked at, and a song without a chorus is left alone.
void cold_intro_floor(music::GeneratedSong& s) {
    if (s.intro != "cold" || s.sections.empty() || s.sections.front().name != "intro") return;
    for (const music::SongSection& sec : s.sections) {
        if (!music::is_chorus_name(sec.name)) continue;
        const double floor = 0.9 * sec.energy;
        if (!std::isnan(floor)) s.sections.front().energy = std::max(s.sections.front().energy, floor);
        return;
    }
}

}  // namespace

std::string write_plan_text(const music::GeneratedSong& s) {
    std::string parts;
    for (std::size_t i = 0; i < s.instruments.size(); ++i) parts += (i ? ", " : "") + s.instruments[i];
    char fifths[16];
    std::snprintf(fifths, sizeof fifths, "%+d", s.fifths);
    // The order matters when the line is read back: genre comes before structure, and structure
    // and story come before intro, so each item finds the values it depends on already applied.
    const std::pair<const char*, std::string> items[] = {
        {"genre", s.genre},
        {"bpm", assist::shortest_decimal(s.tempo)},
        {"key", music::format_key_name(music::MusicKey{s.mode, s.tonic})},
        {"prog", s.progression.empty() ? "auto" : s.progression},
        {"chorus", s.chorus_progression.empty() ? "same" : s.chorus_progression},
        {"structure", structure_text(s.sections)},
        {"parts", parts},
        {"voice", s.voice.empty() ? "none" : s.voice},
        {"human", two(s.human_feel)},
        {"story", s.story.empty() ? "none" : s.story},
        {"energy", signed_two(s.energy_offset)},
        {"drive", two(s.drive)},
        {"color", two(s.color)},
        {"ornament", two(s.ornament)},
        {"temp", two(s.temperature)},
        {"variety", two(s.harmony.variety)},
        {"mood", two(s.density_factor)},
        {"fifths", fifths},
        {"progstyle", s.harmony.family},
        {"layering", two(s.layering)},
        {"design", two(s.design)},
        {"arc", s.arc},
        {"intro", s.intro},
        {"movements", s.movements},
        {"seed", std::to_string(s.seed)},
    };
    std::string out;
    for (const auto& [key, value] : items) {
        if (!out.empty()) out += "; ";
        out += key;
        out += '=';
        out += value;
    }
    return out;
}

// Works on a copy, so the given song stays unchanged. A repeated key is applied again, and for
// plain fields the last usable one wins. Depending on the key, an unusable value either keeps the
// old setting (numbers, key, progstyle) or falls back to "auto" (arc, intro, movements).
music::GeneratedSong apply_plan_text(const music::GeneratedSong& given, std::string_view text) {
    using assist::is_one_of;
    music::GeneratedSong s = given;
    const std::string given_structure = structure_text(given.sections);
    std::size_t pos = 0;
    // The test is <= so that a last item without a closing semicolon is read; pos then becomes
    // size + 1 and ends the loop. Empty pieces have no equals sign and are skipped.
    while (pos <= text.size()) {
        std::size_t end = text.find(';', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view piece = text.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t eq = piece.find('=');
        if (eq == std::string_view::npos) continue;
        const std::string key = assist::lower(assist::trim(piece.substr(0, eq)));
        const std::string_view value = assist::trim(piece.substr(eq + 1));
        const std::string low = assist::lower(value);
        if (key == "bpm") clamped(value, 40, 220, s.tempo);
        else if (key == "key") {
            const compose::SpecPairs pairs{{"key", std::string(value)}};
            // The name is checked first, so a key that cannot be read leaves the song's mode and
            // tonic alone instead of passing through the spec reader.
            if (music::parse_key_name(value)) {
                const music::ComposeSpec spec = compose::parse_compose_spec({&pairs}, s.mode, s.tonic, music::kRoleLead);
                s.mode = spec.key.mode;
                s.tonic = spec.key.tonic;
            }
        } else if (key == "arc") s.arc = is_arc_word(low) ? low : "auto";
        else if (key == "prog") s.progression = (low == "auto" || value.empty()) ? "" : std::string(value);
        else if (key == "temp" || key == "temperature") clamped(value, 0, 1, s.temperature);
        else if (key == "mood") clamped(value, 0, 1, s.density_factor);
        else if (key == "seed") {
            std::uint64_t n = 0;
            if (read_unsigned(value, n)) s.seed = n;
        } else if (key == "genre") s.genre = std::string(music::find_genre_preset(value).name);
        else if (key == "intro") {
            s.intro = is_opening_word(low) ? low : "auto";
            // "auto" is settled here and not stored: the choice is made from the song as the items
            // so far have left it. The energy floor follows, since it applies to a cold opening
            // only.
            if (s.intro == "auto") s.intro = choose_song_opening(s);
            cold_intro_floor(s);
        } else if (key == "story") {
            std::string story;
            if (low == "none") story = "";
            else if (is_one_of(low, {"rise", "fall", "hero", "dream", "battle", "journey"})) story = low;
            else story = story_arc_of_text(low);
            // Shaping rewrites the section energies, so it runs only when the story changes;
            // otherwise each reading of an unedited line would shape them once more. Clearing the
            // story leaves the energies as they are.
            if (story != s.story) {
                if (!story.empty()) shape_energy_by_arc(s.sections, story);
                s.story = story;
            }
        } else if (key == "drive") clamped(value, 0, 1, s.drive);
        else if (key == "color") clamped(value, 0, 1, s.color);
        else if (key == "human") clamped(value, 0, 1, s.human_feel);
        else if (key == "design") clamped(value, 0, 1, s.design);
        else if (key == "variety") clamped(value, 0, 1, s.harmony.variety);
        else if (key == "layering") clamped(value, 0, 1, s.layering);
        else if (key == "ornament") clamped(value, 0, 1, s.ornament);
        else if (key == "parts") {
            std::vector<std::string> parts;
            std::size_t p = 0;
            while (p <= value.size()) {
                std::size_t c = value.find(',', p);
                if (c == std::string_view::npos) c = value.size();
                std::string word = assist::lower(assist::trim(value.substr(p, c - p)));
                // Empty entries between commas are dropped, so "bass,, pad" gives two parts, and
                // an empty value gives a song with no instruments.
                if (!word.empty()) parts.push_back(std::move(word));
                p = c + 1;
            }
            s.instruments = std::move(parts);
        } else if (key == "voice") s.voice = low == "none" ? "" : low;
        else if (key == "chorus")
            s.chorus_progression = (low == "auto" || low == "same" || value.empty()) ? "" : std::string(value);
        else if (key == "energy") {
            std::string_view v = value;
            while (v.starts_with('+')) v.remove_prefix(1);
            clamped(v, -0.3, 0.3, s.energy_offset);
        } else if (key == "fifths") {
            // The writer puts a plus on zero and on positive values, and read_signed32 refuses
            // one, so without this step "+2" would be ignored. A 5 is held to 3, but a number
            // beyond 32 bits is skipped, not clamped.
            std::string_view v = value;
            while (v.starts_with('+')) v.remove_prefix(1);
            std::int64_t n = 0;
            if (read_signed32(v, n)) s.fifths = static_cast<std::int32_t>(std::clamp<std::int64_t>(n, -3, 3));
        } else if (key == "movements") s.movements = is_one_of(low, {"1", "2", "3", "auto"}) ? low : "auto";
        else if (key == "progstyle") {
            if (is_one_of(low, {"auto", "loop", "modal", "circle", "borrowed", "andalusian"})) s.harmony.family = low;
        } else if (key == "structure") {
            // An unedited structure keeps the sections it has, with the energies that a story item
            // may just have shaped; reading the form again would replace them. When the words give
            // no form, the sections stay as well.
            if (value == given_structure) continue;
            std::string words(value);
            std::replace(words.begin(), words.end(), ',', ' ');
            if (auto form = read_song_form("\nstructure " + words, music::find_genre_preset(s.genre).form))
                s.sections = std::move(*form);
        }
    }
    // A structure or a tempo given here may take the song past the render
    // bound again.
    hold_song_to_render_bound(s);
    return s;
}

}  // namespace tovu::song
