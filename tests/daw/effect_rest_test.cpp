// An effect's rest over silence (Effect::silence_rest): the silent runs of
// a track leave out the per-piece calls of a resting chain and hand each
// effect the frames it rested over at once. These tests hold that to the
// plain calls, piece by piece, on the effect alone and through the track's
// silent runs: the same output, envelopes and meters to the bit.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "daw/engine/render.h"
#include "daw/engine/track_render.h"
#include "daw/fx/compressor.h"
#include "daw/project/default_chains.h"
#include "daw/sampler/sampler.h"
#include "engine_fixtures.h"

namespace tovu::daw {
namespace {

constexpr float kRestRate = 48000.0f;

bool rest_same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

std::uint32_t rest_bits(float x) { return std::bit_cast<std::uint32_t>(x); }

// A tone of `frames` frames whose level swells and falls, so that the
// envelope both attacks and releases.
std::vector<float> rest_tone(std::size_t frames, float amp, float phase = 0.0f) {
    std::vector<float> v(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(frames);
        const float s = amp * std::sin(4.0f * t) * std::sin(0.07f * static_cast<float>(i) + phase);
        v[2 * i] = s;
        v[2 * i + 1] = 0.6f * s;
    }
    return v;
}

// What a chain gives an effect for a silent piece before it processes or
// passes it: the trigger off, no sidechain, no points, the tempo.
void rest_piece_calls(Effect& e, double beat) {
    e.trigger(0u, 0.0f);
    e.set_sidechain(std::nullopt);
    e.set_points({});
    e.set_tempo(120.0, beat);
}

// One effect through sound, a silence and sound again, the silence in
// pieces of `piece` frames. Plain: every silent piece gets its calls and
// is processed as zeros. Rested: the first gets its calls and is passed
// over (or processed when the effect refuses, as the chain does); then,
// while the effect's rest lasts, pieces get no calls and their frames go
// to one pass_silence at the end of the silence. Returns the output and
// the rest the effect gave after the first silent piece.
struct RestRun {
    std::vector<float> out;
    std::vector<float> envelopes;  // after the sound, the silence and the sound again
    std::uint64_t rest = 0;
    int passes = 0;
};

RestRun rest_run(Compressor& c, std::size_t silence, std::size_t piece, bool rested,
                 const std::vector<float>& before, const std::vector<float>& after) {
    RestRun r;
    std::vector<float> block = before;
    c.process(block);
    r.out = block;
    r.envelopes.push_back(c.envelope());
    std::uint64_t resting = 0, owed = 0;
    double beat = 1.0;
    bool first = true;
    for (std::size_t at = 0; at < silence; at += piece) {
        const std::size_t frames = std::min(piece, silence - at);
        std::vector<float> zeros(frames * 2, 0.0f);
        beat += 0.01;
        if (rested && resting != 0 && frames <= resting) {
            resting -= frames;
            owed += frames;
        } else {
            if (owed != 0) {
                EXPECT_TRUE(c.pass_silence(owed));
                ++r.passes;
                owed = 0;
            }
            rest_piece_calls(c, beat);
            if (!rested) {
                c.process(zeros);
            } else if (c.pass_silence(frames)) {
                ++r.passes;
                resting = c.silence_rest();
                if (first) r.rest = resting;
            } else {
                c.process(zeros);
                resting = 0;
            }
            first = false;
        }
        r.out.insert(r.out.end(), zeros.begin(), zeros.end());
    }
    if (owed != 0) {
        EXPECT_TRUE(c.pass_silence(owed));
        ++r.passes;
    }
    r.envelopes.push_back(c.envelope());
    // Sound again, in pieces of 64 frames as the engine gives them.
    for (std::size_t at = 0; at < after.size(); at += 128) {
        std::vector<float> b(after.begin() + static_cast<std::ptrdiff_t>(at),
                             after.begin() + static_cast<std::ptrdiff_t>(std::min(after.size(), at + 128)));
        rest_piece_calls(c, beat);
        c.process(b);
        r.out.insert(r.out.end(), b.begin(), b.end());
    }
    r.envelopes.push_back(c.envelope());
    return r;
}

TEST(EffectRests, CompressorRestIsItsCallsOnZeros) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, float>> settings;
        float amp = 0.9f;       // of the sound before the silence
        bool broken = false;    // the envelope made infinite before the silence
        bool rests = true;
    };
    const std::vector<Case> cases = {
        {"factory settings", {}},
        // What the module and MIDI imports put on every track.
        {"the import's track compressor", {}},
        // Falls to its floor (zero, or a subnormal that the release no
        // longer moves) well inside the longer silences.
        {"the shortest release", {{"release", 0.0f}, {"attack", 0.0f}}},
        {"the longest release, a low threshold", {{"release", 1.0f}, {"threshold", 0.3f}, {"ratio", 0.8f}}},
        {"a quiet sound under the threshold", {{"threshold", 0.9f}}, 0.01f},
        {"an envelope that is not finite", {}, 0.9f, true, false},
    };
    const std::size_t silences[] = {1, 64, 65, 64 * 37, 131072 + 5, 1200000};
    const std::size_t pieces[] = {64, 37, 4096};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t silence : silences) {
            for (const std::size_t piece : pieces) {
                SCOPED_TRACE(std::to_string(silence) + " frames in pieces of " + std::to_string(piece));
                auto make = [&] {
                    Track t = track_new("t", false, 0, nullptr);
                    if (std::string(c.name) == "the import's track compressor") {
                        add_default_compressor(t, kRestRate);
                    } else {
                        std::optional<FxSlot> slot = fx_slot_new("Compressor", kRestRate);
                        EXPECT_TRUE(slot);
                        t.effects.push_back(std::move(*slot));
                    }
                    auto& comp = dynamic_cast<Compressor&>(*t.effects.back().effect);
                    for (const auto& [name, value] : c.settings) comp.set_param(name, value);
                    return t;
                };
                Track plain_track = make(), rested_track = make();
                auto& plain = dynamic_cast<Compressor&>(*plain_track.effects.back().effect);
                auto& rested = dynamic_cast<Compressor&>(*rested_track.effects.back().effect);
                std::vector<float> before = rest_tone(3000, c.amp);
                if (c.broken) before[2000] = INFINITY;
                // The next sound starts quietly, as a note's first samples do,
                // so that the fallen envelope still counts for it.
                const std::vector<float> after = rest_tone(700, 0.5f, 0.3f);
                const RestRun a = rest_run(plain, silence, piece, false, before, after);
                const RestRun b = rest_run(rested, silence, piece, true, before, after);
                EXPECT_TRUE(rest_same_bits(a.out, b.out));
                ASSERT_EQ(a.envelopes.size(), b.envelopes.size());
                for (std::size_t k = 0; k < a.envelopes.size(); ++k)
                    EXPECT_EQ(rest_bits(a.envelopes[k]), rest_bits(b.envelopes[k])) << k;
                if (c.rests) {
                    EXPECT_EQ(b.rest, std::numeric_limits<std::uint64_t>::max());
                    // The first piece and, after more pieces, the frames rested.
                    EXPECT_EQ(b.passes, silence > piece ? 2 : 1);
                } else {
                    EXPECT_EQ(b.rest, 0u);
                    EXPECT_EQ(b.passes, 0);
                }
            }
        }
    }
}

// No rest while the trigger reads a level or the envelope is not finite:
// the silence would then not stay silence, or not leave the state alone.
TEST(EffectRests, CompressorGivesNoRestWhereSilenceWouldChangeIt) {
    Compressor c(kRestRate);
    EXPECT_EQ(c.silence_rest(), std::numeric_limits<std::uint64_t>::max());
    std::vector<float> loud = rest_tone(500, 0.9f);
    c.process(loud);
    EXPECT_EQ(c.silence_rest(), std::numeric_limits<std::uint64_t>::max());
    c.trigger(1, 0.5f);
    EXPECT_EQ(c.silence_rest(), 0u);
    c.trigger(1, 0.0f);
    EXPECT_EQ(c.silence_rest(), std::numeric_limits<std::uint64_t>::max());
    c.trigger(0, 0.5f);
    EXPECT_EQ(c.silence_rest(), std::numeric_limits<std::uint64_t>::max());
    Compressor broken(kRestRate);
    std::vector<float> wild = {INFINITY, INFINITY};
    broken.process(wild);
    EXPECT_EQ(broken.silence_rest(), 0u);
    // The default: no rest.
    std::optional<FxSlot> delay = fx_slot_new("Delay", kRestRate);
    ASSERT_TRUE(delay);
    EXPECT_EQ(delay->effect->silence_rest(), 0u);
}

// Forwards to the effect it holds and counts the chain's calls; with the
// rest hidden it says it has none, so the chain calls it piece by piece.
class RestProbeEffect final : public Effect {
public:
    RestProbeEffect(std::unique_ptr<Effect> inner, bool rest_shown)
        : inner_(std::move(inner)), rest_shown_(rest_shown) {}
    void process(std::span<float> block) override {
        ++processes;
        inner_->process(block);
    }
    bool pass_silence(std::size_t frames) override {
        ++passes;
        return inner_->pass_silence(frames);
    }
    bool passes_untriggered_silence() const override { return inner_->passes_untriggered_silence(); }
    std::uint64_t silence_rest() const override { return rest_shown_ ? inner_->silence_rest() : 0; }
    void set_param(std::string_view name, float v) override { inner_->set_param(name, v); }
    std::string_view name() const override { return inner_->name(); }
    void trigger(std::uint32_t flag, float level) override {
        ++triggers;
        inner_->trigger(flag, level);
    }
    void set_tempo(double bpm, double beat) override {
        ++tempos;
        inner_->set_tempo(bpm, beat);
    }
    void set_points(std::span<const TriggerPoint> p) override { inner_->set_points(p); }
    void set_sidechain(std::optional<std::span<const float>> s) override { inner_->set_sidechain(s); }

    Effect& inner() { return *inner_; }
    int processes = 0, passes = 0, triggers = 0, tempos = 0;

private:
    std::unique_ptr<Effect> inner_;
    bool rest_shown_;
};

// A decaying tone that ends by itself a fifth of a second in.
SamplePtr rest_ping() {
    auto s = std::make_shared<DecodedSample>();
    s->rate = 48000;
    const std::size_t frames = 9600;
    s->values.resize(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / 48000.0;
        const float v = static_cast<float>(0.8 * std::exp(-9.0 * t) * std::sin(2.0 * M_PI * 220.0 * t));
        s->values[2 * i] = v;
        s->values[2 * i + 1] = 0.7f * v;
    }
    return s;
}

// Pieces of the given sizes in turn at 120 BPM from beat 0.
std::vector<BlockContext> rest_pieces(std::size_t count, std::span<const std::size_t> sizes,
                                      const std::vector<Route>* routes, const std::vector<std::uint8_t>* audible,
                                      const std::vector<std::vector<std::vector<std::uint32_t>>>* orders) {
    std::vector<BlockContext> pieces;
    double at = 0.0;
    std::uint64_t clock = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t frames = sizes[k % sizes.size()];
        BlockContext c;
        c.routes = routes;
        c.audible = audible;
        c.bpm = 120.0;
        c.bps = 2.0 / kRestRate;
        c.bps_project = c.bps;
        c.spb_project = 0.5;
        c.frames = frames;
        c.samples = 2 * frames;
        c.start = c.clock_start = at;
        c.end = c.clock_end = at + static_cast<double>(frames) * c.bps;
        at = c.end;
        c.sample_clock = clock;
        clock += frames;
        c.track_count = 1;
        c.arrangement_plays = true;
        c.note_order = orders;
        pieces.push_back(c);
    }
    return pieces;
}

// A track's silent run over a chain that rests against the same run over
// the same chain called piece by piece: the same pieces passed, quiet
// count, meters and envelopes, then the same sound from the pieces after
// the run; the rested chain gets its calls only on a run's first piece.
TEST(EffectRests, SilentRunOverARestedChainIsThePlainChain) {
    struct Slot {
        const char* effect;
        std::vector<std::pair<const char*, float>> settings = {};
        bool bypass = false;
    };
    struct Case {
        const char* name;
        std::vector<Slot> chain;
        std::optional<double> note_at = std::nullopt;  // beat of a note after the silence
        std::optional<std::uint64_t> off_due = std::nullopt;
        bool triggered_before = false;  // the compressor's trigger left on with a level
        bool rests = true;              // the chain rests over the run
        std::vector<std::size_t> sizes = {64};
    };
    const std::vector<Case> cases = {
        {"the import's compressor", {{"Compressor"}}, 1.25},
        {"to the end of the pieces", {{"Compressor"}}},
        {"pieces of several sizes", {{"Compressor"}}, 1.1, std::nullopt, false, true, {64, 37, 64, 1, 128}},
        {"two compressors", {{"Compressor"}, {"Compressor", {{"release", 0.0f}, {"threshold", 0.2f}}}}, 0.9},
        {"a bypassed compressor", {{"Compressor"}, {"Compressor", {}, true}}, 1.25},
        {"a bypassed delay has no rest", {{"Compressor"}, {"Delay", {}, true}}, 1.25, std::nullopt, false, false},
        {"a note-off due ends the run", {{"Compressor"}}, std::nullopt, 64 * 300 + 7},
        {"the trigger left on before the run", {{"Compressor"}}, 0.8, std::nullopt, true},
        {"no effects", {}, 1.25},
    };
    constexpr std::size_t kPieces = 900;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Route> routes;
        const std::vector<std::uint8_t> audible = {1};
        std::vector<Clip> clips;
        if (c.note_at) clips.push_back(test::midi_clip(0.0, 8.0, {test::make_note(*c.note_at, 0.5, 57, 0.9f)}));
        std::vector<std::vector<std::vector<std::uint32_t>>> orders(1);
        for (const Clip& clip : clips) orders[0].push_back(note_start_order(clip.notes));
        const std::vector<BlockContext> pieces = rest_pieces(kPieces, c.sizes, &routes, &audible, &orders);
        auto make = [&](bool rest_shown) {
            auto sampler = std::make_unique<Sampler>(kRestRate);
            Zone z;
            z.name = "ping";
            z.root = 60;
            sampler->add_zone(z, rest_ping());
            std::vector<float> block(128, 0.0f);
            sampler->render(block);  // makes its zone chains: idle from here on
            Track t = track_new("t", false, 0, std::move(sampler));
            t.clips = clips;
            t.meter = {0.5f, 0.25f};
            if (c.off_due) t.pending_offs.push_back({60, *c.off_due});
            for (const Slot& s : c.chain) {
                std::optional<FxSlot> slot = fx_slot_new(s.effect, kRestRate);
                EXPECT_TRUE(slot) << s.effect;
                if (!slot) continue;
                for (const auto& [name, value] : s.settings) slot->effect->set_param(name, value);
                slot->bypass = s.bypass;
                // A burst just before: the envelopes are still falling.
                std::vector<float> loud = rest_tone(400, 0.9f);
                slot->effect->process(loud);
                if (c.triggered_before) slot->effect->trigger(1, 0.7f);
                slot->effect = std::make_unique<RestProbeEffect>(std::move(slot->effect), rest_shown);
                t.effects.push_back(std::move(*slot));
            }
            return t;
        };
        Track rested = make(true), plain = make(false);
        std::uint32_t quiet_rested = 0, quiet_plain = 0;
        const std::size_t passed = pass_silent_pieces(rested, 0, pieces, quiet_rested);
        EXPECT_EQ(passed, pass_silent_pieces(plain, 0, pieces, quiet_plain));
        EXPECT_GT(passed, 100u);
        if (!c.note_at && !c.off_due) {
            EXPECT_EQ(passed, kPieces);
        }
        EXPECT_EQ(quiet_rested, quiet_plain);
        EXPECT_EQ(rest_bits(rested.meter[0]), rest_bits(plain.meter[0]));
        EXPECT_EQ(rest_bits(rested.meter[1]), rest_bits(plain.meter[1]));
        int calls_rested = 0, calls_plain = 0;
        for (std::size_t k = 0; k < rested.effects.size(); ++k) {
            auto& er = static_cast<RestProbeEffect&>(*rested.effects[k].effect);
            auto& ep = static_cast<RestProbeEffect&>(*plain.effects[k].effect);
            if (auto* comp = dynamic_cast<Compressor*>(&er.inner())) {
                EXPECT_EQ(rest_bits(comp->envelope()),
                          rest_bits(dynamic_cast<Compressor&>(ep.inner()).envelope()));
            }
            EXPECT_EQ(er.processes, 0);
            calls_rested += er.triggers + er.tempos + er.passes;
            calls_plain += ep.triggers + ep.tempos + ep.passes;
            if (c.rests) {
                // The run's first piece, then the rested frames at once.
                EXPECT_EQ(er.triggers, 1);
                EXPECT_EQ(er.passes, rested.effects[k].bypass ? 0 : 2);
            } else {
                EXPECT_EQ(er.triggers, ep.triggers);
                EXPECT_EQ(er.passes, ep.passes);
            }
        }
        if (!c.chain.empty() && c.rests) {
            EXPECT_LT(calls_rested * 50, calls_plain);
        }
        // The pieces after the run, rendered one by one: the same sound.
        const std::vector<std::vector<float>> buffers(1);
        const std::vector<float> peaks(1, 0.0f);
        std::vector<float> sound_rested, sound_plain;
        bool sounded = false;
        for (std::size_t k = passed; k < std::min(pieces.size(), passed + 200); ++k) {
            const TrackBlock a = render_track(rested, 0, pieces[k], std::nullopt, buffers, peaks, quiet_rested);
            const TrackBlock b = render_track(plain, 0, pieces[k], std::nullopt, buffers, peaks, quiet_plain);
            quiet_rested = a.quiet_frames;
            quiet_plain = b.quiet_frames;
            sounded |= !a.silent;
            sound_rested.insert(sound_rested.end(), a.buffer.begin(), a.buffer.end());
            sound_plain.insert(sound_plain.end(), b.buffer.begin(), b.buffer.end());
        }
        EXPECT_TRUE(rest_same_bits(sound_rested, sound_plain));
        if (c.note_at) {
            EXPECT_TRUE(sounded);
        }
        for (std::size_t k = 0; k < rested.effects.size(); ++k)
            if (auto* comp = dynamic_cast<Compressor*>(&static_cast<RestProbeEffect&>(*rested.effects[k].effect).inner())) {
                EXPECT_EQ(rest_bits(comp->envelope()),
                          rest_bits(dynamic_cast<Compressor&>(
                                        static_cast<RestProbeEffect&>(*plain.effects[k].effect).inner())
                                        .envelope()));
            }
    }
}

}  // namespace
}  // namespace tovu::daw
