/*
 * Appends an import result to a project as tracks, with import_tempo as the step before it. That
 * order matters: import_tempo refuses once a clip exists, and apply_import both creates clips and
 * measures audio lengths with the project's tempo. A track with audio clips becomes an audio
 * track; any other gets the caller's instrument, else its own patch in a sampler, else a General
 * MIDI or drum sound.
 */
#include "daw/import/apply_import.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "daw/inst/instrument_factory.h"
#include "daw/patch/gm_bank.h"
#include "daw/project/preset_instrument.h"
#include "daw/sampler/sampler.h"
#include "seqhelp/param_steps.h"

namespace tovu::daw {

namespace {

AutoLane lane(std::string param, const std::vector<BeatValue>& points, double shift) {
    AutoLane l;
    l.param = std::move(param);
    for (const auto& [b, v] : points) l.points.push_back({b + shift, v});
    return l;
}

}  // namespace

// The first double space ends the number part, so "0:4  Piano" gives "Piano"; an entry without one
// is used whole.
std::string soundfont_track_name(const Instrument& soundfont, const std::string& imported) {
    const std::vector<std::string> presets = soundfont.sf_presets();
    const unsigned at = soundfont.sf_preset();
    if (at >= presets.size()) return imported;
    const std::string& entry = presets[at];
    const std::size_t gap = entry.find("  ");
    return gap == std::string::npos ? entry : entry.substr(gap + 2);
}

bool import_tempo(Project& p, const ImportResult& r, double start_beat) {
    const bool has_clips = std::any_of(p.tracks.begin(), p.tracks.end(), [](const Track& t) { return !t.clips.empty(); });
    if (has_clips || !r.tempo_bpm) return false;
    p.tempo_bpm = std::clamp(*r.tempo_bpm, 20.0, 300.0);
    // Cleared even when the import brings no map, so old changes cannot outlast the new tempo.
    p.tempo_map.clear();
    seqhelp::tempo_map_shifted(std::span(r.tempo_map), 1, start_beat, p.tempo_map);
    return true;
}

std::size_t apply_import(Project& p, const ImportResult& r, const ImportTarget& target) {
    // std::max would hand a NaN through, hence the separate test.
    const double shift = std::isnan(target.start_beat) ? 0.0 : std::max(target.start_beat, 0.0);
    std::size_t added = 0;
    for (const ImportedTrack& it : r.tracks) {
        if (p.tracks.size() >= kMaxProjectTracks) break;
        if (!it.audio_clips.empty()) {
            Track t = track_new(it.name, true, 0, nullptr);
            for (const auto& [beat, path] : it.audio_clips) {
                AudioSourcePtr src = target.audio ? target.audio(path) : nullptr;
                // A missing source, or one without a rate, costs only its clip; the track is added
                // even if it ends up empty.
                if (!src || src->rate() == 0) continue;
                double seconds = static_cast<double>(src->frames()) / src->rate();
                // 96000 frames at 48000 Hz are 2 seconds, which is 4 beats at 120 BPM.
                Clip c = clip_new(src->name(), beat + shift, p.tempo_bpm * seconds / 60.0);
                c.audio = AudioClipContent{src};
                t.clips.push_back(std::move(c));
            }
            t.level = std::clamp(it.level, 0.0f, 1.5f);
            t.pan = std::clamp(it.pan, -1.0f, 1.0f);
            p.tracks.push_back(std::move(t));
            ++added;
            continue;
        }
        std::string kind;
        std::string patch_name;
        std::unique_ptr<Instrument> inst;
        if (target.instrument) {
            auto chosen = target.instrument(it);
            // The kind is taken only along with an instrument, so a null choice leaves the later
            // steps a clean start.
            if (chosen.second) {
                kind = std::move(chosen.first);
                inst = std::move(chosen.second);
            }
        }
        if (!inst && it.patch_ref) {
            // A patch that fails to load falls through to the defaults below.
            auto loaded = Sampler::load_patch(*it.patch_ref, target.sample_rate, std::nullopt);
            if (auto* sampler = std::get_if<std::unique_ptr<Sampler>>(&loaded)) {
                inst = std::move(*sampler);
                kind = "sampler";
            }
        }
        if (!inst) {
            if (it.melodic) {
                const PatchText& patch = gm_program_patch(it.program & 127);
                inst = build_preset_instrument(patch, target.sample_rate);
                kind = patch.type;
                patch_name = patch.name;
            } else {
                inst = make_instrument("drums", target.sample_rate);
                kind = "drums";
                patch_name = "GM Drums";
            }
        }
        Track t = track_new(it.name, false, 0, nullptr);
        if (!it.named && kind == "sf2" && inst) t.name = soundfont_track_name(*inst, it.name);
        t.instrument_kind = kind;
        t.patch = patch_name;
        t.level = std::clamp(it.level, 0.0f, 1.5f);
        t.pan = std::clamp(it.pan, -1.0f, 1.0f);
        if (!it.volume_points.empty()) t.auto_lanes.push_back(lane("vol", it.volume_points, shift));
        if (!it.pan_points.empty()) t.auto_lanes.push_back(lane("pan", it.pan_points, shift));
        // Bend on a part that is not melodic is kept only where a SoundFont or sampler plays it.
        if (!it.bend_points.empty() && (it.melodic || kind == "sf2" || kind == "sampler"))
            t.auto_lanes.push_back(lane("bend", it.bend_points, shift));
        for (const auto& [name, points] : it.extra_lanes) t.auto_lanes.push_back(lane(name, points, shift));
        // Maps 1..24 onto 0..1, so a range of 12 becomes 11/23, about 0.48. It must run before
        // inst is moved into the track.
        if (it.melodic && inst) inst->set_param("bend range", (it.bend_range - 1.0f) / 23.0f);
        t.instrument = std::move(inst);
        double end = 0.0;
        for (const Note& n : it.notes) end = std::max(end, n.start + n.len);
        // Rounded up to a whole beat and at least one: notes ending at 7.25 give 8, no notes give
        // 1. Notes stay relative to the clip, so only its start takes the shift, unlike the lane
        // points.
        Clip c = clip_new(it.name, shift, std::max(1.0, std::ceil(end)));
        c.notes = it.notes;
        t.clips.push_back(std::move(c));
        p.tracks.push_back(std::move(t));
        ++added;
    }
    return added;
}

}  // namespace tovu::daw
