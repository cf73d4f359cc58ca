// The Rozuziro drum kit: parameters, key map, hits, block render and bus.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#include "daw/inst/drum_kit.h"
#include "daw/inst/drum_modes.h"
#include "daw/inst/instrument_factory.h"
#include "signal_check.h"

namespace tovu::daw {
namespace {

using test::kRate;
using test::peak;

std::unique_ptr<DrumKit> made_kit(float rate = kRate) {
    auto inst = make_instrument("drums", rate);
    auto* k = dynamic_cast<DrumKit*>(inst.get());
    EXPECT_NE(k, nullptr);
    inst.release();
    return std::unique_ptr<DrumKit>(k);
}

std::vector<float> render(DrumKit& k, std::size_t frames, std::size_t block = 64) {
    std::vector<float> out(2 * frames, 0.0f);
    for (std::size_t at = 0; at < out.size(); at += 2 * block)
        k.render(std::span<float>(out.data() + at, std::min(2 * block, out.size() - at)));
    return out;
}


// Power of the left channel at `hz` over frames [from, to).
double power_at(std::span<const float> x, double hz, std::size_t from, std::size_t to, float rate) {
    double re = 0.0, im = 0.0;
    for (std::size_t f = from; f < to; ++f) {
        const double w = 2.0 * std::numbers::pi * hz * static_cast<double>(f) / rate;
        re += x[2 * f] * std::cos(w);
        im += x[2 * f] * std::sin(w);
    }
    return re * re + im * im;
}

std::uint32_t xorshift(std::uint32_t x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

TEST(DrumKit, NewKitReportsItsSelectedPiece) {
    auto k = made_kit();
    EXPECT_EQ(k->name(), "Tovu Rozuziro");
    EXPECT_EQ(k->part(), 0u);
    const auto parts = k->parts();
    ASSERT_EQ(parts.size(), 8u);
    EXPECT_EQ(parts[3], "Closed Hat");
    const ParamViews p = k->params();
    ASSERT_EQ(p.size(), 49u);
    EXPECT_EQ(p[0].name, "tune");
    EXPECT_FLOAT_EQ(p[0].value, 0.45f);
    EXPECT_EQ(p[1].name, "decay");
    EXPECT_EQ(p[28].name, "fx filter");
    EXPECT_FLOAT_EQ(p[29].value, 0.8f);
    EXPECT_EQ(p[48].name, "bus air");
    EXPECT_FLOAT_EQ(p[48].value, 0.5f);
    EXPECT_TRUE(k->preset_names().empty());
    EXPECT_TRUE(k->quiet_hint());

    // The piece-specific defaults, read through the part selection.
    struct Case {
        unsigned part;
        const char* name;
        float value;
    };
    for (const Case c : {Case{0, "tune", 0.45f}, Case{1, "tune", 0.5f}, Case{1, "body", 0.55f},
                         Case{2, "pan", 0.42f}, Case{3, "hardness", 0.8f}, Case{3, "pan", 0.62f},
                         Case{4, "hardness", 0.5f}, Case{5, "pan", 0.35f}, Case{6, "pan", 0.66f},
                         Case{7, "pan", 0.5f}, Case{7, "human", 0.15f}, Case{7, "level", 0.9f}}) {
        k->select_part(c.part);
        EXPECT_EQ(k->get_param(c.name), c.value) << c.part << " " << c.name;
    }
    k->select_part(200);
    EXPECT_EQ(k->part(), 7u);
}

TEST(DrumKit, SetParamClampsIgnoresAndRoutes) {
    auto k = made_kit();
    k->set_param("level", 1.7f);
    EXPECT_EQ(k->get_param("level"), 1.0f);
    k->set_param("level", std::numeric_limits<float>::quiet_NaN());
    k->set_param("level", std::numeric_limits<float>::infinity());
    EXPECT_EQ(k->get_param("level"), 1.0f);
    k->set_param("Level", 0.2f);
    k->set_param("nonsense", 0.2f);
    EXPECT_EQ(k->get_param("level"), 1.0f);
    EXPECT_FALSE(k->get_param("Level"));

    // The bus is shared; inserts belong to the selected piece.
    k->select_part(1);
    k->set_param("bus room", 0.4f);
    k->set_param("fx verb", 0.3f);
    k->set_param("fx cutoff", -2.0f);
    k->select_part(5);
    EXPECT_EQ(k->get_param("bus room"), 0.4f);
    EXPECT_EQ(k->get_param("fx verb"), 0.0f);
    EXPECT_EQ(k->get_param("fx cutoff"), 0.8f);
    k->select_part(1);
    EXPECT_EQ(k->get_param("fx verb"), 0.3f);
    EXPECT_EQ(k->get_param("fx cutoff"), 0.0f);
}

TEST(DrumKit, OwnedParamsDescribeTheWholeKitAndLoadBack) {
    auto k = made_kit();
    OwnedParams owned = k->params_owned();
    ASSERT_EQ(owned.size(), 231u);
    EXPECT_EQ(owned.front().name, "kick.tune");
    EXPECT_EQ(owned[3 * 28 + 3].name, "closed_hat.hardness");
    EXPECT_EQ(owned.back().name, "bus.air");

    k->select_part(1);
    k->set_param("fx verb", 0.3f);
    k->set_param("decay", 0.2f);
    k->select_part(6);
    k->set_param("bus glue", 0.6f);
    owned = k->params_owned();
    ASSERT_EQ(owned.size(), 232u);
    EXPECT_EQ(owned[2 * 28 - 1].name, "snare.vary");
    EXPECT_EQ(owned[2 * 28].name, "snare.fx verb");
    EXPECT_FLOAT_EQ(owned[2 * 28].value, 0.3f);

    auto copy = made_kit();
    copy->select_part(4);
    copy->set_params(owned);
    EXPECT_EQ(copy->part(), 4u);
    EXPECT_EQ(copy->params_owned(), owned);
}

TEST(DrumKit, SetParamsMatchesPrefixesExactly) {
    struct Case {
        const char* name;
        bool changes_closed_hat_decay;
    };
    for (const Case c : {Case{"closed_hat.decay", true}, Case{"Closed_Hat.decay", false},
                         Case{"closedhat.decay", false}, Case{"closed_hat.Decay", false},
                         Case{"decay", false}, Case{"closed_hat", false}, Case{".decay", false}}) {
        auto k = made_kit();
        k->select_part(2);
        const OwnedParam pairs[] = {{c.name, 0.2f}, {"bus.duck", 0.7f}, {"bus.nope", 0.9f}};
        k->set_params(pairs);
        EXPECT_EQ(k->part(), 2u) << c.name;
        EXPECT_EQ(k->get_param("bus duck"), 0.7f) << c.name;
        EXPECT_EQ(k->get_param("decay"), 0.5f) << c.name;  // the Tom's is untouched
        k->select_part(3);
        EXPECT_EQ(k->get_param("decay"), c.changes_closed_hat_decay ? 0.2f : 0.5f) << c.name;
    }
    // Loading resets nothing the list does not name.
    auto k = made_kit();
    k->set_param("tune", 0.9f);
    const OwnedParam pairs[] = {{"snare.tune", 0.1f}};
    k->set_params(pairs);
    EXPECT_EQ(k->get_param("tune"), 0.9f);
}

TEST(DrumKit, KeyMapRows) {
    struct Case {
        int key;
        std::uint8_t piece;
        float semitones, decay, noise, click, gain, hard;
        KitVariant variant;
    };
    const float t41 = static_cast<float>(41 - 45) * 1.3f;
    const float t50 = static_cast<float>(50 - 45) * 1.3f;
    for (const Case c : {
             Case{35, kKick, -1, 0.85f, 1, 1, 0.9f, 0, KitVariant::Plain},
             Case{36, kKick, 0, 1, 1, 1, 1, 0, KitVariant::Plain},
             Case{37, kSnare, 5, 0.3f, 0, 2, 0.9f, 0, KitVariant::Rim},
             Case{39, kClap, 0, 1, 1, 1, 1, 0, KitVariant::Plain},
             Case{41, kTom, t41, 1, 1, 1, 1, 0, KitVariant::Plain},
             Case{44, kClosedHat, 0, 0.6f, 0.85f, 1, 0.75f, 0, KitVariant::Plain},
             Case{50, kTom, t50, 1, 1, 1, 1, 0, KitVariant::Plain},
             Case{53, kRide, 5, 0.5f, 1, 1, 1, 0, KitVariant::Bell},
             Case{56, kClosedHat, 0, 4, 1, 1, 0.8f, 0, KitVariant::Cowbell},
             Case{65, kTom, 17, 0.4f, 1, 1, 1, 0.35f, KitVariant::Plain},
             Case{75, kTom, 30, 0.07f, 1, 1.5f, 0.8f, 0.4f, KitVariant::Plain},
             Case{81, kRide, 16, 0.4f, 0.15f, 1, 0.6f, 0, KitVariant::Bell},
             Case{82, kClosedHat, 3, 1, 1.2f, 1, 0.8f, 0, KitVariant::Plain},
         }) {
        const auto h = membrane_key_map(static_cast<std::uint8_t>(c.key));
        ASSERT_TRUE(h) << c.key;
        EXPECT_EQ(h->piece, c.piece) << c.key;
        EXPECT_EQ(h->semitones, c.semitones) << c.key;
        EXPECT_EQ(h->decay_scale, c.decay) << c.key;
        EXPECT_EQ(h->noise_scale, c.noise) << c.key;
        EXPECT_EQ(h->click_scale, c.click) << c.key;
        EXPECT_EQ(h->gain, c.gain) << c.key;
        EXPECT_EQ(h->hardness_offset, c.hard) << c.key;
        EXPECT_EQ(h->variant, c.variant) << c.key;
    }
    for (int key : {0, 34, 83, 127}) EXPECT_FALSE(membrane_key_map(static_cast<std::uint8_t>(key))) << key;

    // Unmapped keys change nothing, not even the random state.
    auto k = made_kit();
    for (std::uint8_t key : {34, 83}) k->note_on(key, 1.0f);
    EXPECT_EQ(k->random_state(), 99u);
    EXPECT_EQ(peak(render(*k, 512)), 0.0f);
}

TEST(DrumKit, KickSweepsDownToItsFundamental) {
    auto k = made_kit();
    k->note_on(36, 1.0f);
    // Without "vary" a hit takes exactly one draw.
    EXPECT_EQ(k->random_state(), xorshift(99));
    const DrumVoice& v = k->voice(0);
    const float nominal = 52.0f * std::exp2(-0.08f);
    EXPECT_NEAR(v.f, nominal, 0.015f * nominal);
    EXPECT_FLOAT_EQ(v.sweep_a, 1.5f);
    EXPECT_FLOAT_EQ(v.m, 2.5f);

    const auto out = render(*k, 48000);
    EXPECT_NEAR(v.m, 1.0f, 1e-4f);
    // The strongest partial late in the hit sits at the fundamental.
    double best_hz = 0.0, best = 0.0;
    for (double hz = 30.0; hz <= 150.0; hz += 0.25) {
        const double p = power_at(out, hz, 9600, 48000, kRate);
        if (p > best) best = p, best_hz = hz;
    }
    EXPECT_NEAR(best_hz, v.f, 0.01 * v.f);
    // In its first 30 ms the pitch is far higher: more energy near 2 f than near f.
    EXPECT_GT(power_at(out, 2.0 * v.f, 0, 1440, kRate), power_at(out, v.f, 0, 1440, kRate));
    // Key 35 is the same kick a semitone lower, shorter and quieter.
    auto low = made_kit();
    low->note_on(35, 1.0f);
    EXPECT_NEAR(low->voice(0).f / v.f, std::exp2(-1.0f / 12.0f), 1e-6f);
    EXPECT_LT(low->voice(0).body_time, v.body_time);
    EXPECT_LT(peak(render(*low, 48000)), peak(out));
}

TEST(DrumKit, SweptModesHoldTheAnglesOfTheSweepsPresentPitch) {
    // The sweep retunes the modes every 16 frames while its factor moves,
    // and leaves them once it has settled on the fundamental: after every
    // block the angles held are those of the voice's present factor, down
    // to the bit, for a kick, a snare and a tom.
    constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
    for (const std::uint8_t key : {36, 38, 45}) {
        auto k = made_kit();
        k->note_on(key, 0.9f);
        int settled = 0, moving = 0;
        for (int block = 0; block < 1000; ++block) {
            render(*k, 48, 48);
            const DrumVoice& v = k->voice(0);
            if (!v.active) break;
            (v.m == 1.0f ? settled : moving) += 1;
            for (int i = 0; i < v.modes.count; ++i) {
                const float w = kTwoPi * std::min(v.modes.ratio[i] * v.f * v.m, 0.45f * kRate) / kRate;
                ASSERT_EQ(v.modes.cos_w[i], std::cos(w)) << int(key) << " " << block << " " << i;
                ASSERT_EQ(v.modes.sin_w[i], std::sin(w)) << int(key) << " " << block << " " << i;
            }
        }
        EXPECT_GT(moving, 5) << int(key);
        EXPECT_GT(settled, 5) << int(key);
    }
}

TEST(DrumKit, SweptKickFollowsItsAgeExcitationAndRetuningFrameByFrame) {
    // A kick's excitation drives its modes with exc += amount (1 - exc); every
    // 16th frame of the hit its sweep's factor 1 + a e^(-t / T), at the age
    // before that frame, retunes the modes before they step. Followed here
    // frame by frame over blocks that end on either side of the retunings
    // and of the ring-out checks.
    constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
    for (const std::uint8_t key : {36, 38, 45}) {
        auto k = made_kit();
        for (unsigned part : {0u, 1u, 2u}) {
            k->select_part(part);
            k->set_param("hardness", 0.0f);
        }
        k->note_on(key, 0.7f);
        const DrumVoice& v = k->voice(0);
        ASSERT_GT(v.sweep_a, 0.0f);
        ASSERT_GT(v.exc_count, 12);
        DrumModes modes = v.modes;
        int count = v.exc_count;
        float exc = v.exc, t = 0.0f, m = v.m;
        std::uint32_t counter = 0;
        const float amount = v.exc_amount;
        int retuned = 0;
        // Past the sweep's settling (its factor exactly 1), to the hit's end.
        for (int round = 0; round < 320; ++round)
            for (const std::size_t block : {5u, 3u, 40u, 64u, 17u, 1u, 31u}) {
                render(*k, block, block);
                for (std::size_t i = 0; i < block; ++i) {
                    ++counter;
                    float input = 0.0f;
                    if (count > 0) {
                        --count;
                        exc += amount * (1.0f - exc);
                        input = exc;
                    }
                    if (counter % 16 == 0) {
                        const float next = 1.0f + v.sweep_a * std::exp(-t / v.sweep_t);
                        if (next != m) {
                            m = next;
                            ++retuned;
                            for (int j = 0; j < modes.count; ++j) {
                                const float w = kTwoPi * std::min(modes.ratio[j] * v.f * m, 0.45f * kRate) / kRate;
                                modes.cos_w[j] = std::cos(w);
                                modes.sin_w[j] = std::sin(w);
                            }
                        }
                    }
                    drum_modes_step(modes, input);
                    if (counter % 32 == 0) flush_tiny_modes(modes);
                    t += 1.0f / kRate;
                }
                if (!v.active) break;
                ASSERT_EQ(v.counter, counter) << int(key);
                ASSERT_EQ(std::bit_cast<std::uint32_t>(v.t), std::bit_cast<std::uint32_t>(t)) << int(key) << " " << counter;
                ASSERT_EQ(std::bit_cast<std::uint32_t>(v.m), std::bit_cast<std::uint32_t>(m)) << int(key) << " " << counter;
                ASSERT_EQ(std::bit_cast<std::uint32_t>(v.exc), std::bit_cast<std::uint32_t>(exc)) << int(key);
                for (int j = 0; j < modes.count; ++j) {
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(v.modes.re[j]), std::bit_cast<std::uint32_t>(modes.re[j]))
                        << int(key) << " " << counter << " " << j;
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(v.modes.im[j]), std::bit_cast<std::uint32_t>(modes.im[j]))
                        << int(key) << " " << counter << " " << j;
                }
            }
        EXPECT_EQ(count, 0) << int(key);
        EXPECT_GT(retuned, 20) << int(key);
        EXPECT_EQ(m, 1.0f) << int(key);
    }
}

TEST(DrumKit, CowbellSquaresTurnAtTheirRates) {
    // A cowbell's two squares turn at 540 and 800 Hz times its pitch factor,
    // each phase wrapped to its fraction every frame; followed here frame by
    // frame at rates where a step is under a whole turn, and at a rate so
    // low that it is several.
    for (const float rate : {48000.0f, 22050.0f, 200.0f, 45.0f})
        for (const std::uint8_t key : {56, 67, 68}) {
            auto k = made_kit(rate);
            k->select_part(3);
            k->set_param("tune", 1.0f);
            k->note_on(key, 0.8f);
            const DrumVoice& v = k->voice(0);
            ASSERT_EQ(v.hit.variant, KitVariant::Cowbell);
            float a = 0.0f, b = 0.0f;
            std::size_t done = 0;
            for (const std::size_t block : {7u, 64u, 1u, 33u, 64u, 64u, 5u}) {
                render(*k, block, block);
                if (!v.active) break;
                for (std::size_t i = 0; i < block; ++i, ++done) {
                    a += 540.0f * v.pitch_factor / rate;
                    a -= std::trunc(a);
                    b += 800.0f * v.pitch_factor / rate;
                    b -= std::trunc(b);
                }
                ASSERT_EQ(std::bit_cast<std::uint32_t>(v.ph_cow_a), std::bit_cast<std::uint32_t>(a))
                    << rate << " " << int(key) << " " << done;
                ASSERT_EQ(std::bit_cast<std::uint32_t>(v.ph_cow_b), std::bit_cast<std::uint32_t>(b))
                    << rate << " " << int(key) << " " << done;
            }
            EXPECT_GE(done, rate > 1000.0f ? 200u : 7u) << rate << " " << int(key);
        }
}

TEST(DrumKit, MetalExcitationAndRingFollowTheirFormulas) {
    // A hat's excitation takes one noise value a frame, before its filter's,
    // into exc += amount (x - exc), which drives its modes; its ring turns at
    // 1.47 f a second. Followed here from the noise generator's state, frame
    // by frame, over blocks that end inside the excitation and past it.
    auto k = made_kit();
    k->select_part(3);
    k->set_param("hardness", 0.0f);
    k->set_param("ring", 0.5f);
    k->note_on(42, 0.5f);
    const DrumVoice& v = k->voice(0);
    ASSERT_GT(v.exc_count, 12);
    DrumModes modes = v.modes;
    std::uint32_t state = k->random_state();
    auto next = [&state] {
        state = xorshift(state);
        return static_cast<float>(2.0 * static_cast<double>(state) / 4294967296.0 - 1.0);
    };
    int count = v.exc_count;
    float exc = v.exc, ring = 0.0f;
    const float amount = v.exc_amount, f = v.f;
    std::size_t done = 0;
    for (const std::size_t block : {5u, 3u, 40u, 64u}) {
        render(*k, block, block);
        for (std::size_t i = 0; i < block; ++i, ++done) {
            float input = 0.0f;
            if (count > 0) {
                --count;
                exc += amount * (next() - exc);
                input = exc;
            }
            next();  // the noise filter's
            drum_modes_step(modes, input);
            if ((done + 1) % 32 == 0) flush_tiny_modes(modes);
            ring = ring + 1.47f * f * 1.0f / kRate;
            ring -= std::trunc(ring);
        }
        ASSERT_TRUE(v.active);
        EXPECT_EQ(v.exc_count, count) << done;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(v.exc), std::bit_cast<std::uint32_t>(exc)) << done;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(v.ph_ring), std::bit_cast<std::uint32_t>(ring)) << done;
        EXPECT_EQ(k->random_state(), state) << done;
        for (int i = 0; i < modes.count; ++i) {
            ASSERT_EQ(std::bit_cast<std::uint32_t>(v.modes.re[i]), std::bit_cast<std::uint32_t>(modes.re[i]))
                << done << " " << i;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(v.modes.im[i]), std::bit_cast<std::uint32_t>(modes.im[i]))
                << done << " " << i;
        }
    }
    EXPECT_EQ(count, 0);
}

TEST(DrumKit, GateCutsTheHit) {
    for (const float gate : {1.0f, 0.0005f}) {
        auto k = made_kit();
        k->set_param("gate", gate);
        k->note_on(36, 1.0f);
        const auto out = render(*k, 24000);
        const std::size_t cut = static_cast<std::size_t>((0.43 + 0.015) * kRate) + 2;
        if (gate == 1.0f) {
            EXPECT_FALSE(k->voice(0).active);
            EXPECT_EQ(peak(std::span(out).subspan(2 * cut)), 0.0f);
            EXPECT_GT(peak(std::span(out).subspan(0, 2 * cut)), 0.1f);
        } else {
            EXPECT_TRUE(k->voice(0).active);
            EXPECT_GT(peak(std::span(out).subspan(2 * cut)), 0.0f);
        }
    }
}

TEST(DrumKit, ClapMovesItsBandWithTune) {
    for (const float tune : {0.0f, 1.0f}) {
        auto k = made_kit();
        k->select_part(kClap);
        k->set_param("tune", tune);
        k->note_on(39, 1.0f);
        EXPECT_EQ(k->voice(0).f, 1000.0f);
        const auto out = render(*k, 9600);
        const float tf = 0.6f + 0.8f * 0.5f;
        EXPECT_EQ(k->voice(0).filt_a.cached_cutoff, (1100.0f + 1800.0f * tune) * tf);
        const double lo = power_at(out, 1100.0, 0, 9600, kRate);
        const double hi = power_at(out, 2900.0, 0, 9600, kRate);
        if (tune == 0.0f)
            EXPECT_GT(lo, hi);
        else
            EXPECT_GT(hi, lo);
    }
}

TEST(DrumKit, BusyKitTakesVoicesOverInTurn) {
    auto k = made_kit();
    for (int i = 0; i < DrumKit::kVoices; ++i) k->note_on(49, 1.0f);
    render(*k, 64);
    for (int i = 0; i < DrumKit::kVoices; ++i) ASSERT_TRUE(k->voice(i).active);
    for (int expected : {1, 2, 3}) {
        k->note_on(38, 1.0f);
        EXPECT_EQ(k->reuse_counter(), static_cast<unsigned>(expected));
        EXPECT_EQ(k->voice(expected).piece, kSnare);
        EXPECT_EQ(k->voice(expected).t, 0.0f);
    }
    for (int i = 4; i < DrumKit::kVoices; ++i) k->note_on(38, 1.0f);
    k->note_on(38, 1.0f);
    EXPECT_EQ(k->reuse_counter(), 0u);
    EXPECT_EQ(k->voice(0).piece, kSnare);
}

TEST(DrumKit, ClosedHatChokesPlainOpenHats) {
    const int open_keys[] = {46, 58, 71, 72, 73, 74};
    struct Case {
        int key;
        bool chokes;
    };
    for (const Case c : {Case{42, true}, Case{44, true}, Case{54, true}, Case{69, true},
                         Case{70, true}, Case{82, true}, Case{56, false}, Case{67, false},
                         Case{68, false}, Case{49, false}}) {
        auto k = made_kit();
        for (int key : open_keys) k->note_on(static_cast<std::uint8_t>(key), 1.0f);
        render(*k, 256);
        k->note_on(static_cast<std::uint8_t>(c.key), 1.0f);
        int open = 0;
        for (int i = 0; i < DrumKit::kVoices; ++i)
            open += k->voice(i).active && k->voice(i).piece == kOpenHat;
        EXPECT_EQ(open, c.chokes ? 0 : 6) << c.key;
    }
}

TEST(DrumKit, RungOutVoicesAreFreedBeforeTheirMaximumLength) {
    // A closed hat's and a clap's noise is gone long before 1.5 s; a crash
    // and a kick still ring.
    struct Case {
        int key;
        std::size_t frames;
        bool active;
    };
    for (const Case c : {Case{42, 14400, false}, Case{39, 28800, false}, Case{49, 14400, true},
                         Case{36, 14400, true}}) {
        auto k = made_kit();
        k->note_on(static_cast<std::uint8_t>(c.key), 1.0f);
        const auto out = render(*k, c.frames);
        EXPECT_EQ(k->voice(0).active, c.active) << c.key;
        // Freeing cuts nothing audible: the last 10 ms were already silent.
        if (!c.active) {
            EXPECT_LT(peak(std::span(out).subspan(out.size() - 960)), 1e-4f) << c.key;
        }
    }
}

TEST(DrumKit, VelocityNoteOffAndAllNotesOff) {
    // Above 1 acts as 1.
    auto a = made_kit(), b = made_kit();
    a->note_on(38, 1.0f);
    b->note_on(38, 3.0f);
    const auto ra = render(*a, 4800), rb = render(*b, 4800);
    EXPECT_EQ(0, std::memcmp(ra.data(), rb.data(), ra.size() * sizeof(float)));
    // Zero or NaN velocity is a silent hit that still takes a voice.
    for (float vel : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        auto k = made_kit();
        k->note_on(38, vel);
        EXPECT_TRUE(k->voice(0).active);
        EXPECT_EQ(peak(render(*k, 4800)), 0.0f);
    }
    // Note off never shortens a hit; all notes off silences at once.
    auto k = made_kit();
    k->note_on(46, 1.0f);
    k->note_off(46);
    EXPECT_GT(peak(render(*k, 4800)), 0.01f);
    k->all_notes_off();
    EXPECT_EQ(peak(render(*k, 4800)), 0.0f);
}

TEST(DrumKit, RenderAddsAndLeavesTheOddSample) {
    auto a = made_kit(), b = made_kit();
    a->note_on(38, 0.8f);
    b->note_on(38, 0.8f);
    std::vector<float> once(2 * 256, 0.0f), twice(2 * 256, 0.25f);
    a->render(once);
    b->render(twice);
    for (std::size_t i = 0; i < once.size(); ++i) ASSERT_EQ(twice[i], once[i] + 0.25f) << i;
    float odd[3] = {9.0f, 9.0f, 9.0f};
    a->render(std::span<float>(odd, 3));
    EXPECT_EQ(odd[2], 9.0f);
    float one[1] = {5.0f};
    a->render(std::span<float>(one, 1));
    EXPECT_EQ(one[0], 5.0f);
}

// A short groove over every piece, the same on each call.
std::vector<float> groove(DrumKit& k, std::size_t block) {
    const int keys[] = {36, 42, 38, 42, 36, 46, 39, 42, 45, 49, 51, 37, 56, 75, 53, 81};
    std::vector<float> out;
    for (int step = 0; step < 16; ++step) {
        k.note_on(static_cast<std::uint8_t>(keys[step]), 0.5f + 0.03f * step);
        if (step % 4 == 0) k.note_on(36, 1.0f);
        const auto part = render(k, 6000, block);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

TEST(DrumKit, BusStagesSwitchOnPastTheirNeutralBand) {
    auto plain = made_kit();
    const auto reference = groove(*plain, 64);
    struct Case {
        const char* name;
        float value;
        bool changes;
    };
    for (const Case c : {Case{"bus boom", 0.504f, false}, Case{"bus air", 0.496f, false},
                         Case{"bus boom", 0.51f, true}, Case{"bus air", 0.9f, true},
                         Case{"bus glue", 0.5f, true}, Case{"bus smash", 0.5f, true},
                         Case{"bus tape", 0.5f, true}, Case{"bus duck", 1.0f, true}}) {
        auto k = made_kit();
        k->set_param(c.name, c.value);
        const auto out = groove(*k, 64);
        bool same = true;
        for (std::size_t i = 0; i < out.size() && same; ++i) same = out[i] == reference[i];
        EXPECT_EQ(same, !c.changes) << c.name << " " << c.value;
        for (float x : out) ASSERT_TRUE(std::isfinite(x)) << c.name;
        // Glue adds make-up gain: bounded, not held under full scale.
        EXPECT_LT(peak(out), 2.0f) << c.name;
    }
    // The room chain is retuned only when the room moves noticeably.
    auto k = made_kit();
    k->set_param("bus room", 0.4f);
    render(*k, 64);
    EXPECT_EQ(k->bus_state().last_room, 0.4f);
    EXPECT_FLOAT_EQ(k->bus_state().room.settings.verb, 0.3f);
    k->set_param("bus room", 0.40005f);
    render(*k, 64);
    EXPECT_EQ(k->bus_state().last_room, 0.4f);
    k->set_param("bus room", 0.5f);
    render(*k, 64);
    EXPECT_EQ(k->bus_state().last_room, 0.5f);
    EXPECT_FLOAT_EQ(k->bus_state().room.settings.size, 0.32f);
}

TEST(DrumKit, DuckPushesTheOtherPiecesUnderTheKick) {
    // A kick without click or random pitch sounds the same whatever else
    // draws from the kit's generator, so it can be subtracted exactly.
    auto setup = [](DrumKit& k, float duck, bool snare) {
        k.set_param("click", 0.0f);
        k.set_param("human", 0.0f);
        k.set_param("bus duck", duck);
        k.note_on(36, 1.0f);
        if (snare) {
            k.note_on(40, 1.0f);
            k.note_on(42, 1.0f);
        }
        return render(k, 9600);
    };
    auto a = made_kit(), b = made_kit(), c = made_kit();
    const auto kick = setup(*a, 1.0f, false);
    const auto mix = setup(*b, 0.0f, true);
    const auto ducked = setup(*c, 1.0f, true);
    float lowest = 2.0f;
    for (std::size_t i = 0; i < mix.size(); ++i) {
        const float rest = mix[i] - kick[i];
        const float rest_ducked = ducked[i] - kick[i];
        if (std::fabs(rest) < 1e-3f) continue;
        const float ratio = rest_ducked / rest;
        ASSERT_GT(ratio, 0.15f - 1e-3f) << i;
        ASSERT_LT(ratio, 1.0f + 1e-3f) << i;
        lowest = std::min(lowest, ratio);
    }
    EXPECT_LT(lowest, 0.16f);
}

TEST(DrumKit, VaryDrawsThreeMoreAndChangesTheHit) {
    auto k = made_kit();
    k->set_param("vary", 1.0f);
    k->note_on(36, 1.0f);
    std::uint32_t x = 99;
    for (int i = 0; i < 4; ++i) x = xorshift(x);
    EXPECT_EQ(k->random_state(), x);
    EXPECT_NE(k->voice(0).p[3], 0.5f);  // the hardness moved
}

TEST(DrumKit, ExtremeSettingsAndRatesStayFinite) {
    for (const float rate : {8000.0f, 44100.0f, 192000.0f}) {
        for (const float value : {0.0f, 1.0f}) {
            auto k = made_kit(rate);
            for (unsigned part = 0; part < 8; ++part) {
                k->select_part(part);
                for (auto name : piece_param_names()) k->set_param(name, value);
                for (auto name : insert_param_names()) k->set_param(name, value);
            }
            for (int key = 35; key <= 82; ++key) k->note_on(static_cast<std::uint8_t>(key), 1.0f);
            const auto out = render(*k, static_cast<std::size_t>(rate / 2));
            for (float x : out) ASSERT_TRUE(std::isfinite(x)) << rate << " " << value;
            EXPECT_LT(peak(out), 8.0f) << rate << " " << value;
        }
    }
}

TEST(DrumKit, RenderIsTheSameInAnyBlockSize) {
    // A block of one frame is the kit frame by frame: its clip takes one
    // value at a time, and no voice ends inside a run of frames.
    for (const bool driven : {false, true}) {
        auto setup = [driven] {
            auto k = made_kit();
            if (driven) {
                for (unsigned part : {0u, 1u, 3u, 5u}) {
                    k->select_part(part);
                    k->set_param("drive", 0.3f + 0.1f * static_cast<float>(part));
                }
                k->select_part(1);
                k->set_param("fx verb", 0.4f);
            }
            return k;
        };
        auto a = setup();
        const auto x = groove(*a, 64);
        EXPECT_GT(peak(x), 0.1f);
        for (const std::size_t block : {1u, 7u, 1000u}) {
            auto b = setup();
            const auto y = groove(*b, block);
            ASSERT_EQ(x.size(), y.size());
            EXPECT_EQ(0, std::memcmp(x.data(), y.data(), x.size() * sizeof(float)))
                << block << " " << driven;
        }
    }
}

TEST(DrumKit, APiecesFirstVoiceEndingInsideARunLeavesTheNextVoicesShare) {
    // Two gated kicks, the first (voice 0) ending 49 frames into a run while
    // the second goes on: the first writes the piece's sum and the rest of
    // the run must read as zero under the second's share. A block of one
    // frame is the kit frame by frame, where each run is one frame.
    enum class Setup { Plain, InsertOnAnotherPiece, Bus };
    for (const Setup setup : {Setup::Plain, Setup::InsertOnAnotherPiece, Setup::Bus}) {
        auto play = [setup](std::size_t block) {
            auto k = made_kit();
            k->select_part(0);
            k->set_param("gate", 0.1f);
            k->set_param("human", 0.0f);
            if (setup == Setup::InsertOnAnotherPiece) {
                k->select_part(3);
                k->set_param("fx verb", 0.4f);
            }
            if (setup == Setup::Bus) k->set_param("bus duck", 0.8f);
            k->note_on(36, 1.0f);
            auto out = render(*k, 1024, block);
            k->note_on(35, 0.7f);
            const auto rest = render(*k, 8192, block);
            out.insert(out.end(), rest.begin(), rest.end());
            return out;
        };
        const auto x = play(64);
        const auto y = play(1);
        EXPECT_GT(peak(std::span(x).subspan(2 * 4096, 2 * 1024)), 0.01f);
        ASSERT_EQ(x.size(), y.size());
        EXPECT_EQ(0, std::memcmp(x.data(), y.data(), x.size() * sizeof(float)))
            << static_cast<int>(setup);
    }
}

TEST(DrumModes, FourAtATimeIsTheModeByModeFormula) {
    std::uint32_t seed = 12345;
    auto uniform = [&seed] {
        seed = xorshift(seed);
        return static_cast<float>(seed) / 4294967296.0f;
    };
    for (int count = 1; count <= 11; ++count) {
        DrumModes m;
        m.count = count;
        std::array<float, DrumModes::kMax> re{}, im{}, r{}, c{}, s{}, amp{};
        for (int i = 0; i < count; ++i) {
            const float w = 3.0f * uniform();
            r[i] = m.r[i] = 0.99f + 0.01f * uniform();
            c[i] = m.cos_w[i] = std::cos(w);
            s[i] = m.sin_w[i] = std::sin(w);
            amp[i] = m.amp[i] = 2.0f * uniform();
        }
        for (int frame = 0; frame < 400; ++frame) {
            const float input = frame < 30 ? 2.0f * uniform() - 1.0f : 0.0f;
            float expected = 0.0f;
            for (int i = 0; i < count; ++i) {
                const float next_re = r[i] * (c[i] * re[i] - s[i] * im[i]) + 0.02f * amp[i] * input;
                const float next_im = r[i] * (s[i] * re[i] + c[i] * im[i]);
                re[i] = next_re;
                im[i] = next_im;
                expected += 8.0f * amp[i] * next_im;
            }
            const float got = drum_modes_step(m, input);
            ASSERT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(expected))
                << count << " " << frame;
            for (int i = 0; i < count; ++i) {
                ASSERT_EQ(m.re[i], re[i]) << count << " " << frame << " " << i;
                ASSERT_EQ(m.im[i], im[i]) << count << " " << frame << " " << i;
            }
            for (int i = count; i < DrumModes::kMax; ++i) ASSERT_EQ(m.re[i] + m.im[i], 0.0f);
        }
    }
}

TEST(DrumSoftClip, IsTheTanhCurveAndRunsMatchSingleValues) {
    std::vector<float> xs = {0.0f, -0.0f, 1e-5f, -9.99e-5f, 1e-4f, -1e-4f, 0.001f, 0.5f, -0.5f,
                             1.0f, -3.0f, 9.0f, 44.0f, -60.0f, 1e30f,
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
    // A ringing-out tail: whole blocks of four that pass as they are, and
    // blocks where one value (down to the threshold itself) clips.
    for (int i = 0; i < 64; ++i) {
        const float tiny = (i % 2 ? -1.0f : 1.0f) * 9.9e-5f * static_cast<float>(64 - i) / 64.0f;
        xs.push_back(i % 13 == 5 ? 1e-4f : i % 17 == 3 ? -2.5e-4f : i == 40 ? 1e-41f : tiny);
    }
    for (int i = -4000; i <= 4000; ++i) xs.push_back(static_cast<float>(i) * 0.0031f);
    for (const float x : xs) {
        const float y = drum_soft_clip(x);
        if (std::isnan(x)) {
            EXPECT_TRUE(std::isnan(y));
            continue;
        }
        const double a = std::fabs(static_cast<double>(x));
        const double curve = a < 1e-4 ? a : 1.0 - 2.0 / (std::exp(2.0 * a) + 1.0);
        EXPECT_NEAR(std::fabs(static_cast<double>(y)), curve, 4e-7) << x;
        EXPECT_EQ(std::signbit(y), std::signbit(x)) << x;
    }
    // Every offset and length, so each value meets the lanes of eight (where
    // the processor has them), of four and the tail, in both widths.
    for (const DrumModeLanes lanes : {DrumModeLanes::Four, DrumModeLanes::Widest, DrumModeLanes::EightByHalves})
        for (std::size_t from = 0; from < 8; ++from) {
            std::vector<float> run(xs.begin() + static_cast<std::ptrdiff_t>(from), xs.end());
            drum_soft_clip_run(run.data(), run.size(), lanes);
            for (std::size_t i = 0; i < run.size(); ++i)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(run[i]),
                          std::bit_cast<std::uint32_t>(drum_soft_clip(xs[from + i])))
                    << xs[from + i] << " " << static_cast<int>(lanes) << " " << from;
        }
}

TEST(DrumKit, RunsOfFramesDrawTheNoiseOfTheFrameByFrameKit) {
    // Dense hits on every key, varied pieces, gates, rings and analog layers,
    // long enough for voices to ring out, gate off, reach their maximum
    // length and be taken over. A block of one frame steps voice after voice
    // inside each frame; longer blocks step each voice over a run, so a
    // voice that rang out a frame too late, or whose draws were counted
    // wrong, shifts every later voice's noise.
    auto setup = [] {
        auto k = made_kit();
        const std::pair<unsigned, const char*> settings[] = {
            {0, "ring"}, {1, "analog"}, {1, "vary"}, {2, "sub"}, {3, "gate"},
            {4, "analog"}, {5, "vary"}, {6, "snap"}, {7, "fold"}, {0, "shell"}};
        for (const auto& [part, name] : settings) {
            k->select_part(part);
            k->set_param(name, 0.4f);
        }
        return k;
    };
    auto song = [](DrumKit& k, std::size_t block) {
        std::uint32_t seed = 777;
        std::vector<float> out;
        for (int step = 0; step < 40; ++step) {
            seed = xorshift(seed);
            const int hits = 1 + static_cast<int>(seed % 3);
            for (int h = 0; h < hits; ++h) {
                seed = xorshift(seed);
                k.note_on(static_cast<std::uint8_t>(35 + seed % 48), 0.3f + 0.007f * static_cast<float>(seed % 100));
            }
            seed = xorshift(seed);
            const auto part = render(k, 700 + seed % 4000, block);
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    };
    auto a = setup();
    const auto x = song(*a, 1);
    EXPECT_GT(peak(x), 0.1f);
    for (const std::size_t block : {64u, 333u}) {
        auto b = setup();
        const auto y = song(*b, block);
        ASSERT_EQ(x.size(), y.size());
        EXPECT_EQ(0, std::memcmp(x.data(), y.data(), x.size() * sizeof(float))) << block;
        EXPECT_EQ(a->random_state(), b->random_state()) << block;
        for (int i = 0; i < DrumKit::kVoices; ++i) {
            EXPECT_EQ(a->voice(i).active, b->voice(i).active) << block << " " << i;
            EXPECT_EQ(a->voice(i).t, b->voice(i).t) << block << " " << i;
        }
    }
    // Voices rang out on the way: a closed hat lasts well under its 1.5 s.
    auto c = setup();
    c->note_on(42, 1.0f);
    render(*c, 24000, 64);
    EXPECT_FALSE(c->voice(0).active);
}

TEST(DrumKit, RunsOfFramesAreTheFrameByFrameKitForEveryPieceAndPattern) {
    // A block of one frame renders each frame on its own; longer and odd
    // blocks render runs of frames, in which a voice may ring out, be
    // choked or end part-way and the draws stop and go on. Each case: the
    // keys struck, the frames between strikes and how often; every piece
    // alone, chokes, take-overs of all the voices and ring-outs.
    struct Case {
        const char* name;
        std::vector<int> keys;
        std::size_t gap;
        int rounds;
    };
    const Case cases[] = {
        {"kick", {36}, 9000, 3},
        {"snare", {38}, 9000, 3},
        {"snare 40 and rim", {40, 37}, 5000, 3},
        {"tom", {45}, 9000, 2},
        {"closed hat", {42}, 4000, 4},
        {"open hat", {46}, 12000, 2},
        {"crash", {49}, 30000, 1},
        {"ride and bell", {51, 53}, 20000, 2},
        {"clap", {39}, 9000, 3},
        {"cowbell", {56}, 9000, 2},
        {"open hats choked", {46, 46, 42}, 3000, 4},
        {"every voice taken over", {49, 38, 42, 46, 39, 51, 36, 40}, 97, 9},
        {"snares ringing out", {38, 38, 40}, 30000, 2},
        {"groove", {36, 42, 38, 42, 36, 36, 42, 40}, 2399, 8},
    };
    struct Played {
        std::vector<float> out;
        std::unique_ptr<DrumKit> kit;
    };
    auto play = [](const Case& c, std::size_t block) {
        Played p{{}, made_kit()};
        float velocity = 0.5f;
        for (int r = 0; r < c.rounds; ++r)
            for (const int key : c.keys) {
                velocity = velocity > 0.9f ? 0.35f : velocity + 0.13f;
                p.kit->note_on(static_cast<std::uint8_t>(key), velocity);
                const auto part = render(*p.kit, c.gap, block);
                p.out.insert(p.out.end(), part.begin(), part.end());
            }
        return p;
    };
    for (const Case& c : cases) {
        const Played plain = play(c, 1);
        EXPECT_GT(peak(plain.out), 0.01f) << c.name;
        // Every voice still sounding has stepped past its start.
        for (int i = 0; i < DrumKit::kVoices; ++i) {
            if (plain.kit->voice(i).active) {
                EXPECT_GT(plain.kit->voice(i).t, 0.0f) << c.name << " " << i;
            }
        }
        for (const std::size_t block : {64u, 37u, 333u}) {
            const Played runs = play(c, block);
            ASSERT_EQ(plain.out.size(), runs.out.size()) << c.name;
            EXPECT_EQ(0, std::memcmp(plain.out.data(), runs.out.data(), plain.out.size() * sizeof(float)))
                << c.name << " " << block;
            EXPECT_EQ(plain.kit->random_state(), runs.kit->random_state()) << c.name << " " << block;
            for (int i = 0; i < DrumKit::kVoices; ++i) {
                const DrumVoice &a = plain.kit->voice(i), &b = runs.kit->voice(i);
                EXPECT_EQ(a.active, b.active) << c.name << " " << block << " " << i;
                EXPECT_EQ(a.t, b.t) << c.name << " " << block << " " << i;
                EXPECT_EQ(a.counter, b.counter) << c.name << " " << block << " " << i;
            }
        }
    }
    // Take-overs leave all the voices sounding at once.
    const Played busy = play(cases[11], 64);
    int sounding = 0;
    for (int i = 0; i < DrumKit::kVoices; ++i) sounding += busy.kit->voice(i).active;
    EXPECT_EQ(sounding, DrumKit::kVoices);
}

TEST(DrumKit, PlainKicksTomsAndSnaresRenderAsTheFullFrame) {
    // A kick, tom or snare that plays only its modes and clicks (and a
    // snare's filtered noise) takes a shorter loop. A gate far in the hit's
    // future sends it through the full frame while changing nothing before
    // it closes, so the two must agree to the bit up to there, with a snap
    // and a swell that end inside the render, a ring, drive, bodies on
    // either side, and voices ringing out.
    struct Case {
        const char* name;
        float value;
    };
    for (const Case c : {Case{"tune", 0.45f}, Case{"snap", 0.6f}, Case{"ring", 0.5f}, Case{"drive", 0.7f},
                         Case{"decay", 0.0f}, Case{"swell", 0.3f}, Case{"body", 0.1f}, Case{"body", 0.9f},
                         Case{"wires", 0.9f}}) {
        auto make = [&c](bool gated) {
            auto k = made_kit();
            for (unsigned part : {0u, 1u, 2u}) {
                k->select_part(part);
                k->set_param(c.name, c.value);
                if (gated) k->set_param("gate", 1.0f);  // closes after 0.43 s
            }
            return k;
        };
        auto plain = make(false), full = make(true);
        std::vector<float> a, b;
        for (int step = 0; step < 6; ++step) {
            for (DrumKit* k : {plain.get(), full.get()}) {
                const std::uint8_t keys[] = {36, 45, 38, 40};
                k->note_on(keys[step % 4], 0.4f + 0.1f * static_cast<float>(step));
                if (step == 3) k->note_on(50, 0.9f);
                if (step == 4) k->note_on(37, 0.8f);  // the rim takes the full frame either way
                if (step % 2 == 1) k->note_on(38, 0.5f);
            }
            const auto pa = render(*plain, 3000, 64), pb = render(*full, 3000, 64);
            a.insert(a.end(), pa.begin(), pa.end());
            b.insert(b.end(), pb.begin(), pb.end());
        }
        EXPECT_GT(peak(a), 0.05f) << c.name;
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float))) << c.name;
        EXPECT_EQ(plain->random_state(), full->random_state()) << c.name;
        for (int i = 0; i < DrumKit::kVoices; ++i) {
            EXPECT_EQ(plain->voice(i).active, full->voice(i).active) << c.name << " " << i;
            EXPECT_EQ(plain->voice(i).env_body, full->voice(i).env_body) << c.name << " " << i;
            EXPECT_EQ(plain->voice(i).env_snare, full->voice(i).env_snare) << c.name << " " << i;
            EXPECT_EQ(plain->voice(i).counter, full->voice(i).counter) << c.name << " " << i;
        }
    }
}

TEST(DrumKit, PlainHatsAndCowbellsRenderAsTheFullFrame) {
    // A hat, crash, ride or cowbell that plays only its modes, filtered
    // noise and envelope takes a shorter loop; a gate far in the future
    // sends it through the full frame, as for the kicks. Closed and open
    // hats (the closed one choking the open), pedal hats, crashes, rides
    // and cowbells, with a snap and a swell that end inside the render,
    // bodies on both sides of the tone's floor, drive, ring and hats ringing
    // out.
    struct Case {
        const char* name;
        float value;
    };
    for (const Case c : {Case{"tune", 0.45f}, Case{"snap", 0.6f}, Case{"swell", 0.3f}, Case{"body", 0.1f},
                         Case{"body", 0.9f}, Case{"ring", 0.5f}, Case{"drive", 0.7f}, Case{"decay", 0.0f},
                         Case{"wires", 0.9f}}) {
        auto make = [&c](bool gated) {
            auto k = made_kit();
            for (unsigned part : {3u, 4u, 5u, 6u}) {
                k->select_part(part);
                k->set_param(c.name, c.value);
                if (gated) k->set_param("gate", 1.0f);  // closes after 0.43 s
            }
            return k;
        };
        auto plain = make(false), full = make(true);
        const std::uint8_t keys[] = {46, 42, 56, 44, 49, 67, 51, 54, 59, 68, 46, 42};
        std::vector<float> a, b;
        int rang_out = 0;
        for (int step = 0; step < 6; ++step) {
            for (DrumKit* k : {plain.get(), full.get()})
                for (int at = 0; at < 2; ++at)
                    k->note_on(keys[2 * step + at], 0.4f + 0.1f * static_cast<float>(step) - 0.2f * at);
            const auto pa = render(*plain, 3000, 64), pb = render(*full, 3000, 64);
            a.insert(a.end(), pa.begin(), pa.end());
            b.insert(b.end(), pb.begin(), pb.end());
            // Before the next hits take their slots over.
            for (int i = 0; i < DrumKit::kVoices; ++i)
                rang_out += plain->voice(i).counter > 0 && !plain->voice(i).active;
        }
        EXPECT_GT(peak(a), 0.05f) << c.name;
        ASSERT_EQ(a.size(), b.size());
        EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float))) << c.name << " " << c.value;
        EXPECT_EQ(plain->random_state(), full->random_state()) << c.name;
        for (int i = 0; i < DrumKit::kVoices; ++i) {
            EXPECT_EQ(plain->voice(i).active, full->voice(i).active) << c.name << " " << i;
            EXPECT_EQ(plain->voice(i).env_metal, full->voice(i).env_metal) << c.name << " " << i;
            EXPECT_EQ(plain->voice(i).env_004, full->voice(i).env_004) << c.name << " " << i;
            EXPECT_EQ(plain->voice(i).counter, full->voice(i).counter) << c.name << " " << i;
        }
        EXPECT_GT(rang_out, 0) << c.name;
    }
}

TEST(DrumModes, RunIsTheFrameByFrameStepWithRetuningAndFlushes) {
    std::uint32_t seed = 4242;
    auto uniform = [&seed] {
        seed = xorshift(seed);
        return static_cast<float>(seed) / 4294967296.0f;
    };
    for (int count = 0; count <= 11; ++count)
        for (const std::size_t n : {1u, 3u, 4u, 17u, 64u}) {
            DrumModes m;
            m.count = count;
            for (int i = 0; i < count; ++i) {
                const float w = 3.0f * uniform();
                m.r[i] = 0.9f + 0.1f * uniform();
                m.cos_w[i] = std::cos(w);
                m.sin_w[i] = std::sin(w);
                m.amp[i] = 2.0f * uniform();
                // Some modes start all but rung out, for the flush.
                m.re[i] = i % 3 == 0 ? 1e-26f : uniform() - 0.5f;
                m.im[i] = i % 3 == 0 ? -2e-27f : uniform() - 0.5f;
            }
            std::vector<float> input(n);
            for (std::size_t k = 0; k < n; ++k) input[k] = k < 5 && count % 2 ? uniform() : 0.0f;
            std::vector<DrumModeTuning> tunings;
            for (std::size_t k = 0; k < n; k += 1 + seed % 13) {
                DrumModeTuning t;
                t.frame = k;
                for (int i = 0; i < count; ++i) {
                    const float w = 3.0f * uniform();
                    t.cos_w[i] = std::cos(w);
                    t.sin_w[i] = std::sin(w);
                }
                tunings.push_back(t);
            }
            const std::uint32_t counter = 29 + seed % 7;
            DrumModes plain = m;
            std::vector<float> expected(n);
            std::size_t next = 0;
            for (std::size_t k = 0; k < n; ++k) {
                if (next < tunings.size() && tunings[next].frame == k) {
                    for (int i = 0; i < count; ++i) {
                        plain.cos_w[i] = tunings[next].cos_w[i];
                        plain.sin_w[i] = tunings[next].sin_w[i];
                    }
                    ++next;
                }
                expected[k] = drum_modes_step(plain, input[k]);
                if (((counter + k + 1) & 31u) == 0) flush_tiny_modes(plain);
            }
            std::vector<float> got(n, -1.0f);
            drum_modes_run(m, input.data(), n, tunings.data(), static_cast<int>(tunings.size()), counter,
                           got.data());
            for (std::size_t k = 0; k < n; ++k)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(got[k]), std::bit_cast<std::uint32_t>(expected[k]))
                    << count << " " << n << " " << k;
            for (int i = 0; i < DrumModes::kMax; ++i) {
                ASSERT_EQ(std::bit_cast<std::uint32_t>(m.re[i]), std::bit_cast<std::uint32_t>(plain.re[i]));
                ASSERT_EQ(std::bit_cast<std::uint32_t>(m.im[i]), std::bit_cast<std::uint32_t>(plain.im[i]));
                ASSERT_EQ(m.cos_w[i], plain.cos_w[i]);
            }
        }
}

TEST(DrumModes, VoicesSideBySideAreEachVoiceFrameByFrame) {
    // Several voices' modes in one call, paired two by two: voices of one,
    // two and three groups of four modes (one or two of eight, and none),
    // runs of unequal lengths (none, shorter than a block of four, not a
    // multiple of four), their own tunings, step counts and flushes. Each
    // voice must come out as drum_modes_step frame by frame gives it,
    // whatever it was paired with, four or eight modes to a vector.
    std::uint32_t seed = 9090;
    auto uniform = [&seed] {
        seed = xorshift(seed);
        return static_cast<float>(seed) / 4294967296.0f;
    };
    struct Voice {
        int count;
        std::size_t n;
        bool quiet = false;  // no input: its modes that start all but rung out must be flushed
    };
    std::vector<std::vector<Voice>> calls = {
        {{5, 64}, {10, 64}},
        {{10, 61}, {5, 64}, {8, 3}, {11, 17}, {4, 64}},
        {{0, 64}, {3, 64}, {12, 0}, {9, 33}, {1, 2}},
        {{7, 5}, {10, 64}, {6, 64}, {2, 1}, {10, 40}, {5, 64}, {8, 64}},
        {{11, 64}, {12, 64}, {9, 20}, {12, 7}},
        // Odd and even numbers of voices of both widths, pairs formed past
        // voices without modes or frames.
        {{10, 64}, {5, 64}, {10, 64}, {5, 61}, {5, 64}, {10, 64}, {10, 64}, {5, 60}, {12, 64}},
        {{5, 64}, {5, 63}, {0, 64}, {10, 64}, {10, 64}, {4, 0}, {5, 64}, {10, 7}},
    };
    // Voices of one group of eight, which go two to a vector of sixteen and
    // two such vectors side by side where the processor has AVX-512: one to
    // seven of them (a vector's upper half empty, a voice left over), with a
    // voice of two groups among them, runs of equal and unequal lengths (the
    // shortest not a multiple of four, a remainder after the shared frames),
    // eight modes and fewer (the upper four lanes' sum by count).
    calls.push_back({{5, 64}, {8, 64}, {7, 64}, {5, 64}});
    calls.push_back({{8, 17}, {5, 17}, {6, 17}});
    calls.push_back({{5, 61}, {8, 38}, {1, 64}, {7, 5}, {4, 64}, {8, 64}, {2, 30}});
    calls.push_back({{6, 64}, {10, 64}, {5, 63}, {8, 64}, {11, 40}, {3, 1}});
    calls.push_back({{5, 2}, {8, 3}, {7, 1}, {6, 64}});
    calls.push_back({{5, 64}, {8, 64}, {5, 64}, {8, 64}, {5, 64}, {8, 64}, {5, 64}, {8, 64}, {10, 64}, {5, 64}});
    // A voice without input in each place of a four (each half of either
    // vector) and left over, so that each place's flush shows.
    for (int quiet = 0; quiet < 5; ++quiet) {
        std::vector<Voice> four;
        for (int j = 0; j < 5; ++j) four.push_back({5 + j % 4, static_cast<std::size_t>(64 - 3 * j), j == quiet});
        calls.push_back(four);
    }
    // Every mix of one and two groups of eight among four voices (two
    // pairs), in each order, the voices' runs of unequal lengths.
    for (int widths = 0; widths < 16; ++widths) {
        std::vector<Voice> four;
        for (int j = 0; j < 4; ++j)
            four.push_back({(widths >> (3 - j)) & 1 ? 9 + j : 3 + j, static_cast<std::size_t>(64 - 5 * ((widths + j) % 3))});
        calls.push_back(four);
    }
    for (std::size_t call = 0; call < calls.size(); ++call) {
        const auto& voices = calls[call];
        const std::size_t count = voices.size();
        std::vector<DrumModes> modes(count);
        std::vector<std::vector<float>> inputs(count), outs(count);
        std::vector<std::vector<DrumModeTuning>> tunings(count);
        std::vector<DrumModesJob> jobs(count);
        for (std::size_t v = 0; v < count; ++v) {
            DrumModes& m = modes[v];
            m.count = voices[v].count;
            for (int i = 0; i < m.count; ++i) {
                const float w = 3.0f * uniform();
                m.r[i] = 0.9f + 0.1f * uniform();
                m.cos_w[i] = std::cos(w);
                m.sin_w[i] = std::sin(w);
                m.amp[i] = 2.0f * uniform();
                // Some modes start all but rung out, for the flush.
                m.re[i] = (i + static_cast<int>(v)) % 3 == 0 ? 1e-26f : uniform() - 0.5f;
                m.im[i] = (i + static_cast<int>(v)) % 3 == 0 ? -2e-27f : uniform() - 0.5f;
            }
            const std::size_t n = voices[v].n;
            inputs[v].resize(n);
            for (std::size_t k = 0; k < n; ++k)
                inputs[v][k] = k < 2 + v && n > 1 && !voices[v].quiet ? uniform() - 0.3f : 0.0f;
            for (std::size_t k = 1 + v; k < n; k += 5 + 4 * v) {
                DrumModeTuning t;
                t.frame = k;
                for (int i = 0; i < m.count; ++i) {
                    const float w = 3.0f * uniform();
                    t.cos_w[i] = std::cos(w);
                    t.sin_w[i] = std::sin(w);
                }
                tunings[v].push_back(t);
            }
            outs[v].assign(n + 1, -1.0f);
            // A run of one frame ends just before its 32nd step.
            const std::uint32_t counter = n == 1 ? 30u : static_cast<std::uint32_t>(7 * v + 25 + call);
            jobs[v] = {&m, inputs[v].data(), n, tunings[v].data(), static_cast<int>(tunings[v].size()), counter,
                       outs[v].data()};
        }
        const std::vector<DrumModes> before = modes;
        // Four modes to a vector, eight where the processor has them, and
        // sixteen where it has those.
        for (const DrumModeLanes lanes : {DrumModeLanes::Four, DrumModeLanes::EightModes, DrumModeLanes::Widest}) {
        SCOPED_TRACE(lanes == DrumModeLanes::Four         ? "four lanes"
                     : lanes == DrumModeLanes::EightModes ? "eight lanes"
                                                          : "widest lanes");
        for (std::size_t v = 0; v < count; ++v) {
            modes[v] = before[v];
            outs[v].assign(voices[v].n + 1, -1.0f);
            jobs[v].out = outs[v].data();
        }
        drum_modes_runs(jobs.data(), static_cast<int>(count), lanes);
        std::vector<DrumModes> plain = before;
        for (std::size_t v = 0; v < count; ++v) {
            const std::size_t n = voices[v].n;
            std::size_t next = 0;
            for (std::size_t k = 0; k < n; ++k) {
                if (next < tunings[v].size() && tunings[v][next].frame == k) {
                    for (int i = 0; i < plain[v].count; ++i) {
                        plain[v].cos_w[i] = tunings[v][next].cos_w[i];
                        plain[v].sin_w[i] = tunings[v][next].sin_w[i];
                    }
                    ++next;
                }
                const float expected = drum_modes_step(plain[v], inputs[v][k]);
                if (((jobs[v].counter + k + 1) & 31u) == 0) flush_tiny_modes(plain[v]);
                ASSERT_EQ(std::bit_cast<std::uint32_t>(outs[v][k]), std::bit_cast<std::uint32_t>(expected))
                    << call << " " << v << " " << k;
            }
            EXPECT_EQ(outs[v][n], -1.0f) << call << " " << v;  // nothing past the run
            for (int i = 0; i < DrumModes::kMax; ++i) {
                ASSERT_EQ(std::bit_cast<std::uint32_t>(modes[v].re[i]), std::bit_cast<std::uint32_t>(plain[v].re[i]))
                    << call << " " << v << " " << i;
                ASSERT_EQ(std::bit_cast<std::uint32_t>(modes[v].im[i]), std::bit_cast<std::uint32_t>(plain[v].im[i]))
                    << call << " " << v << " " << i;
                ASSERT_EQ(modes[v].cos_w[i], plain[v].cos_w[i]) << call << " " << v << " " << i;
                ASSERT_EQ(modes[v].sin_w[i], plain[v].sin_w[i]) << call << " " << v << " " << i;
            }
        }
        }
    }
}

TEST(DrumFilterLanes, FollowTheSampleBySampleFilterOfEachLane) {
    // Each lane against oversampled_svf_tick over runs of frames, the state
    // carried from run to run as the kit carries it: every mode, cutoffs
    // from 20 Hz to the ceiling, the resonances the kit uses and the
    // extremes, lanes of unequal lengths. The affine map rounds otherwise
    // than the four steps, so the two are held together within a few parts
    // in a million of the signal, over 2^14 frames.
    std::uint32_t seed = 99;
    auto uniform = [&seed] {
        seed = xorshift(seed);
        return static_cast<float>(seed) / 4294967296.0f;
    };
    constexpr float kSr = 48000.0f;
    const std::uint8_t modes[] = {kSvfLowPass, kSvfHighPass, kSvfBandPass};
    const float cutoffs[] = {20.0f, 180.0f, 660.0f, 3000.0f, 9000.0f, 21600.0f};
    const float resonances[] = {0.0f, 0.2f, 0.35f, 0.5f, 0.95f};
    for (const std::uint8_t mode : modes)
        for (const float resonance : resonances)
            for (int count = 1; count <= 4; ++count) {
                std::array<OversampledSvf, 4> lanes_f{}, plain_f{};
                std::array<float, 4> cutoff{};
                std::array<SvfFourStepMap, 4> maps{};
                const float q = 2.0f * (1.0f - std::min(resonance, 0.95f));
                for (int j = 0; j < count; ++j) {
                    lanes_f[j].mode = mode;
                    cutoff[j] = cutoffs[(j + count) % 6];
                    oversampled_svf_retune(lanes_f[j], cutoff[j], kSr);
                    plain_f[j] = lanes_f[j];
                    maps[j] = svf_four_step_map(lanes_f[j].coeff, q);
                }
                std::array<double, 4> err{}, energy{};
                std::uint32_t counter = 5;
                for (int run = 0; run < 256; ++run) {
                    DrumFilterLanes lanes;
                    lanes.count = count;
                    std::array<std::vector<float>, 4> in, out;
                    for (int j = 0; j < count; ++j) {
                        const std::size_t n = 64 - (run % 3 == 0 ? 9 * static_cast<std::size_t>(j) : 0);
                        in[j].resize(n);
                        for (float& x : in[j]) x = 2.0f * uniform() - 1.0f;
                        out[j].assign(n, 0.0f);
                        lanes.filter[j] = &lanes_f[j];
                        lanes.q[j] = q;
                        lanes.map[j] = &maps[j];
                        lanes.in[j] = in[j].data();
                        lanes.out[j] = out[j].data();
                        lanes.steps[j] = n;
                        lanes.counter[j] = counter;
                    }
                    drum_filter_lanes(lanes);
                    for (int j = 0; j < count; ++j)
                        for (std::size_t k = 0; k < in[j].size(); ++k) {
                            const float y = oversampled_svf_tick(plain_f[j], in[j][k], cutoff[j], resonance, kSr);
                            err[j] += std::pow(static_cast<double>(out[j][k]) - y, 2.0);
                            energy[j] += static_cast<double>(y) * y;
                        }
                    counter += 64;
                }
                for (int j = 0; j < count; ++j) {
                    ASSERT_GT(energy[j], 0.0);
                    EXPECT_LT(std::sqrt(err[j] / energy[j]), 5e-6)
                        << int(mode) << " " << resonance << " " << cutoff[j];
                }
            }
    // Runs of frames go four frames at a time while every lane has four
    // more: the same bits as one frame a call, for lanes of unequal lengths
    // (none, under four, not a multiple of four), every mode, and states
    // zeroed on the way; four lanes to a vector and eight (where the
    // processor has them) against four lanes one frame a call.
    const DrumModeLanes widths[] = {DrumModeLanes::Four, DrumModeLanes::Widest};
    for (const DrumModeLanes width : widths)
    for (int count = 1; count <= 8; ++count)
        for (const std::size_t shortest : {0u, 3u, 5u, 17u, 64u}) {
            std::array<OversampledSvf, 8> whole_f{}, framed_f{};
            std::array<SvfFourStepMap, 8> maps{};
            std::array<std::vector<float>, 8> in, whole_out, framed_out;
            DrumFilterLanes whole;
            whole.count = count;
            for (int j = 0; j < count; ++j) {
                whole_f[j].mode = modes[(j + count) % 3];
                oversampled_svf_retune(whole_f[j], cutoffs[(2 * j + count) % 6], kSr);
                whole_f[j].low = j == 1 ? 2e-26f : uniform() - 0.5f;
                whole_f[j].band = j == 1 ? -1e-26f : uniform() - 0.5f;
                framed_f[j] = whole_f[j];
                const float q = 2.0f * (1.0f - resonances[j % 5]);
                maps[j] = svf_four_step_map(whole_f[j].coeff, q);
                const std::size_t n = j == count - 1 ? shortest : 64 - 5 * static_cast<std::size_t>(j);
                in[j].resize(n);
                for (float& x : in[j]) x = j == 1 ? 0.0f : 2.0f * uniform() - 1.0f;
                whole_out[j].assign(n, -1.0f);
                framed_out[j].assign(n, -1.0f);
                whole.filter[j] = &whole_f[j];
                whole.q[j] = q;
                whole.map[j] = &maps[j];
                whole.in[j] = in[j].data();
                whole.out[j] = whole_out[j].data();
                whole.steps[j] = n;
                whole.counter[j] = 20 + 3 * static_cast<std::uint32_t>(j);
            }
            drum_filter_lanes(whole, width);
            for (std::size_t k = 0; k < 64; ++k) {
                DrumFilterLanes one = whole;
                for (int j = 0; j < count; ++j) {
                    one.filter[j] = &framed_f[j];
                    one.in[j] = in[j].data() + std::min(k, in[j].size());
                    one.out[j] = framed_out[j].data() + std::min(k, in[j].size());
                    one.steps[j] = k < in[j].size() ? 1 : 0;
                    one.counter[j] = whole.counter[j] + static_cast<std::uint32_t>(k);
                }
                drum_filter_lanes(one, DrumModeLanes::Four);
            }
            for (int j = 0; j < count; ++j) {
                for (std::size_t k = 0; k < in[j].size(); ++k)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(whole_out[j][k]), std::bit_cast<std::uint32_t>(framed_out[j][k]))
                        << count << " " << shortest << " " << j << " " << k;
                EXPECT_EQ(std::bit_cast<std::uint32_t>(whole_f[j].low), std::bit_cast<std::uint32_t>(framed_f[j].low))
                    << count << " " << shortest << " " << j;
                EXPECT_EQ(std::bit_cast<std::uint32_t>(whole_f[j].band), std::bit_cast<std::uint32_t>(framed_f[j].band))
                    << count << " " << shortest << " " << j;
            }
            // Zeroed after its 32nd step, nine frames in.
            if (count >= 2 && in[1].size() >= 9) {
                EXPECT_EQ(whole_f[1].low, 0.0f) << count << " " << shortest;
            }
        }
    // States all but gone, in lanes whose step counts start at every place
    // from one multiple of 32 to the next, four apart, so that in each block
    // of four frames one lane alone reaches its 32nd step, at each frame of
    // the block in turn: zeroed just where one frame a call zeroes them, in
    // low-, band- and high-pass lanes and lanes of one mode only, four and
    // eight lanes to a vector.
    for (const DrumModeLanes width : widths)
    for (int start = 0; start < 4; ++start)
        for (const int mix : {0, 1, 2, 3}) {
            std::array<OversampledSvf, 8> whole_f{}, framed_f{};
            std::array<SvfFourStepMap, 8> maps{};
            std::array<std::vector<float>, 8> in, whole_out, framed_out;
            DrumFilterLanes whole;
            whole.count = 8;
            for (int j = 0; j < 8; ++j) {
                whole_f[j].mode = mix == 3 ? modes[j % 3] : modes[mix];
                oversampled_svf_retune(whole_f[j], cutoffs[(j + mix) % 6], kSr);
                // Tiny enough that a flush zeroes it, large enough to last
                // a run without one.
                whole_f[j].low = (j % 2 ? -4e-27f : 6e-27f) * static_cast<float>(1 + mix);
                whole_f[j].band = (j % 2 ? 5e-27f : -3e-27f);
                framed_f[j] = whole_f[j];
                const float q = 2.0f * (1.0f - resonances[(j + mix) % 5]);
                maps[j] = svf_four_step_map(whole_f[j].coeff, q);
                in[j].assign(40, 0.0f);
                whole_out[j].assign(40, -1.0f);
                framed_out[j].assign(40, -1.0f);
                whole.filter[j] = &whole_f[j];
                whole.q[j] = q;
                whole.map[j] = &maps[j];
                whole.in[j] = in[j].data();
                whole.out[j] = whole_out[j].data();
                whole.steps[j] = 40;
                whole.counter[j] = 64 + static_cast<std::uint32_t>(start + 4 * j);
            }
            drum_filter_lanes(whole, width);
            for (std::size_t k = 0; k < 40; ++k) {
                DrumFilterLanes one = whole;
                for (int j = 0; j < 8; ++j) {
                    one.filter[j] = &framed_f[j];
                    one.in[j] = in[j].data() + k;
                    one.out[j] = framed_out[j].data() + k;
                    one.steps[j] = 1;
                    one.counter[j] = whole.counter[j] + static_cast<std::uint32_t>(k);
                }
                drum_filter_lanes(one, DrumModeLanes::Four);
            }
            for (int j = 0; j < 8; ++j) {
                // Zeroed within the run, not before its 32nd step.
                EXPECT_EQ(framed_f[j].low, 0.0f) << start << " " << mix << " " << j;
                for (std::size_t k = 0; k < 40; ++k)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(whole_out[j][k]),
                              std::bit_cast<std::uint32_t>(framed_out[j][k]))
                        << start << " " << mix << " " << j << " " << k;
                EXPECT_EQ(std::bit_cast<std::uint32_t>(whole_f[j].low), std::bit_cast<std::uint32_t>(framed_f[j].low));
                EXPECT_EQ(std::bit_cast<std::uint32_t>(whole_f[j].band), std::bit_cast<std::uint32_t>(framed_f[j].band));
            }
        }
    // A state all but gone is zeroed after a 32nd step, as the kit's
    // frame-by-frame flush zeroes it, and a lane past its frames keeps its
    // state.
    OversampledSvf a{}, b{};
    a.low = 3e-26f;
    a.band = -4e-26f;
    b.low = 0.25f;
    b.band = -0.5f;
    oversampled_svf_retune(a, 1000.0f, kSr);
    oversampled_svf_retune(b, 1000.0f, kSr);
    const float zeros[8] = {};
    float out_a[8], out_b[8];
    DrumFilterLanes lanes;
    lanes.count = 2;
    lanes.filter = {&a, &b, nullptr, nullptr};
    lanes.q = {1.0f, 1.0f, 0.0f, 0.0f};
    lanes.in = {zeros, zeros, nullptr, nullptr};
    lanes.out = {out_a, out_b, nullptr, nullptr};
    lanes.steps = {3, 0, 0, 0};
    lanes.counter = {30, 30, 0, 0};
    const SvfFourStepMap map_a = svf_four_step_map(a.coeff, 1.0f), map_b = svf_four_step_map(b.coeff, 1.0f);
    lanes.map = {&map_a, &map_b, nullptr, nullptr};
    drum_filter_lanes(lanes);
    EXPECT_EQ(a.low, 0.0f);
    EXPECT_EQ(a.band, 0.0f);
    EXPECT_EQ(b.low, 0.25f);
    EXPECT_EQ(b.band, -0.5f);
}

}  // namespace
}  // namespace tovu::daw
