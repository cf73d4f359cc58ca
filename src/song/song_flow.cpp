/*
 * Turns a planned song into the movement between its sections: snare hits for a build, cues for
 * effect sounds, and text lines that describe what happens at the borders. The functions share no
 * state and read the song without changing it. Where a border matters they ask
 * section_builds_to_chorus, gap_before_next_section and section_key, so that the text and the cues
 * follow one reading of the form. Times are in beats of a four-beat bar, counted from the song's
 * start for cues and from the build's own start for the roll.
 */
#include "song/song_flow.h"

#include "recipes/performance_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "assist/song_feel.h"
#include "assist/word_match.h"
#include "music/genre_tables.h"
#include "music/keys.h"
#include "seqhelp/section_plan_steps.h"
#include "song/song_form.h"
#include "song/song_harmony.h"
#include "song/song_layers.h"

namespace tovu::song {

// The roll leaves out the opening of a long build: it starts at beat 8 from eight bars up, at beat
// 4 from four bars up, else at 0. Four bars with an end offset of 1 thus run from beat 4 to 15.
// Progress p through that span picks the spacing to the next hit.
std::vector<music::TheoryNote> build_roll_notes(std::uint32_t bars, double end_offset, float intensity) {
    std::vector<music::TheoryNote> out;
    const double end = 4.0 * bars - end_offset;
    const double start = bars >= 8 ? 8 : bars >= 4 ? 4 : 0;
    // The negated test also turns a NaN offset into an empty roll, as it does a span under two
    // beats.
    if (!(end - start >= 2)) return out;
    const double e = std::clamp(static_cast<double>(intensity), 0.0, 1.0);
    double t = start;
    std::size_t n = 0;
    // The tolerance keeps rounding from adding a last hit of almost no length right at the end.
    while (t < end - 0.000001) {
        const double p = (t - start) / (end - start);
        // Higher intensity moves the change points later, from 0.38, 0.66 and 0.86 at 0 to 0.50,
        // 0.76 and 0.92 at 1. In the span from 4 to 15 at intensity 0, the hit at 8 (p 0.36) still
        // lasts a beat and the one at 9 (p 0.45) half a beat.
        const double value = p < 0.38 + 0.12 * e ? 1.0 : p < 0.66 + 0.1 * e ? 0.5 : p < 0.86 + 0.06 * e ? 0.25 : 0.125;
        music::TheoryNote hit;
        hit.start = t;
        hit.length = std::min(0.9 * value, end - t);
        hit.weight = 0.32 + 0.66 * std::pow(p, 1.2);
        // The fast part alternates two keys hit by hit: an odd n takes 39, an even one stays on
        // 38.
        hit.key = value <= 0.25 && n % 2 == 1 ? 39 : 38;
        out.push_back(hit);
        t += value;
        ++n;
    }
    return out;
}

std::vector<std::string> describe_stops(const music::GeneratedSong& song) {
    std::vector<std::string> out;
    const std::vector<assist::SectionFeel> feels = assist::emotion_arc_of_song(song);
    std::size_t count = 0;
    for (std::size_t i = 0; i < song.sections.size(); ++i) {
        // Passing this test also proves that section i + 1 exists, which the text below reads by
        // index.
        if (!section_builds_to_chorus(song, i)) continue;
        ++count;
        const double L = gap_before_next_section(song, i);
        const char* stop = L >= 2 ? "half a bar" : L >= 1 ? "a beat" : "an eighth";
        const bool felt = i < feels.size();
        const double t = felt ? feels[i].articulation : 0.5;
        const char* words = t >= 0.7 ? "held long" : t >= 0.45 ? "a short stop" : "a quick breath";
        const double c = std::clamp(t, 0.0, 1.0);
        // These are the change points of build_roll_notes in percent, with the articulation in
        // place of its intensity. A section past the end of the feeling arc gets fixed values
        // instead.
        const double a = felt ? (0.38 + 0.12 * c) * 100 : 45, b = felt ? (0.66 + 0.1 * c) * 100 : 72,
                     d = felt ? (0.86 + 0.06 * c) * 100 : 90;
        char buf[512];
        std::snprintf(buf, sizeof buf,
                      "%s %zu: snare roll 1/4 > 1/8 > 1/16 > 1/32 (it speeds up at %.0f%% / %.0f%% / %.0f%%), a riser "
                      "and the filter opening, then %s of silence before the %s (tension %.2f: %s); after the hit a "
                      "crash and a downlifter",
                      song.sections[i].name.c_str(), count, a, b, d, stop, song.sections[i + 1].name.c_str(), t, words);
        out.emplace_back(buf);
    }
    std::size_t choruses = 0;
    for (const auto& s : song.sections) choruses += music::is_chorus_name(s.name) ? 1 : 0;
    if (choruses > 1 && music::find_genre_preset(song.genre).form == 0 && song.harmony.variety >= 0.15)
        out.emplace_back("the second drop switches the bass pattern over the same drums and lead");
    return out;
}

std::vector<std::string> performance_glide_lines(std::string_view genre, double tempo,
                                                 const std::vector<std::string>& parts) {
    std::vector<std::string> out;
    for (const std::string& name : parts) {
        // A plan without notes yields no line, so the result can be shorter than parts and must
        // not be matched to it by index.
        const recipes::PartPerformance plan =
            recipes::apply_performance_glide(genre, name, music::role_of_instrument_name(name), tempo);
        // Sung parts get their expression from the singer, not from glides.
        if (plan.notes.empty() || name == "voice" || name == "choir") continue;
        std::string line = name + ": ";
        for (std::size_t i = 0; i < plan.notes.size(); ++i) {
            if (i) line += ", ";
            line += plan.notes[i];
        }
        out.push_back(std::move(line));
    }
    return out;
}

std::vector<std::string> describe_flow(const music::GeneratedSong& song) {
    std::vector<std::string> out{
        "flow: a drum fill into every new section (a beat, two or a bar as the feeling pushes) and a crash on its "
        "downbeat; the lead runs into the next phrase, the bass approaches chord changes by step; chords voice-led "
        "across sections, pads hold their common tones"};
    if (const std::size_t sweeps = riser_windows(song).size(); sweeps > 0)
        out.push_back(std::to_string(sweeps) + " noise sweep(s) rise into the drops / choruses");
    // With no sections, index 0 is out of range and section_key answers the song's own key.
    const std::size_t last = song.sections.empty() ? 0 : song.sections.size() - 1;
    const auto [mode, tonic] = section_key(song, last);
    out.push_back("the ending resolves: the last bar is a " + music::format_key_name(music::MusicKey{mode, tonic}) +
                  " chord");
    const std::vector<std::string> played = performance_glide_lines(song.genre, song.tempo, song.instruments);
    if (!played.empty()) {
        std::string line = "expression: ";
        for (std::size_t i = 0; i < played.size(); ++i) {
            if (i) line += "; ";
            line += played[i];
        }
        out.push_back(std::move(line));
    }
    return out;
}

std::vector<FxCue> plan_fx_cues(const music::GeneratedSong& song) {
    std::vector<FxCue> out;
    const std::string& g = song.genre;
    const bool ambient = g == "ambient", cinematic = g == "cinematic";
    // Ambient and cinematic songs pass whether or not the genre has drops; ambient ones then get
    // ambience cues alone.
    if (!ambient && !cinematic && (!music::genre_has_drops(g) || g == "chiptune")) return out;
    const auto& secs = song.sections;
    double at = 0;
    const std::vector<double> starts = seqhelp::section_start_beats(secs, at);
    for (std::size_t i = 0; i < secs.size(); ++i) {
        const bool has_next = i + 1 < secs.size();
        const std::uint8_t tonic = section_key(song, i).second;
        if (has_next && !ambient) {
            const auto& next = secs[i + 1];
            const bool builds = section_builds_to_chorus(song, i);
            const bool chorus = music::is_chorus_name(next.name);
            // Without a build, a chorus needs an energy rise of 0.25: a step from 0.7 to 0.88
            // gives no impact.
            bool impact = (chorus && (builds || next.energy >= secs[i].energy + 0.25)) || (!chorus && builds);
            if (cinematic && next.energy >= secs[i].energy + 0.3) impact = true;
            // The impact takes its pitch from the key of the section it lands on, while the
            // downlifter keeps the tonic of the section being left.
            if (impact)
                out.push_back({"impact", starts[i + 1], 4, builds ? 0.95f : 0.75f, section_key(song, i + 1).second + 24});
            if (!cinematic && (secs[i].name == "drop" || music::is_chorus_name(secs[i].name)) &&
                secs[i].energy >= 0.8 && next.energy <= secs[i].energy - 0.3)
                out.push_back({"downlifter", starts[i + 1], std::min(4.0 * next.bars, 4.0), 0.8f, tonic + 60});
        }
        if (assist::is_one_of(secs[i].name, {"intro", "break", "breakdown"})) {
            // The ambience ends before the silence that leads into the next section, so the gap
            // stays empty. What remains must last at least a bar.
            const double length = 4.0 * secs[i].bars - (has_next ? gap_before_next_section(song, i) : 0.0);
            if (length >= 4) out.push_back({"ambience", starts[i], length, 0.7f, tonic + 36});
        }
    }
    if (cinematic && secs.size() > 1) {
        // The search starts at section 1, so the opening gets no braam, and >= lets the later of
        // two equally strong sections win.
        std::size_t best = 1;
        for (std::size_t i = 1; i < secs.size(); ++i)
            if (secs[i].energy >= secs[best].energy) best = i;
        out.push_back({"braam", starts[best], std::min(4.0 * secs[best].bars, 8.0), 0.85f, song.tonic + 36});
    }
    // A stable sort keeps cues on one beat in the order they were added: an impact at a border
    // stays ahead of the ambience that starts there.
    std::stable_sort(out.begin(), out.end(), [](const FxCue& a, const FxCue& b) { return a.start < b.start; });
    return out;
}

// The genre matters for an impact and for the last return, which also serves a cue of unknown
// name. The views point at string literals and outlive the call.
std::string_view cinema_fx_name(std::string_view cue, std::string_view genre) {
    using assist::is_one_of;
    if (cue == "braam") return "Deep Braam";
    if (cue == "downlifter") return "Noise Downlifter";
    if (cue == "impact")
        return is_one_of(genre, {"trap", "dubstep", "hardstyle", "cinematic", "drum and bass"}) ? "Trailer Hit" : "Sub Boom";
    return is_one_of(genre, {"techno", "ambient", "cinematic", "witch house"}) ? "Dark Space" : "Ambient Drift";
}

}  // namespace tovu::song
