/*
 * Draws a pattern phrase by phrase, so that it follows the music's form. render_articulation caps
 * the span, builds the phrase map, the frame and the learned grid, then runs the Render method
 * that suits the pattern; the methods append to one shared point list, which finish_points tidies
 * at the end. A phrase's energy sets how much of the range it uses, its label steers its
 * variation, and the end of a run of equal labels brings fills or risers. Whole-section moves,
 * long rhythmic spans and unknown names go to the plain renderer.
 */
#include "assist/phrase_render.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string_view>

#include "music/automation_shape.h"
#include "assist/patterns.h"
#include "assist/phrase_map.h"
#include "assist/section_moves.h"
#include "seqhelp/span_steps.h"

namespace tovu::assist {

namespace {

// One tag per decision, so that the same label and seed go into label_mix with a different third
// argument for rate, shape, grid and answer.
constexpr std::uint32_t kRateTag = 0xCD7D6709u;
constexpr std::uint32_t kShapeTag = 0x5DAD7C47u;
constexpr std::uint32_t kGrooveTag = 0x48180A9Fu;
constexpr std::uint32_t kStutterTag = 0x52E2C373u;
constexpr std::uint32_t kAnswerTag = 0xE312D8B1u;

constexpr std::size_t kWalkCap = 3000;
constexpr std::size_t kGateCap = 5000;
constexpr std::size_t kPumpCap = 6000;

// Kept apart from the widening in the vocabulary: here "answer" and "accel" have a factor, while
// "pump", "stutter" and "steps" get 0, because their methods place points by grid or by phrase
// length and do not read the rate.
int widening_of(std::string_view n) {
    if (n == "wobble" || n == "answer" || n == "breathe") return 9;
    if (n == "random") return 8;
    if (n == "accel") return 14;
    return 0;
}

bool note_following(std::string_view n) { return n == "open" || n == "gate" || n == "swell" || n == "pluck"; }

void append_points(std::vector<AutoPoint>& out, const std::vector<AutoPoint>& more) { out.insert(out.end(), more.begin(), more.end()); }

// Everything one phrase needs to know about the whole render.
struct Render {
    // The references point at the argument and locals of render_articulation, so a Render must not
    // outlive that call.
    const ArticContext& ctx;
    std::string_view name;
    const std::vector<PhraseSpan>& phrases;
    const std::vector<NoteSpan>& notes;
    const std::optional<StepGrid>& groove;
    double start, end;
    float low, high, depth;
    double rate;
    std::vector<AutoPoint> pts;

    // Share of the depth a phrase uses: 45% at energy 0, all of it at energy 1.
    float level(float e) const { return 0.55f * e + 0.45f; }
    // Half of the unused share, taken off both ends so that the motion stays centred. Energy 0.5
    // gives level 0.725 and trims 13.75% of the depth on each side.
    float shrink(float e) const { return (1.0f - level(e)) * depth / 2; }
    std::uint32_t mix(std::uint8_t label, std::uint32_t tag) const { return label_mix(label, ctx.seed, tag); }
    // A fill leads into the next phrase, so the last one gets none.
    bool fill(std::size_t i) const { return ctx.fills && phrases[i].ends_run && i + 1 < phrases.size(); }

    void moving(std::size_t i);
    void answer(std::size_t i);
    void gates(std::size_t i, bool stutter);
    void pump(std::size_t i, const StepGrid& kick);
    void arc(std::size_t i, bool sweep);
    void steps(std::size_t i);
    void riser(std::size_t i, bool is_riser, bool accel);
    void follow();
};

void Render::moving(std::size_t i) {
    const PhraseSpan& ph = phrases[i];
    const double p0 = ph.start, p1 = ph.end;
    const float a = low + shrink(ph.energy), b = high - shrink(ph.energy);
    double r = rate;
    if (ph.label != 0 && name != "breathe") {
        static constexpr double kFactor[] = {1, 2, 0.5, 1};
        // Label 0 keeps the plain rate; other labels may double or halve it. The mask keeps the
        // index within the four factors, so rate 2 becomes 2, 4 or 1.
        r = snap_rate(rate * kFactor[mix(ph.label, kRateTag) & 3]);
    }
    const bool periodic = name == "wobble" || name == "random";
    const bool with_fill = fill(i) && periodic && p1 - p0 >= 16;
    const double body_end = with_fill ? p1 - 4 : p1;
    const std::uint32_t h = mix(ph.label, kShapeTag);
    if (name == "drift") {
        const double step = std::clamp(r / 2, 1.0, 8.0);
        // The walk is seeded from the label's hash, not from the phrase's position, so phrases
        // with one label draw the same random steps, scaled by their own energy.
        XorShift64 rng = walk_generator(h);
        double v = (static_cast<double>(a) + b) / 2;
        // Checked before the first push too, since earlier phrases fill the same list.
        if (pts.size() >= kWalkCap) return;
        pts.push_back({p0, static_cast<float>(v)});
        for (double t = p0 + step; t < p1 - 1e-6 && pts.size() < kWalkCap; t += step) {
            v = std::clamp(v + (rng.next_uniform() - 0.5) * (b - a) * 0.9, static_cast<double>(a), static_cast<double>(b));
            pts.push_back({t, static_cast<float>(v)});
        }
        return;
    }
    const std::string_view shape = name == "random" ? "random" : "sine";
    append_points(pts, music::automation_shape(shape, p0, body_end, r, a, b, h));
    // The fill ignores the energy and uses the full range at half the cycle, with an altered seed
    // so that it does not reuse the body's.
    if (with_fill) append_points(pts, music::automation_shape(shape, p1 - 4, p1, std::max(r / 2, 0.125), low, high, h ^ 0x55u));
}

void Render::answer(std::size_t i) {
    const PhraseSpan& ph = phrases[i];
    const double p0 = ph.start, p1 = ph.end;
    // Half the phrase rounded to whole bars, but at least one: 18 beats split after 8. A phrase of
    // 4 beats or less is all call, with no response.
    const double mid = std::min(p0 + 4 * std::max(std::round((p1 - p0) / 8), 1.0), p1);
    const float a = low + shrink(ph.energy), b = high - shrink(ph.energy);
    const std::uint32_t h = mix(ph.label, kAnswerTag);
    const float c = (a + b) / 2;
    append_points(pts, music::automation_shape("sine", p0, mid, rate, a, b, h));
    if (mid < p1 - 1e-6) {
        // The response: the same motion upside down at 60% depth.
        append_points(pts, seqhelp::mirrored_points(music::automation_shape("sine", mid, p1, rate, a, b, h), c));
    }
}

void Render::gates(std::size_t i, bool stutter) {
    const PhraseSpan& ph = phrases[i];
    const double p0 = ph.start, p1 = ph.end;
    StepGrid grid;
    if (stutter) {
        static constexpr std::string_view kStutter[] = {"sixteenths", "eighths", "gallop", "syncopated"};
        grid = step_grid_of_name(kStutter[mix(ph.label, kStutterTag) & 3]);
    } else if (ph.label == 0 && groove) {
        // The learned groove is kept for label 0, the rhythm of the first phrase; other labels
        // take a grid from the table for contrast.
        grid = *groove;
    } else {
        // More energy reaches further down the grid table, whose later rows are mostly denser.
        // Energy 0.7 gives 4, and the hash then picks one of rows 4 to 8.
        const std::size_t dense = static_cast<std::size_t>(std::min(std::floor(6.0 * ph.energy), 6.0));
        grid = step_grid_at(dense + mix(ph.label, kGrooveTag) % 5);
    }
    const StepGrid fill_grid = step_grid_of_name(stutter ? "sixteenths" : "gallop");
    const float v = low + level(ph.energy) * depth;
    const bool with_fill = fill(i);
    for (double bar = p0; bar < p1 - 1e-6; bar += 4) {
        if (pts.size() >= kGateCap) return;
        const bool last = bar + 4 >= p1 - 1e-6;
        // In a fill the last bar changes to the fill grid and its hits rise to the full height.
        const StepGrid& g = last && with_fill ? fill_grid : grid;
        const float hit = last && with_fill ? high : v;
        for (std::size_t k = 0; k < g.size(); ++k) {
            const double t = bar + g[k] / 4.0;
            if (!(t < p1 - 1e-6)) break;
            // The last hit of a bar measures its gap to the first hit of the following bar.
            const double tn = k + 1 < g.size() ? bar + g[k + 1] / 4.0 : bar + 4 + g[0] / 4.0;
            // Gates last 70% of the gap within fixed limits: sixteenths give 0.175 beats, quarter
            // notes 0.7, and a 2-beat gap is held to 1.
            const double gate = std::clamp(0.7 * (tn - t), 0.08, 1.0);
            // Closes the gate before the phrase ends, so the next phrase's opening hit can rise
            // from low again.
            const double end_at = std::min(t + gate, p1 - 0.01);
            pts.push_back({t - 0.006, low});
            pts.push_back({t, hit});
            pts.push_back({end_at, hit});
            pts.push_back({end_at + 0.01, low});
        }
    }
}

void Render::pump(std::size_t i, const StepGrid& kick) {
    const PhraseSpan& ph = phrases[i];
    const double p0 = ph.start, p1 = ph.end;
    // Energy deepens the duck downwards from high: at energy 1 it reaches low, at energy 0 it
    // covers only 45% of the depth.
    const float d = high - level(ph.energy) * depth;
    const StepGrid eighths = step_grid_of_name("eighths");
    const bool with_fill = fill(i);
    for (double bar = p0; bar < p1 - 1e-6; bar += 4) {
        if (pts.size() >= kPumpCap) return;
        const StepGrid& g = bar + 4 >= p1 - 1e-6 && with_fill ? eighths : kick;
        for (std::size_t k = 0; k < g.size(); ++k) {
            const double t = bar + g[k] / 4.0;
            if (!(t < p1 - 1e-6)) break;
            // Recovery runs to the next kick, the end of the bar or the end of the phrase,
            // whichever is first, so the last point stays inside the phrase.
            const double tn = std::min(k + 1 < g.size() ? bar + g[k + 1] / 4.0 : bar + 4, p1);
            pts.push_back({t, d});
            pts.push_back({t + 0.18 * (tn - t), d + 0.35f * (high - d)});
            pts.push_back({tn - 0.004, high});
        }
    }
}

void Render::arc(std::size_t i, bool sweep) {
    const PhraseSpan& ph = phrases[i];
    const double p0 = ph.start, p1 = ph.end;
    double q = 0.5;
    if (!sweep) {
        std::vector<double> xs;
        for (const NoteSpan& n : notes)
            if (n.start >= p0 && n.start < p1) xs.push_back((n.start - p0) / (p1 - p0));
        // With fewer than four onsets the climax stays at this default, a little past the middle.
        q = 0.62;
        if (xs.size() >= 4) {
            // The busiest eighth of the phrase, ties going to the one nearest 0.62.
            std::size_t best = 0;
            bool first = true;
            for (double c : {0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875}) {
                std::size_t count = 0;
                // Each candidate counts the onsets less than 0.125 to either side, so neighbouring
                // candidates share some notes.
                for (double x : xs) count += std::fabs(x - c) < 0.125;
                if (first) {
                    first = false;
                    if (count > 0) {
                        q = c;
                        best = count;
                    }
                } else if (count > best || (count == best && std::fabs(c - 0.62) < std::fabs(q - 0.62))) {
                    q = c;
                    best = count;
                }
            }
        }
        // Leaves room for both rise and fall, and keeps the divisions by q and 1 - q below away
        // from zero. A busiest place at 0.125 moves to 0.3.
        q = std::clamp(q, 0.3, 0.8);
    }
    // A sweep starts again every 32 beats in a longer phrase, while an arc spans the phrase
    // whatever its length.
    const double cycle = sweep ? std::min(p1 - p0, 32.0) : p1 - p0;
    const float v = low + level(ph.energy) * depth;
    const float amp = v - low;
    // Sweeps with odd labels are mirrored between low and the phrase's top, so they fall first and
    // then rise.
    const bool flip = sweep && ph.label % 2 == 1;
    for (double t0 = p0;;) {
        const double t1 = std::min(t0 + cycle, p1);
        for (int k = 0; k <= 12; ++k) {
            const double u = k / 12.0;
            // w climbs from 0 to 1 at the climax and returns to 0; the cosine below eases that
            // into the range, so u equal to q lands on v.
            const double w = u <= q ? std::pow(u / q, 1.4) : 1 - std::pow((u - q) / (1 - q), 0.8);
            float x = low + amp * static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * w));
            if (flip) x = low + v - x;
            pts.push_back({t0 + u * (t1 - t0) * 0.995, x});
        }
        if (!(t1 < p1 - 1e-6)) break;
        t0 = t1;
    }
}

void Render::steps(std::size_t i) {
    const PhraseSpan& ph = phrases[i];
    const double p0 = ph.start, p1 = ph.end;
    const float v = low + level(ph.energy) * depth;
    double n = std::round((p1 - p0) / 4);
    // About one stair per bar, held between 2 and 8: 24 beats give 6. At least two are needed,
    // because count - 1 divides below.
    if (n < 3) n = 2;
    if (n > 7) n = 8;
    const int count = static_cast<int>(n);
    const double len = (p1 - p0) / count;
    for (int k = 0; k < count; ++k) {
        const float f = static_cast<float>(k) / static_cast<float>(count - 1);
        // Even labels climb and odd labels descend over the same levels.
        const float value = low + (ph.label % 2 == 0 ? f : 1 - f) * (v - low);
        pts.push_back({p0 + k * len, value});
        pts.push_back({p0 + (k + 1) * len - 0.01, value});
    }
}

void Render::riser(std::size_t i, bool is_riser, bool accel) {
    const PhraseSpan& ph = phrases[i];
    const double p0 = ph.start, p1 = ph.end;
    // Resting level between rises, lifted slightly by energy, up to 12% of the depth above low.
    const float bv = low + 0.12f * depth * ph.energy;
    const float rise = high - bv;
    if (!is_riser) {
        pts.push_back({p0, bv});
        pts.push_back({p1 - 0.02, bv});
        return;
    }
    // Only the last 32 beats rise. A 48-beat phrase rests for 16 beats first, so the top still
    // meets the phrase's end.
    const double rl = std::min(p1 - p0, 32.0);
    const double rs = p1 - rl;
    if (rs > p0 + 1e-6) {
        pts.push_back({p0, bv});
        pts.push_back({rs, bv});
    }
    if (!accel) {
        for (int k = 0; k <= 10; ++k) {
            const double f = k / 10.0;
            pts.push_back({rs + rl * f * 0.985, bv + rise * static_cast<float>(f * f)});
        }
        return;
    }
    // The wobble's cycle halves with each quarter of the rise: a rate of 4 runs as 4, 2, 1 and 0.5
    // beats.
    double c = std::max(rate, 1.0);
    for (int quarter = 0; quarter < 4; ++quarter) {
        const double qs = rs + rl * quarter / 4.0, qe = rs + rl * (quarter + 1) / 4.0;
        if (qs < qe - 1e-6 && pts.size() < kPumpCap) {
            for (double t = qs;;) {
                const double t2 = std::min(t + c, qe);
                const std::size_t before = pts.size();
                for (int k = 0; k <= 6; ++k) {
                    // Progress through the whole rise, 0 to 1: the position inside the quarter
                    // supplies a quarter of it and the earlier quarters the rest.
                    const double f = ((t - qs) + k / 6.0 * (t2 - t)) / (qe - qs) * 0.25 + quarter * 0.25;
                    // A squared climb plus one full sine cycle over k, whose swing grows from 8%
                    // to 30% of the rise.
                    const double value = bv + rise * f * f + (0.22 * f + 0.08) * rise * std::sin(k * std::numbers::pi / 3);
                    pts.push_back({t + k / 6.0 * (t2 - t) * 0.99, static_cast<float>(value)});
                }
                if (before > kPumpCap || !(t2 < qe - 1e-6)) break;
                t = t2;
            }
        }
        c = std::max(c / 2, 0.125);
    }
}

void Render::follow() {
    follow_notes(pts, name, notes, start, end, low, high, [&](double t) {
        // A note opening its phrase peaks at the top; later ones at the phrase's level.
        const auto ph = std::find_if(phrases.begin(), phrases.end(),
                                     [&](const PhraseSpan& p) { return p.start - 1e-6 <= t && t < p.end; });
        // Within 0.3 beats of the phrase's start a note counts as its opening, which allows for
        // loose timing.
        if (ph != phrases.end() && !(std::fabs(t - ph->start) < 0.3)) return low + level(ph->energy) * depth;
        return high;
    });
}

}  // namespace

std::vector<AutoPoint> render_articulation(const ArticPattern& pattern, const ArticContext& ctx) {
    const std::string_view requested = pattern.name;
    const double start = ctx.start;
    // The same 2048-beat cap as in pattern_frame, so the phrase map and the frame end at the same
    // beat.
    const double end = std::min(ctx.end, start + 2048.0);
    if (!(end > start + 0.5) || requested == "hold") return {};
    const std::vector<PhraseSpan> phrases = articulation_points(start, end, ctx.notes, ctx.bars);
    const bool rhythmic = requested == "stutter" || requested == "groove" || requested == "pump";
    if (phrases.empty() || (rhythmic && end - start > 300)) return render_pattern_plain(pattern, ctx);
    const auto frame = pattern_frame(pattern, start, ctx.end, widening_of(requested));
    if (!frame) return {};

    const std::vector<NoteSpan> notes = notes_in_span(ctx.notes, start, end);
    std::string_view name = requested;
    // Only the name changes; the rate was widened for the requested pattern, so this wobble keeps
    // the unwidened rate.
    if (note_following(name) && (notes.empty() || notes.size() > 1800)) name = "wobble";
    std::vector<double> starts;
    starts.reserve(notes.size());
    for (const NoteSpan& n : notes) starts.push_back(n.start);
    std::optional<StepGrid> groove = learn_step_grid(starts, start, end);
    // The track's own rhythm comes first; the reference onsets serve when it is too sparse or too
    // uneven to yield a grid.
    if (!groove) groove = learn_step_grid(ctx.reference_onsets, start, end);

    Render r{ctx, name, phrases, notes, groove, start, end, frame->low, frame->high, frame->depth, frame->rate, {}};
    if (name == "wobble" || name == "random" || name == "breathe" || name == "drift") {
        for (std::size_t i = 0; i < phrases.size(); ++i) r.moving(i);
    } else if (name == "answer") {
        for (std::size_t i = 0; i < phrases.size(); ++i) r.answer(i);
    } else if (name == "groove" || name == "stutter") {
        for (std::size_t i = 0; i < phrases.size(); ++i) r.gates(i, name == "stutter");
    } else if (name == "pump") {
        std::optional<StepGrid> kick = learn_step_grid(ctx.reference_onsets, start, end);
        // A learned kick with more than 8 hits leaves too little room to recover between ducks, so
        // the four beats are used instead.
        if (!kick || kick->size() > 8) kick = default_step_grid();
        for (std::size_t i = 0; i < phrases.size(); ++i) r.pump(i, *kick);
    } else if (name == "arc" || name == "sweep") {
        for (std::size_t i = 0; i < phrases.size(); ++i) r.arc(i, name == "sweep");
    } else if (name == "steps") {
        for (std::size_t i = 0; i < phrases.size(); ++i) r.steps(i);
    } else if (name == "riser" || name == "accel") {
        // Risers belong before a change of label. With labels 0, 0, 1, 1 only the second phrase
        // rises and the others rest; if no phrase precedes a change, each one rises.
        bool any = false;
        for (std::size_t i = 0; i + 1 < phrases.size(); ++i) any = any || phrases[i].ends_run;
        for (std::size_t i = 0; i < phrases.size(); ++i)
            r.riser(i, !any || (phrases[i].ends_run && i + 1 < phrases.size()), name == "accel");
    } else if (name == "build" || name == "fade") {
        // These are single moves across the whole section, so phrases play no part in them.
        return render_pattern_plain(pattern, ctx);
    } else if (note_following(name)) {
        r.follow();
    } else {
        return render_pattern_plain(pattern, ctx);
    }
    // Needed because gates push points just before their beat and neighbouring phrases meet on the
    // same one; the sort and the spacing settle both.
    return finish_points(std::move(r.pts));
}

}  // namespace tovu::assist
