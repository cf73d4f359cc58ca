/*
 * Turns a performance plan into changes on a track's instrument and automation lanes. The plan is
 * first compared with a snapshot of the instrument's parameters, which gives a list of edits and,
 * where the instrument kind can carry the vibrato, a lane name with rest and peak values. The
 * edits are then written, old pitch lanes are dropped, and a new lane is drawn over the held notes
 * of the track's clips. Parameters are set on a 0 to 1 scale, so seconds and hertz are converted
 * separately for each kind. Old lanes must go before the new one is added.
 */
#include "recipes/performance_apply.h"

#include "assist/param_class.h"
#include "assist/recipe_steps.h"
#include "seqhelp/phrase_note_steps.h"

#include <algorithm>
#include <cmath>
#include <compare>

namespace tovu::recipes {

namespace {

// The result points into snap, so it holds only while that vector is unchanged. With duplicate
// names the first one wins.
const daw::ParamView* first_param(const std::vector<daw::ParamView>& snap, std::string_view name) {
    for (const daw::ParamView& p : snap)
        if (p.name == name) return &p;
    return nullptr;
}

// A name the instrument lacks, or a value that is not finite, queues nothing, so callers can try
// names without checking them first. Differences up to 0.00001 are treated as already set.
void queue_param_edit(const std::vector<daw::ParamView>& snap, ParamEditList& edits, std::string_view name,
                      double value) {
    const daw::ParamView* p = first_param(snap, name);
    if (!p || !std::isfinite(value)) return;
    const float v = static_cast<float>(std::clamp(value, 0.0, 1.0));
    if (std::fabs(double(p->value) - value) > 1e-5) edits.emplace_back(std::string(name), v);
}

// The vibrato lane for this kind only has an effect through a modulation slot that is already
// wired up, so both the source and the aux value must match within 0.001.
bool nova_has_vibrato_route(const std::vector<daw::ParamView>& snap, int slot) {
    const std::string n = std::to_string(slot);
    const daw::ParamView* src = first_param(snap, "x" + n + " src");
    const daw::ParamView* aux = first_param(snap, "x" + n + " aux");
    return src && aux && std::fabs(src->value - 0.2083333f) <= 0.001f && std::fabs(aux->value - 0.75f) <= 0.001f;
}

}  // namespace

// Every edit is judged against the same snapshot, not against edits queued earlier. The list is
// applied in order, so if a name is queued twice the later value stays. A riser returns with no
// edits and no lane.
PerformanceEdits performance_param_edits(std::string_view kind, const PartPerformance& plan,
                                         const std::vector<daw::ParamView>& snap) {
    PerformanceEdits out;
    if (plan.riser) return out;
    ParamEditList& e = out.edits;
    const double g = std::max(double(plan.glide_s), 0.0);
    if (kind == "nova") {
        // Inverts a squared time curve with a 0.0005 s offset: a glide of 0.04 s gives sqrt(0.0395
        // / 3), about 0.115. The inner max keeps the square root away from negative numbers.
        // Without a glide the present value stays, whereas the other kinds with a glide parameter
        // are set to 0.
        if (g > 0) queue_param_edit(snap, e, "porta", std::sqrt(std::max(g - 0.0005, 0.0) / 3.0));
    } else if (kind == "chip") {
        queue_param_edit(snap, e, "glide", g > 0 ? std::sqrt(std::max(g - 0.003, 0.0) / 0.6) : 0.0);
        if (g > 0 && plan.mono) queue_param_edit(snap, e, "poly", 0.0);
        queue_param_edit(snap, e, "arp", 0.0);
    } else if (kind == "razuv" || kind == "synth") {
        queue_param_edit(snap, e, "glide", g > 0 ? std::sqrt(std::max(g - 0.002, 0.0) / 0.8) : 0.0);
    } else if (kind == "growl") {
        // The same inversion with this kind's own constants: 0.06 s gives sqrt(0.055 / 0.35),
        // about 0.40.
        queue_param_edit(snap, e, "glid", g > 0 ? std::sqrt(std::max(g - 0.005, 0.0) / 0.35) : 0.0);
    } else if (kind == "pluck") {
        // This curve is linear: 0.04 s gives 0.06, and anything up to 0.01 s counts as no glide.
        queue_param_edit(snap, e, "glide", g > 0.01 ? 2.0 * (g - 0.01) : 0.0);
    } else if (kind == "voice") {
        queue_param_edit(snap, e, "arp", 0.0);
    }
    // Detune is pulled into the planned range, not set to a fixed value, so a sound already inside
    // it keeps its own amount.
    if (plan.detune) {
        const auto [lo, hi] = *plan.detune;
        for (std::string_view name : {"a det", "b det", "detune", "detn"}) {
            const daw::ParamView* p = first_param(snap, name);
            if (!p) continue;
            float floor = lo;
            if (name == "b det") {
                // A second oscillator that is missing its level or is nearly silent is not forced
                // up to the lower bound.
                const daw::ParamView* lvl = first_param(snap, "b lvl");
                if (!(lvl && lvl->value >= 0.05f)) floor = 0.0f;
            }
            if (name == "detn") floor = 0.0f;
            float top = kind == "chip" ? std::min(hi, 0.3f) : hi;
            // std::clamp needs its low bound not to exceed the high one, and the cap of 0.3 for
            // chip could otherwise fall below the floor.
            top = std::max(top, floor);
            queue_param_edit(snap, e, name, std::clamp(p->value, floor, top));
        }
    }
    for (std::string_view name : {"a fine", "b fine"})
        if (const daw::ParamView* p = first_param(snap, name); p && std::fabs(p->value - 0.5f) > 0.03f)
            queue_param_edit(snap, e, name, 0.5);
    // Maps 0 to 1 onto -24 to 24 semitones and snaps to the nearest listed interval. A value of
    // 0.66 is 7.68 semitones, so it becomes 7, stored as 7 / 48 + 0.5, about 0.646. On a tie the
    // lower interval stays, since the comparison is strict: 6 goes to 5.
    if (const daw::ParamView* p = first_param(snap, "b semi")) {
        const double s = (double(p->value) - 0.5) * 48.0;
        static constexpr int kSteps[] = {-24, -19, -17, -12, -7, -5, 0, 5, 7, 12, 17, 19, 24};
        int nearest = kSteps[0];
        for (int k : kSteps)
            if (std::fabs(k - s) < std::fabs(nearest - s)) nearest = k;
        if (std::fabs(nearest - s) > 0.05) queue_param_edit(snap, e, "b semi", nearest / 48.0 + 0.5);
    }
    // Drift is only ever lowered to the cap, never raised.
    if (kind != "voice")
        if (const daw::ParamView* p = first_param(snap, "drift"))
            queue_param_edit(snap, e, "drift", std::min(p->value, plan.drift_cap));
    // These amounts are centred on 0.5, so that value means no pitch modulation.
    for (const daw::ParamView& p : snap)
        if (assist::is_pitch_mod_param(kind, p.name) && std::fabs(p.value - 0.5f) > 0.001f) e.emplace_back(std::string(p.name), 0.5f);
    if (kind == "chip") {
        queue_param_edit(snap, e, "vib", 0.0);
        queue_param_edit(snap, e, "sweep", 0.5);
    } else if (kind == "synth") {
        queue_param_edit(snap, e, "lfo pitch", 0.0);
    } else if (kind == "pluck") {
        queue_param_edit(snap, e, "vibrato", 0.0);
    }
    if (plan.vibrato) {
        const double R = plan.vibrato->rate_hz, D = plan.vibrato->depth;
        if (kind == "synth") {
            const daw::ParamView* cut = first_param(snap, "lfo cut");
            const daw::ParamView* amp = first_param(snap, "lfo amp");
            // The LFO is shared with cutoff and amplitude. If either uses it, changing its rate
            // would alter that movement too, so no vibrato lane is chosen.
            if ((!cut || cut->value < 0.002f) && (!amp || amp->value < 0.002f)) {
                // A rate of 5.8 Hz becomes 5.7 / 12, or 0.475.
                queue_param_edit(snap, e, "lfo rate", std::clamp((R - 0.1) / 12.0, 0.0, 1.0));
                queue_param_edit(snap, e, "vib delay", 0.0);
                out.lane = "lfo pitch";
                out.rest = 0.0f;
                out.peak = static_cast<float>(std::clamp(D / 0.865, 0.0, 1.0));
            }
        } else if (kind == "chip") {
            queue_param_edit(snap, e, "vib rate", std::clamp((R - 0.5) / 11.5, 0.0, 1.0));
            queue_param_edit(snap, e, "vib delay", 0.0);
            out.lane = "vib";
            out.rest = 0.0f;
            out.peak = static_cast<float>(std::clamp(D, 0.0, 1.0));
        } else if (kind == "razuv") {
            // An LFO counts as busy when one of its non-pitch routings is off centre. The first
            // free one of the two is taken; with both busy, the lane stays unset.
            auto busy = [&](std::string_view l) {
                const std::string prefix = "x " + std::string(l);
                return std::any_of(snap.begin(), snap.end(), [&](const daw::ParamView& p) {
                    return p.name.starts_with(prefix) && std::fabs(p.value - 0.5f) > 0.004f &&
                           !assist::is_pitch_mod_param(kind, p.name);
                });
            };
            std::optional<std::string> l;
            if (!busy("l1")) l = "l1";
            else if (!busy("l2")) l = "l2";
            if (l) {
                // The rate scale is logarithmic, nine octaves up from 0.05 Hz: 5.8 Hz gives
                // log2(116) / 9, about 0.76.
                queue_param_edit(snap, e, *l + " rate", std::clamp(std::log2(R / 0.05) / 9.0, 0.0, 1.0));
                queue_param_edit(snap, e, *l + " shp", 0.0);
                queue_param_edit(snap, e, *l + " sync", 0.0);
                out.lane = "x " + *l + "pit";
                // The routing amount is bipolar, so the lane rests at 0.5 and swells upward from
                // there.
                out.rest = 0.5f;
                out.peak = static_cast<float>(std::clamp(0.5 + D / 48.0, 0.5, 1.0));
            }
        } else if (kind == "nova") {
            bool routed = false;
            for (int i = 1; i <= 32 && !routed; ++i) routed = nova_has_vibrato_route(snap, i);
            if (routed) {
                queue_param_edit(snap, e, "l1 delay", 0.0);
                queue_param_edit(snap, e, "l1 rise", 0.0);
                out.lane = "m2";
                out.rest = 0.0f;
                out.peak = static_cast<float>(std::clamp(D / 0.29, 0.0, 1.0));
            }
        }
    }
    return out;
}

// Each long enough note gets four points: rest at the onset, rise to the peak, hold, and back to
// rest just before the end. With c = 0.33, a note at beat 4 lasting 4 beats gives points at 5.32,
// 6.4, 7.97 and 7.99.
std::vector<daw::AutoPoint> vibrato_lane_points(std::vector<NoteSpan> spans, double c, double m, float r, float p) {
    // std::strong_order is a total order even for NaN, which the sort needs from its comparison.
    std::stable_sort(spans.begin(), spans.end(),
                     [](const NoteSpan& a, const NoteSpan& b) { return std::strong_order(a.start, b.start) < 0; });
    std::vector<daw::AutoPoint> pts{{0.0, r}};
    double last = 0.0;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const auto [s, l] = spans[i];
        if (l < m) continue;
        double end = s + l;
        // The next note cuts this one short. In a chord of equal starts, all but the last shrink
        // to nothing and are skipped, so a chord yields at most one swell.
        if (i + 1 < spans.size() && spans[i + 1].start < end) end = spans[i + 1].start;
        const double on = s + c * l;
        // Less than a quarter beat leaves no room for a swell, and an onset not past the last
        // point would break the ascending order of the lane.
        if (end - on < 0.25 || on <= last + 0.000001) continue;
        const double t2 = std::max(on + 0.02, std::min(s + (c + 0.27) * l, end - 0.06));
        const double t3 = std::max(end - 0.03, t2 + 0.01);
        const double t4 = t3 + 0.02;
        pts.push_back({on, r});
        pts.push_back({t2, p});
        pts.push_back({t3, p});
        pts.push_back({t4, r});
        last = t4;
    }
    return pts;
}

// The "bend" lane is kept whatever the name test says about it.
void drop_pitch_lanes(std::vector<daw::AutoLane>& lanes, std::size_t* removed) {
    const std::size_t before = lanes.size();
    std::erase_if(lanes, [](const daw::AutoLane& l) { return l.param != "bend" && assist::is_pitch_param_name(l.param); });
    if (removed) *removed = before - lanes.size();
}

// Besides the old vibrato lane this removes rate lanes such as "lfo rate" or "vib rate", which
// would otherwise go on moving the speed set by the edits.
void drop_vibrato_lanes(std::vector<daw::AutoLane>& lanes, std::string_view lane) {
    std::erase_if(lanes, [&](const daw::AutoLane& l) {
        const std::string_view n = l.param;
        return n == lane || (n.size() >= 5 && n.ends_with(" rate") && (n.starts_with("l") || n.starts_with("vib")));
    });
}

std::string apply_part_performance(daw::Track& track, const PartPerformance& plan) {
    if (!track.instrument) return {};
    std::vector<daw::ParamView> snap = track.instrument->params();
    const PerformanceEdits pe = performance_param_edits(track.instrument_kind, plan, snap);
    snap.clear();  // the views may not outlive parameter changes
    for (const auto& [name, value] : pe.edits) track.instrument->set_param(name, value);
    std::vector<std::string> notes = plan.notes;
    if (!plan.riser && !plan.keep_pitch_lanes) {
        std::size_t n = 0;
        drop_pitch_lanes(track.auto_lanes, &n);
        if (n > 0) notes.push_back(std::to_string(n) + " pitch lane(s) removed");
    }
    // Old vibrato lanes are dropped even when no note qualifies. A single point is just the
    // resting start, so no lane is added for it.
    if (plan.vibrato && pe.lane) {
        std::vector<NoteSpan> spans;
        for (const daw::Clip& c : track.clips) {
            if (!c.is_audio()) seqhelp::clip_bounded_note_spans(std::span<const daw::Note>(c.notes), c, spans);
        }
        std::vector<daw::AutoPoint> pts =
            vibrato_lane_points(std::move(spans), plan.vibrato->onset, plan.vibrato->min_beats, pe.rest, pe.peak);
        drop_vibrato_lanes(track.auto_lanes, *pe.lane);
        if (pts.size() >= 2) track.auto_lanes.push_back({*pe.lane, std::move(pts)});
    }
    // With no lane to carry it, the vibrato must not be claimed in the summary. The voice text
    // mentioning vibrato survives, since that plan has no vibrato set.
    if (plan.vibrato && !pe.lane)
        std::erase_if(notes, [](const std::string& n) { return n.find("vibrato") != std::string::npos; });
    std::string out;
    for (std::size_t i = 0; i < notes.size(); ++i) out += (i ? ", " : "") + notes[i];
    return out;
}

}  // namespace tovu::recipes
