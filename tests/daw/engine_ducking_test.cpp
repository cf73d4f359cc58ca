#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "daw/dsp/dsp_pool.h"
#include "daw/engine/render.h"
#include "daw/project/model.h"
#include "engine_fixtures.h"

namespace tovu::daw {
namespace {

// A kick track (muted, so only its notes matter) duck-routed to a track
// holding a steady tone: through the engine the tone dips on every kick.
DawEngine ducking_engine(DspPool* pool) {
    DawEngine e = test::serial_engine();
    e.pool = pool;
    e.project.limiter = false;
    Track kick = track_new("kick", false, 0, std::make_unique<test::SineInstrument>(48000.0f));
    std::vector<Note> hits;
    for (int b = 0; b < 8; ++b) hits.push_back(test::make_note(b, 0.1, 36, 1.0f));
    hits.push_back(test::make_note(0.5, 0.1, 42, 1.0f));  // a hat: not a trigger key
    kick.clips.push_back(test::midi_clip(0.0, 8.0, hits));
    kick.muted = true;
    e.project.tracks.push_back(std::move(kick));
    Track pad = track_new("pad", false, 0, std::make_unique<test::SineInstrument>(48000.0f));
    pad.clips.push_back(test::midi_clip(0.0, 8.0, {test::make_note(0.0, 8.0, 57, 0.8f)}));
    pad.effects.push_back(*fx_slot_new("Ducker", 48000.0f));
    e.project.tracks.push_back(std::move(pad));
    e.project.routes.push_back(Route{RouteKind::Duck, 0, 1, 1.0f, {35, 36}});
    return e;
}

double window_rms(const std::vector<float>& out, double beat, double beats) {
    const std::size_t from = static_cast<std::size_t>(beat * 24000.0), n = static_cast<std::size_t>(beats * 24000.0);
    double s = 0.0;
    for (std::size_t i = from; i < from + n; ++i) s += double(out[2 * i]) * out[2 * i];
    return std::sqrt(s / n);
}

TEST(EngineDucking, TheTargetDipsOnEveryKick) {
    DawEngine e = ducking_engine(nullptr);
    const auto out = render_offline(e, 0.0, 8.0, 0.0);
    ASSERT_GE(out.size(), 2u * 8 * 24000);
    for (int b = 1; b < 8; ++b) {
        SCOPED_TRACE(b);
        const double dipped = window_rms(out, b + 0.02, 0.05);   // inside the hold
        const double open = window_rms(out, b + 0.6, 0.2);       // recovered
        EXPECT_LT(dipped, 0.35 * open);
    }
    // The hat at beat 0.5 is not in the key list: no dip there.
    EXPECT_GT(window_rms(out, 0.52, 0.05), 0.9 * window_rms(out, 0.6, 0.2));
}

// The creative effects on a routed project render the same samples on one
// thread or on a pool of workers.
TEST(EngineDucking, CreativeChainsRenderAlikeOnAnyWorkerCount) {
    auto render = [](DspPool* pool) {
        DawEngine e = ducking_engine(pool);
        const char* chain[] = {"Colour Bass", "Comb", "Hyper Chorus", "Flanger", "Phaser", "Freq Shifter",
                               "Granular Cloud", "Stutter", "Tape Stop", "Volume Shaper", "Articulator", "Digitize"};
        for (int i = 0; i < 6; ++i) {
            Track t = track_new("t" + std::to_string(i), false, 0, std::make_unique<test::SineInstrument>(48000.0f));
            std::vector<Note> notes;
            for (int k = 0; k < 8; ++k) notes.push_back(test::make_note(k, 0.9, 48 + (i * 5 + k * 3) % 24, 0.6f));
            t.clips.push_back(test::midi_clip(0.0, 8.0, notes));
            for (int j = 0; j < 2; ++j) t.effects.push_back(*fx_slot_new(chain[2 * i + j], 48000.0f));
            e.project.tracks.push_back(std::move(t));
        }
        fx_slot_set_param(e.project.tracks[2].effects[1], 8, 0.6f);  // Comb follows the other tracks
        return render_offline(e, 0.0, 4.0, 0.0);
    };
    const auto a = render(nullptr);
    DspPool pool5(5);
    const auto b = render(&pool5);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float)));
}

}  // namespace
}  // namespace tovu::daw
