/*
 * Divides a song into movements, runs of neighbouring sections that share a tempo, groove and key
 * treatment. plan_movements first decides between a long and a short form, then finds the bridge
 * and the last chorus, turns them into a list of start sections, and finally gives each start its
 * tempo, transition and explaining line from the feel of that section. The other public functions
 * that take a song call it afresh, so their answers agree as long as the song is unchanged.
 */
#include "song/song_movements.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <utility>

#include "assist/emotion_words.h"
#include "assist/song_feel.h"
#include "assist/word_match.h"
#include "music/genre_tables.h"

namespace tovu::song {

namespace {

// These defaults serve a section for which the emotion arc has no entry.
struct Feel {
    double valence = 0, arousal = 0.5, tension = 0.4;
};

std::string two_decimals(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// Planned tempos are whole numbers from 52 to 220; the main movement skips this and keeps the
// song's own tempo.
double tempo_clamp(double v) { return std::clamp(std::round(v), 52.0, 220.0); }

bool is_build_name(std::string_view n) {
    return assist::is_one_of(n, {"pre", "rise", "build", "buildup", "prechorus", "pre-chorus"});
}

}  // namespace

music::Movement one_movement_plan(std::size_t sections, double tempo, std::string reason) {
    music::Movement m;
    m.line = std::move(reason);
    m.role = "main";
    m.groove = "drive";
    m.transition = "start";
    m.first = 0;
    // Zero sections give 0 here, since the unsigned subtraction would wrap round.
    m.last = sections == 0 ? 0 : sections - 1;
    m.tempo = tempo;
    return m;
}

// The result is never empty, and its movements follow each other without gaps from section 0 to
// the last one. A single movement means no change, and callers test for fewer than two.
std::vector<music::Movement> plan_movements(const music::GeneratedSong& song) {
    const auto& secs = song.sections;
    const std::size_t count = secs.size();
    if (count < 3 || song.movements == "1")
        return {one_movement_plan(count, song.tempo, "one movement: the song keeps its tempo and key")};
    std::uint64_t total = 0;
    for (const auto& s : secs) total += s.bars;
    // Scrambles the seed's bits so that h % 100 below acts as a percentage roll that comes out the
    // same each time for the same seed.
    std::uint64_t h = song.seed ^ 0x957B52F1CAF7B7EFULL;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;

    bool long_form = false;
    bool skip_bridge = false;
    // An explicit "2" or "3" bypasses the length tests below. With just three sections the bridge
    // search is skipped, leaving the last chorus as the only place to change.
    if (song.movements == "2" || song.movements == "3") {
        long_form = song.movements == "3";
        skip_bridge = count == 3;
    } else {
        if (count < 5 || total < 48)
            return {one_movement_plan(count, song.tempo, "one movement: the song is too short to change tempo")};
        const std::string& a = song.arc;
        // These arcs take the long form from 72 bars. An arc in neither list needs at least 88
        // bars and a roll under 45.
        if (assist::is_one_of(a, {"storm", "triumph", "slow burn", "bittersweet"})) long_form = total > 71;
        else if (assist::is_one_of(a, {"lullaby", "melancholy"})) long_form = false;
        else long_form = h % 100 < 45 && total > 87;
    }
    std::optional<std::size_t> bridge;
    // A bridge counts only from the third section on and never as the last, so there is music on
    // both sides of it.
    if (!skip_bridge)
        for (std::size_t i = 2; i + 2 <= count; ++i)
            if (assist::canonical_section_name(secs[i].name) == "bridge") {
                bridge = i;
                break;
            }
    std::optional<std::size_t> last_chorus;
    for (std::size_t i = 0; i < count; ++i)
        if (music::is_chorus_name(secs[i].name)) last_chorus = i;
    // Y walks back from the last chorus over the builds before it, so the lift begins with its
    // run-up. In verse, chorus, bridge, build, chorus the last chorus is 4 and Y becomes 3.
    std::size_t Y = 0;
    if (last_chorus) {
        Y = *last_chorus;
        while (Y > 0 && is_build_name(secs[Y - 1].name)) --Y;
    }
    // The lift needs at least two sections before it and must come after the bridge if there is
    // one, which keeps the starts in rising order.
    const bool final_counts = last_chorus && Y > 1 && (!bridge || *bridge < Y);
    const bool opening_allowed = count > 3 && secs[0].name == "intro" &&
                                 !assist::is_one_of(song.intro, {"theme", "beat", "cold"});
    const bool lift_mood = song.arc == "triumph" || song.arc == "release";

    using Start = std::pair<std::string, std::size_t>;
    // Lists the changes after the opening material. With m set, a usable last chorus is the only
    // change and the bridge is passed over. With c set, both are used: a bridge at 2, a verse at 3
    // and Y at 4 give reflective 2, main 3, lift 4. With neither, a bridge wins over the last
    // chorus, which then stays in the main movement.
    auto movement_starts = [&](bool m, bool c) {
        std::vector<Start> out;
        if (m && final_counts) return std::vector<Start>{{"lift", Y}};
        if (bridge) {
            // Neighbouring bridge sections form one slow movement, so f is the first section after
            // the whole run.
            std::size_t f = *bridge + 1;
            while (f < count && assist::canonical_section_name(secs[f].name) == "bridge") ++f;
            out.emplace_back("reflective", *bridge);
            if (c && final_counts && f - 1 < Y) {
                if (f < Y) out.emplace_back("main", f);
                out.emplace_back("lift", Y);
            } else if (f < count) {
                out.emplace_back("main", f);
            }
            return out;
        }
        if (final_counts) out.emplace_back("lift", Y);
        return out;
    };

    std::vector<Start> starts;
    // The long form needs either an intro that may stand alone or both a bridge and a last chorus.
    // If neither holds, starts stays empty and the short form below takes over.
    if (long_form) {
        const std::vector<Start> E = movement_starts(lift_mood, false);
        if (opening_allowed && !E.empty()) {
            starts = {{"opening", 0}, {"main", 1}};
            starts.insert(starts.end(), E.begin(), E.end());
        } else if (bridge && final_counts) {
            starts = {{"main", 0}};
            const std::vector<Start> F = movement_starts(false, true);
            starts.insert(starts.end(), F.begin(), F.end());
        }
    }
    if (starts.empty()) {
        const std::vector<Start> E = movement_starts(lift_mood, false);
        if (E.empty())
            return {one_movement_plan(count, song.tempo, "one movement: no break or last chorus to change on")};
        starts = {{"main", 0}};
        starts.insert(starts.end(), E.begin(), E.end());
    }
    // Each movement ends one section before the next start, so two equal starts would give a
    // movement whose last lies below its first.
    std::vector<Start> kept;
    for (const Start& s : starts)
        if (kept.empty() || kept.back().second != s.second) kept.push_back(s);

    const std::vector<assist::SectionFeel> feels = assist::emotion_arc_of_song(song);
    auto feel = [&](std::size_t i) {
        Feel f;
        if (i < feels.size()) f = {feels[i].valence, feels[i].arousal, feels[i].articulation};
        return f;
    };
    // Genres with a nonzero form glide between tempos with a ritardando or accelerando; the others
    // change after a beat of silence.
    const bool classy = music::find_genre_preset(song.genre).form != 0;
    const bool major = song.mode == 0;
    std::vector<music::Movement> out;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const auto& [role, P] = kept[k];
        const Feel f = feel(P);
        music::Movement m;
        m.role = role;
        m.first = P;
        m.last = k + 1 < kept.size() ? kept[k + 1].second - 1 : count - 1;
        const std::string& pname = secs[P].name;
        if (role == "opening") {
            // The opening runs slower than the song: arousal 0.5 gives a factor of 0.89, so 120
            // becomes 107.
            m.tempo = tempo_clamp((0.1 * f.arousal + 0.84) * song.tempo);
            m.groove = "pads";
            m.transition = "start";
            m.line = "opening: pads alone (arousal " + two_decimals(f.arousal) + "), the drums wait for the main movement";
        } else if (role == "main" && k == 0) {
            m.tempo = song.tempo;
            m.groove = "drive";
            m.transition = "start";
            m.line = "main movement: the song's tempo, key and full band";
        } else if (role == "main") {
            m.tempo = song.tempo;
            m.groove = "drive";
            m.transition = "accel";
            const bool after_opening = k == 1 && kept[0].first == "opening";
            m.line = "back to the main tempo and key at the " + pname + " (" +
                     (after_opening ? "an accelerando out of the pads" : "an accelerando out of the slow movement") + ")";
        } else if (role == "reflective") {
            // A soft passage slows more than a tense one. At 120, arousal 0.4 with low tension
            // gives 0.768 and 92 bpm, while arousal 0.7 gives 0.856 and 103 bpm.
            const bool soft = f.arousal < 0.5 && f.tension < 0.62;
            double factor = soft ? 0.12 * f.arousal + 0.72 : 0.08 * f.arousal + 0.8;
            // This replaces the factor only when the passage is not soft, taking 174 down to 87.
            if (song.genre == "drum and bass" && !soft) factor = 0.5;
            m.tempo = tempo_clamp(factor * song.tempo);
            m.groove = soft ? "pads" : "halftime";
            m.transition = classy ? "rit" : "break";
            m.key_lean = true;
            m.line = "reflective from the " + pname + ": " +
                     (soft ? "pads carry it, the drums rest" : "a half-time groove holds the tension") + " (tension " +
                     two_decimals(f.tension) + ", arousal " + two_decimals(f.arousal) + ") - " +
                     (classy ? "a ritardando into it" : "the tempo changes after a beat of silence") +
                     ", the key leans to the " + (major ? "relative minor" : "subdominant");
        } else {
            // The lift follows the livelier of its first section and the song's last one. A peak
            // arousal of 0.8 gives a factor of 1.07, so 120 becomes 128.
            const double last_arousal = count - 1 < feels.size() ? feels[count - 1].arousal : 0.5;
            m.tempo = tempo_clamp((0.05 * std::max(f.arousal, last_arousal) + 1.03) * song.tempo);
            m.groove = "lift";
            m.transition = classy ? "accel" : "break";
            // Two semitones need both a bright valence and a high arousal; otherwise the key rises
            // by one.
            m.key_shift = f.valence > 0.15 && f.arousal > 0.7 ? 2 : 1;
            m.line = "final lift from the " + pname + ": faster (" +
                     (classy ? "an accelerando into it" : "after a beat of silence") + "), the key goes up " +
                     std::to_string(m.key_shift) + " semitone" + (m.key_shift == 2 ? "s" : "") + " (valence " +
                     two_decimals(f.valence) + ", arousal " + two_decimals(f.arousal) + ")";
        }
        out.push_back(std::move(m));
    }
    return out;
}

// Plans the whole song on each call. A song with a single movement gives nothing, as does an index
// past the last section, so callers need a fallback to the song's own tempo and key.
std::optional<music::Movement> movement_of_section(const music::GeneratedSong& song, std::size_t i) {
    const std::vector<music::Movement> ms = plan_movements(song);
    if (ms.size() < 2) return std::nullopt;
    for (const music::Movement& m : ms)
        if (i >= m.first && i <= m.last) return m;
    return std::nullopt;
}

std::vector<std::string> describe_movements(const music::GeneratedSong& song) {
    const std::vector<music::Movement> ms = plan_movements(song);
    // An unchanging song gives no text at all, not even the heading.
    if (ms.size() < 2) return {};
    std::vector<std::string> names;
    for (const music::Movement& m : ms)
        if (names.empty() || names.back() != m.role) names.push_back(m.role);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::string head = "movements=" + std::to_string(names.size()) + ": ";
    for (std::size_t i = 0; i < names.size(); ++i) head += (i ? " > " : "") + names[i];
    std::vector<std::string> out{head};
    char buf[64];
    for (const music::Movement& m : ms) {
        // The tempo is printed without decimals, and the lines keep the order in which the
        // movements play.
        std::snprintf(buf, sizeof buf, " %.0f bpm", m.tempo);
        out.push_back(m.role + buf);
    }
    return out;
}

}  // namespace tovu::song
