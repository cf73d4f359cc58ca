// A track with nothing sounding is passed over instead of rendered: its
// idle instrument is not called and its effects are advanced over the
// silence instead of processing it. These tests render the same songs with
// that pass-over allowed and forbidden and ask for the same bits, before
// and after silent stretches of every length.
#include <gtest/gtest.h>
#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "daw/engine/render.h"
#include "daw/engine/track_render.h"
#include "daw/fx/compressor.h"
#include "daw/sampler/sampler.h"
#include "engine_fixtures.h"

namespace tovu::daw {
namespace {

using test::make_note;
using test::midi_clip;
using test::serial_engine;

constexpr float kSkipRate = 48000.0f;

// A decaying tone that ends by itself a quarter of a second in.
SamplePtr skip_ping() {
    auto s = std::make_shared<DecodedSample>();
    s->rate = 48000;
    const std::size_t frames = 12000;
    s->values.resize(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / 48000.0;
        const float v = static_cast<float>(0.8 * std::exp(-8.0 * t) * std::sin(2.0 * M_PI * 330.0 * t));
        s->values[2 * i] = v;
        s->values[2 * i + 1] = 0.5f * v;
    }
    return s;
}

std::unique_ptr<Sampler> skip_ping_sampler() {
    auto s = std::make_unique<Sampler>(kSkipRate);
    Zone z;
    z.name = "ping";
    z.root = 60;
    s->add_zone(z, skip_ping());
    return s;
}

// Forwards to the instrument it holds; with `full` it never says idle, so
// the engine renders it on every block as it did before the pass-over.
class SkipProbeInstrument final : public Instrument {
public:
    SkipProbeInstrument(std::unique_ptr<Instrument> inner, bool full) : inner_(std::move(inner)), full_(full) {}
    void note_on(std::uint8_t key, float v) override { inner_->note_on(key, v); }
    void note_on_expr(std::uint8_t key, float v, float pan, float cutoff, float reso) override {
        inner_->note_on_expr(key, v, pan, cutoff, reso);
    }
    void note_on_lyric(std::uint8_t key, float v, float pan, float cutoff, float reso, std::string_view lyric,
                       float length) override {
        inner_->note_on_lyric(key, v, pan, cutoff, reso, lyric, length);
    }
    void set_position(double beat) override { inner_->set_position(beat); }
    void note_off(std::uint8_t key) override { inner_->note_off(key); }
    void note_bend(std::uint8_t key, float s) override { inner_->note_bend(key, s); }
    void note_pressure(std::uint8_t key, float s) override { inner_->note_pressure(key, s); }
    void note_timbre(std::uint8_t key, float s) override { inner_->note_timbre(key, s); }
    void all_notes_off() override { inner_->all_notes_off(); }
    void set_tempo(double bpm) override {
        ++tempos;
        inner_->set_tempo(bpm);
    }
    void skip_frames(std::uint64_t f) override {
        ++skips;
        inner_->skip_frames(f);
    }
    bool quiet_hint() const override {
        ++hints;
        return inner_->quiet_hint();
    }
    bool idle() const override {
        ++idles;
        return !full_ && inner_->idle();
    }
    // The inner instrument's answer up to `rest`: a rest it names ends no
    // later than the one it has.
    std::uint64_t resting_frames() const override {
        return full_ || !rest ? 0 : std::min(*rest, inner_->resting_frames());
    }
    void render(std::span<float> block) override {
        ++renders;
        inner_->render(block);
    }
    bool params_wait_for_render() const override { return settings_forwarded && inner_->params_wait_for_render(); }
    ParamViews params() const override { return inner_->params(); }
    void set_param(std::string_view name, float v) override {
        ++sets;
        inner_->set_param(name, v);
    }
    std::string_view name() const override { return inner_->name(); }

    int renders = 0;
    int sets = 0;
    mutable int hints = 0, idles = 0;
    int skips = 0, tempos = 0;
    // The rest it passes on (none: it says it never rests).
    std::optional<std::uint64_t> rest;
    // Off, it says its parameters may be read by more than render.
    bool settings_forwarded = true;

private:
    std::unique_ptr<Instrument> inner_;
    bool full_;
};

// The same for an effect: with `full` it never passes silence over.
class SkipProbeEffect final : public Effect {
public:
    SkipProbeEffect(std::unique_ptr<Effect> inner, bool full) : inner_(std::move(inner)), full_(full) {}
    void process(std::span<float> block) override { inner_->process(block); }
    bool pass_silence(std::size_t frames) override {
        if (full_ || !inner_->pass_silence(frames)) return false;
        ++passes;
        return true;
    }
    void set_param(std::string_view name, float v) override { inner_->set_param(name, v); }
    std::string_view name() const override { return inner_->name(); }
    void trigger(std::uint32_t flag, float level) override { inner_->trigger(flag, level); }
    void set_tempo(double bpm, double beat) override { inner_->set_tempo(bpm, beat); }
    void set_points(std::span<const TriggerPoint> p) override { inner_->set_points(p); }
    void set_sidechain(std::optional<std::span<const float>> s) override { inner_->set_sidechain(s); }

    Effect& inner() { return *inner_; }
    int passes = 0;

private:
    std::unique_ptr<Effect> inner_;
    bool full_;
};

struct SkipChainSlot {
    const char* effect;
    float wet = 1.0f;
    bool bypass = false;
};

struct SkipSong {
    const char* name;
    std::vector<SkipChainSlot> chain;
    float level = 1.0f;
    float pan = 0.0f;
};

bool skip_same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Two tracks of pings: notes close together, after a short silence (the
// compressor's envelope still falling), after one longer than the engine's
// own quiet skip, and one that rings into the tail.
DawEngine skip_ping_song(const SkipSong& song, bool full) {
    DawEngine e = serial_engine(kSkipRate);
    e.project.tempo_bpm = 120.0;
    const std::vector<std::vector<Note>> parts = {
        {make_note(0.0, 0.5, 60, 0.9f), make_note(0.25, 0.5, 67, 0.6f), make_note(1.5, 0.5, 64, 0.8f),
         make_note(12.0, 0.5, 60, 1.0f), make_note(12.75, 4.0, 72, 0.7f)},
        {make_note(3.0, 1.0, 55, 0.5f), make_note(3.5, 0.25, 62, 0.9f)},
    };
    for (const std::vector<Note>& notes : parts) {
        Track t = track_new("pings", false, 0, std::make_unique<SkipProbeInstrument>(skip_ping_sampler(), full));
        t.level = song.level;
        t.pan = song.pan;
        t.clips.push_back(midi_clip(0.0, 16.0, notes));
        for (const SkipChainSlot& c : song.chain) {
            std::optional<FxSlot> slot = fx_slot_new(c.effect, kSkipRate);
            EXPECT_TRUE(slot) << c.effect;
            if (!slot) continue;
            slot->effect = std::make_unique<SkipProbeEffect>(std::move(slot->effect), full);
            slot->wet = c.wet;
            slot->bypass = c.bypass;
            t.effects.push_back(std::move(*slot));
        }
        e.project.tracks.push_back(std::move(t));
    }
    return e;
}

// A track of a sampler that has rendered once (its zone chains made, idle
// from there on) behind a probe that says it rests `rest` frames, its
// meters at `left` and `right`.
Track resting_ping_track(std::optional<std::uint64_t> rest, float left, float right) {
    auto sampler = skip_ping_sampler();
    std::vector<float> block(128, 0.0f);
    sampler->render(block);
    auto probe = std::make_unique<SkipProbeInstrument>(std::move(sampler), false);
    probe->rest = rest;
    Track t = track_new("t", false, 0, std::move(probe));
    t.meter = {left, right};
    return t;
}

// A render from beat 0 to `beats` with, after every chunk, each track's
// meters, fader, pan, first effect's compressor envelope and the
// instrument's bend, cutoff and tune (a chunk may end inside a run).
std::pair<std::vector<float>, std::vector<float>> sound_and_track_state(DawEngine& e, double beats) {
    std::vector<float> sound, state;
    render_span_to(e, 0.0, beats, 0.5, nullptr, nullptr, 0, 0, [&](std::span<const float> chunk) {
        sound.insert(sound.end(), chunk.begin(), chunk.end());
        for (const Track& t : e.project.tracks)
            state.insert(state.end(), {t.meter[0], t.meter[1], t.level, t.pan,
                                       dynamic_cast<Compressor&>(*t.effects[0].effect).envelope(),
                                       t.instrument->get_param("bend").value_or(-1.0f),
                                       t.instrument->get_param("cutoff").value_or(-1.0f),
                                       t.instrument->get_param("tune").value_or(-1.0f)});
        return true;
    });
    return {sound, state};
}

TEST(SilentTracks, PassedOverAsTheFullChainRendersThem) {
    const std::vector<SkipSong> songs = {
        {"no effects", {}},
        {"compressor", {{"Compressor"}}},
        {"compressor half wet", {{"Compressor", 0.5f}}},
        {"compressor, bypassed delay", {{"Compressor"}, {"Delay", 1.0f, true}}},
        {"compressor into a reverb that rings", {{"Compressor"}, {"Reverb"}}},
        {"delay before the compressor", {{"Delay"}, {"Compressor"}}},
        {"silent fader, hard left", {{"Compressor"}}, 0.0f, -1.0f},
    };
    for (const SkipSong& song : songs) {
        SCOPED_TRACE(song.name);
        DawEngine skipped = skip_ping_song(song, false);
        DawEngine full = skip_ping_song(song, true);
        const std::vector<float> a = render_offline(skipped, 0.0, 16.0, 1.0);
        const std::vector<float> b = render_offline(full, 0.0, 16.0, 1.0);
        ASSERT_FALSE(a.empty());
        EXPECT_TRUE(skip_same_bits(a, b));
        float loudest = 0.0f;
        for (float x : a) loudest = std::max(loudest, std::fabs(x));
        if (song.level > 0.0f) { EXPECT_GT(loudest, 0.01f); }
        int renders_skipped = 0, renders_full = 0;
        for (std::size_t t = 0; t < skipped.project.tracks.size(); ++t) {
            const Track& ts = skipped.project.tracks[t];
            const Track& tf = full.project.tracks[t];
            EXPECT_EQ(std::bit_cast<std::uint32_t>(ts.meter[0]), std::bit_cast<std::uint32_t>(tf.meter[0]));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(ts.meter[1]), std::bit_cast<std::uint32_t>(tf.meter[1]));
            renders_skipped += static_cast<SkipProbeInstrument&>(*ts.instrument).renders;
            renders_full += static_cast<SkipProbeInstrument&>(*tf.instrument).renders;
            for (std::size_t k = 0; k < ts.effects.size(); ++k) {
                auto& es = static_cast<SkipProbeEffect&>(*ts.effects[k].effect);
                auto& ef = static_cast<SkipProbeEffect&>(*tf.effects[k].effect);
                if (auto* c = dynamic_cast<Compressor*>(&es.inner())) {
                    EXPECT_EQ(std::bit_cast<std::uint32_t>(c->envelope()),
                              std::bit_cast<std::uint32_t>(dynamic_cast<Compressor&>(ef.inner()).envelope()));
                }
                // Only the compressor passes silence over, and only while
                // nothing before it rings.
                const bool passes = es.name() == "Compressor" && !ts.effects[k].bypass &&
                                    std::string(song.chain.front().effect) == "Compressor";
                EXPECT_EQ(es.passes > 0, passes) << es.name();
            }
        }
        // The instrument was left out on the silent stretches.
        EXPECT_LT(renders_skipped, renders_full / 2);
    }
}

std::vector<float> skip_burst(std::size_t frames, float amp) {
    std::vector<float> v(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) v[2 * i] = v[2 * i + 1] = amp * std::sin(0.05f * static_cast<float>(i));
    return v;
}

// Songs with stretches quiet for longer than the quiet skip, rendered with
// the quiet runs passed over at once and piece by piece: the same bits,
// meters, envelopes and calls to the instrument.
struct QuietRunSong {
    const char* name;
    std::vector<AutoLane> lanes;  // on the first track
    bool looped_later = false;    // a looped clip starting in a quiet stretch
    bool muted_second = false;
    // The instrument does not say that only its render reads its parameters.
    bool settings_declined = false;
    // The lanes let the track's quiet pieces be passed over at once.
    bool runs = true;
};

DawEngine quiet_run_song(const QuietRunSong& song, bool runs, std::optional<std::uint64_t> rest = std::nullopt) {
    DawEngine e = serial_engine(kSkipRate);
    e.project.tempo_bpm = 120.0;
    e.schedule.quiet_runs = runs;
    // Two seconds a beat pair: the skip sets in some 6 beats after a ping.
    const std::vector<std::vector<Note>> parts = {
        {make_note(0.0, 0.5, 60, 0.9f), make_note(14.0, 0.5, 64, 0.8f), make_note(14.25, 0.25, 67, 0.6f),
         make_note(33.0, 0.5, 62, 0.9f), make_note(40.0, 1.0, 72, 0.7f)},
        {make_note(1.0, 1.0, 55, 0.5f), make_note(26.0, 0.25, 62, 0.9f)},
    };
    for (std::size_t p = 0; p < parts.size(); ++p) {
        auto probe = std::make_unique<SkipProbeInstrument>(skip_ping_sampler(), false);
        probe->settings_forwarded = !song.settings_declined;
        probe->rest = rest;
        Track t = track_new("pings", false, 0, std::move(probe));
        t.clips.push_back(midi_clip(0.0, 38.0, parts[p]));
        // A note past the clip's end never sounds; a later clip starts on its own.
        t.clips.back().notes.push_back(make_note(39.0, 0.5, 50, 0.9f));
        t.clips.push_back(midi_clip(38.0, 8.0, {make_note(4.0, 0.5, 58, 0.8f)}));
        if (p == 0) {
            t.auto_lanes = song.lanes;
            if (song.looped_later) {
                Clip c = midi_clip(20.0, 6.0, {make_note(0.5, 0.25, 65, 0.8f)});
                c.loop_len = 2.0;
                t.clips.push_back(std::move(c));
            }
        }
        if (p == 1) t.muted = song.muted_second;
        std::optional<FxSlot> slot = fx_slot_new("Compressor", kSkipRate);
        EXPECT_TRUE(slot);
        if (slot) t.effects.push_back(std::move(*slot));
        e.project.tracks.push_back(std::move(t));
    }
    return e;
}

AutoLane quiet_run_lane(const char* param, std::vector<AutoPoint> points) {
    AutoLane lane;
    lane.param = param;
    lane.points = std::move(points);
    return lane;
}

TEST(SilentTracks, QuietRunsAtOnceAreThePiecesOneByOne) {
    const std::vector<AutoPoint> sweep = {{0.0, 0.2f}, {10.0, 0.9f}, {21.0, 0.1f}, {30.0, 0.7f}, {46.0, 0.3f}};
    const std::vector<QuietRunSong> songs = {
        {"plain", {}},
        {"fader and pan lanes", {quiet_run_lane("vol", sweep), quiet_run_lane("pan", {{5.0, -0.8f}, {36.0, 0.9f}})}},
        {"an effect lane", {quiet_run_lane("fx0.0", sweep)}, false, false, false, false},
        {"a looped clip in the quiet", {}, true},
        {"a muted track", {}, false, true},
        // A module's pitch and filter slides: lanes of the sampler's own
        // settings, which only its render reads.
        {"the instrument's lanes",
         {quiet_run_lane("bend", sweep), quiet_run_lane("cutoff", {{2.0, 0.9f}, {30.0, 0.2f}}),
          quiet_run_lane("vol", sweep), quiet_run_lane("tune", {{15.0, 0.5f}, {15.5, 0.6f}, {34.0, 0.4f}})}},
        {"the instrument's lanes, said to be read by more than render",
         {quiet_run_lane("bend", sweep), quiet_run_lane("cutoff", {{2.0, 0.9f}, {30.0, 0.2f}})},
         false,
         false,
         true,
         false},
    };
    // The sampler saying that it rests for good, saying that it rests up
    // to a frame inside a piece or at a piece's end, and saying nothing.
    const std::optional<std::uint64_t> rests[] = {std::nullopt, std::numeric_limits<std::uint64_t>::max(), 1000,
                                                  64 * 40};
    struct Run {
        const QuietRunSong* song;
        std::optional<std::uint64_t> rest;
    };
    std::vector<Run> runs;
    for (const QuietRunSong& song : songs)
        for (const std::optional<std::uint64_t> rest : rests) runs.push_back({&song, rest});
    for (const auto& [song_of_run, rest] : runs) {
        const QuietRunSong& song = *song_of_run;
        SCOPED_TRACE(song.name);
        SCOPED_TRACE(rest ? std::to_string(*rest) : "no rest");
        DawEngine at_once = quiet_run_song(song, true, rest);
        DawEngine one_by_one = quiet_run_song(song, false, rest);
        // The sound, and after every chunk the tracks' meters, faders and
        // compressor envelopes (a chunk may end inside a quiet run).
        auto render = [](DawEngine& e) { return sound_and_track_state(e, 46.0); };
        const auto [a, a_state] = render(at_once);
        const auto [b, b_state] = render(one_by_one);
        ASSERT_FALSE(a.empty());
        EXPECT_TRUE(skip_same_bits(a, b));
        EXPECT_TRUE(skip_same_bits(a_state, b_state));
        for (std::size_t t = 0; t < at_once.project.tracks.size(); ++t) {
            const Track& ta = at_once.project.tracks[t];
            const Track& tb = one_by_one.project.tracks[t];
            EXPECT_EQ(std::bit_cast<std::uint32_t>(ta.meter[0]), std::bit_cast<std::uint32_t>(tb.meter[0]));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(ta.meter[1]), std::bit_cast<std::uint32_t>(tb.meter[1]));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(ta.level), std::bit_cast<std::uint32_t>(tb.level));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(ta.pan), std::bit_cast<std::uint32_t>(tb.pan));
            EXPECT_EQ(static_cast<SkipProbeInstrument&>(*ta.instrument).renders,
                      static_cast<SkipProbeInstrument&>(*tb.instrument).renders);
            // The runs set an instrument's lanes once each, where the
            // instrument allows it; piece by piece they are set every piece.
            const int sets_at_once = static_cast<SkipProbeInstrument&>(*ta.instrument).sets;
            const int sets_one_by_one = static_cast<SkipProbeInstrument&>(*tb.instrument).sets;
            if (t == 0 && std::string(song.name) == "the instrument's lanes") {
                EXPECT_LT(sets_at_once, sets_one_by_one / 4);
            } else {
                EXPECT_EQ(sets_at_once, sets_one_by_one);
            }
            EXPECT_EQ(std::bit_cast<std::uint32_t>(dynamic_cast<Compressor&>(*ta.effects[0].effect).envelope()),
                      std::bit_cast<std::uint32_t>(dynamic_cast<Compressor&>(*tb.effects[0].effect).envelope()));
            // Piece by piece every quiet piece skips its frames; the runs
            // leave that out where the sampler rests for good.
            const int skips_at_once = static_cast<SkipProbeInstrument&>(*ta.instrument).skips;
            const int skips_one_by_one = static_cast<SkipProbeInstrument&>(*tb.instrument).skips;
            if (!rest) {
                EXPECT_EQ(skips_at_once, skips_one_by_one);
            } else if (*rest == std::numeric_limits<std::uint64_t>::max() && song.runs && !song.muted_second) {
                EXPECT_LT(skips_at_once, skips_one_by_one / 4);
            }
        }
    }
}

// Pieces of 64 frames at 120 BPM from beat 0, as an offline chunk lays them out.
std::vector<BlockContext> quiet_run_pieces(std::size_t count, const std::vector<Route>* routes,
                                           const std::vector<std::uint8_t>* audible,
                                           const std::vector<std::vector<std::vector<std::uint32_t>>>* orders) {
    std::vector<BlockContext> pieces;
    double at = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        BlockContext c;
        c.routes = routes;
        c.audible = audible;
        c.bpm = 120.0;
        c.bps = 2.0 / kSkipRate;
        c.bps_project = c.bps;
        c.spb_project = 0.5;
        c.frames = 64;
        c.samples = 128;
        c.start = c.clock_start = at;
        c.end = c.clock_end = at + 64.0 * c.bps;
        at = c.end;
        c.sample_clock = 64 * k;
        c.track_count = 1;
        c.arrangement_plays = true;
        c.note_order = orders;
        pieces.push_back(c);
    }
    return pieces;
}

// The pieces passed over at once are exactly those render_track skips as
// quiet one by one before the first that it must render: where a note
// starts, an audio or looped clip begins, or something is due or routed in.
TEST(SilentTracks, QuietRunEndsWhereTheTrackMustRender) {
    struct Case {
        const char* name;
        std::vector<Clip> clips;
        bool pending_off = false;
        bool routed_in = false;
        bool heard = true;
        std::uint32_t quiet = kQuietSkipFrames;
        // Where the run must stop although render_track would still skip
        // (what it cannot tell at once): the piece of this beat.
        std::optional<double> stop_by = std::nullopt;
    };
    Clip looped = midi_clip(0.7, 4.0, {make_note(0.1, 0.25, 60, 0.8f)});
    looped.loop_len = 1.0;
    Clip audio = clip_new("a", 0.9, 2.0);
    std::vector<float> tone(2000, 0.25f);
    audio.audio = AudioClipContent{audio_source_new("tone", "mem:tone", 48000, std::move(tone)), 0.0, 1.0f, 0.0f, 0.0f};
    const std::vector<Case> cases = {
        {"a note at beat 1", {midi_clip(0.0, 4.0, {make_note(1.0, 0.5)})}},
        {"notes before the first piece and after", {midi_clip(-2.0, 8.0, {make_note(0.5, 0.5), make_note(2.6, 0.5)})}},
        {"the earlier of two clips",
         {midi_clip(0.5, 4.0, {make_note(1.2, 0.5)}), midi_clip(0.0, 4.0, {make_note(0.3, 1.0)})}},
        {"a note past its clip's end", {midi_clip(0.0, 0.5, {make_note(0.75, 0.5)})}},
        {"a clip over before the first piece", {midi_clip(-3.0, 2.0, {make_note(0.0, 0.5)})}},
        {"a looped clip", {looped}, false, false, true, kQuietSkipFrames, 0.7},
        {"an audio clip", {audio}, false, false, true, kQuietSkipFrames, 0.9},
        {"no clips", {}},
        {"a note-off due", {}, true},
        {"a route in", {}, false, true, true, kQuietSkipFrames, 0.0},
        {"not heard", {}, false, false, false},
        {"not yet quiet for long", {}, false, false, true, kQuietSkipFrames - 1},
    };
    constexpr std::size_t kPieces = 1200;  // 3.2 beats
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Route> routes;
        if (c.routed_in) routes.push_back(Route{RouteKind::Send, 1, 0, 0.5f, {}});
        const std::vector<std::uint8_t> audible = {static_cast<std::uint8_t>(c.heard ? 1 : 0), 1};
        std::vector<std::vector<std::vector<std::uint32_t>>> orders(1);
        for (const Clip& clip : c.clips) orders[0].push_back(note_start_order(clip.notes));
        const std::vector<BlockContext> pieces = quiet_run_pieces(kPieces, &routes, &audible, &orders);
        auto make = [&] {
            Track t = track_new("t", false, 0, std::make_unique<SkipProbeInstrument>(skip_ping_sampler(), false));
            t.clips = c.clips;
            t.meter = {0.5f, 0.25f};
            if (c.pending_off) t.pending_offs.push_back({60, 1u << 30});
            return t;
        };
        Track at_once = make(), one_by_one = make();
        const std::size_t passed = pass_quiet_pieces(at_once, 0, pieces, c.quiet);
        // The reference: the leading pieces render_track skips as quiet.
        const std::vector<std::vector<float>> buffers(2);
        const std::vector<float> peaks(2, 0.0f);
        std::size_t skipped = 0;
        for (; skipped < pieces.size(); ++skipped) {
            const TrackBlock r =
                render_track(one_by_one, 0, pieces[skipped], std::nullopt, buffers, peaks, c.quiet);
            const bool quiet_skip = r.silent && r.quiet_frames == c.quiet && c.heard &&
                                    static_cast<SkipProbeInstrument&>(*one_by_one.instrument).renders == 0;
            if (!quiet_skip) break;
            ASSERT_TRUE(one_by_one.pending_offs.empty());
        }
        if (c.stop_by) {
            EXPECT_LE(passed, skipped);
            ASSERT_LT(passed, pieces.size());
            EXPECT_LE(pieces[passed].start, *c.stop_by);
            EXPECT_LT(*c.stop_by, pieces[passed].end);
        } else {
            EXPECT_EQ(passed, skipped);
        }
        if (skipped > 0 && skipped < pieces.size()) {
            EXPECT_GT(skipped, 100u);
        }
        // The meters fell as they did piece by piece.
        Track meters = make();
        for (std::size_t k = 0; k < passed; ++k)
            render_track(meters, 0, pieces[k], std::nullopt, buffers, peaks, c.quiet);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(at_once.meter[0]), std::bit_cast<std::uint32_t>(meters.meter[0]));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(at_once.meter[1]), std::bit_cast<std::uint32_t>(meters.meter[1]));
        EXPECT_EQ(static_cast<SkipProbeInstrument&>(*at_once.instrument).renders, 0);
    }
}

// The same for a track not yet quiet for long: the pieces passed over at
// once are exactly the silent pieces render_track makes one by one (the
// instrument idle, every effect passing the silence), with the same
// effect envelopes, meters and quiet count.
TEST(SilentTracks, SilentRunEndsWhereTheTrackMustRender) {
    struct Case {
        const char* name;
        std::vector<const char*> chain;
        std::vector<Clip> clips;
        std::uint32_t quiet = 0;
        std::optional<std::uint64_t> off_due = std::nullopt;
        bool playing = false;    // a note sounding on the sampler
        bool broken = false;     // the compressor's envelope not a number
        bool bypass_delay = false;
    };
    const std::vector<Case> cases = {
        {"a note at beat 1", {"Compressor"}, {midi_clip(0.0, 4.0, {make_note(1.0, 0.5)})}},
        {"no effects, nothing coming", {}, {}},
        {"until the quiet skip takes over", {"Compressor"}, {}, kQuietSkipFrames - 64 * 300},
        {"a note-off due", {"Compressor"}, {}, 0, 64 * 500 + 10},
        {"a bypassed delay", {"Compressor", "Delay"}, {}, 0, std::nullopt, false, false, true},
        {"a delay that rings", {"Compressor", "Delay"}, {}},
        {"a voice sounding", {"Compressor"}, {}, 0, std::nullopt, true},
        {"an envelope not a number", {"Compressor"}, {}, 0, std::nullopt, false, true},
    };
    constexpr std::size_t kPieces = 1200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Route> routes;
        const std::vector<std::uint8_t> audible = {1};
        std::vector<std::vector<std::vector<std::uint32_t>>> orders(1);
        for (const Clip& clip : c.clips) orders[0].push_back(note_start_order(clip.notes));
        const std::vector<BlockContext> pieces = quiet_run_pieces(kPieces, &routes, &audible, &orders);
        auto make = [&] {
            auto sampler = skip_ping_sampler();
            std::vector<float> block(128, 0.0f);
            sampler->render(block);  // makes its zone chains: idle from here on
            if (c.playing) sampler->note_on(60, 0.8f);
            Track t = track_new("t", false, 0, std::make_unique<SkipProbeInstrument>(std::move(sampler), false));
            t.clips = c.clips;
            t.meter = {0.5f, 0.25f};
            if (c.off_due) t.pending_offs.push_back({60, *c.off_due});
            for (const char* name : c.chain) {
                std::optional<FxSlot> slot = fx_slot_new(name, kSkipRate);
                EXPECT_TRUE(slot) << name;
                if (!slot) continue;
                slot->bypass = c.bypass_delay && std::string(name) == "Delay";
                std::vector<float> loud = skip_burst(300, 0.9f);
                if (std::string(name) == "Compressor") {
                    if (c.broken) loud = {INFINITY, INFINITY};
                    slot->effect->process(loud);
                }
                t.effects.push_back(std::move(*slot));
            }
            return t;
        };
        Track at_once = make(), one_by_one = make();
        std::uint32_t quiet = c.quiet;
        const std::size_t passed = pass_silent_pieces(at_once, 0, pieces, quiet);
        const std::vector<std::vector<float>> buffers(1);
        const std::vector<float> peaks(1, 0.0f);
        std::uint32_t q = c.quiet;
        std::size_t silent = 0;
        for (; silent < pieces.size() && silent < passed + 1; ++silent) {
            const int renders = static_cast<SkipProbeInstrument&>(*one_by_one.instrument).renders;
            const std::size_t offs = one_by_one.pending_offs.size();
            const TrackBlock r = render_track(one_by_one, 0, pieces[silent], std::nullopt, buffers, peaks, q);
            const bool silent_piece = r.silent && r.quiet_frames == q + 64 && offs == one_by_one.pending_offs.size() &&
                                      renders == static_cast<SkipProbeInstrument&>(*one_by_one.instrument).renders;
            if (!silent_piece) break;
            q = r.quiet_frames;
        }
        EXPECT_EQ(passed, silent);
        // The state after the run is the state after as many pieces one by one.
        Track again = make();
        std::uint32_t q2 = c.quiet;
        for (std::size_t k = 0; k < passed; ++k)
            q2 = render_track(again, 0, pieces[k], std::nullopt, buffers, peaks, q2).quiet_frames;
        EXPECT_EQ(quiet, q2);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(at_once.meter[0]), std::bit_cast<std::uint32_t>(again.meter[0]));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(at_once.meter[1]), std::bit_cast<std::uint32_t>(again.meter[1]));
        for (std::size_t k = 0; k < at_once.effects.size(); ++k) {
            if (auto* comp = dynamic_cast<Compressor*>(at_once.effects[k].effect.get())) {
                EXPECT_EQ(std::bit_cast<std::uint32_t>(comp->envelope()),
                          std::bit_cast<std::uint32_t>(dynamic_cast<Compressor&>(*again.effects[k].effect).envelope()));
            }
        }
        const bool none = c.playing || c.broken || (!c.bypass_delay && c.chain.size() > 1);
        if (none) {
            EXPECT_EQ(passed, 0u);
        } else {
            EXPECT_GT(passed, 100u);
        }
    }
}

// An instrument at rest gets no calls in a run for the pieces that end
// inside its rest, and every call from the first piece that reaches past
// it; the run stops where it stopped with the calls, and leaves the same
// meters, quiet count and effect envelopes.
TEST(SilentTracks, RunsLeaveOutTheCallsOfAnInstrumentAtRestAndNoMore) {
    struct Case {
        const char* name;
        std::optional<std::uint64_t> rest;
        std::optional<double> note_at = std::nullopt;  // beat
    };
    const std::vector<Case> cases = {
        {"says nothing", std::nullopt},
        {"no rest", 0},
        {"rests into a piece", 1000},
        {"rests to a piece's end", 64 * 40},
        {"rests for good", std::numeric_limits<std::uint64_t>::max()},
        // The note's piece starts at frame 29,952; the run ends before it.
        {"a note's piece starting at the frame the rest names", 29952, 1.25},
        {"a note's piece starting a frame after the rest", 29951, 1.25},
        {"a note past the rest", 5000, 1.25},
    };
    constexpr std::size_t kPieces = 1200;
    for (const bool quiet_run : {true, false}) {
        SCOPED_TRACE(quiet_run ? "quiet for long" : "silent");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const std::vector<Route> routes;
            const std::vector<std::uint8_t> audible = {1};
            std::vector<Clip> clips;
            if (c.note_at) clips.push_back(midi_clip(0.0, 4.0, {make_note(*c.note_at, 0.5)}));
            std::vector<std::vector<std::vector<std::uint32_t>>> orders(1);
            for (const Clip& clip : clips) orders[0].push_back(note_start_order(clip.notes));
            const std::vector<BlockContext> pieces = quiet_run_pieces(kPieces, &routes, &audible, &orders);
            auto make = [&](std::optional<std::uint64_t> rest) {
                Track t = resting_ping_track(rest, 0.5f, 0.25f);
                t.clips = clips;
                std::optional<FxSlot> slot = fx_slot_new("Compressor", kSkipRate);
                EXPECT_TRUE(slot);
                std::vector<float> loud = skip_burst(300, 0.9f);
                slot->effect->process(loud);
                t.effects.push_back(std::move(*slot));
                return t;
            };
            auto run = [&](Track& t, std::uint32_t& quiet) {
                return quiet_run ? pass_quiet_pieces(t, 0, pieces, quiet) : pass_silent_pieces(t, 0, pieces, quiet);
            };
            const std::uint32_t from = quiet_run ? kQuietSkipFrames : 0;
            Track rested = make(c.rest), called = make(std::nullopt);
            std::uint32_t quiet_rested = from, quiet_called = from;
            const std::size_t passed = run(rested, quiet_rested);
            EXPECT_EQ(passed, run(called, quiet_called));
            // Up to the piece of the note (beats of 24,000 frames), or all of them.
            EXPECT_EQ(passed, c.note_at ? static_cast<std::size_t>(std::floor(*c.note_at * 24000.0 / 64.0)) : kPieces);
            if (c.note_at) {
                ASSERT_EQ(pieces[passed].sample_clock, 29952u);
            }
            EXPECT_EQ(quiet_rested, quiet_called);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(rested.meter[0]), std::bit_cast<std::uint32_t>(called.meter[0]));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(rested.meter[1]), std::bit_cast<std::uint32_t>(called.meter[1]));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(dynamic_cast<Compressor&>(*rested.effects[0].effect).envelope()),
                      std::bit_cast<std::uint32_t>(dynamic_cast<Compressor&>(*called.effects[0].effect).envelope()));
            // The pieces from the first that does not end inside the rest on.
            const std::uint64_t resting = c.rest.value_or(0);
            const std::size_t with_calls = passed - static_cast<std::size_t>(std::min<std::uint64_t>(passed, resting / 64));
            const auto& probe = static_cast<SkipProbeInstrument&>(*rested.instrument);
            if (quiet_run) {
                EXPECT_EQ(probe.skips, static_cast<int>(with_calls));
                EXPECT_EQ(probe.hints, static_cast<int>(with_calls));
            } else {
                // The head piece's idle is asked before the run.
                EXPECT_EQ(probe.tempos, static_cast<int>(with_calls));
                EXPECT_EQ(probe.idles, static_cast<int>(with_calls) + 1);
            }
        }
    }
}

// The meters' fall over a run is the fall piece by piece, also where a
// meter reaches its floor (+0 where subnormals are flushed, the least
// subnormal where they are kept) and the fall stops moving it: meters far
// from it, near it, at it on one side only, subnormal, -0, not a number
// and infinite, over quiet runs and silent ones, with subnormals flushed
// and kept.
TEST(SilentTracks, RunsFallTheMetersAsThePiecesOneByOne) {
    const float starts[][2] = {{0.5f, 0.25f}, {1e-36f, 3e-38f}, {0.0f, 1e-40f},   {1e-30f, 0.0f}, {0.0f, 1e-30f},
                               {0.0f, 0.0f},  {-0.0f, 2e-45f},  {NAN, 0.0f},      {INFINITY, 1.0f}};
    constexpr std::size_t kPieces = 5000;
    const std::vector<Route> routes;
    const std::vector<std::uint8_t> audible = {1};
    const std::vector<std::vector<std::vector<std::uint32_t>>> orders(1);
    const std::vector<BlockContext> pieces = quiet_run_pieces(kPieces, &routes, &audible, &orders);
    ASSERT_TRUE(pieces_in_step(pieces));
    const std::vector<std::vector<float>> buffers(1);
    const std::vector<float> peaks(1, 0.0f);
    struct KeptCsr {
        unsigned csr = _mm_getcsr();
        ~KeptCsr() { _mm_setcsr(csr); }
    } kept;
    for (unsigned mode : {kept.csr & ~0x8040u, kept.csr | 0x8040u}) {
        _mm_setcsr(mode);
        SCOPED_TRACE(mode);
        for (const bool quiet_run : {true, false}) {
            SCOPED_TRACE(quiet_run ? "quiet for long" : "silent");
            for (const auto& m : starts) {
                SCOPED_TRACE(::testing::Message() << m[0] << " " << m[1]);
                auto make = [&] {
                    return resting_ping_track(std::numeric_limits<std::uint64_t>::max(), m[0], m[1]);
                };
                const std::uint32_t from = quiet_run ? kQuietSkipFrames : 0;
                Track one_by_one = make();
                std::uint32_t q = from;
                const std::size_t want = quiet_run ? kPieces : kQuietSkipFrames / 64;
                for (std::size_t k = 0; k < want; ++k)
                    q = render_track(one_by_one, 0, pieces[k], std::nullopt, buffers, peaks, q).quiet_frames;
                // Walked piece by piece, and found by the pieces' steps.
                for (const bool in_step : {false, true}) {
                    SCOPED_TRACE(in_step ? "in step" : "walked");
                    Track at_once = make();
                    std::uint32_t quiet = from;
                    const std::size_t passed = quiet_run ? pass_quiet_pieces(at_once, 0, pieces, quiet, in_step)
                                                         : pass_silent_pieces(at_once, 0, pieces, quiet, in_step);
                    EXPECT_EQ(passed, want);
                    EXPECT_EQ(quiet, q);
                    EXPECT_EQ(std::bit_cast<std::uint32_t>(at_once.meter[0]),
                              std::bit_cast<std::uint32_t>(one_by_one.meter[0]));
                    EXPECT_EQ(std::bit_cast<std::uint32_t>(at_once.meter[1]),
                              std::bit_cast<std::uint32_t>(one_by_one.meter[1]));
                }
            }
        }
    }
}

// A run follows its head only over pieces whose lists and flags it can
// answer for: one piece of a run given another list of heard tracks
// (hearing the track, or not), a launch, another routes list of the same
// routes, other note orders or the arrangement stopped; the run passes the
// piece, or stops at it, as it did piece by piece, and leaves the meters
// and quiet count of as many pieces rendered one by one.
TEST(SilentTracks, RunsFollowTheHeadOnlyWhereItsListsHold) {
    enum class Change { None, HeardByAnotherList, NotHeardByAnotherList, Launching, OtherRoutes, OtherOrders, Stopped };
    struct Case {
        const char* name;
        Change change;
        bool passes;  // the changed piece is passed as the others
    };
    const std::vector<Case> cases = {
        {"the head's lists throughout", Change::None, true},
        {"another list that hears the track", Change::HeardByAnotherList, true},
        {"another list that does not hear it", Change::NotHeardByAnotherList, false},
        {"a launch", Change::Launching, false},
        {"another routes list", Change::OtherRoutes, false},
        {"other note orders", Change::OtherOrders, false},
        {"the arrangement stopped", Change::Stopped, false},
    };
    constexpr std::size_t kPieces = 900, kChanged = 300;
    const std::vector<Route> routes, other_routes;
    const std::vector<std::uint8_t> audible = {1}, other_heard = {1}, other_unheard = {0};
    const std::vector<std::vector<std::vector<std::uint32_t>>> orders(1), other_orders(1);
    const std::vector<std::vector<float>> buffers(1);
    const std::vector<float> peaks(1, 0.0f);
    for (const bool quiet_run : {true, false}) {
        SCOPED_TRACE(quiet_run ? "quiet for long" : "silent");
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            std::vector<BlockContext> pieces = quiet_run_pieces(kPieces, &routes, &audible, &orders);
            BlockContext& x = pieces[kChanged];
            switch (c.change) {
                case Change::None: break;
                case Change::HeardByAnotherList: x.audible = &other_heard; break;
                case Change::NotHeardByAnotherList: x.audible = &other_unheard; break;
                case Change::Launching: x.launching = true; break;
                case Change::OtherRoutes: x.routes = &other_routes; break;
                case Change::OtherOrders: x.note_order = &other_orders; break;
                case Change::Stopped: x.arrangement_plays = false; break;
            }
            auto make = [&] {
                Track t = resting_ping_track(std::numeric_limits<std::uint64_t>::max(), 0.5f, 0.25f);
                std::optional<FxSlot> slot = fx_slot_new("Compressor", kSkipRate);
                EXPECT_TRUE(slot);
                std::vector<float> loud = skip_burst(300, 0.9f);
                slot->effect->process(loud);
                t.effects.push_back(std::move(*slot));
                return t;
            };
            const std::uint32_t from = quiet_run ? kQuietSkipFrames : 0;
            Track at_once = make(), one_by_one = make();
            std::uint32_t quiet = from;
            // Only pieces of one lists are in step.
            const bool in_step = pieces_in_step(pieces);
            EXPECT_EQ(in_step, c.change == Change::None);
            const std::size_t passed = quiet_run ? pass_quiet_pieces(at_once, 0, pieces, quiet, in_step)
                                                 : pass_silent_pieces(at_once, 0, pieces, quiet, in_step);
            EXPECT_EQ(passed, c.passes ? kPieces : kChanged);
            std::uint32_t q = from;
            for (std::size_t k = 0; k < passed; ++k)
                q = render_track(one_by_one, 0, pieces[k], std::nullopt, buffers, peaks, q).quiet_frames;
            EXPECT_EQ(quiet, q);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(at_once.meter[0]), std::bit_cast<std::uint32_t>(one_by_one.meter[0]));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(at_once.meter[1]), std::bit_cast<std::uint32_t>(one_by_one.meter[1]));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(dynamic_cast<Compressor&>(*at_once.effects[0].effect).envelope()),
                      std::bit_cast<std::uint32_t>(dynamic_cast<Compressor&>(*one_by_one.effects[0].effect).envelope()));
        }
    }
}

// Pieces are in step as an offline chunk lays them out, and not where one
// of them breaks step: other lists, a launch, a sample clock that skips or
// repeats a frame, beats that fall back, are not numbers or are infinite,
// an end before its start, a piece of no frames. Beats that stand still,
// no piece and one piece are in step.
TEST(SilentTracks, PiecesInStepAreAChunksLayout) {
    enum class Break { None, OtherHeard, Launch, ClockSkips, ClockRepeats, StartFallsBack, EndFallsBack, NanStart,
                       InfiniteEnd, EndBeforeStart, SameBeats, NoFrames };
    struct Case {
        const char* name;
        Break at;
        bool in_step;
    };
    const std::vector<Case> cases = {
        {"a chunk's layout", Break::None, true},
        {"another list of heard tracks", Break::OtherHeard, false},
        {"a launch", Break::Launch, false},
        {"a clock that skips a frame", Break::ClockSkips, false},
        {"a clock that repeats a frame", Break::ClockRepeats, false},
        {"a start that falls back", Break::StartFallsBack, false},
        {"an end that falls back", Break::EndFallsBack, false},
        {"a start not a number", Break::NanStart, false},
        {"an infinite end", Break::InfiniteEnd, false},
        {"an end before its start", Break::EndBeforeStart, false},
        // A piece of no beats (a tempo of zero) still never falls back.
        {"beats that stand still", Break::SameBeats, true},
        // A run's rest may end exactly before a piece of no frames, which
        // then takes its calls.
        {"a piece of no frames", Break::NoFrames, false},
    };
    const std::vector<Route> routes;
    const std::vector<std::uint8_t> audible = {1}, other = {1};
    const std::vector<std::vector<std::vector<std::uint32_t>>> orders(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BlockContext> pieces = quiet_run_pieces(40, &routes, &audible, &orders);
        for (std::size_t at : {std::size_t{0}, std::size_t{17}, std::size_t{39}}) {
            SCOPED_TRACE(at);
            std::vector<BlockContext> p = pieces;
            BlockContext& x = p[at];
            switch (c.at) {
                case Break::None: break;
                case Break::OtherHeard: x.audible = &other; break;
                case Break::Launch: x.launching = true; break;
                case Break::ClockSkips: x.sample_clock += 1; break;
                case Break::ClockRepeats: x.sample_clock -= 1; break;
                case Break::StartFallsBack: x.start = at > 0 ? p[at - 1].start - 0.001 : -1e300; break;
                case Break::EndFallsBack: x.end = at > 0 ? p[at - 1].end - 0.001 : x.start - 1.0; break;
                case Break::NanStart: x.start = NAN; break;
                case Break::InfiniteEnd: x.end = INFINITY; break;
                case Break::EndBeforeStart: x.end = x.start - 1e-9; break;
                case Break::SameBeats:
                    for (BlockContext& y : p) y.start = y.end = 3.0;
                    break;
                case Break::NoFrames:
                    x.frames = 0;
                    for (std::size_t k = at + 1; k < p.size(); ++k) p[k].sample_clock -= 64;
                    x.end = x.start;
                    break;
            }
            // A first piece's start that lies far back falls back from no
            // piece before it.
            const bool want = c.in_step || (at == 0 && c.at == Break::StartFallsBack);
            EXPECT_EQ(pieces_in_step(p), want);
        }
    }
    EXPECT_TRUE(pieces_in_step({}));
    EXPECT_TRUE(pieces_in_step(std::span<const BlockContext>(quiet_run_pieces(1, &routes, &audible, &orders))));
}

// Long songs rendered with the runs and piece by piece: a track quiet for
// long enough that its meters reach their floor, then silent pieces, then
// sound again; a note that starts inside a run the sampler rests over; the
// fader's and the sampler's lanes with points inside pieces and on their
// edges, flat stretches the sampler is not told again and ramps: the same
// bits, and after every chunk the same meters, faders, envelopes and
// sampler settings.
TEST(SilentTracks, LongRunsAreThePiecesOneByOne) {
    // A piece is 64 / 24,000 of a beat at 120 BPM: 20.0013 lies inside
    // one, 30.0 on an edge.
    const std::vector<AutoPoint> fader = {{0.0, 0.8f}, {20.0013, 0.8f}, {20.5, 0.3f}, {30.0, 0.3f}, {55.0, 1.0f}};
    const std::vector<AutoPoint> bend = {{0.0, 0.5f}, {30.0, 0.5f}, {30.0, 0.7f}, {41.00071, 0.2f}, {70.0, 0.2f}};
    struct Case {
        const char* name;
        std::vector<AutoLane> lanes;
        std::optional<std::uint64_t> rest;
    };
    const std::vector<Case> cases = {
        {"no lanes, no rest", {}, std::nullopt},
        {"no lanes, resting for good", {}, std::numeric_limits<std::uint64_t>::max()},
        {"lanes, resting for good",
         {quiet_run_lane("vol", fader), quiet_run_lane("bend", bend), quiet_run_lane("pan", {{10.0, -0.4f}})},
         std::numeric_limits<std::uint64_t>::max()},
        {"lanes, resting to a frame inside a piece", {quiet_run_lane("vol", fader), quiet_run_lane("bend", bend)},
         1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto song = [&](bool runs) {
            DawEngine e = serial_engine(kSkipRate);
            e.project.tempo_bpm = 120.0;
            e.schedule.quiet_runs = runs;
            // Quiet from beat 1 to 62 (the meters reach their floor), a note
            // at 62.0007 inside a run, silence, and sound again at 66.
            const std::vector<std::vector<Note>> parts = {
                {make_note(0.0, 0.5, 60, 0.9f), make_note(62.0007, 0.5, 64, 0.8f), make_note(66.0, 0.25, 67, 0.6f)},
                {make_note(0.5, 0.25, 55, 0.5f), make_note(63.0, 1.0, 62, 0.9f)},
            };
            for (std::size_t p = 0; p < parts.size(); ++p) {
                auto probe = std::make_unique<SkipProbeInstrument>(skip_ping_sampler(), false);
                probe->rest = c.rest;
                Track t = track_new("pings", false, 0, std::move(probe));
                t.clips.push_back(midi_clip(0.0, 70.0, parts[p]));
                if (p == 0) t.auto_lanes = c.lanes;
                std::optional<FxSlot> slot = fx_slot_new("Compressor", kSkipRate);
                EXPECT_TRUE(slot);
                if (slot) t.effects.push_back(std::move(*slot));
                e.project.tracks.push_back(std::move(t));
            }
            return sound_and_track_state(e, 70.0);
        };
        const auto [a, a_state] = song(true);
        const auto [b, b_state] = song(false);
        ASSERT_FALSE(a.empty());
        EXPECT_TRUE(skip_same_bits(a, b));
        EXPECT_TRUE(skip_same_bits(a_state, b_state));
        // Sound at the start and from beat 66 (33 s) on.
        float early = 0.0f, late = 0.0f;
        for (std::size_t k = 0; k < 48000; ++k) early = std::max(early, std::fabs(a[k]));
        for (std::size_t k = 33 * 96000; k < 34 * 96000 && k < a.size(); ++k) late = std::max(late, std::fabs(a[k]));
        EXPECT_GT(early, 0.01f);
        EXPECT_GT(late, 0.01f);
    }
}

// A track muted between chunks is left out of the mix from its next
// planned chunk on; whoever reads the track's own output over a chunk then
// reads silence, not the buffer's earlier chunk.
TEST(SilentTracks, ChunkOutputOfASilentTrackIsSilence) {
    DawEngine e = serial_engine(kSkipRate);
    e.project.tempo_bpm = 120.0;
    Track t = test::dc_track();
    t.clips.push_back(midi_clip(0.0, 8.0, {make_note(0.0, 8.0, 60, 0.25f)}));
    e.project.tracks.push_back(std::move(t));
    std::size_t chunk = 0;
    std::vector<float> seen;
    bool loud_before = false;
    const SpanEnd end = render_span_to(e, 0.0, 8.0, 0.0, nullptr, nullptr, 0, 0, [&](std::span<const float>) {
        const std::vector<float>& out = e.schedule.span_out.at(0);
        if (chunk == 0) {
            loud_before = !out.empty() && out[0] != 0.0f;
            // The next chunk is already planned; the one after is the first muted.
            e.project.tracks[0].muted = true;
        }
        if (chunk == 2) seen = out;
        ++chunk;
        return true;
    });
    EXPECT_EQ(end, SpanEnd::Done);
    EXPECT_TRUE(loud_before);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](float x) { return x == 0.0f; }));
}

// Passing silence over is processing it: the same envelope to the bit,
// then the same gains on the next sound, for every length of silence.
TEST(SilentTracks, CompressorPassesSilenceAsItProcessesIt) {
    for (std::size_t silent : {1u, 64u, 640u, 48000u, 1200000u}) {
        SCOPED_TRACE(silent);
        Compressor run(kSkipRate), passed(kSkipRate);
        for (Compressor* c : {&run, &passed}) {
            c->set_param("release", 0.05f);
            std::vector<float> loud = skip_burst(2000, 0.9f);
            c->process(loud);
        }
        std::vector<float> zeros(silent * 2, 0.0f);
        run.process(zeros);
        ASSERT_TRUE(passed.pass_silence(silent));
        EXPECT_TRUE(std::all_of(zeros.begin(), zeros.end(), [](float x) { return std::bit_cast<std::uint32_t>(x) == 0; }));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(run.envelope()), std::bit_cast<std::uint32_t>(passed.envelope()));
        std::vector<float> a = skip_burst(500, 0.7f), b = a;
        run.process(a);
        passed.process(b);
        EXPECT_TRUE(skip_same_bits(a, b));
    }
}

// A trigger that reads a level, or an envelope that is not a number,
// makes silence into something else: the compressor then refuses and
// changes nothing.
TEST(SilentTracks, CompressorRefusesWhatSilenceWouldChange) {
    Compressor c(kSkipRate);
    std::vector<float> loud = skip_burst(500, 0.9f);
    c.process(loud);
    const float env = c.envelope();
    c.trigger(1, 0.5f);
    EXPECT_FALSE(c.pass_silence(64));
    EXPECT_EQ(c.envelope(), env);
    c.trigger(1, 0.0f);
    EXPECT_TRUE(c.pass_silence(64));
    EXPECT_LT(c.envelope(), env);

    Compressor broken(kSkipRate);
    std::vector<float> wild = {INFINITY, INFINITY};
    broken.process(wild);
    ASSERT_FALSE(std::isfinite(broken.envelope()));
    EXPECT_FALSE(broken.pass_silence(64));
    EXPECT_FALSE(std::isfinite(broken.envelope()));
}

TEST(SilentTracks, SamplerIsIdleOnlyWithNothingToPlay) {
    std::unique_ptr<Sampler> s = skip_ping_sampler();
    std::vector<float> block(128, 0.0f);
    // Its zone chains are made on the first render.
    EXPECT_FALSE(s->idle());
    s->render(block);
    EXPECT_TRUE(s->idle());
    s->note_on(60, 0.8f);
    EXPECT_FALSE(s->idle());
    // The ping ends by itself: the voice is gone, and so is the sound.
    for (int k = 0; k < 200; ++k) s->render(block);
    EXPECT_TRUE(s->idle());
    // An engaged insert chain may ring after its voices.
    s->config().zones[0].fx.echo = 0.5f;
    EXPECT_FALSE(s->idle());
}

// The flags and places a chunk keeps of the pieces a run passed over, for
// runs whose places hold silence already, hold sound, or hold some of
// each, first, last or alone: every flag set, exactly the places not known
// silent zeroed, every other sample of the output left as it was.
TEST(SilentTracks, PassedPiecesAreMarkedAsOneByOne) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> zero;  // per piece of the run
        std::size_t first;               // the run's first piece in the chunk
        std::size_t last_samples;        // of the chunk's last piece
    };
    const std::vector<Case> cases = {
        {"one piece held silent", {1}, 0, 128},
        {"one piece to zero", {0}, 3, 128},
        {"all held silent", std::vector<std::uint8_t>(40, 1), 2, 128},
        {"all to zero", std::vector<std::uint8_t>(40, 0), 1, 128},
        {"the first to zero", {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 0, 128},
        {"the last to zero, a short last piece", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}, 4, 70},
        {"every other", {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}, 1, 128},
        {"apart by more than a register",
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0,
          1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0,
          1},
         0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t count = c.first + c.zero.size() + 1;  // one piece after the run
        std::vector<BlockContext> pieces = quiet_run_pieces(count, nullptr, nullptr, nullptr);
        // The run's last piece and the chunk's last one of these samples.
        for (std::size_t k : {count - 2, count - 1}) {
            pieces[k].samples = c.last_samples;
            pieces[k].frames = c.last_samples / 2;
        }
        std::vector<std::size_t> offsets;
        std::size_t samples = 0;
        for (const BlockContext& p : pieces) {
            offsets.push_back(samples);
            samples += p.samples;
        }
        std::vector<std::uint8_t> silent(count, 0), zero(count, 0);
        std::copy(c.zero.begin(), c.zero.end(), zero.begin() + static_cast<std::ptrdiff_t>(c.first));
        std::vector<float> out(samples);
        for (std::size_t k = 0; k < samples; ++k) out[k] = 0.25f + static_cast<float>(k);
        std::vector<std::uint8_t> want_silent = silent;
        std::vector<float> want_out = out;
        for (std::size_t j = c.first; j < c.first + c.zero.size(); ++j) {
            want_silent[j] = 1;
            if (!zero[j]) std::fill_n(want_out.begin() + static_cast<std::ptrdiff_t>(offsets[j]), pieces[j].samples, 0.0f);
        }
        mark_passed_pieces(silent.data() + c.first, zero.data() + c.first, out.data(), offsets.data() + c.first,
                           std::span<const BlockContext>(pieces).subspan(c.first, c.zero.size()));
        EXPECT_EQ(silent, want_silent);
        EXPECT_TRUE(skip_same_bits(out, want_out));
    }
}

// A track whose lanes would let its quiet pieces be passed over at once,
// with an effect that follows the track's keys (a comb tuned to its notes)
// or one that follows none: the chunks' pieces tell the following comb the
// keys as they change, with the runs and piece by piece alike, and the
// comb's sound follows them.
TEST(SilentTracks, KeyFollowingEffectsAreToldTheKeysInEveryChunk) {
    struct Case {
        const char* name;
        float keytrack;  // the comb's: 0 follows nothing, 0.3 its own track
        bool lanes;
    };
    const std::vector<Case> cases = {
        {"a comb following its track's keys", 0.3f, false},
        {"the same under fader lanes", 0.3f, true},
        {"a comb following nothing", 0.0f, true},
    };
    struct Heard {
        std::vector<float> sound;
        std::vector<double> spans;  // the comb's link span after every chunk
    };
    auto song = [](const Case& c, bool runs, float keytrack) {
        DawEngine e = serial_engine(kSkipRate);
        e.project.tempo_bpm = 120.0;
        e.schedule.quiet_runs = runs;
        Track t = track_new("pings", false, 0, std::make_unique<SkipProbeInstrument>(skip_ping_sampler(), false));
        t.clips.push_back(midi_clip(0.0, 24.0,
                                    {make_note(0.0, 2.0, 48, 0.9f), make_note(3.0, 1.0, 55, 0.8f),
                                     make_note(12.5, 3.0, 60, 0.9f), make_note(20.0, 1.0, 43, 0.7f)}));
        if (c.lanes) {
            t.auto_lanes = {quiet_run_lane("vol", {{0.0, 0.9f}, {18.0, 0.4f}}),
                            quiet_run_lane("pan", {{4.0, -0.3f}, {22.0, 0.5f}})};
        }
        for (const char* name : {"Compressor", "Comb"}) {
            std::optional<FxSlot> slot = fx_slot_new(name, kSkipRate);
            EXPECT_TRUE(slot) << name;
            if (slot) t.effects.push_back(std::move(*slot));
        }
        t.effects[1].effect->set_param("mix", 0.8f);
        t.effects[1].effect->set_param("feedback", 0.9f);
        t.effects[1].effect->set_param("keytrack", keytrack);
        e.project.tracks.push_back(std::move(t));
        Heard h;
        render_span_to(e, 0.0, 24.0, 0.5, nullptr, nullptr, 0, 0, [&](std::span<const float> chunk) {
            h.sound.insert(h.sound.end(), chunk.begin(), chunk.end());
            const std::optional<EffectLink> link = e.project.tracks[0].effects[1].effect->link();
            h.spans.push_back(link ? link->span_start : -1.0);
            h.spans.push_back(link ? link->span_end : -1.0);
            return true;
        });
        return h;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Heard a = song(c, true, c.keytrack);
        const Heard b = song(c, false, c.keytrack);
        ASSERT_FALSE(a.sound.empty());
        EXPECT_TRUE(skip_same_bits(a.sound, b.sound));
        EXPECT_EQ(a.spans, b.spans);
        if (c.keytrack == 0.0f) {
            EXPECT_TRUE(std::all_of(a.spans.begin(), a.spans.end(), [](double x) { return x == -1.0; }));
            continue;
        }
        // Told the keys in every chunk: each span starts where a chunk's
        // piece found the keys last changed, never left unknown.
        for (double x : a.spans) EXPECT_TRUE(std::isfinite(x)) << x;
        ASSERT_GE(a.spans.size(), 4u);
        EXPECT_GE(a.spans[a.spans.size() - 2], 20.0);
        // The comb tuned to the notes sounds unlike one left untuned.
        const Heard untuned = song(c, true, 0.0f);
        EXPECT_FALSE(skip_same_bits(a.sound, untuned.sound));
    }
}

}  // namespace
}  // namespace tovu::daw
