#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "assist/patterns.h"
#include "assist/phrase_map.h"
#include "assist/phrase_render.h"
#include "assist/section_moves.h"

using namespace tovu::assist;

namespace {

ArticContext context(double start, double end, double bars, std::vector<NoteSpan> notes = {}, std::uint32_t seed = 7) {
    ArticContext c;
    c.start = start;
    c.end = end;
    c.bars = bars;
    c.notes = std::move(notes);
    c.seed = seed;
    return c;
}

// The same rhythm in every bar: every phrase gets label 0.
std::vector<NoteSpan> even_notes(double end, std::vector<double> offsets) {
    std::vector<NoteSpan> v;
    for (double bar = 0; bar < end; bar += 4)
        for (double o : offsets) v.push_back({bar + o, 0.2});
    return v;
}

bool same_points(const std::vector<AutoPoint>& a, const std::vector<AutoPoint>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].beat != b[i].beat || a[i].value != b[i].value) return false;
    return true;
}

std::vector<AutoPoint> in_range(const std::vector<AutoPoint>& pts, double from, double to) {
    std::vector<AutoPoint> out;
    for (const auto& p : pts)
        if (p.beat >= from - 1e-9 && p.beat < to - 1e-9) out.push_back(p);
    return out;
}

}  // namespace

TEST(PhraseRender, PlainRendererTakesOver) {
    const std::vector<NoteSpan> notes = even_notes(512, {0, 1, 2, 3});
    struct Case {
        const char* name;
        ArticContext ctx;
    } cases[] = {
        {"wobble", context(0, 0.5, 4, notes)},      {"stutter", context(0, 400, 4, notes)},
        {"groove", context(10, 320, 0, notes)},     {"pump", context(0, 301, 4, notes)},
        {"build", context(0, 64, 4, notes)},        {"fade", context(0, 64, 4, notes)},
        {"nonsense", context(0, 64, 4, notes)},     {"hold", context(0, 64, 4, notes)},
    };
    for (const auto& c : cases) {
        const ArticPattern p{c.name, 1, 0.2f, 0.8f};
        EXPECT_TRUE(same_points(render_articulation(p, c.ctx), render_pattern_plain(p, c.ctx))) << c.name;
    }
    // Below the rhythmic cap the gates follow the phrases instead.
    const ArticPattern stutter{"stutter", 1, 0.2f, 0.8f};
    EXPECT_FALSE(same_points(render_articulation(stutter, context(0, 256, 4, notes)),
                             render_pattern_plain(stutter, context(0, 256, 4, notes))));
}

TEST(PhraseRender, QuietPhrasesMoveLess) {
    // No notes: eight 16-beat phrases with the arc energies and labels 0 0 1 0 2 2 3 2.
    ArticContext ctx = context(0, 128, 4);
    ctx.fills = false;
    const auto phrases = articulation_points(0, 128, {}, 4);
    ASSERT_EQ(phrases.size(), 8u);
    const float low = 0.1f, high = 0.9f, depth = 0.8f;
    for (const char* name : {"wobble", "random", "breathe", "drift", "answer"}) {
        const auto pts = render_articulation({name, 2, high, low}, ctx);
        ASSERT_FALSE(pts.empty()) << name;
        for (const PhraseSpan& ph : phrases) {
            const float shrink = (1 - (0.55f * ph.energy + 0.45f)) * depth / 2;
            const auto inside = in_range(pts, ph.start + 0.01, ph.end - 0.01);
            ASSERT_FALSE(inside.empty()) << name;
            for (const auto& p : inside) {
                EXPECT_GE(p.value, low + shrink - 1e-5) << name << " at " << p.beat;
                EXPECT_LE(p.value, high - shrink + 1e-5) << name << " at " << p.beat;
            }
        }
    }
}

TEST(PhraseRender, LabelsVaryTheRate) {
    ArticContext same = context(0, 128, 4, even_notes(128, {0, 1.5, 2}));
    same.fills = false;
    const auto per_phrase_counts = [](const std::vector<AutoPoint>& pts, const std::vector<PhraseSpan>& phrases) {
        std::vector<std::size_t> n;
        // Inner points only: a phrase's last point may sit on the next one's start.
        for (const auto& ph : phrases) n.push_back(in_range(pts, ph.start + 0.01, ph.end - 0.01).size());
        return n;
    };
    const auto phrases = articulation_points(0, 128, same.notes, 4);
    for (const auto& ph : phrases) ASSERT_EQ(ph.label, 0);
    const auto counts = per_phrase_counts(render_articulation({"wobble", 1, 0, 1}, same), phrases);
    EXPECT_EQ(std::set<std::size_t>(counts.begin(), counts.end()).size(), 1u);

    // Other labels run at the rate, twice or half of it for some seed.
    bool varied = false;
    for (std::uint32_t seed = 0; seed < 16 && !varied; ++seed) {
        ArticContext ctx = context(0, 128, 4, {}, seed);
        ctx.fills = false;
        const auto c = per_phrase_counts(render_articulation({"wobble", 1, 0, 1}, ctx), articulation_points(0, 128, {}, 4));
        varied = std::set<std::size_t>(c.begin(), c.end()).size() > 1;
    }
    EXPECT_TRUE(varied);
}

TEST(PhraseRender, Gates) {
    // A learned groove of steps 0, 6, 8, 14 plays in every label-0 phrase.
    const auto notes = even_notes(64, {0, 1.5, 2, 3.5});
    const auto pts = render_articulation({"groove", 1, 0.2f, 0.8f}, context(0, 64, 4, notes));
    // A hit is a point above the floor right after one on it.
    const auto hits = [](const std::vector<AutoPoint>& v) {
        std::vector<double> at;
        for (std::size_t i = 1; i < v.size(); ++i)
            if (v[i].value > 0.21f && v[i - 1].value < 0.21f) at.push_back(v[i].beat);
        return at;
    };
    std::set<int> steps;
    for (double t : hits(pts)) steps.insert(static_cast<int>(std::lround(std::fmod(t, 4.0) * 4)) % 16);
    EXPECT_EQ(steps, (std::set<int>{0, 6, 8, 14}));

    // Without a groove every phrase takes a named grid, label 0 included.
    const auto named = render_articulation({"groove", 1, 0.2f, 0.8f}, context(0, 64, 4));
    std::set<std::string> grids;
    for (const auto& g : named_step_grids()) grids.insert(std::string(g.grid));
    for (double bar = 0; bar < 64; bar += 4) {
        std::string row(16, '.');
        for (double t : hits(named))
            if (t >= bar && t < bar + 4) row[std::lround((t - bar) * 4) % 16] = 'x';
        EXPECT_TRUE(grids.count(row)) << "bar " << bar << ": " << row;
    }

    // Reference onsets on every sixteenth give no kick grid: ducks on the beats.
    ArticContext ctx = context(0, 32, 4);
    for (int s = 0; s < 128; ++s) ctx.reference_onsets.push_back(s * 0.25);
    ctx.fills = false;
    const auto pump = render_articulation({"pump", 1, 0.2f, 0.8f}, ctx);
    std::set<double> dips;
    for (const auto& p : pump)
        if (p.value < 0.8f - 1e-4 && std::fabs(p.beat - std::round(p.beat)) < 1e-9) dips.insert(std::fmod(p.beat, 4.0));
    EXPECT_EQ(dips, (std::set<double>{0, 1, 2, 3}));
}

TEST(PhraseRender, ArcPeaks) {
    struct Case {
        std::vector<NoteSpan> notes;
        int peak_k;  // the highest of the 13 points
    } cases[] = {
        {{{1, 1}, {5, 1}, {9, 1}}, 7},                    // fewer than 4 notes: 0.62
        {{{1.5, 0.2}, {2, 0.2}, {2.5, 0.2}, {3, 0.2}}, 4}, // busiest near 0.125, moved to 0.3
        {{{8, 1}, {8.5, 1}, {9, 1}, {7.5, 1}}, 6},         // around the middle
    };
    for (const auto& c : cases) {
        const auto pts = render_articulation({"arc", 16, 0, 1}, context(0, 16, 4, c.notes));
        ASSERT_EQ(pts.size(), 13u);
        const auto top = std::max_element(pts.begin(), pts.end(), [](auto& a, auto& b) { return a.value < b.value; });
        EXPECT_NEAR(top->beat, c.peak_k / 12.0 * 16 * 0.995, 1e-9);
    }
}

TEST(PhraseRender, StepsRisersAnswers) {
    const auto distinct = [](const std::vector<AutoPoint>& pts) {
        std::set<float> v;
        for (const auto& p : pts) v.insert(p.value);
        return v.size();
    };
    EXPECT_EQ(distinct(render_articulation({"steps", 4, 0, 1}, context(0, 8, 2))), 2u);
    EXPECT_EQ(distinct(render_articulation({"steps", 4, 0, 1}, context(0, 40, 10))), 8u);
    EXPECT_EQ(distinct(render_articulation({"steps", 4, 0, 1}, context(0, 12, 3))), 3u);

    // One label everywhere: only the last phrase ends a run, so every phrase rises to the top.
    const auto notes = even_notes(192, {0, 1, 2.5});
    const auto riser = render_articulation({"riser", 4, 0.1f, 0.9f}, context(0, 192, 12, notes));
    const auto phrases = articulation_points(0, 192, notes, 12);
    ASSERT_EQ(phrases.size(), 4u);
    for (const auto& ph : phrases) {
        const auto in = in_range(riser, ph.start, ph.end);
        ASSERT_FALSE(in.empty());
        EXPECT_FLOAT_EQ(in.back().value, 0.9f);
        // 48-beat phrases hold, then rise over their last 32 beats.
        EXPECT_FLOAT_EQ(in[0].value, in[1].value);
        EXPECT_NEAR(in[1].beat, ph.end - 32, 1e-9);
    }

    // "answer" on a 6-beat phrase: a one-bar call, the response on the last 2 beats.
    const auto ans = render_articulation({"answer", 1, 0, 1}, context(0, 6, 2));
    const auto call = in_range(ans, 0, 4), response = in_range(ans, 4.001, 6);
    ASSERT_FALSE(call.empty());
    ASSERT_FALSE(response.empty());
    float call_lo = 1, call_hi = 0, resp_lo = 1, resp_hi = 0;
    for (const auto& p : call) call_lo = std::min(call_lo, p.value), call_hi = std::max(call_hi, p.value);
    for (const auto& p : response) resp_lo = std::min(resp_lo, p.value), resp_hi = std::max(resp_hi, p.value);
    EXPECT_LE(resp_hi - resp_lo, 0.6f * (call_hi - call_lo) + 1e-4);
}

TEST(PhraseRender, NotesOpeningAPhrasePeakHighest) {
    // Notes at the start of each 16-beat phrase and in its middle.
    std::vector<NoteSpan> notes;
    for (double p = 0; p < 64; p += 16) {
        notes.push_back({p, 1});
        notes.push_back({p + 8, 1});
    }
    const auto phrases = articulation_points(0, 64, notes, 4);
    const auto pts = render_articulation({"gate", 1, 0.2f, 0.8f}, context(0, 64, 4, notes));
    for (const auto& ph : phrases) {
        for (const auto& p : pts) {
            if (std::fabs(p.beat - ph.start) < 1e-9 && ph.start > 0) {
                EXPECT_FLOAT_EQ(p.value, 0.8f);
            }
            if (std::fabs(p.beat - (ph.start + 8)) < 1e-9) {
                EXPECT_NEAR(p.value, 0.2f + (0.55f * ph.energy + 0.45f) * 0.6f, 1e-6);
            }
        }
    }
}

TEST(PhraseRender, HostileNumbers) {
    for (double bad : {double(NAN), double(INFINITY), -double(INFINITY), 1e300}) {
        for (const char* name : {"wobble", "drift", "groove", "pump", "arc", "steps", "riser", "accel", "answer", "gate"}) {
            const auto pts = render_articulation({name, bad, 0.2f, 0.8f}, context(0, 64, bad, {{1, bad}, {bad, 1}, {4, 1}}));
            EXPECT_LE(pts.size(), 6100u) << name;
            for (const auto& p : pts) EXPECT_TRUE(std::isfinite(p.beat) && p.value >= 0 && p.value <= 1) << name;
        }
        EXPECT_TRUE(render_articulation({"wobble", 1, 0, 1}, context(0, bad, 4)).size() <= 6000u);
    }
    // A long span of an accelerating riser stays under its cap.
    const auto accel = render_articulation({"accel", 0.125, 0, 1}, context(0, 2048, 64));
    EXPECT_LE(accel.size(), 6100u);
}

TEST(SectionPlan, Rendering) {
    const ArticContext ctx = context(0, 64, 4, even_notes(64, {0, 1, 2, 3}), 3);
    const auto section = [](double s, double e, SectionKind kind) { return ArticSection{"s", s, e, 0.5f, kind}; };
    SectionMove hold;
    hold.lo = hold.hi = hold.target = 0.4f;
    EXPECT_TRUE(render_section_plan({}, 0.4f, ctx).empty());
    EXPECT_TRUE(render_section_plan({{section(0, 32, 1), hold}, {section(32, 64, 4), hold}}, 0.4f, ctx).empty());

    // A held verse with an 8-beat ramp into the chorus.
    SectionMove ramped = hold;
    ramped.ramp = 8;
    ramped.target = 0.7f;
    const auto pts = render_section_plan({{section(0, 32, 1), ramped}, {section(32, 64, 4), hold}}, NAN, ctx);
    ASSERT_EQ(pts.size(), 2u + 7u + 2u);
    EXPECT_FLOAT_EQ(pts[0].value, 0.5f);  // a NaN current value holds at the middle
    EXPECT_NEAR(pts[1].beat, 23.99, 1e-9);
    EXPECT_NEAR(pts[2].beat, 24, 1e-9);
    EXPECT_FLOAT_EQ(pts[8].value, 0.7f);
    EXPECT_NEAR(pts[8].beat, 24 + 8 * 0.99, 1e-9);
    EXPECT_FLOAT_EQ(pts[9].value, 0.5f);

    // A ramp longer than half the section is cut to half; the body never reaches it.
    SectionMove wob = make_section_move("wobble", 1, 0.2f, 0.8f);
    wob.ramp = 40;
    wob.target = 1;
    const auto half = render_section_plan({{section(0, 16, 4), wob}}, 0.3f, ctx);
    for (const auto& p : half)
        if (p.beat < 8 - 1e-9) {
            EXPECT_LE(p.beat, 7.99 + 1e-9);
        }
    EXPECT_FLOAT_EQ(half.back().value, 1.0f);

    // A growing move starts at the current value and reaches its full depth at the end.
    SectionMove pump = make_section_move("pump", 1, 0.2f, 0.9f);
    pump.grows = true;
    const auto grown = render_section_plan({{section(0, 32, 3), pump}}, 0.5f, ctx);
    ASSERT_FALSE(grown.empty());
    for (const auto& p : in_range(grown, 0, 2)) EXPECT_NEAR(p.value, 0.5f, 0.04f);
    float late_lo = 1;
    for (const auto& p : in_range(grown, 28, 32)) late_lo = std::min(late_lo, p.value);
    EXPECT_LT(late_lo, 0.35f);
    for (const auto& p : grown) {
        EXPECT_GE(p.value, 0.2f);
        EXPECT_LE(p.value, 0.9f);
    }

    // Each section draws with its own seed.
    SectionMove rnd = make_section_move("random", 1, 0, 1);
    const auto two = render_section_plan({{section(0, 16, 4), rnd}, {section(16, 32, 4), rnd}}, 0.5f, context(0, 32, 4));
    std::vector<float> a, b;
    for (const auto& p : in_range(two, 0, 16)) a.push_back(p.value);
    for (const auto& p : in_range(two, 16, 32)) b.push_back(p.value);
    EXPECT_NE(a, b);
}
