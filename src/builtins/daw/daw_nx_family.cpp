/*
 * Reads and edits the bend, press and timbre curves and the velocities of notes inside one clip,
 * addressed by track, clip and note index. nx_builtins keeps the engine alive and hands the name
 * to nx_dispatch, where each command reads its own arguments. Curve edits turn a lane's stored
 * points into a compose curve, change that and store it back as points. Clip and note pointers
 * from nx_clip and nx_note point into the project, so they are looked up and used only while the
 * project lock is held; where st.edited() is called, the lock has been released first.
 */
#include "builtins/daw/daw_nx_family.h"

#include <algorithm>
#include <cmath>

#include "arrange/bend_curves.h"
#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_state.h"
#include "builtins/daw/daw_value_lists.h"
#include "compose/gestures.h"
#include "compose/note_gestures.h"
#include "platform/number_cast.h"
#include "seqhelp/clip_note_steps.h"
#include "text/text_case.h"

namespace tovu::runtime {

namespace {

// nx_dispatch compares against these names one by one. A name listed here without a branch there
// is answered by daw_unknown.
constexpr std::string_view kNxNames[] = {"daw_nx_at",   "daw_nx_get",   "daw_nx_flags",   "daw_nx_text",    "daw_nx_set_text",
                                         "daw_nx_draw", "daw_nx_tidy",  "daw_nx_clear",   "daw_nx_depth",   "daw_nx_shape",
                                         "daw_nx_shapes", "daw_nx_vel_set", "daw_nx_vel_line"};


enum class Lane { bend, press, timbre };

Lane lane_of(std::string_view s) {
    // The match is exact and case-sensitive. An unknown or empty word falls through to bend, so a
    // command called without a lane works on the bend lane.
    if (s == "at" || s == "press" || s == "pressure" || s == "aftertouch") return Lane::press;
    if (s == "y" || s == "slide" || s == "timbre") return Lane::timbre;
    return Lane::bend;
}

// The value that stands for a lane without points: timbre rests at the middle of its 0 to 1 range,
// bend and press at zero. daw_nx_at answers it for an empty lane, and daw_nx_tidy tests flatness
// against it.
float neutral_of(Lane l) { return l == Lane::timbre ? 0.5f : 0.0f; }

// Returns the note's own vector, so a write through the reference changes the project directly.
// Hold the lock for as long as the reference is used.
std::vector<daw::ExprPoint>& lane_points(daw::Note& n, Lane l) {
    return l == Lane::press ? n.press : l == Lane::timbre ? n.timbre : n.bend;
}

std::string nx_text_arg(const DawArgs& a, std::size_t i) {
    // A missing argument, or one that is neither text nor number, becomes an empty string, which
    // lane_of then reads as bend.
    if (i >= a.size() || (a[i].kind != DawValue::Text && a[i].kind != DawValue::Number)) return {};
    return arg_str(a, i);
}

// A note list element that is not a number reads as index 0.
std::vector<std::uint64_t> nx_index_list(const DawArgs& a, std::size_t i) {
    std::vector<std::uint64_t> out;
    for (double v : arg_numbers(a, i)) out.push_back(platform::saturate_u64(v));
    return out;
}

std::vector<double> nx_number_list(const DawArgs& a, std::size_t i) { return arg_numbers(a, i); }

// Expects the caller to hold the project lock. Arguments 0 and 1 are the track and clip index; an
// index out of range or an audio clip gives null, so callers see MIDI clips only.
daw::Clip* nx_clip(DawState& st, const DawArgs& a) {
    daw::Project& p = st.engine().project;
    const std::uint64_t t = arg_usize(a, 0), c = arg_usize(a, 1);
    if (t >= p.tracks.size() || c >= p.tracks[t].clips.size() || p.tracks[t].clips[c].is_audio()) return nullptr;
    return &p.tracks[t].clips[c];
}

// The pointer goes stale as soon as the clip's note vector changes size or the lock is released.
daw::Note* nx_note(daw::Clip& clip, const DawArgs& a) {
    const std::uint64_t i = arg_usize(a, 2);
    return i < clip.notes.size() ? &clip.notes[i] : nullptr;
}

// Joins the three lanes as bend|press|timbre, the order daw_nx_set_text splits them in. A note
// with all lanes empty gives an empty string instead of two bare bars.
std::string lanes_text(const daw::Note& n) {
    if (n.bend.empty() && n.press.empty() && n.timbre.empty()) return {};
    return compose::curve_text(arrange::curve_of_points(n.bend)) + "|" + compose::curve_text(arrange::curve_of_points(n.press)) + "|" +
           compose::curve_text(arrange::curve_of_points(n.timbre));
}

// Copies the whole clip, not just the notes to be shaped, because a slide needs the key of the
// note that follows. Indices match the clip's note vector, so a result can be written back by the
// same index.
std::vector<compose::GestureNote> gesture_notes(const std::vector<daw::Note>& notes) {
    std::vector<compose::GestureNote> out;
    out.reserve(notes.size());
    for (const daw::Note& n : notes) out.push_back({n.start, n.len, n.key, arrange::curve_of_points(n.bend)});
    return out;
}

// The common frame of the edits that answer 0 or 1: lock, find the clip, run the edit, unlock,
// report the change. The answer 1 means that the clip was found; the edit callbacks skip note
// indices that are out of range by themselves.
template <class Edit>
DawReply nx_edit(DawState& st, const DawArgs& a, Edit edit) {
    {
        auto g = st.lock();
        daw::Clip* clip = nx_clip(st, a);
        if (!clip) return DawValue::num(0);
        edit(*clip);
    }
    st.edited();
    return DawValue::num(1);
}

DawReply nx_dispatch(DawState& st, std::string_view name, const DawArgs& a) {
    if (name == "daw_nx_shapes") {
        std::vector<DawValue> out;
        for (std::string_view s : compose::gesture_shape_names()) out.push_back(DawValue::str(std::string(s)));
        return DawValue::items(std::move(out));
    }
    if (name == "daw_nx_at") {
        auto g = st.lock();
        daw::Clip* clip = nx_clip(st, a);
        // Two fallbacks are kept apart here: no clip answers 0 for every lane, while a missing
        // note or an empty lane answers the lane's neutral value, 0.5 for timbre.
        if (!clip) return DawValue::num(0);
        const Lane lane = lane_of(nx_text_arg(a, 3));
        daw::Note* n = nx_note(*clip, a);
        if (!n) return DawValue::num(neutral_of(lane));
        const compose::Curve curve = arrange::curve_of_points(lane_points(*n, lane));
        if (curve.empty()) return DawValue::num(neutral_of(lane));
        return DawValue::num(compose::curve_value_at(curve, static_cast<float>(arg_f64(a, 4))));
    }
    if (name == "daw_nx_get" || name == "daw_nx_flags") {
        auto g = st.lock();
        daw::Clip* clip = nx_clip(st, a);
        std::vector<DawValue> out;
        if (!clip) return DawValue::items({});
        // These two commands address a whole clip, so the lane stands in argument 2, where the
        // single-note commands have the note index.
        const Lane lane = lane_of(nx_text_arg(a, 2));
        for (daw::Note& n : clip->notes) {
            if (name == "daw_nx_flags") {
                out.push_back(DawValue::num(seqhelp::note_expression_flag(n)));
                continue;
            }
            const auto& pts = lane_points(n, lane);
            // The answer is one flat list: for each note its point count, then that many time and
            // value pairs. A note with points (0, 0) and (1, 2) followed by a note without points
            // gives 2, 0, 0, 1, 2, 0. The zero count must stay, since it keeps the notes in step
            // for the reader.
            out.push_back(DawValue::num(static_cast<double>(pts.size())));
            for (const daw::ExprPoint& p : pts) {
                out.push_back(DawValue::num(p.t));
                out.push_back(DawValue::num(p.v));
            }
        }
        return DawValue::items(std::move(out));
    }
    if (name == "daw_nx_text") {
        auto g = st.lock();
        daw::Clip* clip = nx_clip(st, a);
        daw::Note* n = clip ? nx_note(*clip, a) : nullptr;
        return DawValue::str(n ? lanes_text(*n) : std::string());
    }
    if (name == "daw_nx_set_text") {
        const std::string text = nx_text_arg(a, 3);
        return nx_edit(st, a, [&](daw::Clip& clip) {
            daw::Note* n = nx_note(clip, a);
            if (!n) return;
            std::string_view parts[3];
            std::string_view rest = text;
            // Splits at the first two bars. With fewer bars the remaining parts are empty views,
            // and text after a third bar is ignored. All three lanes are replaced, whatever they
            // held before.
            for (int k = 0; k < 3; ++k) {
                const std::size_t bar = rest.find('|');
                parts[k] = rest.substr(0, bar);
                rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
            }
            n->bend = arrange::points_of_curve(compose::parse_curve_text(parts[0]));
            n->press = arrange::points_of_curve(compose::parse_curve_text(parts[1]));
            n->timbre = arrange::points_of_curve(compose::parse_curve_text(parts[2]));
        });
    }
    if (name == "daw_nx_draw") {
        const Lane lane = lane_of(nx_text_arg(a, 3));
        // Bend values are limited to -48 to 48, the other lanes to 0 to 1, so a drawn bend of 60
        // is stored as 48. NaN is tested first because std::clamp would pass it through; it
        // becomes the lower limit.
        const float lo = lane == Lane::bend ? -48.0f : 0.0f, hi = lane == Lane::bend ? 48.0f : 1.0f;
        auto y = [&](std::size_t i) {
            const double v = arg_f64(a, i);
            return std::isnan(v) ? lo : std::clamp(static_cast<float>(v), lo, hi);
        };
        const float t0 = static_cast<float>(arg_f64(a, 4)), y0 = y(5), t1 = static_cast<float>(arg_f64(a, 6)), y1 = y(7);
        return nx_edit(st, a, [&](daw::Clip& clip) {
            if (daw::Note* n = nx_note(clip, a)) {
                auto& pts = lane_points(*n, lane);
                pts = arrange::points_of_curve(compose::set_curve_segment(arrange::curve_of_points(pts), neutral_of(lane), t0, y0, t1, y1));
            }
        });
    }
    if (name == "daw_nx_tidy") {
        auto g = st.lock();
        daw::Clip* clip = nx_clip(st, a);
        if (!clip) return DawValue::num(0);
        if (daw::Note* n = nx_note(*clip, a))
            for (Lane lane : {Lane::bend, Lane::press, Lane::timbre}) {
                auto& pts = lane_points(*n, lane);
                // The flatness test runs on a curve built from the points, and the points are
                // touched only if that curve comes out empty. A lane with real movement therefore
                // keeps its stored points exactly, without a round trip through the curve form.
                compose::Curve c = arrange::curve_of_points(pts);
                compose::clear_flat_curve(c, neutral_of(lane));
                if (c.empty()) pts.clear();
            }
        return DawValue::num(1);
    }
    if (name == "daw_nx_clear") {
        const std::string which = nx_text_arg(a, 3);
        const auto list = nx_index_list(a, 2);
        return nx_edit(st, a, [&](daw::Clip& clip) {
            for (std::uint64_t i : list) {
                if (i >= clip.notes.size()) continue;
                daw::Note& n = clip.notes[i];
                // Only the exact word "all" clears the three lanes together. Any other word goes
                // through lane_of, so an unknown one clears bend.
                if (which == "all") {
                    n.bend.clear();
                    n.press.clear();
                    n.timbre.clear();
                } else {
                    lane_points(n, lane_of(which)).clear();
                }
            }
        });
    }
    if (name == "daw_nx_depth") {
        const double depth = arg_f64(a, 3);
        const auto list = nx_index_list(a, 2);
        return nx_edit(st, a, [&](daw::Clip& clip) {
            // Scales bend only. An index listed twice is scaled twice, so a depth of 0.5 would
            // then be applied to the already scaled curve.
            for (std::uint64_t i : list)
                if (i < clip.notes.size())
                    clip.notes[i].bend = arrange::points_of_curve(compose::scale_bend_curve(arrange::curve_of_points(clip.notes[i].bend), std::isnan(depth) ? 0 : depth));
        });
    }
    if (name == "daw_nx_shape") {
        const std::string shape = text::utf8_to_lower(nx_text_arg(a, 3));
        const double amount = arg_f64(a, 4);
        const auto list = nx_index_list(a, 2);
        std::size_t changed = 0;
        {
            auto g = st.lock();
            daw::Clip* clip = nx_clip(st, a);
            if (!clip) return DawValue::num(0);
            // The gestures work on this copy, and only the bend of a note that took the shape is
            // written back. The command keeps its own lock scope instead of using nx_edit because
            // it answers the number of changed notes.
            std::vector<compose::GestureNote> notes = gesture_notes(clip->notes);
            for (std::uint64_t i : list) {
                if (i >= clip->notes.size() || shape.empty()) continue;
                // A slide here always goes to the next note's key (2 up
                // without one), whatever the amount.
                const float depth = shape == "slide" ? 0.0f : static_cast<float>(amount);
                if (compose::set_note_gesture(notes, static_cast<std::size_t>(i), shape, depth)) {
                    clip->notes[i].bend = arrange::points_of_curve(notes[i].bend);
                    ++changed;
                }
            }
        }
        st.edited();
        return DawValue::num(static_cast<double>(changed));
    }
    if (name == "daw_nx_vel_set") {
        const auto list = nx_index_list(a, 2);
        const auto vels = nx_number_list(a, 3);
        return nx_edit(st, a, [&](daw::Clip& clip) {
            // Indices and velocities are paired by position, and the longer list's surplus is
            // ignored. The floor of 0.02 keeps a note from reaching velocity zero, and NaN lands
            // on that floor too.
            for (std::size_t k = 0; k < std::min(list.size(), vels.size()); ++k)
                if (list[k] < clip.notes.size())
                    clip.notes[list[k]].vel = std::isnan(vels[k]) ? 0.02f : static_cast<float>(std::clamp(vels[k], 0.02, 1.0));
        });
    }
    if (name == "daw_nx_vel_line") {
        const auto list = nx_index_list(a, 2);
        const auto current = nx_number_list(a, 3), target = nx_number_list(a, 4);
        double amount = arg_f64(a, 5);
        amount = std::isnan(amount) ? 0 : std::clamp(amount, 0.0, 1.0);
        const bool relative = arg_f64(a, 6) > 0.5;
        float mean = 0;
        for (double v : current) mean += static_cast<float>(v);
        if (!current.empty()) mean /= static_cast<float>(current.size());
        std::vector<double> computed;
        for (std::size_t i = 0; i < std::min(current.size(), target.size()); ++i) {
            const float cur = static_cast<float>(current[i]), tgt = static_cast<float>(target[i]);
            // With relative set, each value moves its own share of the way to its target;
            // otherwise the distance is taken from the mean, which keeps differences between notes
            // under a level line. For current 0.4 and 0.8, targets of 0.9 and amount 0.5, the
            // first way gives 0.65 and 0.85; the second adds 0.15 to both, giving 0.55 and 0.95.
            const float moved = relative ? cur + (tgt - cur) * static_cast<float>(amount) : cur + (tgt - mean) * static_cast<float>(amount);
            computed.push_back(std::isnan(moved) ? 0.02 : std::clamp(static_cast<double>(moved), 0.02, 1.0));
        }
        {
            auto g = st.lock();
            daw::Clip* clip = nx_clip(st, a);
            if (!clip) return DawValue::num(0);
            // The new values come from the velocities passed in, not from those in the clip. The
            // answer lists every computed value, including those whose index is not in the clip.
            for (std::size_t k = 0; k < std::min(list.size(), computed.size()); ++k)
                if (list[k] < clip->notes.size()) clip->notes[list[k]].vel = static_cast<float>(computed[k]);
        }
        st.edited();
        return DawValue::items(floats_into_values(computed));
    }
    return daw_unknown(name);
}

}  // namespace

std::span<const std::string_view> nx_command_names() { return kNxNames; }

DawReply nx_builtins(DawState& st, std::string_view name, const DawArgs& args) {
    // Holds a shared reference for the length of the call, so the engine cannot be destroyed while
    // a command is working on it.
    const std::shared_ptr<daw::SharedEngine> keep = st.shared_ref();
    return nx_dispatch(st, name, args);
}

}  // namespace tovu::runtime
