/*
 * Checks the helpers that fit effects to a song: genre words, amount presets, parameter edits, the
 * keys that tracks are sounding, and the automation of a track's width. The first tests call
 * functions on literal input. The later ones build tracks through context_track, because followed
 * keys are read from the notes in clips and the link step writes a span into the Comb held by a
 * slot. In the link test the order of calls matters, as each update sees the span left by the one
 * before.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "daw/fx/comb.h"
#include "daw/fxctx/fx_amount.h"
#include "daw/fxctx/fx_context.h"
#include "daw/inst/instrument_factory.h"
#include "signal_check.h"

namespace tovu::daw {
namespace {

TEST(FxContext, GenreVocabulary) {
    struct Case {
        const char* text;
        const char* canonical;
        float amount;
    };
    // Letter case and outer spaces do not count, and an alias yields its canonical word. An
    // unknown word yields an empty name and the amount 0.5, which "deep house" also has, so the
    // amount alone does not tell a known genre from an unknown one.
    for (const Case c : {Case{"  Drum N Bass ", "drum and bass", 0.18f}, Case{"emo", "", 0.5f},
                         Case{"DEEP HOUSE", "deep house", 0.5f}, Case{"chill", "lofi", 0.7f},
                         Case{"Riddim", "dubstep", 0.2f}, Case{"reggae", "dub", 0.6f}, Case{"", "", 0.5f}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(canonical_genre(c.text), c.canonical);
        EXPECT_FLOAT_EQ(genre_reverb_amount(c.text), c.amount);
    }
    const GenreProfile emo = genre_profile("emo");
    EXPECT_EQ(emo.name, "unknown");
    EXPECT_FLOAT_EQ(emo.amount, 0.5f);
    EXPECT_TRUE(genre_profile("Reggae").dub);
}

TEST(FxContext, SmallPredicatesAndNumbers) {
    EXPECT_TRUE(is_riser_name("Big White-Noise RISER"));
    EXPECT_TRUE(is_riser_name("rise fx 2"));
    EXPECT_FALSE(is_riser_name("rise"));
    EXPECT_TRUE(is_creative_effect("Tape Stop"));
    EXPECT_FALSE(is_creative_effect("Phaser"));
    EXPECT_FALSE(is_creative_effect("chorus"));
    EXPECT_DOUBLE_EQ(bezier_ease(0.0, 0.3, 0.7), 0.0);
    EXPECT_DOUBLE_EQ(bezier_ease(1.0, 0.3, 0.7), 1.0);
    // Overshoot past 1 is limited: a cubic from 0 to 1 with both control heights at 2 would reach
    // 0.375 * 2 + 0.375 * 2 + 0.125 = 1.625 halfway, but 1.05 is expected.
    EXPECT_DOUBLE_EQ(bezier_ease(0.5, 2.0, 2.0), 1.05);
    const std::vector<float> ones(100, 1.0f);
    // 0.5 s at 20 samples a second is a hop of 10, and 100 / 10 + 1 gives 11 points. The first and
    // last must read 1 too, so silence beyond the ends may not pull them down.
    const auto env = rms_envelope(ones, 0.5f, 20.0);  // hop 10
    ASSERT_EQ(env.size(), 11u);
    for (float v : env) EXPECT_FLOAT_EQ(v, 1.0f);
    EXPECT_EQ(rms_envelope({}, 0.1f, 48000.0), std::vector<float>{0.0f});
}

TEST(FxContext, AmountPresetsAndTrackMoves) {
    const FxAmountPreset bass = fx_amount_preset({0.4f, false}, 1);
    EXPECT_EQ(bass.reverb_mix, 0.0f);
    EXPECT_EQ(bass.delay_mix, 0.0f);
    EXPECT_EQ(bass.mod_mix, 0.0f);
    const FxAmountPreset pad = fx_amount_preset({1.7f, true}, 2);
    EXPECT_NEAR(pad.delay_mix, 0.288f, 1e-6f);
    EXPECT_NEAR(pad.amp_attack, 0.3f, 1e-6f);
    EXPECT_EQ(fx_amount_preset({0.5f, false}, 9).width, 0.45f);
    // 1.5 beats at 60 BPM last 1.5 s and map to about 0.987. At 20 BPM they last 4.5 s, past the
    // end of the range, so the result is held at 1.
    EXPECT_NEAR(delay_time_param(1.5f, 60.0), (1.5f - 0.02f) / 1.5f, 1e-6f);
    EXPECT_EQ(delay_time_param(1.5f, 20.0), 1.0f);

    const auto growl = fx_moves_for_track(0.5f, false, 3, "growl", false);
    ASSERT_EQ(growl.size(), 4u);
    EXPECT_EQ(growl[0].name, "verb");
    EXPECT_EQ(growl[3].name, "whl");
    EXPECT_EQ(growl[3].mode, ParamEdit::Set);
    const auto razuv = fx_moves_for_track(0.8f, false, 2, "razuv", true);
    EXPECT_EQ(razuv.back().name, "amp a");
    EXPECT_EQ(razuv.back().mode, ParamEdit::AtLeast);
    EXPECT_TRUE(fx_moves_for_track(0.5f, false, 0, "synth", true).empty());
}

TEST(FxContext, ParamEditsCompareAgainstOneSnapshot) {
    auto inst = make_instrument("synth", 48000.0f);
    const auto params = inst->params();
    ASSERT_FALSE(params.empty());
    const std::string name(params[0].name);
    const float start = params[0].value;
    // Neither edit may count: the value already lies under the AtMost limit, and the second name
    // does not exist.
    const std::vector<ParamEdit> none = {{name, start + 0.1f, ParamEdit::AtMost}, {"no such", 0.1f, ParamEdit::Set}};
    EXPECT_EQ(apply_param_edits(*inst, none), 0u);
    // Steps up when the start is near 0, so the target stays inside the range: 0.02 becomes 0.07.
    const float lower = start > 0.05f ? start - 0.05f : start + 0.05f;
    // The NaN edit comes second, so if it were applied it would overwrite the good value and raise
    // the count to 2.
    const std::vector<ParamEdit> one = {{name, lower, ParamEdit::Set}, {name, std::nanf(""), ParamEdit::Set}};
    EXPECT_EQ(apply_param_edits(*inst, one), 1u);
    EXPECT_NEAR(*inst->get_param(name), lower, 1e-6f);
}

Track context_track(std::string kind, std::vector<std::pair<double, std::uint8_t>> notes, double len = 1.0,
                    double clip_len = 16.0, double loop = 0.0) {
    Track t;
    t.instrument_kind = kind;
    t.instrument = make_instrument(kind, 48000.0f);
    Clip c = clip_new("c", 0.0, clip_len);
    c.loop_len = loop;
    for (auto [start, key] : notes) {
        Note n;
        n.start = start;
        n.len = len;
        n.key = key;
        c.notes.push_back(n);
    }
    t.clips.push_back(std::move(c));
    return t;
}

TEST(FxContext, FollowedKeys) {
    std::vector<Track> tracks;
    tracks.push_back(context_track("synth", {{0.0, 60}, {0.0, 64}, {0.0, 67}}, 4.0));
    tracks.push_back(context_track("synth", {{0.0, 36}}, 2.0));
    tracks.push_back(context_track("drums", {{0.0, 20}}, 1.0));
    tracks.push_back(context_track("synth", {}, 1.0));
    std::uint8_t keys[kMaxFollowedKeys];
    // Mode 1 gathers from the other tracks, mode 2 reads the one track given by the next argument,
    // and mode 0, used further down, reads the asking track itself. The keys come back ascending,
    // although the track with 60, 64 and 67 is listed before the one with 36.
    FollowedKeys got = followed_keys_at(tracks, 3, 1, 0, 0.5, keys);
    ASSERT_EQ(got.count, 4u);
    EXPECT_EQ(std::vector<std::uint8_t>(keys, keys + 4), (std::vector<std::uint8_t>{36, 60, 64, 67}));
    EXPECT_DOUBLE_EQ(got.next_beat, 2.0);  // the bass ends first; the drum track is not read
    got = followed_keys_at(tracks, 3, 2, 1, 0.5, keys);
    EXPECT_EQ(got.count, 1u);
    EXPECT_DOUBLE_EQ(got.next_beat, 2.0);
    // Index 9 names no track. With nothing to wait for, the next look comes four beats on, at 0.5
    // + 4.
    got = followed_keys_at(tracks, 3, 2, 9, 0.5, keys);
    EXPECT_EQ(got.count, 0u);
    EXPECT_DOUBLE_EQ(got.next_beat, 4.5);  // nothing sounding, nothing ahead

    // A looping clip: at beat 5.5 the notes of loop position 1.5 sound.
    std::vector<Track> looped;
    looped.push_back(context_track("synth", {{1.0, 50}, {0.0, 40}}, 1.0, 8.0, 2.0));
    got = followed_keys_at(looped, 0, 0, 0, 5.5, keys);
    ASSERT_EQ(got.count, 1u);
    EXPECT_EQ(keys[0], 50);
    // Key 50 ends at loop position 2, which is beat 4 + 2 = 6 in this pass of the loop.
    EXPECT_DOUBLE_EQ(got.next_beat, 6.0);
}

TEST(FxContext, LinkStepRefreshesOnlyOutsideTheSpan) {
    std::vector<Track> tracks;
    tracks.push_back(context_track("synth", {{0.0, 45}, {4.0, 50}}, 4.0));
    auto slot = fx_slot_new("Comb", 48000.0f);
    ASSERT_TRUE(slot.has_value());
    fx_slot_set_param(*slot, 8, 0.3f);  // keytrack: own track
    tracks[0].effects.push_back(std::move(*slot));
    auto* comb = dynamic_cast<Comb*>(tracks[0].effects[0].effect.get());
    ASSERT_NE(comb, nullptr);
    fx_links_update(tracks, 1.0, false);  // stopped: nothing
    // A NaN start marks a link that has never been filled. Being stopped, or having a beat that is
    // NaN, must leave it so.
    EXPECT_TRUE(std::isnan(comb->link()->span_start));
    fx_links_update(tracks, std::nan(""), true);
    EXPECT_TRUE(std::isnan(comb->link()->span_start));
    fx_links_update(tracks, 1.0, true);
    EXPECT_EQ(comb->link()->span_start, 1.0);
    EXPECT_EQ(comb->link()->span_end, 4.0);
    fx_links_update(tracks, 2.0, true);  // inside the span: kept
    EXPECT_EQ(comb->link()->span_start, 1.0);
    // The end of the span is exclusive: beat 4 is already outside 1 to 4, so the link is read
    // again and finds the second note.
    fx_links_update(tracks, 4.0, true);
    EXPECT_EQ(comb->link()->span_start, 4.0);
}

TEST(FxContext, WidthPlan) {
    Track t;
    EXPECT_FALSE(apply_width_plan(t, {}, 48000.0f).has_value());
    const std::pair<double, double> spans[] = {{16, 32}, {40, 56}};
    const auto lane = apply_width_plan(t, spans, 48000.0f);
    ASSERT_TRUE(lane.has_value());
    EXPECT_EQ(*lane, "fx0.0");
    ASSERT_EQ(t.effects.size(), 1u);
    EXPECT_EQ(t.effects[0].params[1].value, 0.0f);  // "mono below" off
    ASSERT_EQ(t.auto_lanes.size(), 1u);
    // A span gives four points: 0.5 at its start, 0 just 0.02 beats before its end, a jump to 0.75
    // at the end, and back to 0.5 four beats later.
    const std::vector<AutoPoint> want = {{16, 0.5f}, {31.98, 0.0f}, {32, 0.75f}, {36, 0.5f},
                                         {40, 0.5f}, {55.98, 0.0f}, {56, 0.75f}, {60, 0.5f}};
    ASSERT_EQ(t.auto_lanes[0].points.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(t.auto_lanes[0].points[i].beat, want[i].beat, 1e-9);
        EXPECT_EQ(t.auto_lanes[0].points[i].value, want[i].value);
    }
    // The first span would settle at beat 36, after the second has begun at 33. Its last point is
    // pulled back to 33 - 0.01 to keep the points in order.
    const std::pair<double, double> close[] = {{16, 32}, {33, 48}};
    apply_width_plan(t, close, 48000.0f);
    ASSERT_EQ(t.auto_lanes.size(), 1u);  // run twice: one lane of that name
    EXPECT_NEAR(t.auto_lanes[0].points[3].beat, 32.99, 1e-9);
}

}  // namespace
}  // namespace tovu::daw
