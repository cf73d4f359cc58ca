// Under the engine lock: the medley's part, chop and roll clips, the flow
// treatment of its drums, and the sweep, cinematic and riser material.
#include <algorithm>
#include <cmath>

#include "builtins/daw/daw_medley_steps.h"
#include "builtins/daw/daw_state.h"
#include "daw/inst/preset_catalogue.h"
#include "feel/arrange_steps.h"
#include "medley/part_notes.h"
#include "song/part_writer.h"
#include "song/song_flow.h"

namespace tovu::runtime {

namespace {

constexpr const char* kMedleyDot = " \xC2\xB7 ";

daw::Project& medley_project(MedleyBuild& b) { return b.st.engine().project; }

// Appends a MIDI clip; a track that does not exist drops it.
std::optional<std::size_t> append_medley_clip(MedleyBuild& b, std::optional<std::size_t> track, std::string name,
                                       double start, double len, std::vector<daw::Note> notes) {
    auto& tracks = medley_project(b).tracks;
    // An empty slot and an index past the track list are treated alike, so callers can pass an
    // optional track without checking it.
    if (!track || *track >= tracks.size()) return std::nullopt;
    daw::Clip c = daw::clip_new(std::move(name), start, len);
    c.notes = std::move(notes);
    tracks[*track].clips.push_back(std::move(c));
    // The index stays valid as long as clips are only appended to this track. `DrumClipRef` stores
    // it, and `medley_flow` uses it to find the clip again.
    return tracks[*track].clips.size() - 1;
}

const medley::SectionNotes kNoNotes{};

// The defaults are the middling values used for a timeline section that the emotion arc does not
// reach.
struct EmotionEntry {
    double energy = 0.5, tension = 0.4;
};
EmotionEntry emotion_at(const MedleyBuild& b, std::size_t k) {
    if (k >= b.emotion.feels.size()) return {};
    // Arousal is read as the energy and articulation as the tension.
    return {b.emotion.feels[k].arousal, b.emotion.feels[k].articulation};
}

// Events carry only start, length, weight and key, so the other note fields get neutral values
// here. A clip sent through `events_from_notes` and back therefore loses its notes' own pan,
// cutoff and resonance.
std::vector<daw::Note> notes_from_events(const std::vector<music::TheoryNote>& events) {
    std::vector<daw::Note> out;
    for (const music::TheoryNote& e : events) {
        daw::Note n;
        n.start = e.start;
        n.len = e.length;
        n.vel = static_cast<float>(e.weight);
        n.key = e.key;
        n.pan = 0.0f;
        n.cutoff = 0.5f;
        n.reso = 0.5f;
        out.push_back(std::move(n));
    }
    return out;
}

std::vector<music::TheoryNote> events_from_notes(const std::vector<daw::Note>& notes) {
    std::vector<music::TheoryNote> out;
    for (const daw::Note& n : notes) out.push_back({n.start, n.len, n.vel, n.key});
    return out;
}

// Call it after `load_preset`, with the name of the preset just loaded, as both callers do.
void level_correction(daw::Instrument& inst, std::string_view kind, std::string_view preset) {
    daw::apply_preset_level(daw::preset_catalogue(), inst, kind, preset);
}

}  // namespace

// Walks the timeline and writes its clips. A section with tag 1 plays its plan section as it is;
// the others are transitions, which play the notes of a related plan section turned into a roll.
// Along the way it fills `drum_clip_registry`, which `medley_flow` needs, so it has to run first.
void medley_part_clips(MedleyBuild& b) {
    daw::Project& project = medley_project(b);
    bool any_clip = false;
    // Looked up before the first clip is appended: the medley sets the tempo only in a project
    // without clips, and its own clips would spoil the test. The tempo is held between 40 and 240,
    // so 300 becomes 240.
    for (const daw::Track& t : project.tracks) any_clip = any_clip || !t.clips.empty();
    if (!any_clip) {
        project.tempo_bpm = std::clamp(b.tempo, 40.0, 240.0);
        b.tempo_set = true;
    }
    const auto& secs = b.plan.sections;
    static constexpr std::array<const char*, 3> kModeNames{"chops", "into the vocal", "chops over the vocal"};
    for (std::size_t k = 0; k < b.timeline.size(); ++k) {
        const medley::TimelineSection& ts = b.timeline[k];
        const double s = ts.start;
        if (ts.tag == 1) {
            const std::size_t j = ts.plan_index;
            const medley::MedleySection& sec = secs[j];
            for (std::size_t q = 0; q < sec.parts.size(); ++q) {
                const medley::MedleyPart& p = sec.parts[q];
                // A part without a track, or outside the table, gives an empty optional and is
                // skipped.
                const auto track = j < b.part_tracks.size() && q < b.part_tracks[j].size() ? b.part_tracks[j][q]
                                                                                           : std::nullopt;
                if (!track) continue;
                const medley::Phrase& f = b.phrases[p.phrase];
                // The phrase index counts from zero but is shown from one, so index 0 reads "#1".
                // A main part also carries its phrase tag, the others their role.
                std::string name = f.source + " #" + std::to_string(f.index + 1);
                if (p.main) name += kMedleyDot + medley::phrase_tag(f.fingerprint);
                else name += " " + std::string(medley::medley_role_name(p.role));
                const auto c = append_medley_clip(b, track, std::move(name), s, sec.beats,
                                           medley::render_medley_part(b.phrases, p, sec.beats));
                // The registry keeps the timeline position k, not the plan index, because one plan
                // section's material can sound in several timeline sections.
                if (c && p.role == medley::MedleyRole::Drums) b.drum_clip_registry.push_back({k, *track, *c});
            }
            if (j < b.section_chops.size()) {
                const SectionChops& sc = b.section_chops[j];
                if (!sc.chops.empty()) append_medley_clip(b, b.chops_track, "chops", s, sec.beats, sc.chops);
                if (!sc.layer.empty()) append_medley_clip(b, b.chops_layer_track, "chops layer", s, sec.beats, sc.layer);
                if (!sc.breaks.empty())
                    if (auto c = append_medley_clip(b, b.breaks_track, "breaks", s, sec.beats, sc.breaks))
                        b.drum_clip_registry.push_back({k, *b.breaks_track, *c});
            }
            if (j < b.edited_chops.size() && !b.edited_chops[j].empty())
                append_medley_clip(b, b.chop_edits_track, "chop edits", s, sec.beats, b.edited_chops[j]);
        } else {
            const std::size_t j = ts.related_index;
            const medley::MedleySection& sec = secs[j];
            const std::uint8_t kind = ts.transition;
            for (std::size_t q = 0; q < sec.parts.size(); ++q) {
                const medley::MedleyPart& p = sec.parts[q];
                const auto track = j < b.part_tracks.size() && q < b.part_tracks[j].size() ? b.part_tracks[j][q]
                                                                                           : std::nullopt;
                if (!track) continue;
                const medley::Phrase& f = b.phrases[p.phrase];
                // The part is first rendered at the section's full length, and `roll_notes` then
                // makes the roll from that, so it needs both the length and the transition kind.
                auto notes = medley::roll_notes(medley::render_medley_part(b.phrases, p, sec.beats), sec.beats, kind);
                // Keep "roll" at the end of the names of roll clips: `medley_flow` finds the clips
                // to cut before a drop by these four letters.
                const auto c = append_medley_clip(b, track, f.source + " #" + std::to_string(f.index + 1) + " roll", s, 32.0,
                                           std::move(notes));
                if (c && p.role == medley::MedleyRole::Drums) b.drum_clip_registry.push_back({k, *track, *c});
            }
            if (j < b.section_chops.size()) {
                const SectionChops& sc = b.section_chops[j];
                if (!sc.chops.empty())
                    append_medley_clip(b, b.chops_track, "chops roll", s, 32.0, medley::roll_notes(sc.chops, sec.beats, kind));
                if (!sc.layer.empty())
                    append_medley_clip(b, b.chops_layer_track, "chops layer roll", s, 32.0,
                                medley::roll_notes(sc.layer, sec.beats, kind));
                if (!sc.breaks.empty())
                    if (auto c = append_medley_clip(b, b.breaks_track, "breaks roll", s, 32.0,
                                             medley::roll_notes(sc.breaks, sec.beats, kind)))
                        b.drum_clip_registry.push_back({k, *b.breaks_track, *c});
            }
            std::size_t r = j;
            // The riser belongs to the plan section played just before this transition. The
            // related index is the fallback when the previous entry is another transition or there
            // is none.
            if (k > 0 && b.timeline[k - 1].tag == 1) r = b.timeline[k - 1].plan_index;
            if (kind == 1 && b.riser_track &&
                std::find(b.riser_sections.begin(), b.riser_sections.end(), r) != b.riser_sections.end()) {
                // The riser is written in the key of the section it leads into. The index is
                // capped: with five sections and r = 4, min(5, 4) stays on the last one.
                const medley::MedleySection& after = secs[std::min(r + 1, secs.size() - 1)];
                append_medley_clip(b, b.riser_track, "riser", s, 32.0, medley::riser_melody(after.tonic, after.minor, 32.0));
            }
            b.transition_marks.emplace_back(s, kind);
        }
        // The a-cappella chops are stored by timeline section, so this part runs for plan sections
        // and transitions alike and uses the entry's real length.
        const double len = ts.end - ts.start;
        for (std::size_t a = 0; a < b.acap_chops.size(); ++a) {
            if (k >= b.acap_chops[a].size()) continue;
            const AcapSectionChops& ac = b.acap_chops[a][k];
            const AcapChopTracks tracks = a < b.acap_tracks.size() ? b.acap_tracks[a] : AcapChopTracks{};
            const std::uint8_t mode = k < b.vocal_modes.size() ? b.vocal_modes[k] : 0;
            // The vocal mode picks the clip name: 0 is "chops", 1 "into the vocal", 2 "chops over
            // the vocal". The cap at 2 keeps a higher mode inside the table.
            if (!ac.chops.empty()) append_medley_clip(b, tracks.chops, kModeNames[std::min<std::size_t>(mode, 2)], s, len, ac.chops);
            if (!ac.layer.empty())
                append_medley_clip(b, tracks.layer, k < b.vocal_modes.size() && mode == 1 ? "into the vocal" : "chops layer", s,
                            len, ac.layer);
            if (!ac.edits.empty()) append_medley_clip(b, tracks.edits, "chop edits", s, len, ac.edits);
        }
    }
}

// Reworks the drum clips that `medley_part_clips` registered. A build transition gets a snare roll
// and, where a gap is set, silence before the drop; other entries get an accent on entry and a
// fill at the end.
void medley_flow(MedleyBuild& b) {
    if (!medley::medley_switch(b.options, "flow", true)) return;
    auto& tracks = medley_project(b).tracks;
    const auto registry_of = [&](std::size_t k) -> const DrumClipRef* {
        // Returns the first clip registered for the section. Planned drum parts are registered
        // before the breaks, so the breaks clip is used only when no drum part has one. Nothing is
        // added to the registry in this function, so the pointer stays good.
        for (const DrumClipRef& r : b.drum_clip_registry)
            if (r.timeline == k) return &r;
        return nullptr;
    };
    for (std::size_t k = 0; k < b.timeline.size(); ++k) {
        const medley::TimelineSection& ts = b.timeline[k];
        const EmotionEntry arc = emotion_at(b, k);
        if (ts.transition == 1 && ts.tag == 0) {
            double g = 0.0;
            // Finds the gap before the drop, in beats; without an entry it stays 0 and nothing is
            // cut.
            for (const auto& [tk, gap] : b.drop_gaps)
                if (tk == k) {
                    g = gap;
                    break;
                }
            // Counts four beats to a bar, so 32 beats make 8 bars. The upper limit is the largest
            // 32-bit value, which keeps the cast below in range.
            const double bars = std::clamp(std::round(0.25 * (ts.end - ts.start)), 0.0, 4294967295.0);
            // The roll speeds up as the build's tension asks, as a song's own
            // build rolls do.
            const auto roll = notes_from_events(
                song::build_roll_notes(static_cast<std::uint32_t>(bars), g, static_cast<float>(arc.tension)));
            if (!roll.empty()) {
                const DrumClipRef* ref = registry_of(k);
                if (ref && ref->track < tracks.size() && ref->clip < tracks[ref->track].clips.size()) {
                    daw::Clip& c = tracks[ref->track].clips[ref->clip];
                    if (!c.is_audio()) {
                        // Keys 38 to 40 are the snares and the hand clap in General MIDI. They are
                        // taken out first so that the old hits do not sound on top of the roll.
                        std::erase_if(c.notes, [](const daw::Note& n) { return n.key >= 38 && n.key <= 40; });
                        c.notes.insert(c.notes.end(), roll.begin(), roll.end());
                    }
                    ++b.build_rolls;
                } else {
                    // With no usable clip for this section, the roll gets a clip of its own on the
                    // section's drum track, or failing that on the first drum track registered.
                    // Without a drum track there is no roll.
                    const std::optional<std::size_t> track =
                        ref ? std::optional<std::size_t>(ref->track)
                            : (b.drum_clip_registry.empty() ? std::nullopt
                                                            : std::optional<std::size_t>(b.drum_clip_registry[0].track));
                    if (track && append_medley_clip(b, track, "build roll", ts.start, ts.end - ts.start, roll)) ++b.build_rolls;
                }
            }
            if (g > 0.0) {
                // The beat where the silence starts: a section ending at 128 with a gap of 2 is
                // cut at 126.
                const double cut = ts.end - g;
                // Covers all tracks, so the drum, part and chop rolls stop together, as does a
                // "build roll" clip appended above. The riser clip has another name and is
                // silenced by its volume lane in `medley_effect_clips`.
                for (daw::Track& t : tracks)
                    for (daw::Clip& c : t.clips) {
                        // Starts are compared with a small tolerance because they are
                        // floating-point beats.
                        if (c.is_audio() || std::fabs(c.start - ts.start) > 1e-6) continue;
                        if (c.name.size() < 4 || c.name.compare(c.name.size() - 4, 4, "roll") != 0) continue;
                        std::erase_if(c.notes, [&](const daw::Note& n) { return c.start + n.start >= cut - 1e-6; });
                        // Notes that begin before the cut but ring past it are shortened: with the
                        // cut at 126, a note at 125.5 of length 1 keeps 0.5. The floor of 0.02
                        // keeps the length above zero.
                        for (daw::Note& n : c.notes)
                            if (c.start + n.start + n.len > cut) n.len = std::max(0.02, cut - c.start - n.start);
                    }
            }
            continue;
        }
        const DrumClipRef* ref = registry_of(k);
        if (!ref || ref->track >= tracks.size() || ref->clip >= tracks[ref->track].clips.size()) continue;
        daw::Clip& c = tracks[ref->track].clips[ref->clip];
        if (c.is_audio()) continue;
        auto events = events_from_notes(c.notes);
        // Accents mark a change, so the first section gets none, and neither does one with the
        // same name as the entry before it.
        if (k > 0 && ts.tag == 1 && std::string_view(b.timeline[k - 1].name) != ts.name) {
            // Key 49 is the crash cymbal. A crash already on the downbeat is removed before the
            // new one goes in, so the two do not double.
            std::erase_if(events, [](const music::TheoryNote& e) { return e.start < 0.05 && e.key == 49; });
            events.push_back({0.0, 1.0, 0.85, 49});
            const bool has_kick =
                std::any_of(events.begin(), events.end(), [](const auto& e) { return e.key == 35 || e.key == 36; });
            const bool kick_down = std::any_of(events.begin(), events.end(), [](const auto& e) {
                return (e.key == 35 || e.key == 36) && e.start < 0.05;
            });
            // A kick is added only when the clip uses kicks elsewhere but lacks one on the
            // downbeat; a pattern without kicks stays that way.
            if (has_kick && !kick_down) events.push_back({0.0, 0.25, 0.9, 36});
            ++b.accents;
        }
        if (ts.tag == 1 && k + 1 < b.timeline.size()) {
            const medley::TimelineSection& n = b.timeline[k + 1];
            const bool next_build = n.tag == 0 && n.transition == 1;
            // No fill leads into a build transition, which has its own roll. Otherwise a fill is
            // written when the next entry has another name or is itself a plan section.
            if (!next_build && (std::string_view(n.name) != ts.name || n.tag == 1)) {
                const double e = arc.energy;
                // The fill is 2 beats, or 4 at an energy of 0.7 or more. Low energy, or a next
                // section quieter by more than 0.15, gives 1 and is tested first: with energy 0.8
                // on both measures and a next section at 0.6, 0.8 - 0.15 = 0.65 is above 0.6, so
                // the fill is 1 beat.
                double f = 2.0;
                if (e < 0.4 || ts.energy - 0.15 > n.energy) f = 1.0;
                else if (e >= 0.7) f = 4.0;
                const double l = ts.end - ts.start;
                // The fill is never asked to be longer than the section: 4 beats in a 2-beat
                // section become 2.
                song::write_drum_fill(l, std::isnan(l) ? f : std::min(f, l), e, events);
                ++b.fills;
            }
        }
        // The accents and the fill were appended at the end, so the events need sorting. The
        // stable sort keeps notes with equal starts in the order they were added.
        std::stable_sort(events.begin(), events.end(),
                         [](const music::TheoryNote& x, const music::TheoryNote& y) { return x.start < y.start; });
        c.notes = notes_from_events(events);
    }
}

// Writes the sweep and cinematic clips, loads their sounds and shapes the sweep and riser volumes.
// The riser lane depends on `drop_gaps` and on the same "flow" switch as the cuts in
// `medley_flow`, so the dip in volume and the cut notes go together.
void medley_effect_clips(MedleyBuild& b) {
    auto& tracks = medley_project(b).tracks;
    if (b.sweep_track && *b.sweep_track < tracks.size()) {
        for (const auto& [start, width] : b.sweep_windows) {
            daw::Note n;
            n.start = 0.0;
            n.len = width;
            n.key = 72;
            n.vel = 0.9f;
            n.pan = 0.0f;
            append_medley_clip(b, b.sweep_track, "sweep", start, width, {n});
        }
        daw::Track& t = tracks[*b.sweep_track];
        if (t.instrument) {
            t.instrument->load_preset("White Noise Riser");
            level_correction(*t.instrument, "cinema", "White Noise Riser");
            // Set after the preset is loaded, so that the preset cannot overwrite it.
            t.instrument->set_param("release", 0.05f);
        }
        // Scales the track level to the 0 to 1 range of the lane: 0.75 becomes 0.5, and 1.5 or
        // more becomes 1.
        const float l = std::clamp(t.level / 1.5f, 0.0f, 1.0f);
        // The lane starts at zero and returns to zero after each window. A window at beat 100 of
        // width 10 goes from 0.6 of the level at 100 to 0.8 at 106 and full at 109.98, then drops
        // to zero at 110.
        std::vector<daw::AutoPoint> pts{{0.0, 0.0f}};
        for (const auto& [s, w] : b.sweep_windows) {
            pts.push_back({s, 0.6f * l});
            pts.push_back({s + 0.6 * w, 0.8f * l});
            pts.push_back({s + w - 0.02, l});
            pts.push_back({s + w, 0.0f});
        }
        // Older "vol" lanes go first, so the new one is the only lane that drives the volume;
        // "cut" lanes go with them.
        std::erase_if(t.auto_lanes, [](const daw::AutoLane& a) { return a.param == "cut" || a.param == "vol"; });
        t.auto_lanes.push_back({"vol", std::move(pts)});
    }
    for (std::size_t kind = 0; kind < kCinemaKinds.size() && kind < b.cinema_tracks.size(); ++kind) {
        const auto track = b.cinema_tracks[kind];
        if (!track || *track >= tracks.size()) continue;
        const CinemaKind& ck = kCinemaKinds[kind];
        for (const medley::CinemaCue& e : b.cinema_events) {
            // Cues are matched to their track by the cue word, so a word outside `kCinemaKinds`
            // gets no clip.
            if (e.name != ck.word) continue;
            daw::Note n;
            n.start = 0.0;
            n.len = e.length;
            n.key = e.note;
            n.vel = e.level;
            n.pan = 0.0f;
            append_medley_clip(b, track, e.name, e.start, e.length, {n});
        }
        daw::Track& t = tracks[*track];
        if (t.instrument) {
            // Three words have a fixed preset; the rest get one chosen by cue word and genre.
            std::string_view preset = ck.word == "swell"      ? "Reverse Swell"
                                      : ck.word == "whoosh"   ? "Air Swipe"
                                      : ck.word == "sub drop" ? "Sub Drop"
                                                              : song::cinema_fx_name(ck.word, b.genre);
            t.instrument->load_preset(preset);
            level_correction(*t.instrument, "cinema", preset);
        }
        // Multiplies the level the track already has, so this must happen once per build: a level
        // of 1 with factor 0.8 becomes 0.8, and a second pass would make it 0.64.
        t.level *= ck.level;
    }
    if (medley::medley_switch(b.options, "flow", true) && b.riser_track && *b.riser_track < tracks.size()) {
        daw::Track& t = tracks[*b.riser_track];
        const float l = std::clamp(t.level / 1.5f, 0.0f, 1.0f);
        std::vector<daw::AutoPoint> pts{{0.0, l}};
        for (const auto& [k, gap] : b.drop_gaps) {
            // Here d is the length of the rise before the gap. For a section from 96 to 128 with a
            // gap of 2, d is 30: the lane has 0.2 of the level at 96, 0.5 at 114 and all of it at
            // 125.99, is silent from 126 to 127.99, and is back at full level at 128.
            const double s = b.timeline[k].start, e = b.timeline[k].end, d = e - s - gap;
            pts.push_back({s, 0.2f * l});
            pts.push_back({s + 0.6 * d, 0.5f * l});
            pts.push_back({s + d - 0.01, l});
            pts.push_back({s + d, 0.0f});
            pts.push_back({e - 0.01, 0.0f});
            pts.push_back({e, l});
        }
        // The list starts with one point, so two or more means there was at least one gap. Without
        // gaps the track keeps the volume lanes it had.
        if (pts.size() >= 2) {
            feel::drop_vol_lanes(t.auto_lanes);
            t.auto_lanes.push_back({"vol", std::move(pts)});
        }
    }
}

}  // namespace tovu::runtime
