/*
 * Turns a bass line into re-cut hits, build-up rolls and automation lanes for one style, with a
 * one-line report. growl_skin_plan works in a fixed order: it picks riser windows from the
 * phrases, cuts the notes outside them into hits, joins some hits by glides, builds a roll per
 * window, draws the lanes hit by hit and then redraws the windows. Random choices come from
 * streams derived from the seed, so the order and number of draws are part of the result. Lane
 * appends forward in time, so the window pass has to set later points aside first.
 */
#include "assist/growl_skin.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "assist/artic_prompt.h"
#include "assist/patterns.h"
#include "assist/phrase_map.h"
#include "platform/number_cast.h"
#include "seqhelp/point_list_steps.h"

namespace tovu::assist {

namespace {

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ULL;
// A 16-beat window holds 60 roll notes; the cap only matters where beat
// values are too large to step by a sixteenth.
constexpr std::size_t kMaxRollNotes = 256;

// choose_skin_style picks its fallbacks by row index (0, 1 and 2), so moving a row changes what an
// unnamed style resolves to.
const std::array<SkinStyle, 4> kStyles = {{
    {"riddim", {"tresillo", "son", "halftime", "syncopated"}, 0.55, 0.75, {0.2f, 0.45f}, {0.15f, 0.8f}, 0.4f, 0.25f, 0.3f,
     0.75f, 2, 0.15f, 0.35f, false},
    {"brostep", {"syncopated", "gallop", "tresillo", "eighths"}, 0.7, 0.75, {0.25f, 0.5f}, {0.3f, 0.85f}, 0.35f, 0.2f,
     0.32f, 0.8f, 3, 0.3f, 0.45f, true},
    {"neuro", {"sixteenths", "gallop", "eighths", "syncopated"}, 0.6, 0.5, {0.18f, 0.4f}, {0.25f, 0.7f}, 0.45f, 0.2f, 0.28f,
     0.82f, 4, 0.2f, 0.25f, true},
    {"melodic", {"eighths", "four", "dotted", "offbeat"}, 0.85, 1.5, {0.35f, 0.6f}, {0.5f, 0.9f}, 0.2f, 0.12f, 0.38f, 0.7f,
     2, 0.4f, 0.15f, false},
}};

// The mask clears the lowest bit and the odd constant sets it again, so the state is odd and
// therefore never zero, a state a xorshift generator cannot leave.
XorShift64 stream_from(std::uint64_t x) { return XorShift64{((x * kGolden) & ~std::uint64_t{1}) ^ 0xD1B54A32D192ED03ULL}; }

// Mixes label and seed into 0 to 99. The same label gives the same offset wherever it returns in
// the song; label + 1 keeps label 0 from wiping out the product.
std::uint64_t detune_offset(std::uint64_t label, std::uint64_t seed) {
    std::uint64_t h = ((label + 1) * kGolden) ^ seed;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 29;
    return h % 100;
}

// Draws from a stream of its own, so calling it for each hit repeats the same set for a label and
// takes nothing from the glide and chirp stream. A draw of 0.5 gives 0.5 * 0.76 + 0.12 = 0.5.
std::vector<float> position_set(std::uint64_t label, std::uint64_t seed, unsigned count) {
    XorShift64 s = stream_from(((label + 1) * 0x9E3779B9ULL) ^ seed);
    std::vector<float> out;
    for (unsigned i = 0; i < count; ++i) out.push_back(static_cast<float>(s.next_uniform() * 0.76 + 0.12));
    return out;
}

// Spans are half open, with a tiny tolerance at the start for rounded beats. The first match wins,
// so a time just before a shared border stays with the earlier phrase. The pointer refers into the
// given vector and is null where no phrase covers t.
const PhraseSpan* phrase_at(const std::vector<PhraseSpan>& phrases, double t) {
    for (const PhraseSpan& p : phrases)
        if (p.start - 0.000001 <= t && t < p.end) return &p;
    return nullptr;
}

std::string plural(std::size_t n) { return n == 1 ? "" : "s"; }

// A lane built point by point: later points never land on or before the
// last one, and a step holds the old value until just before it changes.
struct Lane {
    std::string name;
    std::vector<AutoPoint> pts;

    // A point that would land less than about 0.003 after the last one is moved to 0.004 after it:
    // with a last point at 4.0, a request for 4.0 is stored at 4.004. The value is clamped to
    // 0..1.
    void plain(double t, double v) {
        if (!pts.empty() && pts.back().beat >= t - 0.003) t = pts.back().beat + 0.004;
        pts.push_back({t, std::clamp(static_cast<float>(v), 0.0f, 1.0f)});
    }
    // Adds two points to make an edge: after (2.0, 0.3), step(4.0, 0.8) stores (3.996, 0.3) and
    // (4.0, 0.8). When the last point is too close, the hold point goes 0.004 after it and plain
    // moves the new value on as well. An empty lane gets no hold point.
    void step(double t, double v) {
        if (!pts.empty()) {
            const AutoPoint last = pts.back();
            pts.push_back({last.beat >= t - 0.007 ? last.beat + 0.004 : t - 0.004, last.value});
        }
        plain(t, v);
    }
    // Gives the value of the last stored point that lies strictly before t, or nothing when there
    // is none, so callers supply a fallback.
    std::optional<float> before(double t) const {
        std::optional<float> v;
        for (const AutoPoint& p : pts)
            if (p.beat < t) v = p.value;
        return v;
    }
};

// A roll hit with its place in the riser window as a fraction from 0 at the start towards 1 at the
// end; the window pass shapes cut and bend by it.
struct RollNote {
    SkinHit hit;
    double position = 0;
};

}  // namespace

const std::array<SkinStyle, 4>& skin_styles() { return kStyles; }

// The name must match exactly, including case. Otherwise more than 2.2 notes per beat gives neuro,
// a mean length of 1.2 beats or more gives riddim, and the rest, like an empty list, gives
// brostep; melodic is reached by name alone. The notes should be in start order, since the span
// runs from the first to the last.
const SkinStyle& choose_skin_style(std::string_view word, const std::vector<SkinNote>& notes) {
    for (const SkinStyle& s : kStyles)
        if (word == s.name) return s;
    if (notes.empty()) return kStyles[1];
    const double span = notes.back().start + notes.back().length - notes.front().start;
    // The span counts as at least one beat, which keeps a single short note from looking dense and
    // avoids dividing by zero. Ten notes over four beats give 2.5.
    const double density = static_cast<double>(notes.size()) / std::max(span, 1.0);
    if (density > 2.2) return kStyles[2];
    double total = 0;
    for (const SkinNote& n : notes) total += n.length;
    if (total / static_cast<double>(notes.size()) >= 1.2) return kStyles[0];
    return kStyles[1];
}

std::vector<std::string> riser_bar_labels(const std::vector<RiserWindow>& windows) {
    std::vector<std::string> out;
    // Counts four beats to a bar: a window ending at beat 32 leads into bar 32 / 4 + 1 = 9.
    for (const RiserWindow& w : windows) out.push_back(std::to_string(platform::round_i64(w.end / 4) + 1));
    return out;
}

// Expects notes in start order, because each note is cut off by the one after it in the list. With
// a range that is not finite there are no phrases, windows or hits, but the lanes still get their
// starting points.
SkinPlan growl_skin_plan(const std::vector<SkinNote>& input, double from, double to, const SkinStyle& style,
                         float amount_in, float motion_in, std::uint64_t seed, const ParamLookup& current) {
    SkinPlan plan;
    // Notes with a time that is not a number take no part (their index still
    // names them as a source).
    std::vector<std::size_t> usable;
    for (std::size_t k = 0; k < input.size(); ++k)
        if (std::isfinite(input[k].start) && std::isfinite(input[k].length)) usable.push_back(k);
    const bool range_ok = std::isfinite(from) && std::isfinite(to);

    std::vector<NoteSpan> spans;
    for (std::size_t k : usable) spans.push_back({input[k].start, input[k].length});
    const std::vector<PhraseSpan> phrases = range_ok ? articulation_points(from, to, spans, 0) : std::vector<PhraseSpan>{};
    bool present[12] = {};
    for (std::size_t k : usable) present[input[k].key % 12] = true;
    // NaN is tested first because std::clamp would hand it back unchanged and it would spread into
    // every value computed from it.
    const float amount = std::isnan(amount_in) ? 0.0f : std::clamp(amount_in, 0.0f, 1.0f);
    const float motion = std::isnan(motion_in) ? 0.0f : std::clamp(motion_in, 0.0f, 1.0f);
    // One stream serves the glides first and the chirps after them, so an extra draw in the glide
    // loop changes which hits chirp.
    XorShift64 main = stream_from(seed ^ 0x6A09E667ULL);

    // Riser windows at the ends of runs that lead somewhere new.
    std::vector<RiserWindow>& windows = plan.windows;
    // The phrase must end a run and be followed by another label. The first phrase qualifies
    // without a rise in energy; later ones need the next phrase to be more than 0.05 stronger. At
    // most four windows are made.
    for (std::size_t i = 0; i + 1 < phrases.size() && windows.size() < 4; ++i) {
        const PhraseSpan& p = phrases[i];
        const PhraseSpan& next = phrases[i + 1];
        if (!p.ends_run || next.label == p.label) continue;
        if (i != 0 && !(next.energy > p.energy + 0.05f)) continue;
        // A phrase in which no note starts gets no riser.
        const bool has_note = std::any_of(usable.begin(), usable.end(), [&](std::size_t k) {
            return input[k].start >= p.start - 0.000001 && input[k].start < p.end;
        });
        if (!has_note) continue;
        const double len = p.end - p.start;
        const double c = std::min(len, 32.0);
        // Phrases of 16 beats or more give up their second half, limited to 8..16 beats; shorter
        // ones give their last 8 beats or all they have. So 24 beats give 12, 64 give 16 and 6
        // give 6.
        const double w = c >= 16 ? std::max(std::min(c * 0.5, 16.0), 8.0) : std::min(len, 8.0);
        windows.push_back({p.end - w, p.end});
    }
    // The end is exclusive, so a note on the window's end beat belongs to what follows and is
    // still cut into hits.
    const auto in_window = [&](double t) {
        return std::any_of(windows.begin(), windows.end(),
                           [&](const RiserWindow& w) { return t >= w.start - 0.000001 && t < w.end; });
    };

    // Hits from the notes.
    const double threshold = ((1.0 - amount) * 2 + 1) * style.gate_min_length;
    std::vector<SkinHit> hits;
    std::size_t gated = 0;
    for (std::size_t u = 0; u < usable.size() && range_ok; ++u) {
        const std::size_t k = usable[u];
        const SkinNote& n = input[k];
        if (n.start < from - 0.000001 || n.start >= to || in_window(n.start)) continue;
        const PhraseSpan* ph = phrase_at(phrases, n.start);
        // The phrase label chooses the rhythm, so phrases sharing a label share a pattern. Outside
        // all phrases the first pattern is used.
        const std::size_t pattern = ph ? ph->label % 4 : 0;
        const bool ends_run = ph && ph->ends_run;
        const double phrase_end = ph ? ph->end : to;
        const double len = std::max(n.length, 0.03);
        // a is where the note must stop: its own end, the range end, the next usable note or the
        // next riser window, whichever comes first. A four-beat note at 0 with a neighbour at 3
        // stops at 3.
        double a = std::min(n.start + len, to);
        if (u + 1 < usable.size()) a = std::min(a, input[usable[u + 1]].start);
        // The windows follow the order of the phrases, so the first one starting after the note is
        // the nearest and the search can stop.
        for (const RiserWindow& w : windows)
            if (w.start > n.start) {
                a = std::min(a, w.start);
                break;
            }
        // Short notes stay single hits with their own velocity. The test uses the full length, not
        // the part left after trimming at a.
        if (len < threshold) {
            hits.push_back({n.start, std::max(a - n.start, 0.03), k, n.velocity, n.key});
            continue;
        }
        ++gated;
        const StepGrid grid = step_grid_of_name(style.patterns[pattern]);
        std::vector<double> times = {n.start};
        // The bar count is capped too: far along the time line a bar may no
        // longer move a beat value.
        double bar = from + std::floor((n.start - from) / 4) * 4;
        for (int bars = 0; bar < a && times.size() <= 255 && bars < 4096; bar += 4, ++bars)
            for (std::uint32_t s : grid) {
                const double t = bar + s * 0.25;
                // Grid steps too near the note's start or its cut-off are skipped, so no sliver of
                // a hit arises there.
                if (n.start + 0.1 < t && t < a - 0.06) times.push_back(t);
            }
        std::sort(times.begin(), times.end());
        // A note that reaches the last half beat of a phrase ending a run lets its final hit ring
        // to the cut-off instead of being gated.
        const bool hold_to_end = ends_run && a >= phrase_end - 0.5;
        const float first_velocity = std::min(n.velocity + 0.08f, 1.0f);
        if (times.size() == 1) {
            const double length = hold_to_end ? a - n.start : std::max((a - n.start) * style.gate_fraction, 0.06);
            hits.push_back({n.start, length, k, first_velocity, n.key});
            continue;
        }
        // The first hit is lifted by 0.08 in velocity and the rest alternate between 0.78 and 0.86
        // of the note's. With hits at 0, 1 and 2, a cut-off at 3 and a gate fraction of 0.7, each
        // lasts 0.7 beats; velocity 0.8 becomes 0.88, 0.624 and 0.688.
        hits.push_back({times[0], std::max((times[1] - times[0]) * style.gate_fraction, 0.06), k, first_velocity, n.key});
        for (std::size_t j = 1; j < times.size(); ++j) {
            const bool last = j + 1 == times.size();
            const double next = last ? a : times[j + 1];
            double length = std::max((next - times[j]) * style.gate_fraction, 0.06);
            if (last && hold_to_end) length = a - times[j];
            hits.push_back({times[j], length, k, n.velocity * (j % 2 == 1 ? 0.78f : 0.86f), n.key});
        }
    }
    // The glide and lane loops compare neighbouring hits, so they need start order; the stable
    // sort keeps hits with equal starts in note order.
    std::stable_sort(hits.begin(), hits.end(), [](const SkinHit& x, const SkinHit& y) { return x.start < y.start; });

    // Glides between nearby hits a few semitones apart.
    std::size_t glides = 0;
    for (std::size_t i = 0; i + 1 < hits.size(); ++i) {
        const int diff = std::abs(static_cast<int>(hits[i].key) - static_cast<int>(hits[i + 1].key));
        // A glide needs an interval of 1 to 7 semitones and a gap under half a beat. Pairs that
        // fail take no random draw.
        if (diff < 1 || diff > 7 || !(hits[i + 1].start - (hits[i].start + hits[i].length) < 0.5)) continue;
        if (style.glide_chance * motion > main.next_uniform()) {
            // The first hit is made to overlap the next by 0.04 beats: starts at 2.0 and 2.5 give
            // a length of 0.54.
            hits[i].length = hits[i + 1].start - hits[i].start + 0.04;
            ++glides;
        }
    }

    // Build-up rolls climbing through the song's own pitch classes.
    std::vector<std::vector<RollNote>> rolls(windows.size());
    for (std::size_t wi = 0; wi < windows.size(); ++wi) {
        const RiserWindow& w = windows[wi];
        int c = 36;
        std::size_t source = 0;
        double nearest = std::numeric_limits<double>::infinity();
        // The roll starts from the key of the note nearest to the window's start, which may begin
        // before it or inside it. On a tie the earlier note in the list stays.
        for (std::size_t k : usable)
            if (input[k].start < w.end && std::fabs(input[k].start - w.start) < nearest) {
                nearest = std::fabs(input[k].start - w.start);
                c = input[k].key;
                source = k;
            }
        // The window less its last quarter beat is split into four equal parts, played in steps of
        // 1, 0.5, 0.25 and 0.125 beats. Eight beats give q = 1.9375 and 1 + 3 + 7 + 15 = 26 notes;
        // the quarter beat stays free of roll notes.
        const double q = (w.end - 0.25 - w.start) / 4;
        const double count = std::max(std::floor(q) + std::floor(2 * q) + std::floor(4 * q) + std::floor(8 * q), 1.0);
        int m = c;
        std::size_t n = 0;
        static constexpr double kSteps[] = {1, 0.5, 0.25, 0.125};
        for (int s = 0; s < 4; ++s) {
            const double seg_start = w.start + s * q, seg_end = w.start + (s + 1) * q;
            const double step = kSteps[s];
            for (double t = seg_start; t + step <= seg_end + 0.000001 && n < kMaxRollNotes; t += step, ++n) {
                const double p = static_cast<double>(n) / count;
                const int target = static_cast<int>(std::floor(p * 6));
                // Raises m until the keys above c up to m hold target notes of the song's pitch
                // classes, or m is 24 or more above c. With c = 36, classes 0, 3 and 7 and a
                // target of 3, m goes 39, 43, 45, 48. m is kept between notes, so the roll never
                // steps down before the clamp.
                while (m - c <= 23 && target > 0) {
                    if (m > c) {
                        int found = 0;
                        for (int key = c + 1; key <= m; ++key) found += present[key % 12];
                        if (found >= target) break;
                    }
                    // If none of the next four semitones is in the song, m moves up a whole tone
                    // so that the search goes on.
                    int next = m + 2;
                    for (int d = 1; d <= 4; ++d)
                        if (present[(m + d) % 12]) {
                            next = m + d;
                            break;
                        }
                    m = next;
                }
                SkinHit h{t, 0.92 * step, source, static_cast<float>(std::min(0.62 + 0.3 * p, 1.0)),
                          static_cast<std::uint8_t>(std::clamp(m, 12, 108))};
                rolls[wi].push_back({h, (t - w.start) / (w.end - w.start)});
            }
        }
    }

    // Lanes, hit by hit.
    const auto cur = [&](std::string_view name, float fallback) {
        // An empty std::function throws when called, so it is tested first. A missing or
        // non-finite value takes the fallback.
        std::optional<float> v = current ? current(name) : std::nullopt;
        return v && std::isfinite(*v) ? *v : fallback;
    };
    const float cur_cut = cur("cut", 0.4f), cur_pos = cur("pos", 0.3f), cur_vow = cur("vow", 0.5f), cur_detn = cur("detn", 0.2f),
                cur_nois = cur("nois", 0.0f), cur_ampd = cur("amp d", 0.4f), cur_amps = cur("amp s", 1.0f), cur_drv = cur("drv", 0.3f);
    Lane cut{"cut", {}}, drv{"drv", {}}, ampd{"amp d", {}}, amps{"amp s", {}}, pos{"pos", {}}, bend{"bend", {}},
        detn{"detn", {}}, vow{"vow", {}}, nois{"nois", {}};
    const double start_beat = range_ok ? from : 0;
    // Each lane opens with the current value, which gives the first step a value to hold. Bend
    // opens at 0.5, the value it returns to after each move.
    cut.plain(start_beat, cur_cut);
    drv.plain(start_beat, cur_drv);
    ampd.plain(start_beat, cur_ampd);
    amps.plain(start_beat, cur_amps);
    pos.plain(start_beat, cur_pos);
    bend.plain(start_beat, 0.5);
    detn.plain(start_beat, cur_detn);
    vow.plain(start_beat, cur_vow);
    nois.plain(start_beat, cur_nois);

    const float floor_base = std::max(cur_cut, style.cut_floor) + 0.1f;
    const float depth = amount * 0.5f + 0.5f;
    const float drive_scale = 0.4f * amount + 0.6f;
    const float position_mix = 0.65f * amount + 0.35f;
    const float chirp_top = (motion * 0.5f + 0.5f) * 0.5f + 0.5f;
    const float dive_bottom = std::clamp(0.5f - 0.15f * motion, 0.0f, 1.0f);
    std::size_t chirps = 0;
    std::optional<double> phrase_start;
    std::optional<std::uint8_t> phrase_label;
    std::size_t index = 0;
    for (std::size_t h = 0; h < hits.size(); ++h) {
        const SkinHit& hit = hits[h];
        const double t = hit.start, L = hit.length;
        const PhraseSpan* ph = phrase_at(phrases, t);
        const PhraseSpan whole{from, to, 0.7f, 0, 0, false};
        const PhraseSpan& p = ph ? *ph : whole;
        // A new phrase restarts the hit index, but detune moves just when the label changes. At
        // amount 1 the offset runs from -0.06 to 0.0588 around the current value.
        if (!phrase_start || *phrase_start != p.start) {
            index = 0;
            if (!phrase_label || *phrase_label != p.label) {
                const double r = static_cast<double>(detune_offset(p.label, seed));
                detn.step(p.start, (r / 100 - 0.5) * 0.12 * amount + cur_detn);
            }
            phrase_start = p.start;
            phrase_label = p.label;
        } else {
            ++index;
        }
        const float e = p.energy;
        const bool accent = hit.velocity >= 0.8f || index == 0;

        // low is where the filter rests and peak is where the hit opens it. With floor 0.32, top
        // 0.8, energy 1, amount 1 and floor_base 0.5, low is 0.44 and peak 0.80, or 0.728 without
        // an accent.
        const float low = std::min(floor_base, std::max(style.cut_floor + 0.12f * e, 0.18f));
        float peak = (e * 0.45f + 0.55f) * (style.cut_peak - low) * depth;
        if (!accent) peak *= 0.8f;
        peak = std::min(peak + low, 0.92f);
        cut.step(t, peak);
        // Most of the fall comes early, within a quarter beat at the latest, and the floor is
        // reached just before the hit ends.
        cut.plain(t + std::min(L * 0.3, 0.25), low + (peak - low) * 0.35f);
        cut.plain(t + 0.95 * L, low);

        const float base = (0.12f * e + style.drive_base) * drive_scale;
        drv.step(t, std::min((accent ? style.drive_accent : 0.6f * style.drive_accent) * amount + base, 0.78f));
        drv.plain(t + std::min(L * 0.4, 0.12), std::min(base, 0.7f));

        const int x = L >= 0.6 ? 1 : 0;
        // amount blends from the current value to the style's, so at 0 these two lanes keep the
        // instrument's setting.
        ampd.step(t, cur_ampd + (style.amp_decay[x] - cur_ampd) * amount);
        amps.step(t, cur_amps + (style.amp_sustain[x] - cur_amps) * amount);

        const std::vector<float> positions = position_set(p.label, seed, style.position_count);
        const float P = positions.empty() ? cur_pos : positions[index % positions.size()];
        // Hits walk through the label's positions and wrap round. Even at amount 0 the value goes
        // 35% of the way to the chosen position.
        pos.step(t, cur_pos + (P - cur_pos) * position_mix);

        if (style.vowel_swing) {
            vow.step(t, cur_vow);
            const float swing = (index % 2 == 0 ? 0.35f : -0.35f) * amount;
            vow.plain(t + 0.85 * L, std::clamp(cur_vow + swing, 0.05f, 0.95f));
        }

        const double gap = h == 0 ? std::numeric_limits<double>::infinity() : t - (hits[h - 1].start + hits[h - 1].length);
        // After a gap of up to 0.45 beats just the first hit of a phrase may chirp; after a longer
        // one any accented hit may. The draw below happens only when this holds, so changing the
        // condition shifts all later draws.
        const bool may_chirp = gap <= 0.45 ? index == 0 : accent;
        if (may_chirp && style.chirp_chance * motion > main.next_uniform()) {
            bend.step(t, chirp_top);
            bend.plain(t + 0.09, 0.5);
            ++chirps;
        }

        const bool phrase_over = h + 1 == hits.size() || hits[h + 1].start >= p.end - 0.000001;
        // The last hit of a phrase that ends a run dives near its end and returns to 0.5 just
        // after it, so the next hit starts unbent.
        if (p.ends_run && L > 0.4 && motion > 0.3f && phrase_over) {
            bend.plain(t + 0.7 * L, 0.5);
            bend.plain(t + 0.98 * L, dive_bottom);
            bend.plain(t + L + 0.02, 0.5);
        }
    }

    // Build-ups in the riser windows replace what the hits drew there.
    if (!windows.empty()) {
        const float open = std::min(cur_cut + 0.4f, 0.9f);
        const float decay = std::max(cur_ampd + (style.amp_decay[0] - cur_ampd) * 0.6f, 0.12f);
        const float motion2 = std::max(motion, 0.4f) * 0.5f + 0.5f;
        const float noise_top = std::clamp(0.35f * amount + cur_nois, 0.0f, 0.5f);
        const float amount2 = amount * 0.25f;
        const float position_top = std::clamp(0.4f + cur_pos, 0.0f, 0.95f);
        Lane* window_lanes[] = {&cut, &drv, &ampd, &amps, &pos, &vow, &bend, &nois};
        for (std::size_t wi = 0; wi < windows.size(); ++wi) {
            const double ws = windows[wi].start, we = windows[wi].end;
            const float K = cut.before(ws).value_or(cur_cut);
            std::vector<std::vector<AutoPoint>> aside(std::size(window_lanes));
            for (std::size_t li = 0; li < std::size(window_lanes); ++li) {
                auto& v = window_lanes[li]->pts;
                seqhelp::points_outside_window(v, ws, we, seqhelp::PointWindow::SkinSegment);
                // Points from the window's end on are set aside because Lane only appends: with
                // them in place, the build-up points would be pushed behind the lane's last point.
                // They are added back after the build-up is drawn.
                const auto cut_at = std::stable_partition(v.begin(), v.end(), [&](const AutoPoint& pt) { return !(pt.beat >= we); });
                aside[li].assign(cut_at, v.end());
                v.erase(cut_at, v.end());
            }
            const float D = drv.before(ws).value_or(0.3f);
            const float pos_before = pos.before(ws).value_or(cur_pos);
            ampd.step(ws, decay);
            amps.step(ws, 0.6);
            nois.step(ws, cur_nois);
            drv.step(ws, D);
            cut.step(ws, K);
            for (const RollNote& r : rolls[wi]) {
                const double s = r.hit.start, l = r.hit.length, f = r.position;
                bend.step(s, 0.5);
                bend.plain(s + 0.95 * l, (f * 0.33 + 0.12) * motion2 + 0.5);
                // The square keeps the filter near K at first: halfway through the window it has
                // covered a quarter of the way to open.
                const double rise = (open - K) * f * f;
                cut.plain(s, std::min(K + rise, 0.92));
                cut.plain(s + 0.6 * l, std::min(K + 0.85 * rise, 0.92));
            }
            nois.plain(we - 0.3, noise_top);
            drv.plain(we - 0.3, std::min(D + amount2, 0.75f));
            pos.plain(ws, pos_before);
            pos.plain(we - 0.3, position_top);
            // Bend and noise drop back a quarter beat before the window ends, where the roll has
            // stopped, so neither carries over into the next phrase.
            bend.step(we - 0.25, 0.5);
            nois.step(we - 0.25, cur_nois);
            for (std::size_t li = 0; li < std::size(window_lanes); ++li)
                for (const AutoPoint& pt : aside[li]) window_lanes[li]->plain(pt.beat, pt.value);
        }
    }

    std::vector<Lane*> order = {&cut, &drv, &ampd, &amps, &pos, &bend, &detn};
    // The vowel lane is output for swinging styles alone and the noise lane when there is a riser,
    // so callers cannot count on a fixed number of lanes.
    if (style.vowel_swing) order.push_back(&vow);
    if (!windows.empty()) order.push_back(&nois);
    for (Lane* lane : order) {
        // Must come before the sort: a NaN beat breaks the ordering that std::stable_sort relies
        // on.
        std::erase_if(lane->pts, [](const AutoPoint& pt) { return !std::isfinite(pt.beat) || std::isnan(pt.value); });
        std::stable_sort(lane->pts.begin(), lane->pts.end(), [](const AutoPoint& a, const AutoPoint& b) { return a.beat < b.beat; });
        plan.lanes.push_back({lane->name, std::move(lane->pts)});
    }

    // The rolls join the hits after the glide and lane passes, which therefore never treat them as
    // ordinary hits. The hit count in the report includes them.
    for (const auto& r : rolls)
        for (const RollNote& n : r) hits.push_back(n.hit);
    std::stable_sort(hits.begin(), hits.end(), [](const SkinHit& x, const SkinHit& y) { return x.start < y.start; });

    std::string report = std::string(style.name) + " skin, " + phrase_map_description(phrases) + ": " +
                         std::to_string(hits.size()) + " hits (" + std::to_string(gated) + " notes gated), " +
                         std::to_string(glides) + " glide" + plural(glides) + ", " + std::to_string(chirps) + " chirp" +
                         plural(chirps);
    if (!windows.empty()) {
        report += ", riser" + plural(windows.size()) + " into bar ";
        const auto labels = riser_bar_labels(windows);
        for (std::size_t i = 0; i < labels.size(); ++i) report += (i ? ", " : "") + labels[i];
    }
    plan.report = std::move(report);
    plan.hits = std::move(hits);
    return plan;
}

}  // namespace tovu::assist
