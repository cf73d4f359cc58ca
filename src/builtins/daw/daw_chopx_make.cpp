// daw_chopx_make: take one sung vocal of the project (an audio clip, an audio
// clip with the sung MIDI part laid over it, or a sung MIDI part rendered
// alone), cut it into chops, write the chops audio beside the project,
// arrange the chops section by section and put them on sampler tracks (or
// play them as a chop kit on Tovu Slicer) with
// their filter sweep and ducking under the kick.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_chopx_family.h"
#include "builtins/daw/daw_state.h"
#include "builtins/daw/daw_steps.h"
#include "builtins/daw/slicer_tracks.h"
#include "daw/analysis/audio_onsets.h"
#include "daw/audio_io/audio_writer.h"
#include "daw/chops/chop_arrange.h"
#include "daw/chops/chop_edit_plan.h"
#include "daw/chops/chop_edits.h"
#include "daw/chops/chop_finish.h"
#include "daw/chops/chop_inserts.h"
#include "daw/chops/chop_notes.h"
#include "daw/chops/chop_patch.h"
#include "daw/chops/chop_slicing.h"
#include "daw/chops/vocal_sources.h"
#include "daw/engine/render.h"
#include "daw/project/load.h"
#include "daw/sampler/sampler.h"
#include "daw/sampler/sampler_config.h"
#include "builtins/daw/daw_lookup.h"
#include "music/key_detect.h"
#include "music/keys.h"

namespace tovu::runtime {
namespace {

namespace daw_chopx_make_ch = daw::chops;

// The longest vocal cut: it bounds the render and the analysis.
constexpr double kMaxVocalSeconds = 1800;

// Refuses with an empty string and the reason in the status, not with an error reply; a successful
// run returns its summary text, so the caller can tell the two apart.
DawReply stop(DawState& st, std::string message) {
    st.status = std::move(message);
    return DawValue::str("");
}

// Both kinds of source are reduced to this, so the cutting code need not know whether the vocal
// was audio or MIDI. The syllables may stay empty for audio, and then the cuts come from the sound
// alone.
struct VocalTake {
    std::vector<float> samples;  // interleaved stereo
    std::uint32_t rate = 0;
    double first_beat = 0;  // beat of the first frame
    std::vector<daw_chopx_make_ch::ChopSyllable> syllables;
    std::string label;
    std::string track_name;
};

std::vector<daw_chopx_make_ch::ChopSyllable> syllables_of(const std::vector<daw_chopx_make_ch::TimedLyricEvent>& timed) {
    std::vector<daw_chopx_make_ch::ChopSyllable> out;
    for (const daw_chopx_make_ch::TimedLyricEvent& e : timed) out.push_back({e.text, e.start, e.len, e.start_s, e.end_s, e.key});
    return out;
}

// Replaces whatever is not a letter or digit, so a track name cannot bring a folder separator into
// the file name: "Lead/Vox 2" becomes "Lead_Vox_2". It works on bytes, and the unsigned type keeps
// isalnum within its allowed range.
std::string file_word(std::string_view name) {
    std::string out;
    for (unsigned char c : name) out += std::isalnum(c) ? static_cast<char>(c) : '_';
    return out;
}

// A number option limited to lo..hi; the default when absent or unreadable.
double option_in(const OptionList& o, std::string_view key, double fallback, double lo, double hi) {
    // Infinity takes the fallback and not the nearest limit: with a range of 0 to 1 and a fallback
    // of 0.6, a value of 3 gives 1 but infinity gives 0.6.
    const double v = option_number(o, key, fallback);
    return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}

// Asks with NaN as the default, so an absent option can be told from one set to 0.
std::optional<double> option_given(const OptionList& o, std::string_view key) {
    const double probe = option_number(o, key, std::nan(""));
    if (std::isnan(probe)) return std::nullopt;
    return probe;
}

// Case and surrounding spaces are ignored, so " Stutter " gives 2. A word that is neither an off
// word nor a stutter word gives 1, and so does an empty one.
std::uint8_t riser_mode_of(std::string_view word) {
    std::string w;
    for (char c : word) w += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (!w.empty() && std::isspace(static_cast<unsigned char>(w.back()))) w.pop_back();
    while (!w.empty() && std::isspace(static_cast<unsigned char>(w.front()))) w.erase(w.begin());
    if (w == "0" || w == "no" || w == "off" || w == "none") return 0;
    if (w == "stutter" || w == "stutters") return 2;
    return 1;
}

// The result is at most half the section: 40 beats give 16, and 64 or more give 32. Below 8 beats
// the answer is 0, which means no riser.
double riser_length_for(double section_length) {
    if (section_length >= 64) return 32;
    if (section_length >= 32) return 16;
    if (section_length >= 16) return 8;
    if (section_length >= 8) return 4;
    return 0;
}

// One section that received chops, kept for the edit pass, the clips and the summary. Sweeps and
// echoes found in it are also in section time, so start has to be added before they go on the
// song's timeline.
struct SectionResult {
    std::string name;
    double start = 0, length = 0;
    double level = 0;
    bool lead_in = false;
    std::vector<daw::Note> drums, chords;  // in section time
    daw_chopx_make_ch::ChopArrangement part;
    std::vector<daw::Note> edit_notes;
};

// llround has no dependable result for NaN or infinity, so those print as 0.
std::string whole_number(double v) { return std::to_string(std::llround(std::isfinite(v) ? v : 0.0)); }

}  // namespace

// Works in stages: copy or render the vocal, cut it, write the file, arrange the sections, plan
// the edits, and only then add tracks. A refusal before that last stage therefore adds no track or
// clip to the project. The engine lock is held in separate stretches, with cutting, file writing
// and dispatched commands in between.
DawReply chopx_make(DawState& st, const DawArgs& args) {
    const std::uint64_t index = arg_usize(args, 0);
    const OptionList options = parse_option_text(has_arg(args, 1) ? arg_str(args, 1) : std::string());
    // Zero, negative and non-finite seeds all become 0, and fractions are cut off, so 7.9 gives 7.
    // The cap of 1e18 keeps the conversion to a 64-bit integer in range.
    const double seed_number = option_number(options, "seed", 1);
    const std::uint64_t seed =
        std::isfinite(seed_number) && seed_number > 0 ? static_cast<std::uint64_t>(std::min(seed_number, 1e18)) : 0;

    VocalTake take;
    double tempo = 120;
    std::optional<std::string> base;
    {
        auto g = st.lock();
        daw::DawEngine& e = st.engine();
        daw::Project& p = e.project;
        tempo = p.tempo_bpm;
        if (index >= p.tracks.size()) return stop(st, "Vocal chops: choose a vocal track");
        const auto t = static_cast<std::size_t>(index);
        const daw::Track& tr = p.tracks[t];
        take.track_name = tr.name;
        if (tr.is_audio) {
            // Takes the first audio clip of the track; later ones play no part in the chops.
            const auto clip =
                std::find_if(tr.clips.begin(), tr.clips.end(), [](const daw::Clip& c) { return c.is_audio(); });
            if (clip == tr.clips.end() || !clip->audio->source) return stop(st, "Vocal chops: the track has no audio");
            const daw::AudioSource& src = *clip->audio->source;
            // Checked before the samples are copied, so an overlong vocal costs no memory. Testing
            // the rate first avoids dividing by zero.
            if (src.rate() > 0 && static_cast<double>(src.frames()) / src.rate() > kMaxVocalSeconds)
                return stop(st, "Vocal chops: that vocal is over 30 minutes");
            // A copy, so that cutting can go on after the lock is released.
            take.samples = src.samples();
            take.rate = src.rate();
            // Finds the beat where frame 0 of the source would fall, which lies before the clip
            // when the clip skips its opening. A clip at beat 16 with an offset of 2 s at 120 bpm
            // gives 16 - 2 * 120 / 60 = 12.
            take.first_beat = clip->start - clip->audio->offset_s * tempo / 60.0;
            take.label = "audio, cut at its transients";
            // The samples come from the source as stored, without the clip's pitch or warp. A sung
            // MIDI part is therefore looked up only when neither is in use; otherwise the
            // syllables stay empty and the audio is cut at its transients.
            const bool plain = std::abs(clip->audio->pitch) < 1e-6f && std::abs(clip->audio->warp) < 1e-6f;
            if (const auto partner = plain ? daw_chopx_make_ch::find_lyric_track_for_vocal(p, t) : std::nullopt) {
                const daw_chopx_make_ch::TrackLyrics lyrics = daw_chopx_make_ch::track_lyric_events(p, *partner);
                take.syllables =
                    syllables_of(daw_chopx_make_ch::lyric_event_times(p, lyrics.events, clip->start, clip->audio->offset_s));
                if (!take.syllables.empty()) take.label = "audio with the syllables of its MIDI part";
            }
        } else {
            const daw_chopx_make_ch::TrackLyrics lyrics = daw_chopx_make_ch::track_lyric_events(p, t);
            if (lyrics.events.empty())
                return stop(st, "Vocal chops: the track has no sung notes (give the notes lyrics first)");
            double last = lyrics.events.front().start;
            // The last event to start need not be the last to end, so the ends of all events are
            // compared.
            for (const daw_chopx_make_ch::LyricEvent& ev : lyrics.events) last = std::max(last, ev.start + ev.len);
            // Half a beat of margin on each side keeps onsets and tails in the render, but the
            // start never goes below 0: events from beat 0.25 to 9 are rendered from 0 to 9.5.
            const double from = std::max(0.0, lyrics.events.front().start - 0.5);
            const double to = last + 0.5;
            // Written as a negated comparison so that a NaN duration is refused too.
            if (!(daw::tempo_map_seconds(p, from, to) <= kMaxVocalSeconds))
                return stop(st, "Vocal chops: that vocal is over 30 minutes");
            // The render works on the live project, so the user's mute and solo settings are saved
            // here and put back right after it.
            const auto saved = daw_chopx_make_ch::mute_solo_snapshot(p);
            // Nobody hears this bounce: the meters stay as they were.
            const std::array<float, 2> master_meter = p.master_meter;
            std::vector<std::array<float, 2>> meters;
            for (const daw::Track& tr : p.tracks) meters.push_back(tr.meter);
            for (std::size_t k = 0; k < p.tracks.size(); ++k) {
                // Both flags are written on each track, so the vocal sounds alone whatever the
                // user had muted or soloed before.
                p.tracks[k].solo = k == t;
                p.tracks[k].muted = k != t;
            }
            try {
                // Running out of memory must not skip the restore below. The handler leaves the
                // samples empty, and the run then ends at the silence check.
                take.samples = daw::render_offline(e, from, to, 0);
            } catch (const std::bad_alloc&) {
                take.samples.clear();
            }
            daw_chopx_make_ch::restore_mute_solo(p, saved);
            p.master_meter = master_meter;
            for (std::size_t k = 0; k < meters.size() && k < p.tracks.size(); ++k) p.tracks[k].meter = meters[k];
            take.rate = static_cast<std::uint32_t>(e.sample_rate);
            // Frame 0 of the render is at this beat, and the syllable times are counted from the
            // same point so that they match the samples.
            take.first_beat = from;
            take.syllables = syllables_of(daw_chopx_make_ch::lyric_event_times(p, lyrics.events, from));
            take.label = "Tovu Voice part, bounced alone";
        }
        if (!st.project_path.empty()) base = daw::project_base_folder(st.project_path);
    }

    // Silent means that no sample reaches 1e-5, about -100 dB. Fewer than 4 values are fewer than
    // two stereo frames, which also covers an empty take.
    const bool audible = std::any_of(take.samples.begin(), take.samples.end(),
                                     [](float x) { return std::abs(x) >= 1e-5f; });
    if (take.samples.size() < 4 || !audible) return stop(st, "Vocal chops: the vocal is silent");

    std::vector<daw_chopx_make_ch::BeatSection> sections;
    {
        auto g = st.lock();
        sections = chop_song_sections(st.engine().project);
    }
    const daw_chopx_make_ch::BeatSpans chorus = daw_chopx_make_ch::peak_section_ranges(sections);

    daw_chopx_make_ch::ChopSet set;
    if (!take.syllables.empty()) {
        // A copy is shifted and handed over, because take.syllables is read again later when the
        // key has to come from the sung notes.
        std::vector<daw_chopx_make_ch::ChopSyllable> syl = take.syllables;
        const std::vector<daw::AudioOnset> onsets = daw::find_audio_onsets(take.samples, take.rate);
        if (!onsets.empty()) {
            double first_s = syl.front().start_s;
            for (const daw_chopx_make_ch::ChopSyllable& s : syl) first_s = std::min(first_s, s.start_s);
            // The sound may start a little before or after the written syllables. The gap between
            // the first onset and the earliest syllable moves all syllables together, but only
            // inside a window: 0.08 s moves them by 0.08 s, 0.01 s is too small to matter and 0.5
            // s is left alone.
            const double d = onsets.front().frame / static_cast<double>(take.rate) - first_s;
            if (d > -0.1 && d < 0.3 && std::abs(d) > 0.015)
                for (daw_chopx_make_ch::ChopSyllable& s : syl) {
                    s.start_s += d;
                    s.end_s += d;
                }
        }
        set = daw_chopx_make_ch::build_syllable_chops(take.samples, take.rate, std::move(syl), tempo, {3.0, true}, chorus);
    } else {
        set = daw_chopx_make_ch::build_vocal_chops(take.samples, take.rate, tempo, take.first_beat, chorus);
    }
    if (set.chops.size() < 2) return stop(st, "Vocal chops: found nothing to chop in that vocal");

    // The reversed hook copies follow the vocal in the file. A chop kit plays
    // them from the vocal itself, backwards, so with the slicer the file ends
    // with the vocal; a sampler needs the copies.
    const bool slicer = option_flag(options, "slicer", true);
    std::vector<float> audio = daw_chopx_make_ch::chop_slice_positions(set, take.samples);
    // Two values make one stereo frame, and the count is capped to fit 32 bits.
    const auto vocal_frames = static_cast<std::uint32_t>(std::min<std::size_t>(take.samples.size() / 2, UINT32_MAX));
    const daw_chopx_make_ch::ChopSliceMap slice_map = daw_chopx_make_ch::chop_slice_map(set, vocal_frames);
    // Taking the smaller size means this can only shorten the audio, never pad it with silence.
    if (slicer) audio.resize(std::min(audio.size(), take.samples.size()));
    float peak = 0;
    for (float x : audio) peak = std::max(peak, std::abs(x));
    // Lifts a quiet file to a peak of 0.9 and leaves one that already reaches 0.7 as it is: a peak
    // of 0.3 is multiplied by 3. At 1e-4 or below nothing is scaled, since the factor would be
    // 9000 or more and would raise mostly noise.
    if (peak > 1e-4f && peak < 0.7f)
        for (float& x : audio) x *= 0.9f / peak;

    // A project that has not been saved has no folder of its own, so its chops go under the cache
    // folder, relative to the current one.
    const std::filesystem::path folder =
        base ? std::filesystem::path(*base) / "samples" : std::filesystem::path("cache") / "chops";
    // With an error code the call does not throw; a folder that could not be made shows up as a
    // failed write below.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Built from the track name and the last three digits of the seed, so seeds 5 and 1005 give
    // the same file name.
    const std::string name = "chops_" + file_word(take.track_name) + "_" + std::to_string(seed % 1000) + ".wav";
    std::string path = (folder / name).string();
    // Unlike the refusals, a failed write is returned as an error reply.
    if (auto err = daw::write_wav_file(path, audio, take.rate, 24)) return DawReply::fail(*err);
    std::replace(path.begin(), path.end(), '\\', '/');

    // The song around the vocal: sections, accompaniment, key, energies.
    std::vector<daw::Note> drums, harmony;
    std::string genre = option_text(options, "genre").value_or("");
    // Tests whether the option is present, not what it holds; a genre given in the options keeps
    // the project's metadata from being read.
    bool genre_given = option_text(options, "genre").has_value();
    {
        auto g = st.lock();
        const daw::Project& p = st.engine().project;
        const std::vector<bool> mask = daw_chopx_make_ch::vocal_track_mask(p, static_cast<std::size_t>(index));
        drums = daw_chopx_make_ch::drum_notes_of_project(p, mask);
        harmony = daw_chopx_make_ch::tonal_notes_of_project(p, mask);
        if (!genre_given)
            for (const auto& [k, v] : p.meta)
                if (k == "ai.genre") {
                    genre = v;
                    break;
                }
    }
    music::PitchProfile profile{};
    double total = 0;
    for (const daw::Note& n : harmony) {
        // Each note adds its length to its pitch class, so key 60 held for 2 beats adds 2 to class
        // 0. The floor of 0.1 lets very short notes count a little, and non-finite lengths are
        // skipped because a single one would spoil the whole profile.
        const double w = std::max(n.len, 0.1);
        if (!std::isfinite(w)) continue;
        profile[n.key % 12] += w;
        total += w;
    }
    // One beat of harmony or less says too little about the key, so the profile is rebuilt from
    // the sung syllables. It stays all zero for a vocal that has none.
    if (!(total > 1.0)) {
        profile = {};
        for (const daw_chopx_make_ch::ChopSyllable& s : take.syllables)
            if (std::isfinite(s.len_beats)) profile[s.key % 12] += std::max(s.len_beats, 0.1);
    }
    const music::MusicKey key = music::detect_key_from_profile(profile).key;
    // Holds one energy for each section in the same order, which the loop below relies on when it
    // reads levels[i].
    const std::vector<double> levels = daw_chopx_make_ch::section_energies(sections, drums, harmony);

    // Settings of the arrangement.
    daw_chopx_make_ch::ChopPartSettings settings;
    settings.style = genre;
    settings.density_scale = option_in(options, "density", 0.6, 0, 1);
    settings.busyness_scale = option_in(options, "stutter", 0.5, 0, 1);
    // Left empty when not given, so chop_tuning_from_words can tell an unset value from a 0.
    std::optional<double> fine = option_given(options, "tunefine");
    std::optional<double> most = option_given(options, "tunemax");
    settings.tuning = daw::chop_tuning_from_words(option_text(options, "tune").value_or("fine"), fine, most);
    settings.doubles = option_flag(options, "layer", true);
    settings.reverse_swell = option_flag(options, "reverse", true);
    settings.accent_opening = option_flag(options, "dry", true);
    settings.riser_rise = option_flag(options, "riser", false);
    settings.riser_mode = riser_mode_of(option_text(options, "build").value_or("dj"));
    const std::string filter = option_text(options, "sections").value_or("auto");
    const double duck = option_in(options, "duck", 0.4, 0, 1);

    std::vector<SectionResult> results;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const daw_chopx_make_ch::BeatSection& sec = sections[i];
        const std::uint8_t cls = daw_chopx_make_ch::section_energy_of_name(sec.name);
        const bool last = i + 1 == sections.size();
        // The last section has no successor, so 3 stands in for one; with it, neither the riser
        // nor the swell conditions below can be met.
        const std::uint8_t next_cls = last ? 3 : daw_chopx_make_ch::section_energy_of_name(sections[i + 1].name);
        const bool next_peak = !last && next_cls == 0;
        const bool selected = daw_chopx_make_ch::section_matches_filter(sec.name, filter, settings.density_scale);
        const double length = sec.end - sec.start;
        double riser = 0;
        // A riser needs a selected section of class 2 or 3 that leads into one of class 0. Two
        // class 0 sections in a row therefore get no build between them.
        if (selected && next_peak && settings.riser_mode != 0 && cls >= 2) riser = riser_length_for(length);
        if (!selected) {
            const bool next_selected =
                !last && daw_chopx_make_ch::section_matches_filter(sections[i + 1].name, filter, settings.density_scale);
            // An unselected section is still arranged when reverse swells are on and the next
            // section is selected and of class 0 or 1. It then goes on with pattern_off set, so it
            // can carry the swell into its successor without chops of its own.
            if (!(settings.reverse_swell && !last && (next_cls == 0 || next_cls == 1) && next_selected)) continue;
        }
        daw_chopx_make_ch::ChopSectionRequest req;
        req.riser_phrase = daw_chopx_make_ch::phrase_ending_before(set, sec.end - 0.5);
        req.section_name = sec.name;
        // A drum hit belongs to the section it starts in, and one exactly at the end counts for
        // the next, so no hit is used twice where sections meet.
        for (const daw::Note& n : drums)
            if (n.start >= sec.start && n.start < sec.end) {
                req.drums.push_back(n);
                req.drums.back().start -= sec.start;
            }
        // Chords count when they overlap the section, because one held over from before still
        // sounds in it. Its start may turn negative: a note at beat 30 lasting 4 beats gets start
        // -2 in a section that begins at 32.
        for (const daw::Note& n : harmony)
            if (n.start < sec.end && n.start + n.len > sec.start) {
                req.chords.push_back(n);
                req.chords.back().start -= sec.start;
            }
        req.set = &set;
        req.settings = settings;
        req.length = length;
        req.level = levels[i];
        req.tempo = tempo;
        // Gives each section its own seed, so sections of the same kind need not repeat one
        // pattern: seed 2 in section 3 gives 2 * 131 + 3 = 265.
        req.seed = seed * 131 + i;
        req.riser_length = riser;
        req.key_root = key.tonic;
        req.key_mode = key.mode == 1 ? 1 : 0;
        req.lead_in = next_peak;
        req.pattern_off = !selected;
        daw_chopx_make_ch::ChopArrangement part = daw_chopx_make_ch::arrange_vocal_chops(req);
        // Sections left out here make results shorter than sections, so from now on an index
        // counts results and no longer matches sections or levels.
        if (part.notes.empty() && part.doubles.empty()) continue;
        results.push_back({sec.name, sec.start, length, levels[i], next_peak, std::move(req.drums),
                           std::move(req.chords), std::move(part), {}});
    }
    if (results.empty())
        return stop(st, "Vocal chops: no section to put chops in (tag the sections on the ruler, or choose \"all\")");

    // Production edits, planned over the song and rendered per section. Only
    // a chop kit reads the loop, reverse and choke letters and stretched
    // slots, so without the slicer the edits are chosen as for a sampler.
    const daw_chopx_make_ch::ChopEditSettings edit_settings = daw::parse_selection_text(option_text(options, "edits").value_or("auto"));
    std::vector<daw_chopx_make_ch::SectionEditSlot> slots;
    // One slot for each result in the same order, even where no edit will fit, because plan[i] is
    // later read as the plan of results[i].
    for (const SectionResult& r : results) {
        daw_chopx_make_ch::SectionEditSlot slot;
        slot.name = r.name;
        slot.length = r.length;
        slot.level = r.level;
        slot.has_chops = !r.part.notes.empty();
        slot.has_riser = !r.part.rolls.empty();
        slot.has_swell = r.part.reverse_swells > 0;
        slot.riser_rises = slot.has_riser && settings.riser_rise;
        slots.push_back(std::move(slot));
    }
    const daw_chopx_make_ch::ChopEditPlan plan =
        daw_chopx_make_ch::plan_chop_edits(slots, genre, edit_settings, daw_chopx_make_ch::chop_source_traits(set, slicer, 1), seed);
    std::vector<std::uint8_t> applied;
    daw_chopx_make_ch::BeatWindows edit_sweeps, echoes;
    std::array<std::uint64_t, 4> earlier{};
    for (std::size_t i = 0; i < results.size(); ++i) {
        SectionResult& r = results[i];
        const std::uint8_t cls = daw_chopx_make_ch::section_energy_of_name(r.name);
        // Tells the edit pass how many earlier results had the same class, so the first class 0
        // section gets 0 and the second gets 1. It is counted before the empty-plan check so that
        // sections without edits count as well.
        const std::uint64_t before = earlier[cls]++;
        if (plan[i].empty()) continue;
        daw_chopx_make_ch::PhraseEditParams params;
        params.drums = r.drums;
        params.chords = r.chords;
        params.genre = genre;
        params.length = r.length;
        params.level = r.level;
        params.tempo = tempo;
        // Uses another factor than the arrangement, so with seed 1 the first result gets 977 here,
        // while section 0 was arranged with 131.
        params.seed = seed * 977 + i;
        params.riser_gap = r.part.riser_gap;
        params.earlier = before;
        params.chops = &set;
        params.tuning = settings.tuning;
        params.tonic = key.tonic;
        params.mode = key.mode == 1 ? 1 : 0;
        params.lead_in = r.lead_in;
        params.slicer = slicer;
        daw_chopx_make_ch::EditPassResult pass = daw_chopx_make_ch::run_chop_edit_pass(params, plan[i], r.part.notes, r.part.doubles);
        r.edit_notes = std::move(pass.extra);
        // The pass answers in section time, while lanes on a track run in song time, so the
        // section start is added to both ends.
        for (const auto& [a, b] : pass.sweep) edit_sweeps.emplace_back(r.start + a, r.start + b);
        for (const auto& [a, b] : pass.echoes) echoes.emplace_back(r.start + a, r.start + b);
        applied.insert(applied.end(), pass.applied.begin(), pass.applied.end());
    }

    // The sampler patch that plays the written chops.
    std::string absolute = std::filesystem::absolute(path, ec).string();
    if (ec) absolute = path;
    const std::string patch = daw::write_sampler_config(daw::chops::vocal_chop_defaults(absolute));

    // Tracks: main, layer (when any section has doubles), edits (when any
    // section has edit notes).
    enum Role { kMain, kLayer, kEdits };
    bool any_doubles = false, any_edits = false;
    for (const SectionResult& r : results) {
        any_doubles = any_doubles || !r.part.doubles.empty();
        any_edits = any_edits || !r.edit_notes.empty();
    }
    // The layer or edits track may be missing, so a position in the list says nothing about the
    // role. The role is stored and later picks the notes, the level and the effects.
    struct Made {
        std::size_t track;
        Role role;
    };
    std::vector<Made> made;
    for (Role role : {kMain, kLayer, kEdits}) {
        if ((role == kLayer && !any_doubles) || (role == kEdits && !any_edits)) continue;
        DawReply added = daw_dispatch(st, "daw_track_add", {DawValue::str("sampler"), DawValue::str("")});
        // A reply without a number counts as a refusal, as does a negative one; the negated
        // comparison catches NaN too.
        if (added.error || added.value.kind != DawValue::Number || !(added.value.number >= 0))
            return stop(st, "Vocal chops: no room for another track");
        const auto t = static_cast<std::size_t>(added.value.number);
        // Indexed by Role, so the order has to match the enum. Each prefix has to begin with
        // "Vocal Chops", because chopx_vocals uses that to leave these tracks out of its list.
        static constexpr const char* kNames[] = {"Vocal Chops · ", "Vocal Chops layer · ", "Vocal Chops edits · "};
        daw_dispatch(st, "daw_track_set_name",
                     {DawValue::num(static_cast<double>(t)), DawValue::str(kNames[role] + take.track_name)});
        made.push_back({t, role});
    }

    std::vector<std::pair<double, float>> sweep;
    for (const SectionResult& r : results)
        for (const auto& [beat, v] : r.part.sweep) sweep.emplace_back(r.start + beat, v);
    {
        auto g = st.lock();
        daw::DawEngine& e = st.engine();
        daw::Project& p = e.project;
        for (const Made& m : made) {
            // The lock was free since the tracks were added, so each number is checked again
            // before it is used as an index.
            if (m.track >= p.tracks.size()) continue;
            daw::Track& tr = p.tracks[m.track];
            // Loaded anew for each track, so no two share a sampler. If the patch does not load,
            // the instrument that came with the new track stays.
            auto loaded = daw::Sampler::load_patch(patch, e.sample_rate, std::nullopt);
            if (auto* sampler = std::get_if<std::unique_ptr<daw::Sampler>>(&loaded)) tr.instrument = std::move(*sampler);
            tr.instrument_kind = "sampler";
            tr.level = m.role == kMain ? 0.85f : (m.role == kLayer ? 0.55f : 0.5f);
            for (const SectionResult& r : results) {
                const std::vector<daw::Note>& notes =
                    m.role == kMain ? r.part.notes : (m.role == kLayer ? r.part.doubles : r.edit_notes);
                if (notes.empty()) continue;
                // The clip sits at the section start and its notes are already in section time, so
                // they go in without an offset.
                daw::Clip clip = daw::clip_new("chops " + r.name, r.start, r.length);
                clip.tag = "chopx";
                clip.notes = notes;
                tr.clips.push_back(std::move(clip));
            }
            if (sweep.size() >= 1) {
                // The extra point gives the lane a value from the start of the song. The stable
                // sort keeps points on the same beat in the order they were written, so a jump
                // made of two points does not flip.
                std::vector<std::pair<double, float>> points = {{0.0, 0.0f}};
                points.insert(points.end(), sweep.begin(), sweep.end());
                std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) {
                    return std::strong_order(a.first, b.first) < 0;
                });
                // Only hp is automated, and the other parameters get fixed values. Without the
                // slot there is nothing to drive, so the lane is left out as well.
                if (std::optional<daw::FxSlot> f = daw::fx_slot_new("Vox Filter", e.sample_rate)) {
                    daw_chopx_make_ch::set_slot_param(*f, "hp", 0.0f);
                    daw_chopx_make_ch::set_slot_param(*f, "lp", 1.0f);
                    daw_chopx_make_ch::set_slot_param(*f, "res", 0.3f);
                    daw_chopx_make_ch::set_slot_param(*f, "dyn", 0.0f);
                    daw_chopx_make_ch::set_slot_param(*f, "mix", 1.0f);
                    std::optional<std::size_t> hp;
                    // Looked up before the slot is moved into the chain, because f no longer holds
                    // the parameters after that.
                    for (std::size_t k = 0; k < f->params.size(); ++k)
                        if (f->params[k].name == "hp") hp = k;
                    tr.effects.push_back(std::move(*f));
                    if (hp) {
                        daw::AutoLane lane;
                        // Names the parameter by slot position and parameter index, so it has to
                        // be built after the push. With two effects already on the track the new
                        // slot is number 2, and hp at index 0 gives "fx2.0".
                        lane.param = "fx" + std::to_string(tr.effects.size() - 1) + "." + std::to_string(*hp);
                        for (const auto& [beat, v] : points) lane.points.push_back({beat, v});
                        tr.auto_lanes.push_back(std::move(lane));
                    }
                }
            }
        }
    }

    // The chop kit: every slice variant the chop notes play on its own key.
    ChopKitCounts kit;
    if (slicer) {
        std::vector<std::uint64_t> kit_tracks;
        // Passes on every track made above, whose clips are in place by now; the kit is built from
        // the slices their notes play.
        for (const Made& m : made) kit_tracks.push_back(m.track);
        kit = build_chop_kit_track(st, kit_tracks, path, {slice_map, key}, settings.tuning.mode);
    }

    // What the edits leave on the tracks: the vocal filter and reverb on the
    // edits track, the cutoff dips of the filter sweeps, the echo throws.
    if (edit_settings.enabled) {
        auto g = st.lock();
        daw::DawEngine& e = st.engine();
        daw::Project& p = e.project;
        for (const Made& m : made) {
            if (m.track >= p.tracks.size()) continue;
            daw::Track& tr = p.tracks[m.track];
            if (m.role == kEdits) daw_chopx_make_ch::add_vox_filter_reverb(tr, e.sample_rate);
            // The dips go on each of the made tracks, so layer and edits follow the main chops
            // through a sweep, while the echo stays on the main track.
            if (!edit_sweeps.empty()) daw_chopx_make_ch::add_chop_cutoff_lane(tr, edit_sweeps);
            if (m.role == kMain) daw_chopx_make_ch::apply_chop_echo(tr, echoes, tempo, genre, e.sample_rate);
        }
    }

    // Ducking under the kick.
    std::optional<std::size_t> kick;
    // A duck of 0 skips the search, so kick stays empty and no ducking is added. The same happens
    // when the song has no track that passes for a kick.
    if (duck > 0) {
        auto g = st.lock();
        kick = kick_track(st.engine().project.tracks);
    }
    // The commands run with the lock released. The amount is scaled by 1.5, so the default duck of
    // 0.4 passes 0.6 and the maximum passes 1.5.
    if (kick)
        for (const Made& m : made)
            daw_dispatch(st, "daw_duck_add",
                         {DawValue::num(static_cast<double>(*kick)), DawValue::num(static_cast<double>(m.track)),
                          DawValue::str("36,35"), DawValue::num(1.5 * duck)});
    st.edited();

    // The summary.
    daw_chopx_make_ch::RetuneStats totals;
    std::size_t notes = 0, builds = 0;
    std::uint64_t stutters = 0, swells = 0;
    for (const SectionResult& r : results) {
        notes += r.part.notes.size() + r.part.doubles.size() + r.edit_notes.size();
        // Counts sections that have a sweep, not the points in it.
        builds += r.part.sweep.empty() ? 0 : 1;
        stutters += r.part.stutters;
        swells += r.part.reverse_swells;
        daw_chopx_make_ch::add_tune_stats(totals, r.part);
    }
    const std::string hook = daw_chopx_make_ch::hook_phrase_text(set);
    std::string tune;
    if (settings.tuning.mode == 0) {
        tune = "; not tuned (as sung)";
    } else {
        // Rekeyed notes are reported on their own and not added here. With 6 retuned, 3 fine and 1
        // unvoiced the text reads "6 of 10 chop notes moved".
        const std::uint64_t placed = totals.retuned + totals.fine + totals.unvoiced;
        tune = "; tuned to the " + std::string(settings.tuning.mode == 1 ? "key" : "chords") + ": " +
               std::to_string(totals.retuned) + " of " + std::to_string(placed) + " chop notes moved (median shift " +
               whole_number(daw_chopx_make_ch::tune_median_value(totals.shifts)) + " cents)";
        if (totals.unvoiced) tune += ", " + std::to_string(totals.unvoiced) + " unvoiced as sung";
        if (totals.rekeyed)
            tune += ", " + std::to_string(totals.rekeyed) +
                    " moved an octave / to another chord tone to stay within " +
                    whole_number(settings.tuning.max_shift) + " semitones";
    }
    std::string kit_text = "; on a Sampler";
    if (slicer) {
        kit_text = "; on Tovu Slicer: " + std::to_string(kit.slices) + " slices from C2 up (a key each)";
        if (kit.shared) kit_text += " (" + std::to_string(kit.shared) + " rare variants share a neighbour's key)";
    }
    std::string summary = "Vocal chops: " + std::to_string(set.chops.size()) + " syllables / " +
                          std::to_string(set.words.size()) + " words of " + take.track_name + " (" + take.label +
                          "); hook: \"" + (hook.empty() ? std::string("-") : hook) + "\"; " + std::to_string(notes) +
                          " notes in " + std::to_string(results.size()) + " sections (" + std::to_string(builds) +
                          " builds), " + std::to_string(stutters) + " stutters, " + std::to_string(swells) +
                          " reverse swells, key " + music::format_key_name(key) + tune + kit_text;
    // The edits in the order they were applied, section by section.
    std::string edits;
    // Repeats are kept, so an edit applied in two sections is named twice.
    for (const std::uint8_t k : applied) {
        if (!edits.empty()) edits += " > ";
        edits += daw_chopx_make_ch::chop_edit_name(k);
    }
    if (!edits.empty()) summary += "; edits: " + edits;
    // The status takes a copy, because the reply below moves the text away.
    st.status = summary;
    return DawValue::str(std::move(summary));
}

}  // namespace tovu::runtime
