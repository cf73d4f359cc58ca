/*
 * Puts the vocals into the project in two stages. First the add functions create empty tracks
 * through the caller's callback and keep the indices it answers; then write_acapella_clips uses
 * those indices to fill in clips, levels, volume lanes and effects. Which tracks exist depends on
 * what the stems step left in the records: one without stems gets no vocal track, one without
 * patch text no chop tracks. An index that is missing or beyond the project's track list is
 * skipped, so a track that could not be added costs only its own content.
 */
#include "medley/acap_tracks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "daw/chops/chop_inserts.h"
#include "daw/patch/preset_lookup.h"
#include "medley/acap_gate.h"
#include "medley/acap_stems.h"
#include "music/keys.h"

namespace tovu::medley {

namespace {

// The clip text points at string literals, so nothing here owns memory.
struct LayerLook {
    const char* clip;
    float level;
    float pan;
};

// The kinds are the numbers treat_vocal_lines stores in its layers: 0 harmony, 1 vocoder, 2
// double, 3 octave, 4 telephone, the last handled by the default. For harmonies, variant 0 is the
// voice above and any other the voice below, panned to opposite sides.
LayerLook layer_look(std::uint8_t kind, std::uint64_t variant) {
    switch (kind) {
        case 0: return variant == 0 ? LayerLook{"harmonies", 0.5f, -0.35f} : LayerLook{"harmonies", 0.42f, 0.35f};
        case 1: return {"vocoder", 0.8f, 0.0f};
        case 2: return {"double", 0.5f, 0.45f};
        case 3: return {"octave layer", 0.35f, 0.0f};
        default: return {"telephone", 0.85f, 0.0f};
    }
}

// Start and length are in beats, but the offset into the source is in seconds.
daw::Clip audio_clip(std::string name, double start, double len, double offset_s, daw::AudioSourcePtr source) {
    daw::Clip clip = daw::clip_new(std::move(name), start, len);
    daw::AudioClipContent audio;
    audio.source = std::move(source);
    audio.offset_s = offset_s;
    audio.gain = 1.0f;
    audio.pitch = 0.0f;
    clip.audio = std::move(audio);
    return clip;
}

}  // namespace

// Uses the same kind and variant numbers as layer_look, so a new kind needs a case in both.
std::string_view layer_track_word(std::uint8_t kind, std::uint64_t variant) {
    switch (kind) {
        case 0: return variant == 0 ? "Harmony" : "Harmony low";
        case 1: return "Vocoder in";
        case 2: return "Double";
        case 3: return "Octave";
        default: return "Telephone";
    }
}

AcapellaTrackMaps add_acapella_tracks(const std::vector<Acapella>& records, const std::vector<VocalLayer>& layers,
                                      const std::vector<VocoderSpan>& spans, std::string_view carrier_kind,
                                      std::string_view carrier_patch, const TrackAdder& add) {
    AcapellaTrackMaps maps;
    maps.acapella_tracks.resize(records.size());
    for (std::size_t a = 0; a < records.size(); ++a) {
        // A track is made only for an a-cappella that leads the tempo and has a rendered stem; the
        // others keep an empty entry, so the vector stays aligned with the records.
        if (!records[a].leads_tempo || records[a].stems.empty()) continue;
        maps.acapella_tracks[a] = add("audio", "", "Acapella · " + records[a].name);
    }
    for (const VocalLayer& layer : layers) {
        const LayerTrackKey key{layer.acapella, layer.kind, layer.variant};
        // Layers with the same a-cappella, kind and variant share one track. A failed add stores
        // no key, so the next such layer tries again.
        if (layer.acapella >= records.size() || maps.layer_tracks.count(key)) continue;
        const std::string name =
            std::string(layer_track_word(layer.kind, layer.variant)) + " · " + records[layer.acapella].name;
        if (const auto t = add("audio", "", name)) maps.layer_tracks[key] = *t;
    }
    for (const VocoderSpan& span : spans) {
        // Several spans of one a-cappella share a single carrier track.
        if (span.acapella >= records.size() || maps.vocoder_tracks.count(span.acapella)) continue;
        if (const auto t = add(carrier_kind, carrier_patch, "Vocoder · " + records[span.acapella].name))
            maps.vocoder_tracks[span.acapella] = *t;
    }
    return maps;
}

std::string break_kit_name(std::string_view genre_kit) {
    return genre_kit.find("Drum and Bass") != std::string_view::npos ? "Kit Drum and Bass" : "Kit Industrial";
}

ChopTrackSlots add_chop_tracks(const std::vector<Acapella>& records, const ChopTrackInputs& in,
                               const TrackAdder& add, std::string_view preset_root) {
    ChopTrackSlots slots;
    if (in.single_name) {
        slots.chops = add("sampler", "", "Chops · " + *in.single_name);
        slots.layer = add("sampler", "", "Chops layer · " + *in.single_name);
        if (in.single_edits) slots.edits = add("sampler", "", "Chops edits · " + *in.single_name);
    }
    if (in.breaks) {
        const std::string kit = break_kit_name(in.genre_kit);
        // A kit that is not found gives an empty patch, and the track is still added.
        const std::string preset = daw::find_instrument_preset("drums", kit, preset_root).value_or("");
        slots.breaks = add("drums", preset, "Breaks · " + kit);
    }
    slots.acap_chops.resize(records.size());
    slots.acap_layer.resize(records.size());
    slots.acap_edits.resize(records.size());
    for (std::size_t a = 0; a < records.size(); ++a) {
        if (records[a].patch_text.empty()) continue;
        const std::string& name = records[a].name;
        // The flag vectors may be shorter than the records; a missing entry counts as false.
        if (a < in.acap_edits.size() && in.acap_edits[a]) slots.acap_edits[a] = add("sampler", "", "Chops edits · " + name);
        slots.acap_chops[a] = add("sampler", "", "Chops · " + name);
        if (a < in.acap_layer.size() && in.acap_layer[a]) slots.acap_layer[a] = add("sampler", "", "Chops layer · " + name);
    }
    return slots;
}

double vocal_return_fade(std::string_view vocret) { return vocret == "cut" ? 0.02 : 0.5; }

std::string acapella_description(const Acapella& a, const std::vector<std::int32_t>& shifts) {
    std::string line = a.name + " (";
    // A tempo of 1 or less is shown as "?", and the cap keeps llround within its integer range.
    line += a.bpm > 1 ? std::to_string(std::llround(std::min(a.bpm, 1e15))) : std::string("?");
    line += " bpm " + a.tempo_source;
    // Stretches within half a percent are left out: 1.004 prints nothing, 1.25 prints ", stretched
    // x1.25".
    if (std::abs(a.stretch - 1.0) > 0.005) {
        char buf[64];
        std::snprintf(buf, sizeof buf, ", stretched x%.2f", a.stretch);
        line += buf;
    }
    line += ", " + music::format_key_name(music::MusicKey{a.key_minor ? std::uint8_t{1} : std::uint8_t{0},
                                                          static_cast<std::uint8_t>(a.key_tonic % 12)});
    line += "; ";
    if (shifts.empty()) {
        line += "0";
    } else {
        for (std::size_t i = 0; i < shifts.size(); ++i) line += (i ? " / " : "") + signed_shift(shifts[i]);
    }
    return line + " semitones by section)";
}

std::vector<std::string> write_acapella_clips(daw::Project& project, const std::vector<Acapella>& records,
                                              const AcapellaTrackMaps& maps, const VocalPlan& plan,
                                              const std::vector<VocalPlanSection>& sections,
                                              const std::vector<std::string>& labels, const VocalTreatments& treated,
                                              double medley_tempo, double return_fade, float sample_rate) {
    std::vector<std::string> lines;
    // Seconds per beat, 0.5 at 120 bpm; the lower bound prevents a division by zero.
    const double spb = 60.0 / std::max(medley_tempo, 1e-6);
    // Kept in section order, because the gate reads these spans side by side with the modes built
    // below.
    std::vector<std::pair<double, double>> spans;
    for (const VocalPlanSection& s : sections) spans.emplace_back(s.start, s.end);

    for (std::size_t a = 0; a < records.size(); ++a) {
        if (a >= maps.acapella_tracks.size() || !maps.acapella_tracks[a] ||
            *maps.acapella_tracks[a] >= project.tracks.size())
            continue;
        const Acapella& acap = records[a];
        daw::Track& track = project.tracks[*maps.acapella_tracks[a]];
        std::vector<std::int32_t> shifts;
        for (std::size_t k = 0; k < sections.size() && k < plan.placements.size(); ++k) {
            // vocal_acapella and shifts are read at k under the bound of placements alone, so the
            // plan must hold them at least as long.
            if (plan.vocal_acapella[k] != a || !plan.placements[k]) continue;
            const auto stem = acap.stems.find(plan.shifts[k]);
            if (stem == acap.stems.end()) continue;
            const AcapellaPlacement& p = *plan.placements[k];
            // A negative from means the window opens before the audio does, so the clip starts
            // later and is shorter by that amount. With at 16, from -0.5 and length 8 it starts at
            // 16.5, lasts 7.5 beats and plays from offset 0.
            const double start = p.from < 0 ? p.at - p.from : p.at;
            const double len = p.from < 0 ? p.length + p.from : p.length;
            if (len <= 0.1) continue;
            const std::string label = k < labels.size() ? labels[k] : sections[k].name;
            track.clips.push_back(audio_clip(acap.name + " " + label, start, len, std::max(p.from, 0.0) * spb, stem->second));
            // Keeps each shift once, in order of first use, for the summary line.
            if (std::find(shifts.begin(), shifts.end(), plan.shifts[k]) == shifts.end()) shifts.push_back(plan.shifts[k]);
        }
        // Orders the clips by time whatever order the sections came in; clips with equal starts
        // keep their order.
        std::stable_sort(track.clips.begin(), track.clips.end(),
                         [](const daw::Clip& x, const daw::Clip& y) { return x.start < y.start; });
        track.level = 0.9f;
        // Sections sung by another a-cappella stay at mode 0, no vocal, so this track's lane does
        // not open for them.
        std::vector<std::uint8_t> modes(sections.size(), 0);
        for (std::size_t k = 0; k < sections.size() && k < plan.modes.size(); ++k)
            if (plan.vocal_acapella[k] == a) modes[k] = plan.modes[k];
        // Lines given the telephone treatment sound from their own layer track, so their spans go
        // to the gate as holes in the main vocal.
        const std::vector<std::pair<double, double>> holes =
            a < treated.telephone.size() ? treated.telephone[a] : std::vector<std::pair<double, double>>{};
        daw::AutoLane lane;
        lane.param = "vol";
        // The 0.9 given to the gate matches the track level set above; change both together.
        for (const GatePoint& g : vocal_gate_points(spans, modes, 0.9f, return_fade, holes))
            lane.points.push_back({g.beat, g.value});
        // Any earlier volume lane is removed first, so the track ends up with exactly one.
        std::erase_if(track.auto_lanes, [](const daw::AutoLane& l) { return l.param == "vol"; });
        track.auto_lanes.push_back(std::move(lane));
        lines.push_back(acapella_description(acap, shifts));
    }

    for (const VocalLayer& layer : treated.layers) {
        const auto it = maps.layer_tracks.find({layer.acapella, layer.kind, layer.variant});
        if (it == maps.layer_tracks.end() || it->second >= project.tracks.size()) continue;
        daw::Track& track = project.tracks[it->second];
        const LayerLook look = layer_look(layer.kind, layer.variant);
        track.clips.push_back(audio_clip(look.clip, layer.at, layer.length, layer.offset, layer.source));
        // Level, pan, mute and effects are set with the first clip only; without this check every
        // further telephone line would add another filter and drive. It relies on the layer track
        // starting out empty.
        if (track.clips.size() > 1) continue;
        track.level = look.level;
        track.pan = look.pan;
        // This layer carries the plain stem as vocoder input, so the mute keeps the unprocessed
        // voice from sounding on its own.
        if (layer.kind == 1) track.muted = true;
        if (layer.kind == 4) {
            // The filter is appended before the drive, so it comes first in the effect list. If
            // either effect cannot be created, the track goes without it.
            if (auto slot = daw::fx_slot_new("Vox Filter", sample_rate)) {
                for (const auto& [name, value] : {std::pair<const char*, float>{"hp", 0.73f},
                                                  {"lp", 0.41f},
                                                  {"res", 0.35f},
                                                  {"dyn", 0.0f},
                                                  {"mix", 1.0f}})
                    (void)daw::chops::set_slot_param(*slot, name, value);
                track.effects.push_back(std::move(*slot));
            }
            if (auto slot = daw::fx_slot_new("Drive", sample_rate)) {
                slot->wet = 0.35f;
                track.effects.push_back(std::move(*slot));
            }
        }
    }

    // These lines follow those of the placed vocals. A leading a-cappella that got no track
    // appears in neither group.
    for (const Acapella& acap : records)
        if (!acap.leads_tempo) lines.push_back(acap.name + " (chops only)");
    return lines;
}

}  // namespace tovu::medley
