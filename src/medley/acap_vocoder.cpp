/*
 * Gives each carrier track its chord clips, its effect and the route that feeds it.
 * add_vocoder_chords looks up the layer that modulates a carrier and skips the carrier when there
 * is none or its index is past the tracks; otherwise it turns the matching spans into clips
 * through vocoder_chord_clip, then adds the effect, the level and the route. Track indices must
 * still be those the two maps were built with.
 */
#include "medley/acap_vocoder.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "daw/chops/chop_inserts.h"
#include "medley/acap_harmony.h"

namespace tovu::medley {

namespace {

// Note starts are relative to the clip, while begin and until are medley beats; the 0.1 floor
// keeps a chord cut off by the clip end from having no length.
void write_chord(daw::Clip& clip, const std::vector<std::uint8_t>& keys, double begin, double until) {
    for (std::uint8_t k : keys) {
        daw::Note n;
        n.start = begin - clip.start;
        n.len = std::max(until - begin, 0.1);
        n.key = k;
        n.vel = 0.8f;
        clip.notes.push_back(std::move(n));
    }
}

}  // namespace

daw::Clip vocoder_chord_clip(double start, double end, const VocalPlanSection& section) {
    const double from = start - 0.1;
    const double to = end + 0.25;
    daw::Clip clip = daw::clip_new("vocoder chords", from, to - from);
    std::optional<std::vector<std::uint8_t>> held;
    double began = from;
    // The lead-in sample is followed by whole beats, at least a quarter beat apart: a start of 4
    // samples 3.9, 4.15, 5, 6 and so on.
    for (double t = from; t < to; t = std::max(t + 0.25, std::floor(t + 1))) {
        std::vector<std::uint8_t> chord =
            chord_voicing_at(section.tonic, section.minor, section.harmony, t - section.start + 0.01);
        // An unchanged chord sounds on; a change closes the held one, and the last is closed after
        // the loop.
        if (held && *held == chord) continue;
        if (held) write_chord(clip, *held, began, t);
        held = std::move(chord);
        began = t;
    }
    if (held) write_chord(clip, *held, began, to);
    return clip;
}

void add_vocoder_chords(daw::Project& project, const std::map<std::size_t, std::size_t>& vocoder_tracks,
                        const std::map<LayerTrackKey, std::size_t>& layer_tracks, const std::vector<VocoderSpan>& spans,
                        const std::vector<VocalPlanSection>& sections, float sample_rate) {
    static constexpr std::pair<std::string_view, float> kSettings[] = {
        {"source", 0.2f}, {"bands", 0.7f},    {"q", 0.6f},     {"attack", 0.1f},  {"release", 0.25f}, {"hiss", 0.35f},
        {"flatten", 0.5f}, {"width", 0.6f}, {"modgain", 0.6f}, {"out", 0.85f}, {"mix", 1.0f}};
    for (const auto& [a, carrier] : vocoder_tracks) {
        const auto input = layer_tracks.find({a, std::uint8_t{1}, std::uint64_t{0}});
        if (input == layer_tracks.end() || carrier >= project.tracks.size()) continue;
        daw::Track& track = project.tracks[carrier];
        for (const VocoderSpan& span : spans) {
            if (span.acapella != a || span.section >= sections.size()) continue;
            track.clips.push_back(vocoder_chord_clip(span.start, span.end, sections[span.section]));
        }
        if (std::optional<daw::FxSlot> slot = daw::fx_slot_new("Vocoder", sample_rate)) {
            for (const auto& [name, value] : kSettings)
                if (std::isfinite(value)) (void)daw::chops::set_slot_param(*slot, name, std::clamp(value, 0.0f, 1.0f));
            track.effects.push_back(std::move(*slot));
        }
        track.level = 0.8f;
        const std::size_t from = input->second;
        // A route to itself, from an index past the tracks or closing a loop is left out, yet the
        // clips and the effect stay.
        if (from != carrier && from < project.tracks.size() && !daw::route_would_cycle(project, from, carrier)) {
            daw::Route route;
            route.kind = daw::RouteKind::Mod;
            route.from = from;
            route.to = carrier;
            route.amount = 1.0f;
            project.routes.push_back(route);
        }
    }
}

}  // namespace tovu::medley
