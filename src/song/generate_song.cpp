/*
 * Turns a request into a full song plan in one pass, where each step reads what earlier steps
 * settled: the genre gives defaults for tempo, mode, form and instruments, and the tempo turns
 * seconds into bars. Most choices run down a ladder of sources, such as the prompt, the guide
 * MIDI, the model's plan and the reference, and end at a default. Decisions worth telling the user
 * are added to the song's notes as they are made. The other entry points only pack their arguments
 * into a request and end in the same function.
 */
#include "song/generate_song.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <string_view>
#include <unordered_map>

#include "assist/emotion_arc.h"
#include "assist/genre_words.h"
#include "assist/word_match.h"
#include "compose/part_spec.h"
#include "compose/prompt_words.h"
#include "music/genre_tables.h"
#include "music/keys.h"
#include "song/song_bound.h"
#include "song/song_form.h"
#include "song/song_flow.h"
#include "song/song_harmony.h"
#include "song/song_layers.h"
#include "song/song_lyrics.h"
#include "song/song_movements.h"
#include "song/song_story.h"
#include "song/song_words.h"

namespace tovu::song {

namespace {

using music::SongSection;

std::string fixed0(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

std::string clock_text(double seconds) {
    // Rounded to whole seconds before the split, so 59.6 becomes "1:00" and never "0:60".
    const long long s = std::llround(seconds);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lld:%02lld", s / 60, s % 60);
    return buf;
}

// The loop runs on after a match, so the last of several equal keys wins. The pointer leads into
// `plan` and is null only when the key is absent; a field with empty text still counts as present.
const std::string* last_field(const PlanFields& plan, std::string_view key) {
    const std::string* out = nullptr;
    for (const auto& [k, v] : plan)
        if (k == key) out = &v;
    return out;
}

std::string key_name(std::uint8_t mode, std::uint8_t tonic) { return music::format_key_name(music::MusicKey{mode, tonic}); }

// A number directly followed by "bpm", or a number whose next word begins
// with "bpm", within 40..220.
std::optional<double> tempo_of_prompt(std::string_view lowered) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < lowered.size()) {
        while (i < lowered.size() && std::isspace(static_cast<unsigned char>(lowered[i]))) ++i;
        const std::size_t b = i;
        while (i < lowered.size() && !std::isspace(static_cast<unsigned char>(lowered[i]))) ++i;
        if (i > b) words.push_back(lowered.substr(b, i - b));
    }
    for (std::size_t w = 0; w < words.size(); ++w) {
        std::string_view num = words[w];
        // "120bpm" loses its suffix here. A bare "bpm" is too short for that and is held to the
        // other rule, that the next word must begin with "bpm".
        if (num.ends_with("bpm") && num.size() > 3) num.remove_suffix(3);
        else if (!(w + 1 < words.size() && words[w + 1].starts_with("bpm"))) continue;
        double v = 0;
        // A number out of range does not end the search: "300 bpm or 90 bpm" gives 90.
        if (assist::read_decimal(num, v) && v >= 40 && v <= 220) return v;
    }
    return std::nullopt;
}

// Reads a field that is already known to hold a tempo, so no "bpm" is needed: "96 or so" gives 96.
// The limits are the same as for the prompt.
std::optional<double> first_word_number(std::string_view text) {
    const std::string_view t = assist::trim(text);
    std::size_t e = 0;
    while (e < t.size() && !std::isspace(static_cast<unsigned char>(t[e]))) ++e;
    double v = 0;
    if (assist::read_decimal(t.substr(0, e), v) && v >= 40 && v <= 220) return v;
    return std::nullopt;
}

std::uint32_t total_bars(const std::vector<SongSection>& s) {
    // Summed in 64 bits and capped at the end, so huge section lengths give the largest 32-bit
    // value instead of wrapping round to a small one.
    std::uint64_t t = 0;
    for (const auto& x : s) t += x.bars;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(t, 0xFFFFFFFFu));
}

std::uint32_t round_bars(double v) {
    if (!std::isfinite(v) || v <= 0) return 0;
    // The cap lies below 2^32, which keeps the conversion to 32 bits defined for very large
    // values.
    return static_cast<std::uint32_t>(std::min(std::round(v), 4.0e9));
}

// Length kind 1: scale, then shrink or grow by whole four-bar steps.
void fit_to_seconds(std::vector<SongSection>& form, double tempo, double seconds, std::uint32_t& target) {
    // A bar is four beats, so bars are tempo * seconds / 60 / 4: 120 bpm for 180 seconds gives 90.
    target = std::max<std::uint32_t>(4, round_bars(tempo * seconds / 240.0));
    // Kept as a double so that the scaling below does not divide whole numbers. A 16-bar section
    // of an 80-bar form with target 90 scales to 18 bars, which is 4.5 steps of four, rounded to
    // 5, so 20 bars.
    const double total = total_bars(form);
    if (total > 0)
        for (auto& s : form) s.bars = std::max<std::uint32_t>(4, round_bars(s.bars * target / total / 4.0) * 4);
    // This loop starts at 3 bars over the target and the growing loop at 3 bars under. A step of
    // four from there lands 1 bar past the target on the other side, so the two never undo each
    // other.
    while (total_bars(form) >= static_cast<std::uint64_t>(target) + 3) {
        std::size_t pick = form.size();
        for (std::size_t i = 0; i < form.size(); ++i)
            if (form[i].bars > 4 && (pick == form.size() || form[i].bars > form[pick].bars)) pick = i;
        // The longest section gives up four bars, the first one among equals. Sections of 4 bars
        // are never picked, so none shrinks to nothing.
        if (pick < form.size()) {
            form[pick].bars -= 4;
            continue;
        }
        // Every section is down to 4 bars here, so only dropping a whole one helps. Forms of fewer
        // than four sections are left as they are, even if too long; this also keeps `form.size()
        // - 2` below from underflowing.
        if (form.size() < 4) break;
        std::size_t drop = form.size();
        // Searches backwards from the last but one for a section whose name occurs at least twice,
        // so the first and last sections stay. With no repeated name, the middle section goes
        // instead.
        for (std::size_t i = form.size() - 2; i >= 1 && drop == form.size(); --i) {
            const auto n = std::count_if(form.begin(), form.end(), [&](const SongSection& s) { return s.name == form[i].name; });
            if (n >= 2) drop = i;
        }
        if (drop == form.size()) drop = form.size() / 2;
        form.erase(form.begin() + static_cast<std::ptrdiff_t>(drop));
    }
    while (static_cast<std::uint64_t>(total_bars(form)) + 3 <= target) {
        std::size_t pick = form.size();
        for (std::size_t i = 0; i < form.size(); ++i) {
            if (form[i].bars >= 32) continue;
            // The most energetic section under 32 bars grows first. Equal energy goes to the
            // shorter one, and equal length too goes to the later one, which spreads the added
            // bars over similar sections.
            if (pick == form.size() || form[i].energy > form[pick].energy ||
                (form[i].energy == form[pick].energy && form[i].bars <= form[pick].bars))
                pick = i;
        }
        // With every section at 32 bars or more the form stays short of the target.
        if (pick == form.size()) break;
        form[pick].bars += 4;
    }
}

std::vector<assist::ArcSection> arc_sections(const std::vector<SongSection>& form) {
    std::vector<assist::ArcSection> out;
    for (const auto& s : form) out.push_back({s.name, s.energy, s.bars});
    return out;
}

}  // namespace

// The numbered steps depend on their order: tempo must be known before any bar count, the key
// before the model's chords are checked, and the sections must be final before the emotion arc and
// the opening are chosen.
music::GeneratedSong generate_song(const SongRequest& rq) {
    music::GeneratedSong song;
    // An alias into the result, so the report reads in the order of the steps; moving a step also
    // moves its line.
    std::vector<std::string>& notes = song.notes;
    const std::string lowered = assist::lower(rq.prompt);
    const bool lyrics = !assist::trim(rq.lyrics).empty();
    // NaN is caught first because a clamp would let it through. Strength then works as a set of
    // thresholds: above 0 the guide gives tempo and key, from 0.2 chords, from 0.3 structure and
    // from 0.4 extra parts.
    const double strength = std::isnan(rq.guide_strength) ? 0.0 : std::clamp(rq.guide_strength, 0.0, 1.0);
    const std::optional<SongSource> guide_source =
        rq.guide ? std::optional<SongSource>(song_source_of_guide(*rq.guide)) : std::nullopt;
    // `given_guide` is set whenever a guide was sent, `guide` only when its strength is above 0.
    // Length kind 2 uses the first, so it can take the guide's form and tempo even at strength 0.
    // Both point into `guide_source`, which must live as long as they are read.
    const SongSource* given_guide = guide_source ? &*guide_source : nullptr;
    const SongSource* guide = given_guide && strength > 0 ? given_guide : nullptr;
    const SongSource* reference = rq.reference ? &*rq.reference : nullptr;
    // Kind 1 fits the form to a number of seconds, 2 takes the guide's form, and 3 sizes the sung
    // sections to their lyrics.
    const std::uint8_t kind = rq.length.kind;

    // 1. Ensemble.
    const Ensemble* ensemble = find_ensemble_in_text(rq.prompt);
    const std::string* plan_instruments = last_field(rq.plan, "instruments");
    if (!ensemble && plan_instruments) ensemble = find_ensemble_in_text(*plan_instruments);

    // 2. Genre.
    const music::GenrePreset* preset = nullptr;
    // A genre in the prompt beats the one an ensemble brings; the model's plan and the reference
    // are asked only when neither gave one. From the "pop" fallback on, `preset` is never null.
    if (auto g = assist::genre_of_text(rq.prompt)) {
        preset = &music::find_genre_preset(g->name);
        notes.push_back("genre " + std::string(preset->name) + " (from the prompt)");
    } else if (ensemble) {
        preset = &music::find_genre_preset(ensemble->genre);
        notes.push_back("genre " + std::string(preset->name) + " (a " + std::string(ensemble->name) + ")");
    }
    if (!preset)
        if (const std::string* g = last_field(rq.plan, "genre"))
            if (auto m = assist::genre_of_text(*g)) {
                preset = &music::find_genre_preset(m->name);
                notes.push_back("genre " + std::string(preset->name) + " (from the model)");
            }
    if (!preset && reference && !reference->genre.empty()) {
        preset = &music::find_genre_preset(reference->genre);
        notes.push_back("genre " + reference->genre + " (sounds like the reference)");
    }
    if (!preset) {
        preset = &music::find_genre_preset("pop");
        notes.push_back("genre pop (nothing named one)");
    }
    song.genre = std::string(preset->name);

    // 3. Tempo.
    double tempo = preset->bpm;
    // The guide branch reads `given_guide`, which is set in both of its cases, since `guide` is
    // either null or the same pointer. A "bpm" field in the plan without a usable number falls
    // through to the reference.
    if (auto t = tempo_of_prompt(lowered)) tempo = *t;
    else if (guide || (kind == 2 && given_guide)) {
        tempo = given_guide->tempo;
        notes.push_back(fixed0(tempo) + " bpm from the guide MIDI");
    } else if (const std::string* b = last_field(rq.plan, "bpm"); b && first_word_number(*b)) {
        tempo = *first_word_number(*b);
    } else if (reference && reference->tempo > 40) {
        tempo = reference->tempo;
        notes.push_back(fixed0(tempo) + " bpm from the reference");
    }
    song.tempo = std::round(tempo);
    // The bar and second calculations divide by or scale with T, so it is held at 40 or more;
    // `song.tempo` keeps the rounded value itself.
    const double T = std::max(song.tempo, 40.0);

    // 4. Key. A genre family's default mode is its style row's.
    const music::GenreStyle* family_style = music::find_genre_style(preset->family);
    const std::uint8_t default_mode = family_style && family_style->minor ? 1 : 0;
    music::MusicKey start = music::kNoKey;
    if (guide) start = guide->key;
    else if (reference && reference->key.present()) start = reference->key;
    // With no key from the guide or the reference, the song starts in the genre's default mode on
    // tonic 9, which is A.
    std::uint8_t mode = start.present() ? start.mode : default_mode;
    std::uint8_t tonic = start.present() ? start.tonic : 9;
    const compose::SpecPairs prompt_fields = compose::read_prompt_words(rq.prompt);
    auto has_field = [](const compose::SpecPairs& f, std::string_view k) {
        return std::any_of(f.begin(), f.end(), [&](const auto& p) { return p.first == k; });
    };
    // Hands the current mode and tonic to the parser and then overwrites both; the rest of the
    // parsed spec is not used.
    auto read_key = [&](const compose::SpecPairs& fields) {
        const music::ComposeSpec spec = compose::parse_compose_spec({&fields}, mode, tonic, music::kRoleLead);
        mode = spec.key.mode;
        tonic = spec.key.tonic;
    };
    // A guide or reference key is already in `mode` and `tonic` by now, so the last two branches
    // only report it, and only when neither the prompt nor the plan named a key.
    if (has_field(prompt_fields, "key")) read_key(prompt_fields);
    else if (has_field(rq.plan, "key")) read_key(rq.plan);
    else if (guide && guide->key.present()) notes.push_back("key " + key_name(mode, tonic) + " from the guide MIDI");
    else if (reference && reference->key.present())
        notes.push_back("key " + key_name(mode, tonic) + " from the reference");
    song.mode = mode;
    song.tonic = tonic;

    // 5. Verse progression.
    const std::string* prompt_prog = nullptr;
    for (const auto& [k, v] : prompt_fields)
        if (k == "prog") prompt_prog = &v;
    // The prompt's own chords are taken as written, while the model's are checked against the key.
    // If no source fits, the progression stays empty.
    if (prompt_prog) song.progression = *prompt_prog;
    else if (guide && strength >= 0.2 && !guide->progression.empty()) {
        notes.push_back("chords " + guide->progression + " from the guide MIDI");
        song.progression = guide->progression;
    } else if (const std::string* p = last_field(rq.plan, "prog")) {
        // This branch is taken whenever the plan has a "prog" field, so chords that fail the check
        // lead to the genre's and not to the reference's.
        const FittedChords fit = fit_chord_list(*p, mode, tonic);
        if (!fit.progression.empty()) {
            std::string checked = ", checked: ";
            if (fit.notes.empty()) checked += "they fit the key";
            for (std::size_t i = 0; i < fit.notes.size(); ++i) checked += (i ? ", " : "") + fit.notes[i];
            notes.push_back("chords " + fit.progression + " from the model" + checked);
            song.progression = fit.progression;
        } else {
            notes.push_back("the model's chords \"" + *p + "\" are not a progression in " + key_name(mode, tonic) +
                            ": the genre's are used");
        }
    } else if (reference && !reference->progression.empty() && reference->key.mode == mode) {
        notes.push_back("chords " + reference->progression + " from the reference");
        song.progression = reference->progression;
    }

    // 6. Form.
    std::vector<SongSection> form;
    bool guide_form = false;
    // The guide's form counts without a strength test here, ahead of a structure in the prompt.
    // Further down, a guide needs at least two sections and a reference at least three to lend
    // theirs.
    if (kind == 2 && given_guide && !given_guide->sections.empty()) {
        form = given_guide->sections;
        guide_form = true;
        notes.push_back("the form and length of the guide MIDI (" + std::to_string(total_bars(form)) + " bars)");
    } else if (auto f = read_song_form(rq.prompt, preset->form)) {
        form = std::move(*f);
        notes.push_back("structure from the prompt");
    } else if (guide && strength >= 0.3 && guide->sections.size() > 1) {
        form = guide->sections;
        notes.push_back("structure of the guide MIDI (" + std::to_string(form.size()) + " sections)");
    } else if (const std::string* st = last_field(rq.plan, "structure");
               st && read_song_form("structure " + *st, preset->form)) {
        // The text is parsed once in the condition and again here, so the dereference always finds
        // a form.
        form = *read_song_form("structure " + *st, preset->form);
    } else if (reference && reference->sections.size() > 2) {
        form = reference->sections;
        notes.push_back("structure of the reference (" + std::to_string(form.size()) + " sections)");
    } else {
        // The caller's factor is kept within 0.25 to 2, with NaN read as 0.25. A length word in
        // the prompt replaces it, and "short" wins if both kinds occur.
        double factor = std::isnan(rq.length_factor) ? 0.25 : std::clamp(rq.length_factor, 0.25, 2.0);
        if (assist::contains(lowered, "short")) factor = 0.5;
        else if (assist::contains_any(lowered, {"long", "extended"})) factor = 1.5;
        form = music::form_of_genre_kind(preset->form, factor);
    }
    if (kind == 2 && !given_guide) notes.push_back("no guide MIDI to fit to: the form's length is used");
    (void)guide_form;
    // What the request asks past the render bound is cut before any work
    // is done for it; the song's movements are held to it at the end.
    std::uint64_t asked_bars = 0;
    // `asked_bars` stays 0 unless the form is cut; it is handed on when the finished song is held
    // to the bound.
    if (auto had = cut_form_to_bound(form, render_bound_bars(T))) asked_bars = *had;

    // 7. Length in seconds.
    std::uint32_t target = 0;
    if (kind == 1) fit_to_seconds(form, T, rq.length.seconds, target);

    // 8. Lyrics.
    std::uint32_t added = 0;
    if (lyrics && kind != 2) {
        // Blocks and sections are matched by position, so no section may be added or removed until
        // the loops below are done.
        const std::vector<std::string> blocks = place_lyrics_on_sections(rq.lyrics, form);
        // Blocks repeat (a chorus, the halves of one stanza): each is
        // counted once, not once a section.
        std::unordered_map<std::string_view, std::uint32_t> needs;
        for (std::size_t i = 0; i < form.size(); ++i) {
            // The map's keys are views into `blocks`, which stays unchanged while the map exists.
            const auto [at, fresh] = needs.try_emplace(blocks[i], 0);
            if (fresh) at->second = bars_for_lyrics(blocks[i], T);
            const std::uint32_t need = at->second;
            if (need == 0) continue;
            // Kind 3 sets the section to exactly what its words need, even if that is shorter; the
            // other kinds only lengthen it.
            if (kind == 3) form[i].bars = need;
            else if (form[i].bars < need) {
                added += need - form[i].bars;
                form[i].bars = need;
            }
        }
        if (kind == 1) {
            // Time added for the words is taken back from sections without any, longest first and
            // the later one among equals. Sung sections are never cut, so the song may end up
            // longer than asked.
            while (total_bars(form) >= static_cast<std::uint64_t>(target) + 3) {
                std::size_t pick = form.size();
                for (std::size_t i = 0; i < form.size(); ++i)
                    if (assist::trim(blocks[i]).empty() && form[i].bars > 4 &&
                        (pick == form.size() || form[i].bars >= form[pick].bars))
                        pick = i;
                if (pick == form.size()) break;
                form[pick].bars -= 4;
            }
        }
    }

    // Lyrics may have lengthened the form since the first cut, so it is held to the bound again
    // and the larger of the two asked lengths is kept.
    if (kind != 2 && lyrics)
        if (auto had = cut_form_to_bound(form, render_bound_bars(T))) asked_bars = std::max(asked_bars, *had);

    // 9. Length line.
    {
        const std::uint32_t B = total_bars(form);
        // The reverse of the bar calculation: 92 bars at 120 bpm last 184 seconds, shown as
        // "3:04".
        const double secs = std::round(B * 240.0 / T);
        std::string line = clock_text(secs) + " long (" + std::to_string(B) + " bars)";
        if (kind == 1) {
            line += ", asked " + clock_text(rq.length.seconds);
            // 960 / T is the length of four bars, 8 seconds at 120 bpm; a smaller overrun is not
            // explained.
            if (secs - rq.length.seconds > 960.0 / T && added > 0) line += ": the lyrics need the extra time";
        } else if (kind == 3) {
            line += ", sung sections sized to their lyrics (about 2.2 syllables a second)";
        } else if (kind == 0 && added > 0) {
            line += ", " + std::to_string(added) + " bars added so the lyrics are not rushed";
        }
        notes.push_back(line);
    }

    // 10. Story.
    song.story = story_arc_of_text(rq.story + " " + rq.prompt);
    if (!song.story.empty()) {
        // The arc changes the energies in `form` itself, so the contrast and easing steps later
        // work on the story's curve.
        shape_energy_by_arc(form, song.story);
        const std::vector<std::string> titles = chapter_titles_of_arc(song.story, form.size());
        std::string pairs;
        for (std::size_t i = 0; i < std::min(titles.size(), form.size()); ++i)
            pairs += (i ? ", " : "") + form[i].name + " = " + titles[i];
        notes.push_back("story (" + song.story + "): " + pairs);
    }

    // 11. Instruments.
    std::vector<std::string> parts;
    if (ensemble) {
        std::string members;
        for (std::string_view m : ensemble->members) {
            parts.emplace_back(m);
            members += (members.empty() ? "" : ", ") + std::string(m);
        }
        notes.push_back("a " + std::string(ensemble->name) + ": " + members);
    } else {
        for (std::string_view m : preset->instruments()) parts.emplace_back(m);
    }
    const bool no_drums = assist::contains_any(lowered, {"no drums", "without drums"});
    if (no_drums) drop_drums_part(parts);
    std::vector<std::string> asked = instruments_mentioned(rq.prompt);
    // With an ensemble, the prompt adds only what `instruments_mentioned` finds; the plan's
    // instrument words count either way.
    if (!ensemble)
        for (std::string& w : instrument_words_of_text(rq.prompt)) asked.push_back(std::move(w));
    if (plan_instruments)
        for (std::string& w : instrument_words_of_text(*plan_instruments)) asked.push_back(std::move(w));
    // The search sees parts added in earlier rounds, so a name asked for twice goes in once.
    for (std::string& a : asked)
        if (std::find(parts.begin(), parts.end(), a) == parts.end()) parts.push_back(std::move(a));
    // "without drums" names the drums too; the request still means none.
    if (no_drums) drop_drums_part(parts);
    if (guide && strength >= 0.4) {
        for (const SourcePart& gp : guide->parts) {
            if (gp.role == music::kRoleDrums || parts.size() > 8) continue;
            // The list grows during the loop, so a guide part is also compared with the guide
            // parts added before it.
            const bool covered = std::any_of(parts.begin(), parts.end(), [&](const std::string& n) {
                return music::role_of_instrument_name(n) == gp.role;
            });
            if (covered) continue;
            parts.push_back(gp.instrument);
            notes.push_back("added a " + gp.instrument + " part like the guide's \"" + gp.track + "\"");
        }
    }
    // The cut is made at the end of the list, so the ensemble's or genre's own instruments stay
    // ahead of the ones added on request.
    if (parts.size() > 9) parts.resize(9);
    song.instruments = std::move(parts);
    song.ensemble = ensemble ? std::string(ensemble->name) : "";

    // 12. Voice.
    song.voice = voice_of_request(lowered, lyrics);
    if (!song.voice.empty()) notes.push_back("Tovu Voice '" + song.voice + "' sings" + (lyrics ? " the lyrics" : ""));

    // 13. Chorus progression.
    if (!prompt_prog)
        if (const std::string* c = last_field(rq.plan, "chorus"); c && !assist::trim(*c).empty()) {
            // The model's chorus chords are used only if the prompt gave no progression. When they
            // equal the verse's, the chorus field stays empty.
            const FittedChords fit = fit_chord_list(*c, mode, tonic);
            if (!fit.progression.empty() && fit.progression != song.progression) {
                std::string checked;
                if (!fit.notes.empty()) checked = ", checked: ";
                for (std::size_t i = 0; i < fit.notes.size(); ++i) checked += (i ? ", " : "") + fit.notes[i];
                notes.push_back("chorus chords " + fit.progression + " from the model" + checked);
                song.chorus_progression = fit.progression;
            }
        }

    // 14-18. Feel, groove, arc, opening, movements.
    song.human_feel = human_feel_of_request(lowered, song.genre);
    song.groove = genre_groove_pair(song.genre);
    song.arc = "auto";
    if (const std::string* a = last_field(rq.plan, "arc")) {
        const std::string w = assist::lower(assist::trim(*a));
        // An unknown word leaves "auto", which is settled once the emotion arc has been planned.
        if (is_arc_word(w)) song.arc = w;
    }
    // Words in the request come before the plan's field. If neither names an opening, "auto" stays
    // until the sections are final.
    song.intro = std::string(opening_of_request(lowered));
    if (song.intro.empty()) {
        song.intro = "auto";
        if (const std::string* o = last_field(rq.plan, "intro")) {
            const std::string w = assist::lower(assist::trim(*o));
            if (is_opening_word(w)) song.intro = w;
        }
    }
    song.movements = std::string(movements_of_request(lowered));
    if (song.movements.empty()) {
        song.movements = "auto";
        if (const std::string* m = last_field(rq.plan, "movements")) {
            const std::string w = assist::lower(assist::trim(*m));
            if (assist::is_one_of(w, {"1", "2", "3", "auto"})) song.movements = w;
        }
    }

    // 19. The record.
    song.harmony = genre_harmony_profile(song.genre);
    song.seed = rq.seed;
    song.guide_strength = strength;
    if (strength > 0) song.guide = rq.guide;
    song.energy_offset = 0.0;
    song.density_factor = 0.5;

    // 20. Energy shaping.
    if (!form.empty()) {
        double mean = 0;
        for (const auto& s : form) mean += s.energy;
        mean /= static_cast<double>(form.size());
        // A form still equal to the reference's or the guide's keeps its own energy curve; once a
        // cut, a lyric or the story has changed it, it no longer matches and is shaped like any
        // other.
        const bool given = (reference && form == reference->sections) || (given_guide && form == given_guide->sections);
        // Contrast 0.35 changes nothing; 0.6 gives a factor of 1.2, so a section at 0.8 in a form
        // with mean 0.6 moves to 0.84.
        const double factor = given ? 1.0 : 1.0 + (song.harmony.contrast - 0.35) * 0.8;
        for (auto& s : form) s.energy = std::clamp((s.energy - mean) * factor + mean, 0.05, 1.0);
    }
    // Eased after the contrast step, because spreading the energies also widens the jumps between
    // sections.
    if (const std::size_t eased = shape_section_energy(form); eased > 0)
        notes.push_back("energy curve: " + std::to_string(eased) +
                        " section(s) eased so the song never jumps without a reason");
    // `form` is moved from here, so every later step must read `song.sections`.
    song.sections = std::move(form);

    // 21. Emotion arc.
    const std::vector<std::string> blocks =
        lyrics ? place_lyrics_on_sections(rq.lyrics, song.sections) : std::vector<std::string>{};
    const assist::EmotionArc emotion = assist::plan_emotion_arc(arc_sections(song.sections), song.arc, song.genre,
                                                                blocks, song.harmony.contrast, song.seed);
    if (song.arc == "auto" && is_arc_word(emotion.shape)) song.arc = emotion.shape;

    // 22. Opening.
    if (song.intro == "auto") song.intro = choose_song_opening(song);
    if (song.intro == "cold" && !song.sections.empty() && song.sections.front().name == "intro") {
        for (const SongSection& s : song.sections)
            if (music::is_chorus_name(s.name)) {
                // The intro is raised to nine tenths of the first chorus's energy and never
                // lowered: a chorus at 0.9 lifts an intro at 0.3 to 0.81. Done after the easing,
                // which might otherwise flatten the lift.
                song.sections.front().energy = std::max(song.sections.front().energy, 0.9 * s.energy);
                break;
            }
    }

    // Comes before the closing lines so that they describe the song as it will be kept.
    hold_song_to_render_bound(song, asked_bars);

    // 23. Intro line.
    if (!song.sections.empty() && song.sections.front().name == "intro") {
        const std::string& o = song.intro;
        if (o == "theme") notes.push_back("intro: the hook on an instrument over the chorus chords");
        else if (o == "drone") notes.push_back("intro: a drone on the tonic with the arp over it");
        else if (o == "solo") notes.push_back("intro: one instrument alone, the band waits");
        else if (o == "beat") notes.push_back("intro: the groove first over a held tonic");
        else if (o == "cold") notes.push_back("intro: a cold open on the chorus");
        else notes.push_back("intro: pads and chords swell in");
    }

    // 24. Closing lines.
    notes.push_back(describe_song_harmony(song));
    // The loop keeps the temporary plan alive until it ends, so its lines can be moved out.
    for (std::string& line : plan_section_layers(song).lines) notes.push_back(std::move(line));
    for (std::string& line : describe_movements(song)) notes.push_back(std::move(line));
    for (std::string& line : describe_stops(song)) notes.push_back(std::move(line));
    for (std::string& line : describe_flow(song)) notes.push_back(std::move(line));
    std::vector<std::string> names;
    for (const SongSection& s : song.sections) names.push_back(s.name);
    notes.push_back("feel: " + assist::describe_emotion_arc(emotion, names));
    return song;
}

// Brings a guide into the same shape as a reference, so the steps above can read both alike. The
// genre is left unset; the genre step asks only the reference for one.
SongSource song_source_of_guide(const music::GuideSong& guide) {
    SongSource out;
    out.tempo = guide.bpm;
    out.key = guide.key;
    out.progression = guide.progression;
    out.sections = guide.sections;
    for (const music::GuidePart& p : guide.parts) out.parts.push_back({p.name, p.instrument, p.role});
    return out;
}

music::GeneratedSong generate_song_with_length(std::string prompt, std::string lyrics, PlanFields plan,
                                               std::optional<SongSource> reference, double length_factor,
                                               std::uint64_t seed, std::shared_ptr<const music::GuideSong> guide,
                                               double guide_strength, music::SongLengthTarget length) {
    SongRequest rq;
    rq.prompt = std::move(prompt);
    rq.lyrics = std::move(lyrics);
    rq.plan = std::move(plan);
    rq.reference = std::move(reference);
    // Counts only when the form comes from the genre, whereas `length` selects how the form is
    // fitted.
    rq.length_factor = length_factor;
    rq.seed = seed;
    rq.guide = std::move(guide);
    rq.guide_strength = guide_strength;
    rq.length = length;
    return generate_song(rq);
}

music::GeneratedSong generate_song_with_guide(std::string prompt, std::string lyrics, PlanFields plan,
                                              std::optional<SongSource> reference, double length_factor,
                                              std::uint64_t seed, std::shared_ptr<const music::GuideSong> guide,
                                              double guide_strength) {
    return generate_song_with_length(std::move(prompt), std::move(lyrics), std::move(plan), std::move(reference),
                                     length_factor, seed, std::move(guide), guide_strength, {});
}

music::GeneratedSong generate_song_defaults(std::string prompt, std::string lyrics, PlanFields plan,
                                            std::optional<SongSource> reference, double length_factor,
                                            std::uint64_t seed) {
    // No guide and strength 0 switch off every guide branch, leaving prompt, plan, reference and
    // genre as the sources.
    return generate_song_with_guide(std::move(prompt), std::move(lyrics), std::move(plan), std::move(reference),
                                    length_factor, seed, nullptr, 0.0);
}

}  // namespace tovu::song
