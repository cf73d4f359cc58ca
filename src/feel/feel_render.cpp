/*
 * Applies a planned arc to the tracks in place. Each listed track is first given a part class, and
 * the lead and voice notes are collected as spans; then every note in the MIDI clips of those
 * tracks gets a velocity, and for chords and leads a length, from the feel at its absolute
 * position. After its notes, a track may receive a level ride and a filter ride with values per
 * section. Classes and lead spans must be gathered before the loop that edits the notes, because
 * both depend on note lengths.
 */
#include "feel/feel_render.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "feel/part_class.h"

namespace tovu::feel {

std::vector<std::pair<std::size_t, PartClass>> parts_with_class(const std::vector<daw::Track>& tracks,
                                                                 const std::vector<std::size_t>& indices) {
    std::vector<std::pair<std::size_t, PartClass>> out;
    for (std::size_t i : indices)
        if (i < tracks.size()) out.emplace_back(i, part_class_of_name(tracks[i]));
    return out;
}

std::vector<NoteEvent> track_note_events(const daw::Track& track) {
    std::vector<NoteEvent> out;
    for (const daw::Clip& c : track.clips) {
        if (c.is_audio()) continue;
        for (const daw::Note& n : c.notes)
            if (n.start < c.len + 1e-6) out.push_back(NoteEvent{c.start + n.start, n.len, n.vel});
    }
    return out;
}

namespace {

// Lead spans sorted by start with the running largest end, so that "does any
// lead note overlap this note" is one binary search instead of a walk over
// every lead note.
class LeadSpans {
public:
    // A NaN would break the strict ordering that the sort in finish relies on.
    void add(double a, double b) {
        if (!std::isnan(a) && !std::isnan(b)) spans_.emplace_back(a, b);
    }
    // Must run once after the last add and before overlaps, which reads both vectors by the same
    // index. Spans 0 to 8 and 1 to 2 give running ends 8 and 8, so a note at 4 still finds the
    // long first span although the later one is over.
    void finish() {
        std::sort(spans_.begin(), spans_.end());
        double best = -INFINITY;
        max_end_.reserve(spans_.size());
        for (const auto& s : spans_) {
            best = std::max(best, s.second);
            max_end_.push_back(best);
        }
    }
    bool empty() const { return spans_.empty(); }
    // Some span with end > pos and pos + len > start.
    bool overlaps(double pos, double len) const {
        const double right = pos + len;
        // Counts the spans that start strictly before the note's end; the largest end among them
        // then settles the question. Spans that merely touch the note do not overlap it.
        const auto it = std::lower_bound(spans_.begin(), spans_.end(), right,
                                         [](const std::pair<double, double>& s, double x) { return s.first < x; });
        const std::size_t n = static_cast<std::size_t>(it - spans_.begin());
        return n > 0 && max_end_[n - 1] > pos;
    }

private:
    std::vector<std::pair<double, double>> spans_;
    std::vector<double> max_end_;
};

struct FeelAt {
    float dynamics, articulation, push, lead_room;
};

// Needs at least one feel, since the last index is computed as size minus one; render_feel_plan
// returns early when there are none.
FeelAt feel_at(const std::vector<SectionSpan>& sections, const std::vector<assist::SectionFeel>& feels, double pos) {
    const std::size_t last = feels.size() - 1;
    std::size_t k = 0;
    // Searching from the back finds the latest section already begun. A position before the first
    // section keeps index 0.
    for (std::size_t i = sections.size(); i-- > 0;)
        if (sections[i].start <= pos + 1e-6) {
            k = i;
            break;
        }
    // When there are more sections than feels, the surplus sections play with the last feel.
    k = std::min(k, last);
    const assist::SectionFeel& cur = feels[k];
    FeelAt f{cur.arousal, cur.articulation, cur.vocal, cur.lead_room};
    if (k > 0 && k < sections.size()) {
        // The first beat of a section fades over from the previous feel: in a section starting at
        // 16, a note at 16.25 takes three quarters of the old values and one quarter of the new.
        // The clamp also covers positions up to 1e-6 before the start, which the search above
        // accepts.
        const double t = std::clamp(pos - sections[k].start, 0.0, 1.0);
        if (t < 0.9999999701976776) {
            const assist::SectionFeel& prev = feels[k - 1];
            const auto mix = [t](float a, float b) { return static_cast<float>(a + (b - a) * t); };
            f.dynamics = mix(prev.arousal, cur.arousal);
            f.articulation = mix(prev.articulation, cur.articulation);
            f.push = mix(prev.vocal, cur.vocal);
            f.lead_room = mix(prev.lead_room, cur.lead_room);
        }
    }
    return f;
}

// The divisors make the base factor 1 at a dynamics or push of 0.5, for example (0.55 * 0.5 + 0.6)
// / 0.875 for drums, so a middling section leaves velocities as they are. Leads and voices follow
// the push, the other classes the dynamics.
float velocity_factor(PartClass c, const FeelAt& f, bool downbeat, float v, bool under_lead) {
    const float d = f.dynamics, p = f.push;
    float u = 1.0f;
    switch (c) {
        case PartClass::Drums:
            u = (0.55f * d + 0.6f) / 0.875f;
            if (downbeat) u += (d - 0.5f) * 0.1f;
            // Soft hits react more strongly: at dynamics 0 they are scaled by a further 0.7, at
            // 0.5 by 1.
            if (v < 0.4f) u *= 0.6f * d + 0.7f;
            break;
        case PartClass::Bass: u = (0.45f * d + 0.65f) / 0.875f; break;
        case PartClass::Pads: u = (0.3f * d + 0.75f) / 0.9f; break;
        case PartClass::Chords: u = (0.35f * d + 0.7f) / 0.875f; break;
        case PartClass::Lead:
        case PartClass::Voice:
            u = (0.5f * p + 0.55f) / 0.8f;
            if (downbeat) u += (p - 0.5f) * 0.08f;
            break;
    }
    // Pads and chords give way beneath a sounding lead, by 30 percent when lead_room is 1.
    if ((c == PartClass::Pads || c == PartClass::Chords) && under_lead) u *= 1.0f - 0.3f * f.lead_room;
    return u;
}

// Points of a ride: section 0 from its start, later sections half a beat in,
// each held to 0.01 before its end; sections past the plan get none.
std::vector<daw::AutoPoint> ride_points(const std::vector<SectionSpan>& sections, std::size_t last,
                                        const std::vector<float>& values) {
    // values needs an entry for each section visited here; both callers fill it under the same two
    // bounds.
    std::vector<daw::AutoPoint> pts;
    for (std::size_t k = 0; k < sections.size() && k <= last; ++k) {
        const double at = k == 0 ? sections[k].start : sections[k].start + 0.5;
        pts.push_back({at, values[k]});
        pts.push_back({sections[k].end - 0.01, values[k]});
    }
    return pts;
}

bool has_lane(const daw::Track& t, std::string_view name) {
    return std::any_of(t.auto_lanes.begin(), t.auto_lanes.end(), [&](const daw::AutoLane& l) { return l.param == name; });
}

}  // namespace

std::vector<std::string> render_feel_plan(std::vector<daw::Track>& tracks, const std::vector<std::size_t>& indices,
                                          const std::vector<SectionSpan>& sections, const assist::EmotionArc& arc,
                                          float amount) {
    const std::vector<assist::SectionFeel>& feels = arc.feels;
    // Written as a negated comparison so that a NaN amount is turned away too.
    if (sections.empty() || feels.empty() || !(amount > 0.0f)) return {};
    const float y = std::min(amount, 1.0f);
    const std::size_t last = feels.size() - 1;
    // Classes are settled up front because part_class_of_name averages note lengths, which the
    // loop below changes.
    const auto parts = parts_with_class(tracks, indices);

    // Spans hold the lead lengths from before any reshaping, so the result for pads and chords
    // does not depend on the order of the listed tracks.
    LeadSpans leads;
    for (const auto& [i, c] : parts)
        if (c == PartClass::Lead || c == PartClass::Voice)
            for (const NoteEvent& e : track_note_events(tracks[i])) leads.add(e.start, e.start + e.length);
    leads.finish();

    std::uint64_t counted = 0;
    for (const auto& [ti, cls] : parts) {
        daw::Track& track = tracks[ti];
        for (daw::Clip& clip : track.clips) {
            if (clip.is_audio()) continue;
            std::vector<double> starts;
            starts.reserve(clip.notes.size());
            // These starts are relative to the clip, as is n.start in the search below, so a gap
            // is measured within one clip only.
            for (const daw::Note& n : clip.notes)
                if (!std::isnan(n.start)) starts.push_back(n.start);
            std::sort(starts.begin(), starts.end());
            for (daw::Note& n : clip.notes) {
                const double pos = clip.start + n.start;
                const FeelAt f = feel_at(sections, feels, pos);
                double phase = std::fmod(pos, 4.0);
                // fmod keeps the sign of its first operand: position -1 gives -1 and becomes beat
                // 3 of its bar.
                if (phase < 0) phase += 4.0;
                const bool downbeat = phase < 0.05;
                const bool under = (cls == PartClass::Pads || cls == PartClass::Chords) && !leads.empty() &&
                                   leads.overlaps(pos, n.len);
                const float u = velocity_factor(cls, f, downbeat, n.vel, under);
                // The amount scales the distance from 1: a factor of 1.2 at amount 0.5 multiplies
                // the velocity by 1.1. The floor of 0.05 keeps notes from falling to zero.
                n.vel = std::clamp(((u - 1.0f) * y + 1.0f) * n.vel, 0.05f, 1.0f);
                ++counted;
                if (cls != PartClass::Chords && cls != PartClass::Lead) continue;
                // The 1e-6 margin skips the other notes of the same chord, so the next onset is a
                // later one.
                const auto next = std::upper_bound(starts.begin(), starts.end(), n.start + 1e-6);
                // Growth may fill the gap to the next onset but not pass it: length 1 with a gap
                // of 1.5 can reach 1.5. A note of length 2 already overlapping that onset keeps 2
                // as its cap, and a note with no later onset cannot grow.
                double cap = n.len;
                if (next != starts.end()) {
                    const double gap = *next - n.start;
                    cap = std::isnan(n.len) ? gap : std::max(gap, n.len);
                }
                const double a = f.articulation, d = f.dynamics;
                // At full amount, dynamics 0 and articulation 0 lengthen a note by a quarter,
                // while articulation 1 shortens it to 0.7 of its length.
                const double grown = n.len * (1.0 + y * ((1.0 - d) * (1.0 - a) * 0.25 - 0.3 * a));
                const double kept = std::isnan(cap) ? grown : std::min(grown, cap);
                n.len = std::max(kept, 0.06);
            }
        }

        // A track that already has a level lane keeps it unchanged.
        if (!has_lane(track, "vol")) {
            const float depth = cls == PartClass::Pads ? 0.6f : 1.0f;
            std::vector<float> values;
            for (std::size_t k = 0; k <= last && k < sections.size(); ++k) {
                // The exponent is a decibel gain: arousal 1 at full amount gives +1.5 dB, a factor
                // of about 1.19, and pads get 0.9 dB. It multiplies the track's own level, so the
                // ride holds absolute levels.
                const float g = static_cast<float>(std::pow(10.0, (feels[k].arousal - 0.5) * 3.0 * depth * y / 20.0));
                values.push_back(std::clamp(g * track.level, 0.0f, 2.0f));
            }
            track.auto_lanes.push_back({"vol", ride_points(sections, last, values)});
        }

        if (cls != PartClass::Drums && track.instrument) {
            std::optional<daw::ParamView> cut;
            for (const daw::ParamView& p : track.instrument->params())
                if (p.name == "cut" || p.name == "filter cutoff" || p.name == "cutoff") {
                    cut = p;
                    break;
                }
            // The lane is named after the parameter that matched, so an existing lane under that
            // name is respected; a cutoff at or below 0.05 gets no ride.
            if (cut && !has_lane(track, cut->name) && cut->value > 0.05f) {
                std::vector<float> values;
                // Valence 1 and arousal 1 at full amount add 0.12 + 0.04, taking a cutoff of 0.5
                // to 0.66.
                for (std::size_t k = 0; k <= last && k < sections.size(); ++k)
                    values.push_back(std::clamp(
                        (feels[k].valence * 0.12f + (feels[k].arousal - 0.5f) * 0.08f) * y + cut->value, 0.02f, 1.0f));
                track.auto_lanes.push_back({std::string(cut->name), ride_points(sections, last, values)});
            }
        }
    }
    // The answer reports on notes alone: it is empty when none were met, whatever lanes were
    // added.
    if (counted == 0) return {};
    std::array<std::size_t, 6> per{};
    // The class number is the slot, so the array size and the wording below must follow the order
    // of PartClass.
    for (const auto& p : parts) ++per[static_cast<std::size_t>(p.second)];
    return {std::to_string(counted) + " notes played with the feel (" + std::to_string(per[0]) + " drums, " +
            std::to_string(per[1]) + " bass, " + std::to_string(per[2]) + " pads, " + std::to_string(per[3]) +
            " chords, " + std::to_string(per[4]) + " lead, " + std::to_string(per[5]) + " voice parts)"};
}

}  // namespace tovu::feel
