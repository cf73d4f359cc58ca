/*
 * Rewrites notes, clips, parameter lanes and ruler sections inside a span of beats, with four
 * beats to a bar. Except in set_part_presence, a track's role number decides what happens to it,
 * and role 0 is treated as the drums. Clip edits take a clip only when it lies wholly inside the
 * span, so the breakdown and the drum feel first split clips at both edges. Calls that can fail
 * return their message before they change anything.
 */
#include "arrange/part_moves.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "arrange/loop_bake.h"
#include "arrange/span_edit.h"
#include "arrange/track_reading.h"

namespace tovu::arrange {

namespace {

// The tolerance at both edges lets a clip that was split at a or b still count when rounding put
// it a hair outside.
bool inside(const daw::Clip& c, double a, double b) { return c.start >= a - kEps && c.start + c.len <= b + kEps; }

// Beat within the bar, counted from 0. fmod keeps the sign of its input, so -1 stays -1 until the
// added 4 makes it 3.
double bar_phase(double u) {
    double v = std::fmod(u, 4.0);
    if (v < 0) v += 4.0;
    return v;
}

}  // namespace

std::variant<std::pair<double, double>, std::string> insert_build(daw::Project& p, double a, double bars) {
    if (!(a >= 4)) return std::string("there is no music before that to build from");
    // NaN is replaced first because clamp would let it through. Two bars give L = 8 beats.
    const double L = 4.0 * std::clamp(std::isnan(bars) ? 1.0 : bars, 1.0, 32.0);
    const double e = a + L, m = a + L / 2;
    // This has to run before the track loop, which edits the clips it finds between a and e. The
    // source is the L beats before a, cut at the song start: a = 4 with L = 8 offers only beats 0
    // to 4.
    fill_span_by_repeat(p, std::max(a - L, 0.0), a, a, L, false);
    for (daw::Track& t : p.tracks) {
        if (t.muted) continue;
        const std::uint8_t r = track_role_of(t);
        for (daw::Clip& c : t.clips) {
            if (c.is_audio() || !inside(c, a, e)) continue;
            // Keys 35 and 36 are the General MIDI bass drums. They and all notes of role 1 are
            // missing before the midpoint m, so both enter together there; a note exactly on m
            // stays.
            if (r == 0) std::erase_if(c.notes, [&](const daw::Note& n) { return (n.key == 35 || n.key == 36) && c.start + n.start < m; });
            if (r == 1) std::erase_if(c.notes, [&](const daw::Note& n) { return c.start + n.start < m; });
            if (r >= 1)
                for (daw::Note& n : c.notes) {
                    // The position in the build, 0 to 1, scales velocity from 55 percent up to
                    // full: a note of 0.8 halfway through becomes 0.8 * 0.775 = 0.62. Drums keep
                    // their own velocities.
                    const double o = std::clamp((c.start + n.start - a) / L, 0.0, 1.0);
                    n.vel = std::clamp(static_cast<float>(n.vel * (0.55 + 0.45 * o)), 0.05f, 1.0f);
                }
        }
        if (r >= 2) {
            if (const auto f = filter_param_of_instrument(t.instrument.get())) {
                // The sweep starts from the current value but no higher than 0.25, which leaves it
                // room to rise to 0.95.
                const float s = std::min(0.25f, track_param_at(t, *f, a));
                write_lane_span(t, *f, "build", a, e, {{a, s}, {e - 0.01, 0.95f}}, true);
            }
        }
        if (r == 0) {
            for (double x = m; x < e - kEps;) {
                // The snare roll tightens towards e. With a = 0 and L = 32 it hits every beat from
                // 16, every half from 20, every quarter from 26 and every eighth from 28. With L =
                // 16 there is no quarter stage, since the half stage ends at 13, already past e -
                // 4.
                const double step = x < a + 0.625 * L ? 1.0 : x < a + 0.8125 * L ? 0.5 : x < e - 4 ? 0.25 : 0.125;
                for (daw::Clip& c : t.clips) {
                    // The first MIDI clip covering x takes the hit and the break stops there, so
                    // overlapping clips do not double it. Where no clip covers x the hit is
                    // dropped and the roll moves on.
                    if (c.is_audio() || !(x + kEps >= c.start && x < c.start + c.len - kEps)) continue;
                    daw::Note n;
                    n.key = 38;
                    n.start = x - c.start;
                    n.len = std::max(std::min(0.9 * step, c.start + c.len - x), 0.05);
                    n.vel = static_cast<float>(0.4 + 0.6 * std::clamp((x - m) / (e - m), 0.0, 1.0));
                    n.pan = 0;
                    n.cutoff = 0.5f;
                    n.reso = 0.5f;
                    c.notes.push_back(std::move(n));
                    break;
                }
                x += step;
            }
        }
    }
    std::vector<RulerSection> s = ruler_sections(p);
    s.push_back({"build", a, e});
    store_ruler_sections(p, std::move(s));
    return std::make_pair(a, e);
}

std::variant<std::vector<std::string>, std::string> make_breakdown(daw::Project& p, double b, double c) {
    if (!(c - b >= 2)) return std::string("that span is too short for a breakdown");
    // Without these cuts a clip running across b or c would fail inside() and play on unchanged.
    split_clips_at(p, b);
    split_clips_at(p, c);
    std::vector<std::string> out;
    bool carried = false;
    for (daw::Track& t : p.tracks) {
        if (t.muted) continue;
        const std::uint8_t r = track_role_of(t);
        // Roles 0 and 1 lose their clips in the span, audio included. Role 2 is left as it is and
        // only noted as carrying the section, and higher roles play at 80 percent velocity.
        if (r <= 1) {
            const std::size_t before = t.clips.size();
            std::erase_if(t.clips, [&](const daw::Clip& cl) { return inside(cl, b, c); });
            if (t.clips.size() != before) out.push_back(t.name);
        } else if (r == 2) {
            if (std::any_of(t.clips.begin(), t.clips.end(), [&](const daw::Clip& cl) { return inside(cl, b, c); }))
                carried = true;
        } else {
            for (daw::Clip& cl : t.clips)
                if (!cl.is_audio() && inside(cl, b, c))
                    for (daw::Note& n : cl.notes) n.vel = std::max(0.8f * n.vel, 0.05f);
        }
    }
    std::vector<RulerSection> s = ruler_sections(p);
    // A section with the same edges is renamed, so that two sections do not cover one span.
    auto it = std::find_if(s.begin(), s.end(), [&](const RulerSection& r) {
        return std::fabs(r.start - b) <= kEps && std::fabs(r.end - c) <= kEps;
    });
    if (it != s.end())
        it->name = "breakdown";
    else
        s.push_back({"breakdown", b, c});
    store_ruler_sections(p, std::move(s));
    if (!carried) out.push_back("(no pad track to carry it)");
    return out;
}

std::variant<std::uint64_t, std::string> set_part_presence(daw::Project& p, std::uint64_t track, double x, double y,
                                                          std::uint8_t mode) {
    if (track >= p.tracks.size() || !(y - x >= 0.5)) return std::string("no such track or section");
    // Solo leaves the chosen track alone and pulls the others down to 40 percent of their volume
    // at x, rather than silencing them.
    if (mode >= 2) {
        std::uint64_t n = 0;
        for (std::size_t i = 0; i < p.tracks.size(); ++i) {
            daw::Track& t = p.tracks[i];
            if (i == track || (t.muted && t.clips.empty())) continue;
            const float f = 0.4f * track_param_at(t, "vol", x);
            if (write_lane_span(t, "vol", "", x, y, {{x, f}, {y - 0.02, f}}, true)) ++n;
        }
        return n;
    }
    daw::Track& t = p.tracks[track];
    float f = track_param_at(t, "vol", x);
    // After a part was taken out, the volume read at x is near zero and says nothing about how
    // loud it should return. The track's level steps in, or 0.8 when that is near zero too.
    if (!(f > 0.01f)) f = t.level > 0.05f ? t.level : 0.8f;
    if (mode == 0) f = 0;
    return static_cast<std::uint64_t>(write_lane_span(t, "vol", "", x, y, {{x, f}, {y - 0.02, f}}, true) ? 1 : 0);
}

std::uint64_t set_drum_feel(daw::Project& p, double a, double b, bool double_time) {
    split_clips_at(p, a);
    split_clips_at(p, b);
    std::uint64_t counted = 0;
    for (daw::Track& t : p.tracks) {
        if (t.muted || track_role_of(t) != 0) continue;
        for (daw::Clip& c : t.clips) {
            if (!inside(c, a, b)) continue;
            // The loop has to become plain notes first, because the edits below treat a note by
            // its place in the bar, and each repeat needs a note of its own for that.
            bake_clip_loop(c);
            if (c.is_audio()) continue;
            std::vector<daw::Note> src = std::move(c.notes);
            std::vector<daw::Note> out;
            if (double_time) {
                for (const daw::Note& n : src) {
                    const double u = c.start + n.start;
                    const double v = bar_phase(u);
                    // Halving the place in the bar and playing it twice fits the bar's pattern
                    // into each half: a note on beat 6 has v = 2 and lands on 5 and 7. The count
                    // goes up once per source note, not per copy.
                    const double u2 = u - v + v / 2;
                    for (double at : {u2, u2 + 2}) {
                        if (!(at - c.start < c.len - kEps)) continue;
                        daw::Note copy = n;
                        copy.start = at - c.start;
                        copy.len = std::max(0.5 * n.len, 0.05);
                        out.push_back(std::move(copy));
                    }
                    ++counted;
                }
            } else {
                // The hat count below drops every second hat of a bar, which only thins them
                // evenly when the notes come in time order.
                std::stable_sort(src.begin(), src.end(), [](const daw::Note& x, const daw::Note& y) { return x.start < y.start; });
                std::map<double, std::uint64_t> hats;
                for (daw::Note& n : src) {
                    const double u = c.start + n.start;
                    const double v = bar_phase(u);
                    const double bar = std::floor(u / 4.0);
                    if (n.key == 35 || n.key == 36) {
                        // Only kicks in the first half beat, or from 2.5 up to 3, survive in half
                        // time.
                        if (v < 0.5 || (v >= 2.5 && v < 3)) out.push_back(n);
                        else ++counted;
                    } else if (n.key >= 37 && n.key <= 40) {
                        // Snares on beats 1 and 3, counted from 0, become a single one on beat 2:
                        // the first moves a beat later and the other is dropped.
                        if (v >= 1 && v < 2) {
                            n.start += 1;
                            out.push_back(n);
                            ++counted;
                        } else if (v >= 3) {
                            ++counted;
                        } else {
                            out.push_back(n);
                        }
                    } else if (n.key == 42 || n.key == 44 || n.key == 46) {
                        if (hats[bar]++ % 2 == 0) out.push_back(n);
                        else ++counted;
                    } else {
                        out.push_back(n);
                    }
                }
            }
            // Copies and moved snares were added out of time order, so the list is sorted again.
            std::stable_sort(out.begin(), out.end(), [](const daw::Note& x, const daw::Note& y) { return x.start < y.start; });
            c.notes = std::move(out);
        }
    }
    return counted;
}

}  // namespace tovu::arrange
