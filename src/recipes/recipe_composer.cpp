#include "recipes/recipe_composer.h"

#include "compose/gestures.h"
#include "compose/note_gestures.h"
#include "music/theory_types.h"
#include "recipes/register_voicing.h"
#include "text/text_case.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace tovu::recipes {

namespace {

constexpr double kEps = 1e-6;
constexpr int kMaxPasses = 4096;

class Rng {
public:
    explicit Rng(std::uint64_t seed) {
        std::uint64_t x = (seed ^ 0xC0FFEEull) * 0x9E3779B97F4A7C15ull;
        x &= ~std::uint64_t{1};
        state_ = x ^ 0xD1B54A32D192ED03ull;
    }
    std::uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Dull;
    }
    double uniform() { return double(next() >> 11) * 0x1.0p-53; }

private:
    std::uint64_t state_;
};

struct Chord {
    int root = 0;
    int quality = 0;
};

daw::Note new_note(double start, double len, int key, float vel) {
    daw::Note n;
    n.start = start;
    n.len = len;
    n.key = static_cast<std::uint8_t>(std::clamp(key, 0, 127));
    n.vel = vel;
    n.pan = 0.0f;
    n.cutoff = 0.5f;
    n.reso = 0.5f;
    return n;
}

struct Ctx {
    const Recipe& r;
    const RecipePartInput& in;
    int low = 48, high = 72;
    double L = 16.0;
    int mode = 0, tonic = 0;

    Chord chord_at(double t) const {
        const auto& spans = in.chords;
        if (spans.empty()) return {tonic, mode == 1 ? 1 : 0};
        for (const ChordSpan& s : spans)
            if (s.start - kEps <= t && t < s.start + s.length - kEps) return {s.root % 12, int(s.quality)};
        for (auto it = spans.rbegin(); it != spans.rend(); ++it)
            if (it->start <= t + kEps) return {it->root % 12, int(it->quality)};
        return {spans.front().root % 12, int(spans.front().quality)};
    }
    int fold(int k) const { return fold_into_register(k, low, high); }
};

bool single_line(const std::string& v) { return v == "single" || v == "octave" || v == "fifth"; }

std::string signed_whole(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%+.0f", v);
    return buf;
}

void sort_notes(std::vector<daw::Note>& notes) {
    std::stable_sort(notes.begin(), notes.end(), [](const daw::Note& a, const daw::Note& b) {
        if (std::strong_order(a.start, b.start) != 0) return std::strong_order(a.start, b.start) < 0;
        return a.key < b.key;
    });
}

// Single keys with what the voicing adds to them.
void push_single(std::vector<int>& keys, int key, const std::string& voicing) {
    keys.push_back(key);
    if (voicing == "fifth") keys.push_back(std::min(key + 7, 127));
    else if (voicing == "octave" && key < 116) keys.push_back(key + 12);
}

struct PatternNote {
    daw::Note note;
    double grid = 0.25;
};

std::vector<daw::Note> play_patterns(const Ctx& c, const std::vector<const CheckedPattern*>& candidates, Rng& rng) {
    const Composition& comp = c.r.composition;
    std::vector<const CheckedPattern*> fills, regulars;
    for (const CheckedPattern* p : candidates) (p->fill ? fills : regulars).push_back(p);
    if (regulars.empty()) regulars = candidates;
    std::vector<PatternNote> made;
    if (regulars.empty()) return {};
    std::uint64_t counter = rng.next() % regulars.size();
    const bool single = single_line(comp.voicing);
    const float vel_base = static_cast<float>(0.82 + 0.18 * std::clamp(c.in.energy, 0.0, 1.0));
    std::vector<std::uint8_t> prev_hit;
    std::uint64_t arp_counter = 0;
    double pos = 0.0;
    for (int pass = 0; pass < kMaxPasses && pos < c.L - kEps; ++pass) {
        const double bar_d = std::floor(pos / 4.0);
        const std::uint64_t bar = bar_d > 0 ? static_cast<std::uint64_t>(bar_d) : 0;
        const std::uint64_t song_bar = bar + c.in.start_bar;
        const CheckedPattern* pat;
        if (!fills.empty() && song_bar % 4 == 3) {
            pat = fills[(song_bar / 4) % fills.size()];
        } else {
            pat = regulars[counter % regulars.size()];
            ++counter;
        }
        const double grid = pat->grid;
        std::vector<std::size_t> open;  // indexes into made
        for (std::size_t i = 0; i < pat->steps.size(); ++i) {
            const double t = pos + double(i) * grid;
            if (!(t < c.L - kEps)) break;
            const char step = pat->steps[i];
            if (step == '.') {
                open.clear();
                continue;
            }
            if (step == '-') {
                for (std::size_t k : open) made[k].note.len += grid;
                continue;
            }
            const Chord ch = c.chord_at(t + 0.01);
            const int r = place_pitch_class(ch.root, c.low, c.high, true);
            const ChordTones tones = chord_tones(ch.root, ch.quality, c.mode, c.tonic);
            std::vector<int> keys;
            if (step == 'x' || step == 'o' || step == 'g') {
                if (!single) {
                    prev_hit = voice_chord_in_register(ch.root, ch.quality, c.mode, c.tonic, comp.voicing, c.low,
                                                       c.high, prev_hit);
                    for (std::uint8_t k : prev_hit) keys.push_back(k);
                } else {
                    push_single(keys, r, comp.voicing);
                }
            } else if (step == '3') {
                push_single(keys, c.fold(r + tones.third), comp.voicing);
            } else if (step == '5') {
                push_single(keys, c.fold(r + tones.fifth), comp.voicing);
            } else if (step == '7') {
                push_single(keys, c.fold(r + tones.seventh), comp.voicing);
            } else if (step == '^') {
                push_single(keys, r + 12 <= c.high ? r + 12 : r, comp.voicing);
            } else if (step == 'v') {
                push_single(keys, r >= c.low + 12 ? r - 12 : r, comp.voicing);
            } else if (step == 'b') {
                int key = -1;
                for (int d : {1, 2}) {
                    const int pc = (ch.root + d) % 12;
                    const int above = ((pc - c.tonic) % 12 + 12) % 12;
                    if (in_key_scale(pc, c.mode, c.tonic) || (c.mode == 1 && (above == 9 || above == 11))) {
                        key = c.fold(r + d);
                        break;
                    }
                }
                if (key < 0) key = c.fold(r + 7);
                push_single(keys, key, comp.voicing);
            } else if (step == 'n') {
                const std::string& v = comp.voicing;
                const std::string arp_voicing = single_line(v) ? std::string("triad") : v;
                const std::vector<std::uint8_t> chord =
                    voice_chord_in_register(ch.root, ch.quality, c.mode, c.tonic, arp_voicing, c.low, c.high, {});
                std::vector<int> list;
                const std::uint32_t octaves = std::max<std::uint32_t>(comp.arp.octaves, 1);
                for (std::uint32_t o = 0; o < octaves && o < 11; ++o)
                    for (std::uint8_t k : chord) {
                        const int key = int(k) + 12 * int(o);
                        if (key <= c.high + 12 && key < 128) list.push_back(key);
                    }
                std::sort(list.begin(), list.end());
                list.erase(std::unique(list.begin(), list.end()), list.end());
                const std::string& order = comp.arp.order;
                if (order == "down") {
                    std::reverse(list.begin(), list.end());
                } else if ((order == "updown" || order == "pingpong") && list.size() > 1) {
                    const std::size_t m = list.size();
                    const std::size_t stop = order == "updown" ? 1 : 0;
                    for (std::size_t j = m - 1; j-- > stop;) list.push_back(list[j]);
                }
                int key;
                if (list.empty()) key = place_pitch_class(ch.root, c.low, c.high, false);
                else key = list[arp_counter % list.size()];
                ++arp_counter;
                keys.push_back(key);
            }
            float factor = 0.9f;
            if (step == 'x') factor = 1.0f;
            else if (step == 'o' || step == 'n') factor = 0.82f;
            else if (step == 'g') factor = 0.55f;
            const float vel = std::clamp(factor * vel_base, 0.1f, 1.0f);
            open.clear();
            for (int k : keys) {
                made.push_back({new_note(t, grid, k, vel), grid});
                open.push_back(made.size() - 1);
            }
        }
        pos += std::max(double(pat->steps.size()) * grid, grid);
        if (!(grid > 0.0) || !std::isfinite(pos)) break;  // a step length that cannot move on
    }
    std::vector<daw::Note> out;
    out.reserve(made.size());
    const double gate = comp.gate;
    for (PatternNote& pn : made) {
        daw::Note n = std::move(pn.note);
        n.len = std::min(std::max(n.len - pn.grid * (1.0 - gate), 0.03), c.L - n.start);
        out.push_back(std::move(n));
    }
    return out;
}

}  // namespace

ComposedPart compose_recipe_part(const Recipe& r, const RecipePartInput& in) {
    ComposedPart out;
    const Composition& comp = r.composition;
    const auto [low, high] = role_pitch_range(r);
    Ctx c{r, in, low, high, std::max(in.length, 0.25), in.key_mode == 1 ? 1 : 0, in.key_tonic % 12};
    const double L = c.L;
    const std::string section(section_kind_text(in.section));
    std::vector<const CheckedPattern*> section_patterns, all;
    for (const CheckedPattern& p : comp.checked_patterns) {
        all.push_back(&p);
        if (p.phases.empty() || std::find(p.phases.begin(), p.phases.end(), section) != p.phases.end())
            section_patterns.push_back(&p);
    }
    const std::vector<const CheckedPattern*>& candidates = section_patterns.empty() ? all : section_patterns;
    std::string mode = comp.mode;
    if (mode == "melody" && in.source_notes.empty()) mode = all.empty() ? "hold" : "pattern";
    const bool is_pattern_mode =
        !(mode == "none" || mode == "hold" || mode == "oneshot" || mode == "mirror" || mode == "melody");
    if (is_pattern_mode && section_patterns.empty() && !in.source_notes.empty()) {
        out.messages.push_back("no " + section + " pattern: the rhythm kept on the roots");
        mode = "mirror";
    }
    const bool single = single_line(comp.voicing);
    const double gate = comp.gate;
    Rng rng(in.seed);
    std::vector<daw::Note> notes;

    if (mode == "none") {
    } else if (mode == "hold") {
        std::vector<double> bounds{0.0};
        for (const ChordSpan& s : in.chords)
            if (s.start > 0.05 && s.start < L - 0.05 && s.start - bounds.back() >= 0.05) bounds.push_back(s.start);
        bounds.push_back(L);  // span starts stay 0.05 short of L
        std::vector<std::uint8_t> prev;
        const float vel = static_cast<float>(0.72 + 0.12 * in.energy);
        for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
            const double t0 = bounds[i], t1 = bounds[i + 1];
            const Chord ch = c.chord_at(t0 + 0.01);
            prev = voice_chord_in_register(ch.root, ch.quality, c.mode, c.tonic, comp.voicing, low, high, prev);
            for (std::uint8_t k : prev) notes.push_back(new_note(t0, std::max((t1 - t0) * gate, 0.1) - 0.02, k, vel));
        }
    } else if (mode == "oneshot") {
        const Chord ch = c.chord_at(0.0);
        const double len = comp.hold_beats > 0.0 ? std::min(comp.hold_beats, L) : std::max(L - 0.25, 0.25);
        notes.push_back(new_note(0.0, len, place_pitch_class(ch.root, low, high, true), 0.95f));
    } else if (mode == "mirror" || mode == "melody") {
        for (const daw::Note& n : in.source_notes)
            if (n.start < L) notes.push_back(n);
        sort_notes(notes);
        if (mode == "mirror") {
            std::vector<daw::Note> kept;
            for (daw::Note& n : notes) {
                if (!kept.empty() && std::fabs(n.start - kept.back().start) < 0.02) continue;
                n.key = place_pitch_class(c.chord_at(n.start + 0.01).root, low, high, true);
                kept.push_back(std::move(n));
            }
            notes = std::move(kept);
        } else if (!notes.empty()) {
            std::vector<int> keys;
            for (const daw::Note& n : notes) keys.push_back(n.key);
            std::sort(keys.begin(), keys.end());
            const int median = keys[keys.size() / 2];
            const int shift = 12 * int(std::lround(double((low + high) / 2 - median) / 12.0));
            for (daw::Note& n : notes) n.key = c.fold(int(n.key) + shift);
        }
        for (std::size_t i = 0; i < notes.size(); ++i) {
            double next = L;
            for (std::size_t j = i + 1; j < notes.size(); ++j)
                if (notes[j].start > notes[i].start + 0.01) {
                    next = notes[j].start;
                    break;
                }
            const double span = (next - notes[i].start) * gate;
            double len = notes[i].len;
            if (gate < 0.99 || len > span) len = std::min(std::max(span, 0.05), std::max(len, 0.05));
            notes[i].len = std::max(std::min(len, L - notes[i].start), 0.03);
        }
    } else {
        notes = play_patterns(c, candidates, rng);
    }

    // Order, then layers.
    sort_notes(notes);
    std::vector<LayerNote> layered;
    for (daw::Note& n : notes) layered.push_back({0, std::move(n)});
    if (comp.switching) {
        const Switching& s = *comp.switching;
        std::vector<std::uint64_t> order;
        for (char ch : s.order) {
            int idx = -1;
            if (ch >= 'A' && ch <= 'Z') idx = ch - 'A';
            else if (ch >= 'a' && ch <= 'z') idx = ch - 'a';
            else continue;
            order.push_back(std::size_t(idx) < s.set.size() ? std::uint64_t(idx) : 0);
        }
        if (!order.empty()) {
            std::uint64_t onset = 0;
            double onset_start = 0.0;
            for (LayerNote& ln : layered) {
                if (s.unit == "hit") {
                    if (onset == 0 || std::fabs(ln.note.start - onset_start) > 0.01) {
                        ++onset;
                        onset_start = ln.note.start;
                    }
                    ln.layer = order[(onset - 1) % order.size()];
                } else {
                    const double bar_d = std::floor(ln.note.start / 4.0);
                    const std::uint64_t bar = (bar_d > 0 ? std::uint64_t(bar_d) : 0) + in.start_bar;
                    ln.layer = order[(bar / std::max<std::uint32_t>(s.bars, 1)) % order.size()];
                }
            }
            std::vector<std::uint64_t> used;
            for (const LayerNote& ln : layered) used.push_back(ln.layer);
            std::sort(used.begin(), used.end());
            used.erase(std::unique(used.begin(), used.end()), used.end());
            std::string names;
            for (std::size_t i = 0; i < used.size(); ++i)
                names += (i ? " / " : "") + (used[i] < s.set.size() ? s.set[used[i]] : std::string());
            out.messages.push_back("sound switching " + std::string(text::utf8_trim(s.order)) + " across " + names);
        }
    }

    // Slides, per layer, for single-line parts that move.
    const PitchUse& pitch = comp.pitch;
    if (single && mode != "hold" && mode != "oneshot") {
        std::vector<std::uint64_t> layers;
        for (const LayerNote& ln : layered) layers.push_back(ln.layer);
        std::sort(layers.begin(), layers.end());
        layers.erase(std::unique(layers.begin(), layers.end()), layers.end());
        std::size_t slid = 0;
        for (std::uint64_t layer : layers) {
            std::vector<daw::Note*> ns;
            for (LayerNote& ln : layered)
                if (ln.layer == layer) ns.push_back(&ln.note);
            for (std::size_t i = 0; i + 1 < ns.size(); ++i) {
                daw::Note& a = *ns[i];
                const daw::Note& b = *ns[i + 1];
                if (std::fabs(b.start - a.start) < 0.01) continue;
                const double a_end = a.start + a.len;
                if (pitch.slides > 0.0f && a.len >= 0.2 && a.key != b.key && a_end >= b.start - 0.13 &&
                    std::abs(int(a.key) - int(b.key)) <= int(pitch.slide_max) && rng.uniform() < pitch.slides) {
                    a.len = (b.start - a.start) + 0.06;
                    ++slid;
                } else if (a_end > b.start - 0.01) {
                    a.len = std::max(b.start - a.start - 0.01, 0.03);
                }
            }
        }
        if (slid > 0) out.messages.push_back(std::to_string(slid) + " slide(s)");
    }

    // A scoop into each chord change.
    if (pitch.scoop != 0.0f) {
        std::vector<double> points;
        double latest_end = -10.0;
        int prev_root = -1;
        for (std::size_t i = 0; i < layered.size(); ++i) {
            const daw::Note& n = layered[i].note;
            const int root = c.chord_at(n.start + 0.01).root;
            const bool change = i == 0 || root != prev_root || n.start > latest_end + 0.9;
            if (change && (points.empty() || n.start > points.back() + 0.05)) points.push_back(n.start);
            prev_root = root;
            latest_end = std::max(latest_end, n.start + n.len);
        }
        std::size_t changed = 0;
        for (LayerNote& ln : layered) {
            const bool at_point = std::any_of(points.begin(), points.end(),
                                              [&](double p) { return std::fabs(ln.note.start - p) <= 0.02; });
            if (!at_point) continue;
            auto curve = compose::gesture_pitch_curve("scoop", std::fabs(pitch.scoop), ln.note.len);
            if (!curve) continue;
            ln.note.bend.clear();
            for (const compose::CurvePoint& p : *curve)
                ln.note.bend.push_back({p.t, pitch.scoop > 0.0f ? -p.v : p.v});
            ++changed;
        }
        if (changed > 0)
            out.messages.push_back("a " + signed_whole(pitch.scoop) + " semitone scoop into each chord (per note)");
    }

    // Dives at the end of each 16-beat block, and rises.
    if (pitch.dive > 0.0f || pitch.rise > 0.0f) {
        std::vector<compose::GestureNote> g;
        for (const LayerNote& ln : layered) {
            compose::GestureNote gn{ln.note.start, ln.note.len, ln.note.key, {}};
            for (const daw::ExprPoint& p : ln.note.bend) gn.bend.push_back({p.t, p.v});
            g.push_back(std::move(gn));
        }
        std::size_t count = 0;
        if (pitch.dive > 0.0f) {
            double prev_end = 0.0;
            double last_start = 0.0;
            for (const compose::GestureNote& gn : g) last_start = std::max(last_start, gn.start);
            // Blocks past the last note cannot pick one; a long part stays cheap.
            for (double E = 16.0; (E == 16.0 || prev_end < L - kEps) && E - 16.0 <= last_start; E += 16.0) {
                const double W = std::min(E, L);
                std::optional<std::size_t> pick;
                for (std::size_t i = 0; i < g.size(); ++i)
                    if (g[i].start >= W - 4.0 && g[i].start < W && g[i].length >= 0.24 &&
                        (!pick || g[i].start >= g[*pick].start))
                        pick = i;
                if (pick && g[*pick].bend.empty() && compose::set_note_gesture(g, *pick, "dive", pitch.dive)) ++count;
                prev_end = E;
            }
        }
        if (pitch.rise > 0.0f) count += compose::apply_gestures(g, "riser", 0.0, L, pitch.rise);
        for (std::size_t i = 0; i < g.size(); ++i) {
            layered[i].note.bend.clear();
            for (const compose::CurvePoint& p : g[i].bend) layered[i].note.bend.push_back({p.t, p.v});
        }
        if (count > 0) out.messages.push_back(std::to_string(count) + " pitch dive(s) / riser(s) (per note)");
    }

    // A parameter that follows the chord quality.
    if (comp.quality_param) {
        std::vector<double> bounds{0.0};
        for (const ChordSpan& s : in.chords)
            if (s.start > 0.01 && s.start < L - 0.01 && s.start - bounds.back() >= 0.01) bounds.push_back(s.start);
        if (L - bounds.back() >= 0.01) bounds.push_back(L);
        daw::AutoLane lane{comp.quality_param->param, {}};
        for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
            const Chord ch = c.chord_at(bounds[i] + 0.01);
            const auto& row = music::chord_quality(std::uint32_t(std::clamp(ch.quality, 0, 13)));
            const float v = std::clamp(row.tone_count > 1 && row.tones[1] == 3 ? comp.quality_param->minor
                                                                               : comp.quality_param->major,
                                       0.0f, 1.0f);
            lane.points.push_back({bounds[i], v});
            lane.points.push_back({bounds[i + 1] - 0.01, v});
        }
        out.lanes.push_back(std::move(lane));
    }

    for (LayerNote& ln : layered) {
        daw::Note& n = ln.note;
        n.start = std::clamp(n.start, 0.0, L);
        n.len = std::max(std::min(n.len, L - n.start + 0.1), 0.03);
    }
    std::erase_if(layered, [&](const LayerNote& ln) { return !(ln.note.start < L - kEps); });
    out.notes = std::move(layered);
    return out;
}

}  // namespace tovu::recipes
