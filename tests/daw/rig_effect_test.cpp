// The guitar rig: its node factory and kind table, the graph commands and
// their argument rules, the JSON reports and the config reader, the chunked
// processing with its soft clip, and the block behaviours a user hears.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "daw/fx/dozarizad.h"
#include "daw/fx/effect_factory.h"
#include "daw/fx/rig/rig_dsp.h"
#include "daw/fx/rig/rig_kinds.h"
#include "daw/fx/rig/rig_presets.h"
#include "daw/fx/warp.h"
#include "daw/project/convert.h"
#include "daw/project/load.h"
#include "daw/project/model.h"

namespace tovu::daw {
using rig::rig_factory;
using rig::rig_kinds;

namespace {

using Nums = std::vector<double>;

// Gives the tests a short form of `command` with both arguments optional. The checks below read an
// empty result as a refusal. An accepted `add` answers the new node's index, and most other
// accepted commands answer 1.
Nums rig_cmd(Dozarizad& d, std::string_view word, Nums n = {}, std::string_view text = "") {
    return d.command(word, n, text);
}

// A rig holding `kinds` in a serial chain.
std::unique_ptr<Dozarizad> rig_chain(std::initializer_list<const char*> kinds) {
    // `add` picks the kind by its name in the text, so no number is sent. It wires each node to
    // the one before and hands the last one the output, so the callers need no `set_input` or
    // `set_out`.
    auto d = std::make_unique<Dozarizad>(48000.0f);
    for (const char* k : kinds) EXPECT_EQ(rig_cmd(*d, "add", {}, k).size(), 1u) << k;
    return d;
}

// Gives interleaved stereo with the same value left and right, so the vector holds twice `frames`
// floats. At 48000 Hz, 4800 frames last 0.1 s.
std::vector<float> rig_sine(std::size_t frames, float amp, float hz = 220.0f) {
    std::vector<float> b(frames * 2);
    for (std::size_t i = 0; i < frames; ++i)
        b[2 * i] = b[2 * i + 1] = amp * std::sin(6.2831853f * hz * static_cast<float>(i) / 48000.0f);
    return b;
}

// The wiring of one node: `input` is the index of the node it reads from, or -1 for the rig's own
// input, and `out` tells whether the node is heard at the rig's output.
struct NodeShape {
    int input;
    bool out;
};
void expect_shape(const Dozarizad& d, std::vector<NodeShape> want) {
    // A failed ASSERT here leaves this helper but not the calling test. It keeps the loop from
    // asking for nodes that the rig does not hold.
    ASSERT_EQ(d.node_count(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(d.node(i).input, want[i].input) << "node " << i;
        EXPECT_EQ(d.node(i).out, want[i].out) << "node " << i;
    }
}

// Ticks a lone block `frames` times with the same stereo input.
std::pair<float, float> rig_run_block(rig::RigNode& n, float l, float r, int frames) {
    // Params written into the node reach the block through this call. The block is not rebuilt, so
    // a second run on the same node goes on from the state the first one left; the slicer and gate
    // checks build on that. What comes back is the last frame's output alone.
    n.block->set_params(n.params, 48000.0f);
    std::pair<float, float> y{};
    for (int i = 0; i < frames; ++i) y = n.block->tick(l, r);
    return y;
}

}  // namespace

TEST(RigKinds, FactoryGivesDefaultsForEveryKind) {
    // The loop below and the refusal of kind 20 in `AddRules` both rest on this count, so a new
    // kind means changing all three.
    ASSERT_EQ(rig_kinds().size(), 20u);
    for (unsigned k = 0; k < 20; ++k) {
        const rig::RigNode n = rig_factory(k, 48000.0f);
        ASSERT_EQ(n.params.size(), rig_kinds()[k].params.size()) << k;
        for (std::size_t i = 0; i < n.params.size(); ++i) EXPECT_EQ(n.params[i], rig_kinds()[k].params[i].def);
        EXPECT_EQ(n.input, -1);
        EXPECT_EQ(n.level, 1.0f);
        EXPECT_FALSE(n.out || n.bypass);
        EXPECT_EQ(n.kind, k);
    }
    // Kind names match without regard to case and outer white space, but the inside has to fit
    // exactly: two spaces between the words find nothing.
    EXPECT_EQ(rig::find_rig_kind("  noise GATE\t"), 0u);
    EXPECT_EQ(rig::find_rig_kind("eq"), 8u);
    EXPECT_FALSE(rig::find_rig_kind("Noise  Gate").has_value());
    // Param names are trimmed like kind names but keep their case, so " gain " is found and "Gain"
    // is not.
    EXPECT_EQ(rig::find_rig_param(6, " gain "), 0u);
    EXPECT_FALSE(rig::find_rig_param(6, "Gain").has_value());
}

TEST(RigKinds, KindsReportListsTheTableInOrder) {
    Dozarizad d(48000.0f);
    const std::string kinds = d.query("kinds");
    // `rfind` with position 0 looks for a match at the very start, so this compares a prefix. The
    // long decimals are floats widened to double: 0.2f prints as 0.20000000298023224.
    EXPECT_EQ(kinds.rfind("[{\"kind\":\"Noise Gate\",\"params\":[{\"def\":0.5,\"name\":\"threshold\"},"
                          "{\"def\":0.20000000298023224,\"name\":\"attack\"},{\"def\":0.30000001192092896,\"name\":\"hold\"},"
                          "{\"def\":0.4000000059604645,\"name\":\"release\"},{\"def\":0.800000011920929,\"name\":\"range\"}]}",
                          0),
              0u)
        << kinds;
    EXPECT_NE(kinds.find("{\"kind\":\"Slicer\""), std::string::npos);
    EXPECT_EQ(d.query("presets").rfind("[\"Clean Sparkle\",\"Blues Crunch\",", 0), 0u);
    // An unknown query answers an empty string, which a caller can tell from the "[]" of a rig
    // without nodes.
    EXPECT_EQ(d.query("weird"), "");
    EXPECT_EQ(d.query("nodes"), "[]");
    EXPECT_EQ(d.query("config"), "{\"input\":0.5,\"level\":0.5,\"mix\":1.0,\"nodes\":[]}");
}

TEST(RigGraph, AddRules) {
    struct Case {
        Nums numbers;
        const char* text;
        int kind;  // -1: refused
    };
    // A kind number is cut down to its whole part, so 2.9 gives 2 and 19.99 gives 19, while 20, -1
    // and NaN are refused. Text that is not blank takes precedence: " noise GATE " wins over the
    // bad number 20, and "pedal" is refused although the number 1 would do.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : {Case{{2.9}, "", 2}, Case{{0.2}, "  ", 0}, Case{{19.99}, "", 19}, Case{{20}, "", -1},
                          Case{{-1}, "", -1}, Case{{nan}, "", -1}, Case{{}, "", -1}, Case{{20}, " noise GATE ", 0},
                          Case{{1}, "pedal", -1}, Case{{}, "reverb", 16}}) {
        Dozarizad d(48000.0f);
        const Nums r = rig_cmd(d, "add", c.numbers, c.text);
        if (c.kind < 0) {
            EXPECT_TRUE(r.empty()) << c.text;
            EXPECT_EQ(d.node_count(), 0u);
        } else {
            EXPECT_EQ(r, Nums{0.0}) << c.text;
            EXPECT_EQ(d.node(0).kind, static_cast<unsigned>(c.kind));
        }
    }
    auto d = rig_chain({"Boost", "Amp", "Cab"});
    expect_shape(*d, {{-1, false}, {0, false}, {1, true}});
    // Indices 3 to 15 fill the rig to its limit of sixteen nodes, so the next `add` has to be
    // refused.
    for (int i = 3; i < 16; ++i) EXPECT_EQ(rig_cmd(*d, "add", {1}), Nums{static_cast<double>(i)});
    EXPECT_TRUE(rig_cmd(*d, "add", {1}).empty());
    EXPECT_EQ(rig_cmd(*d, "count"), Nums{16});
    EXPECT_EQ(rig_cmd(*d, "kinds"), Nums{20});
    EXPECT_EQ(rig_cmd(*d, "clear"), Nums{1});
    EXPECT_EQ(d->node_count(), 0u);
    // Command words keep their case. The rig has just been cleared, so this refusal cannot come
    // from a full graph.
    EXPECT_TRUE(rig_cmd(*d, "Add", {1}).empty());
}

TEST(RigGraph, MoveKeepsChainsAndWalksSources) {
    auto d = rig_chain({"Boost", "Amp", "Cab"});
    // Boost goes from the front to the end, giving Amp, Cab, Boost. As the graph was a plain
    // serial chain it is wired as one again in the new order, with the output on the new last
    // node.
    EXPECT_EQ(rig_cmd(*d, "move", {0, 2}), Nums{1});
    EXPECT_EQ(d->node(0).kind, 6u);
    EXPECT_EQ(d->node(2).kind, 2u);
    expect_shape(*d, {{-1, false}, {0, false}, {1, true}});

    // Node 0 feeds nodes 1 and 2, both heard.
    auto f = rig_chain({"Boost", "Amp", "Cab"});
    // After these two commands Amp and Cab both read Boost and both are heard, so this is no
    // longer a serial chain. The move then keeps the wiring instead of chaining anew: Amp and Cab
    // take over Boost's source, the rig input, and Boost lands at index 2 unheard.
    EXPECT_EQ(rig_cmd(*f, "set_input", {2, 0}), Nums{1});
    EXPECT_EQ(rig_cmd(*f, "set_out", {1, 1}), Nums{1});
    EXPECT_EQ(rig_cmd(*f, "move", {0, 2}), Nums{1});
    expect_shape(*f, {{-1, true}, {-1, true}, {-1, false}});
    EXPECT_EQ(f->node(2).kind, 2u);

    // Moving a node onto its own place counts as done, while a target past the last node or a
    // negative index is refused.
    EXPECT_EQ(rig_cmd(*f, "move", {1, 1}), Nums{1});
    EXPECT_TRUE(rig_cmd(*f, "move", {0, 3}).empty());
    EXPECT_TRUE(rig_cmd(*f, "move", {-1, 0}).empty());
    EXPECT_EQ(rig_cmd(*f, "move", {-0.0, 1.4}), Nums{1});  // -0 is 0, 1.4 rounds to 1
}

TEST(RigGraph, RemoveReconnects) {
    auto d = rig_chain({"Boost", "Amp", "Cab"});
    // Cab read the removed Amp, so it takes over Amp's source, node 0.
    EXPECT_EQ(rig_cmd(*d, "remove", {1}), Nums{1});
    expect_shape(*d, {{-1, false}, {0, true}});
    auto e = rig_chain({"Boost", "Amp", "Cab"});
    // Here the removed node was the heard one, so its source takes over the output; otherwise the
    // rig would fall silent.
    EXPECT_EQ(rig_cmd(*e, "remove", {2}), Nums{1});
    expect_shape(*e, {{-1, false}, {0, true}});
    EXPECT_TRUE(rig_cmd(*e, "remove", {2}).empty());
    EXPECT_EQ(rig_cmd(*e, "remove", {0.5}), Nums{1});  // halves round away from zero
    expect_shape(*e, {{-1, true}});
}

TEST(RigGraph, ArgumentRules) {
    auto d = rig_chain({"Amp", "Cab", "Reverb", "Delay"});
    // The rows run in order on one rig, and their effects add up: `get_param` reads the gain set
    // two accepted rows earlier, and the checks after the loop look at the final state. Reordering
    // rows can change the results.
    struct Case {
        const char* word;
        Nums n;
        const char* text;
        Nums want;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // A source has to be -1 or an earlier node, so node 2 may read 1 but not itself, 5 or -2.
    // Finite values are clamped, even 1e300, while infinity is refused. The source 0.6 rounds to
    // 1, and a bypass of 0.5 counts as on.
    for (const Case& c : {
             Case{"set_input", {2, 2}, "", {}},    Case{"set_input", {2, 5}, "", {}},
             Case{"set_input", {2, -1}, "", {1}},  Case{"set_input", {2, 1}, "", {1}},
             Case{"set_input", {0, 0}, "", {}},    Case{"set_input", {2, -2}, "", {}},
             Case{"set_input", {2, inf}, "", {}},  Case{"set_input", {3, 0.6}, "", {1}},
             Case{"set_level", {0, 9}, "", {1}},   Case{"set_level", {0, inf}, "", {}},
             Case{"bypass", {0}, "", {}},          Case{"bypass", {1, 0.5}, "", {1}},
             Case{"param", {0, -1e300}, "bass", {1}}, Case{"set_level", {1, 1e300}, "", {1}},
             Case{"param", {0, 1.7}, "gain", {1}}, Case{"param", {0, 0.3}, "Gain", {}},
             Case{"param", {0}, "gain", {}},       Case{"get_param", {0}, "gain", {1}},
             Case{"get_param", {0}, "bogus", {}},  Case{"meter", {7}, "", {}},
         }) {
        // The -9 is printed for a row without numbers, so that `n[0]` is not read from an empty
        // vector.
        EXPECT_EQ(rig_cmd(*d, c.word, c.n, c.text), c.want) << c.word << " " << (c.n.empty() ? -9 : c.n[0]);
    }
    // The level 9 was held at 1.5, the gain 1.7 at 1 and the bass -1e300 at 0.
    EXPECT_EQ(d->node(0).level, 1.5f);
    EXPECT_EQ(d->node(0).params[0], 1.0f);
    EXPECT_EQ(d->node(0).params[1], 0.0f);
    EXPECT_EQ(d->node(1).level, 1.5f);
    EXPECT_TRUE(d->node(1).bypass);
    EXPECT_EQ(d->node(3).input, 1);
    // Nothing has been processed yet, so both readings are still zero.
    EXPECT_EQ(rig_cmd(*d, "meter", {0}), (Nums{0, 0}));
}

TEST(RigGraph, PresetsLoadAsTheTableSays) {
    ASSERT_EQ(rig::rig_presets().size(), 20u);
    Dozarizad d(48000.0f);
    // Set before any preset is loaded, so that the config check further down can show that loading
    // a preset leaves the rig's own level alone.
    d.set_param("level", 0.7f);
    EXPECT_EQ(rig_cmd(d, "load_preset", {}, " blues CRUNCH "), Nums{1});
    ASSERT_EQ(d.node_count(), 5u);
    const unsigned kinds[] = {2, 3, 6, 7, 16};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(d.node(i).kind, kinds[i]);
    EXPECT_FLOAT_EQ(d.node(2).params[2], 0.6f);  // Amp mid
    // Part of a name is not enough, and the refused load leaves the five nodes in place.
    EXPECT_TRUE(rig_cmd(d, "load_preset", {}, "Blues").empty());
    EXPECT_EQ(d.node_count(), 5u);
    EXPECT_EQ(rig_cmd(d, "load_preset", {}, "Dual Rig Parallel"), Nums{1});
    // Two separate chains, 0 into 1 and 2 into 3, each fed by the rig input and each heard.
    expect_shape(d, {{-1, false}, {0, true}, {-1, false}, {2, true}});
    EXPECT_FLOAT_EQ(d.node(3).level, 0.7f);
    EXPECT_NE(d.query("config").find("\"level\":0.699999988079071"), std::string::npos);
    // Every preset is built whole and plays a guitar-like phrase without
    // blowing up.
    for (const rig::RigPreset& p : rig::rig_presets()) {
        Dozarizad r(48000.0f);
        ASSERT_EQ(rig_cmd(r, "load_preset", {}, p.name), Nums{1}) << p.name;
        EXPECT_EQ(r.node_count(), p.nodes.size()) << p.name;
        auto b = rig_sine(4800, 0.5f, 196.0f);
        r.process(b);
        double energy = 0;
        for (float v : b) {
            ASSERT_TRUE(std::isfinite(v)) << p.name;
            // The bound fits the soft clip's ceiling: a knee at 1.5 plus an excess that levels off
            // at 1.
            ASSERT_LE(std::fabs(v), 2.5f) << p.name;
            energy += v * v;
        }
        // A silent preset would pass the two checks above, so some output is asked for as well.
        EXPECT_GT(energy, 0.0) << p.name;
    }
}

TEST(RigConfig, ReaderRules) {
    Dozarizad d(48000.0f);
    // A bare array carries nodes and no rig settings, so this mix has to outlast the load.
    d.set_param("mix", 0.4f);
    EXPECT_EQ(rig_cmd(d, "load_config", {}, "[{\"kind\":\"Amp\"}]"), Nums{1});
    EXPECT_FLOAT_EQ(d.node(0).level, 1.0f);
    EXPECT_NE(d.query("config").find("\"mix\":0.4000000059604645"), std::string::npos);
    // Amp names itself as source and falls back to the rig input. Cab's 0.0 is not taken as an
    // index, being written as a fraction, so it falls back too, while EQ's plain 0 is kept. Level
    // 7 is held at 1.5 and g100 at 1, and the text given for the param `level` leaves its default
    // of 0.5.
    EXPECT_EQ(rig_cmd(d, "load_config", {}, "[{\"kind\":\"Amp\",\"input\":0},{\"kind\":\"Cab\",\"input\":0.0},"
                                            "{\"kind\":\"EQ\",\"input\":0,\"out\":true,\"level\":7,"
                                            "\"params\":{\"g100\":2,\"level\":\"x\",\"g400\":0.25}}]"),
              Nums{1});
    expect_shape(d, {{-1, false}, {-1, false}, {0, true}});
    EXPECT_EQ(d.node(2).level, 1.5f);
    EXPECT_EQ(d.node(2).params[0], 1.0f);
    EXPECT_EQ(d.node(2).params[1], 0.25f);
    EXPECT_EQ(d.node(2).params[5], 0.5f);
    // A skipped element passes its own source on.
    EXPECT_EQ(rig_cmd(d, "load_config", {}, "{\"nodes\":[{\"kind\":\"Amp\"},{\"kind\":\"Pedal\",\"input\":0},"
                                            "{\"kind\":\"Cab\",\"input\":1}],\"input\":3,\"level\":0.25}"),
              Nums{1});
    // Sources count positions in the document, not built nodes. Cab names element 1, the unknown
    // Pedal, whose source is element 0, so Cab ends up reading node 0. No element sets `out`, and
    // the reader does not choose a heard node itself.
    expect_shape(d, {{-1, false}, {0, false}});
    EXPECT_EQ(d.query("config").rfind("{\"input\":1.0,\"level\":0.25,", 0), 0u);
    for (const char* bad : {"", "{", "{\"nodes\":3}", "7", "\"x\"", "{\"nodes\":{}}"}) {
        EXPECT_TRUE(rig_cmd(d, "load_config", {}, bad).empty()) << bad;
        // A refused document must leave the former graph standing, here the two nodes of the load
        // before.
        EXPECT_EQ(d.node_count(), 2u);
    }
    // Only sixteen nodes are built; later ones map to their sources.
    std::string many = "[";
    for (int i = 0; i < 18; ++i) many += std::string(i ? "," : "") + "{\"kind\":\"Boost\",\"input\":" + std::to_string(i - 1) + "}";
    many += ",{\"kind\":\"Cab\",\"input\":17}]";
    // Nineteen elements are given, and the surplus does not make the load fail.
    EXPECT_EQ(rig_cmd(d, "load_config", {}, many), Nums{1});
    EXPECT_EQ(d.node_count(), 16u);
}

TEST(RigConfig, ConfigReadsBackToTheSameGraph) {
    Dozarizad d(48000.0f);
    ASSERT_EQ(rig_cmd(d, "load_preset", {}, "Bass Drive"), Nums{1});
    // The bypass, the param and the input level are changed after the preset, so that the text
    // must carry edits and not just the preset's values.
    rig_cmd(d, "bypass", {1, 1});
    rig_cmd(d, "param", {0, 0.123}, "tone");
    d.set_param("input", 0.3f);
    const std::string cfg = d.query("config");
    Dozarizad e(48000.0f);
    ASSERT_EQ(rig_cmd(e, "load_config", {}, cfg), Nums{1});
    // Comparing the whole text works because a float printed as a double reads back to the same
    // float, so no digit drifts on the way through.
    EXPECT_EQ(e.query("config"), cfg);
    EXPECT_NE(cfg.find("{\"bypass\":true,\"input\":0,\"kind\":\"Overdrive\",\"level\":0.800000011920929,\"out\":true,"
                       "\"params\":{\"asym\":0.30000001192092896,"),
              std::string::npos)
        << cfg;
}

TEST(RigProcess, PassThroughSoftClipAndOddBuffers) {
    // With no nodes and the default settings the rig is at unity gain, so samples under the clip's
    // knee come out bit for bit.
    Dozarizad d(48000.0f);
    std::vector<float> b = {0.25f, -1.4f, 2.0f, -2.0f, 9.0f};
    d.process(b);
    EXPECT_EQ(b[0], 0.25f);
    EXPECT_EQ(b[1], -1.4f);
    // The input 2.0 is 0.5 over the knee of 1.5. The excess is bent by (27 + 0.25) / (27 + 9 *
    // 0.25) = 27.25 / 29.25, giving about 1.966; the negative side mirrors it.
    EXPECT_NEAR(b[2], 1.5f + 0.5f * 27.25f / 29.25f, 1e-6f);
    EXPECT_NEAR(b[3], -1.966f, 1e-3f);
    EXPECT_EQ(b[4], 9.0f);  // the odd last sample is left alone

    auto g = rig_chain({"Noise Gate"});
    // One float is not a whole stereo frame, so no block ticks and the gate's meter stays at zero,
    // unlike after the silence in the next test.
    std::vector<float> one = {0.5f};
    g->process(one);
    EXPECT_EQ(one[0], 0.5f);
    EXPECT_EQ(g->meters(), std::vector<float>{0.0f});
    EXPECT_EQ(g->node(0).block_meter, 0.0f);
}

TEST(RigProcess, MetersOfGateAndCompressor) {
    auto g = rig_chain({"Noise Gate"});
    // 9600 frames are 0.2 s, long enough for a gate at its defaults to close well past half.
    std::vector<float> silence(2 * 9600, 0.0f);
    g->process(silence);
    EXPECT_GT(g->node(0).block_meter, 0.5f);
    auto c = rig_chain({"Compressor", "Boost"});
    auto loud = rig_sine(4800, 0.9f);
    c->process(loud);
    EXPECT_GT(c->node(0).block_meter, 0.0f);
    // Boost has no reading of its own to report, so `block_meter` stays zero, while its entry in
    // `meters()` still follows the signal.
    EXPECT_EQ(c->node(1).block_meter, 0.0f);
    EXPECT_GT(c->meters()[1], 0.0f);
    // Samples that are not numbers enter as silence, so the blocks' states
    // stay sound and the rig plays on afterwards.
    auto n = rig_chain({"Boost", "Amp", "Reverb"});
    std::vector<float> bad(256, std::numeric_limits<float>::quiet_NaN());
    bad[3] = std::numeric_limits<float>::infinity();
    n->process(bad);
    for (float v : bad) EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(n->node(0).peak, 0.0f);
    auto after = rig_sine(2048, 0.5f);
    n->process(after);
    double energy = 0;
    for (float v : after) {
        ASSERT_TRUE(std::isfinite(v));
        energy += v * v;
    }
    // A loose floor: 4096 samples of a sine at 0.5 hold an energy of about 512 before the rig
    // shapes them.
    EXPECT_GT(energy, 1.0);
}

TEST(RigBlocks, Primitives) {
    EXPECT_EQ(rig::soft_clip3(3.0f), 1.0f);
    EXPECT_EQ(rig::soft_clip3(-3.0f), -1.0f);
    EXPECT_EQ(rig::soft_clip3(10.0f), 1.0f);
    EXPECT_EQ(rig::soft_clip3(0.0f), 0.0f);
    // The factor shrinks the negative limit: at 1.5 it is -1 / 1.5, about -0.667, instead of -1.
    EXPECT_FLOAT_EQ(rig::soft_clip3_asym(-10.0f, 1.5f), -1.0f / 1.5f);
    rig::Biquad b;
    // With a gain of zero the shelf's numerator equals its denominator, so the filter passes its
    // input unchanged.
    rig::high_shelf_coeffs(b, 48000.0f, 3000.0f, 0.0f);
    EXPECT_NEAR(b.b0, 1.0f, 1e-6f);
    EXPECT_NEAR(b.b1, b.a1, 1e-6f);
    EXPECT_NEAR(b.b2, b.a2, 1e-6f);
    rig::lowpass_coeffs(b, 48000.0f, 1000.0f, 1.414f);
    b.step(1.0f);
    // After one impulse the state has to reach exact zero and not linger among denormal values,
    // which are slow to compute with on many processors.
    for (int i = 0; i < 20000; ++i) b.step(0.0f);
    EXPECT_EQ(b.s1, 0.0f);
    EXPECT_EQ(b.s2, 0.0f);
    // 0.00001 s is 0.48 of a sample at 48000 Hz. The expected value is that of one full sample, so
    // shorter times are raised to one.
    EXPECT_NEAR(rig::time_coeff(0.00001f, 48000.0f), 1.0f - std::exp(-1.0f), 1e-7f);
    float phase = 0.75f;
    rig::lfo_advance(phase, 0.25f);
    // 0.75 + 0.25 reaches 1 and wraps to 0, so a phase stays below 1. Both numbers are exact in
    // binary, which allows the exact comparison.
    EXPECT_EQ(phase, 0.0f);
    rig::DelayLine line;
    line.init(0.001f, 8000.0f);
    EXPECT_EQ(line.size(), 24u);
    line.push(5.0f);
    line.push(7.0f);
    // The delay counts back from the newest sample: 7 was pushed last, so a delay of 1 gives 5.
    EXPECT_EQ(line.read(1.0f, line.w), 5.0f);
}

TEST(RigBlocks, NeutralSettingsPassTheSignal) {
    // `set` lists param indices with the values that replace the defaults; an empty list means
    // that the defaults are already neutral.
    struct Case {
        unsigned kind;
        std::vector<std::pair<std::size_t, float>> set;
    };
    // EQ flat; Reverb and Delay at mix 0; Tremolo at depth 0; Volume at unity.
    for (const Case& c : {Case{8, {}}, Case{16, {{5, 0.0f}}}, Case{15, {{3, 0.0f}}}, Case{13, {{1, 0.0f}}},
                          Case{13, {{1, 0.0f}, {2, 1.0f}}}, Case{18, {}}}) {
        rig::RigNode n = rig_factory(c.kind, 48000.0f);
        for (auto [i, v] : c.set) n.params[i] = v;
        n.block->set_params(n.params, 48000.0f);
        for (int i = 0; i < 2000; ++i) {
            const float x = 0.5f * std::sin(0.05f * static_cast<float>(i));
            // The right side is the left inverted, so a block that swaps the channels or sums them
            // to mono would fail.
            const auto [l, r] = n.block->tick(x, -x);
            ASSERT_NEAR(l, x, 1e-4f) << c.kind << " at " << i;
            ASSERT_NEAR(r, -x, 1e-4f) << c.kind << " at " << i;
        }
    }
}

TEST(RigBlocks, UserAudibleBehaviours) {
    // Volume pan 0 silences the right side.
    rig::RigNode vol = rig_factory(18, 48000.0f);
    vol.params[2] = 0.0f;
    const auto [vl, vr] = rig_run_block(vol, 0.5f, 0.5f, 10);
    EXPECT_FLOAT_EQ(vl, 0.5f);
    EXPECT_EQ(vr, 0.0f);
    // Slicer row 5 at full depth: the first half of the pattern is shut.
    rig::RigNode sl = rig_factory(19, 48000.0f);
    sl.params[1] = 1.0f;
    // The small addition keeps the scaled value from landing just under 5 through float rounding,
    // which would pick row 4.
    sl.params[3] = 5.0f / 7.99f + 1e-4f;
    sl.params[0] = 0.0f;  // two steps a second
    sl.params[2] = 0.0f;
    EXPECT_NEAR(rig_run_block(sl, 1.0f, 1.0f, 20000).first, 0.0f, 1e-3f);   // step 0
    // At 24000 frames a step, the first run ends within step 0. The second goes on to frame
    // 100000, and 100000 / 24000 is about 4.2, so it ends in step 4.
    EXPECT_NEAR(rig_run_block(sl, 1.0f, 1.0f, 80000).first, 1.0f, 1e-3f);  // on to step 4
    // Fuzz gate 1 is a dead zone of 0.25 after the input cut.
    rig::RigNode fz = rig_factory(5, 48000.0f);
    fz.params[4] = 1.0f;
    EXPECT_NEAR(rig_run_block(fz, 0.2f, 0.2f, 4000).first, 0.0f, 1e-6f);
    // The gate closes on silence towards its floor.
    rig::RigNode gate = rig_factory(0, 48000.0f);
    gate.params[4] = 0.0f;  // range 0: never attenuates
    // This second of silence mainly gives the gate time to close; the single frame after it shows
    // that a closed gate at range 0 still passes 0.001 unchanged.
    EXPECT_FLOAT_EQ(rig_run_block(gate, 0.0f, 0.0f, 48000).first, 0.0f);
    EXPECT_FLOAT_EQ(rig_run_block(gate, 0.001f, 0.001f, 1).first, 0.001f);
    // The Delay echoes once after its time (mode 0, feedback 0).
    rig::RigNode dl = rig_factory(15, 48000.0f);
    dl.params[0] = 0.0f;  // 20 ms
    dl.params[1] = 0.0f;
    dl.params[2] = 1.0f;  // brightest tone
    dl.params[3] = 1.0f;
    dl.block->set_params(dl.params, 48000.0f);
    // If no positive sample follows the impulse, `peak_at` stays at -1 and the check after the
    // loop fails.
    float peak_at = -1, peak = 0;
    for (int i = 0; i < 2000; ++i) {
        // The impulse is one frame on the left. Frame 0 is left out of the search, so that only
        // what comes later counts as the echo.
        const float y = dl.block->tick(i == 0 ? 1.0f : 0.0f, 0.0f).first;
        if (i > 0 && y > peak) peak = y, peak_at = static_cast<float>(i);
    }
    EXPECT_NEAR(peak_at, 961.0f, 2.0f);  // 960 samples of delay plus the read-before-write sample
}

// A project keeps the rig graph and the warp's curves: the slot written to
// the document and restored from it answers the same configuration.
TEST(RigFactory, ProjectDocumentKeepsGraphAndCurves) {
    auto rig = fx_slot_new("Dozarizad", 48000.0f);
    ASSERT_TRUE(rig.has_value());
    ASSERT_EQ(rig->effect->command("load_preset", Nums{}, "Lo-Fi Tape"), Nums{1});
    rig->effect->command("param", Nums{2, 0.91}, "grit");
    const FxDoc doc = fx_slot_to_doc(*rig);
    auto back = fx_slot_restore(doc, 48000.0f, std::nullopt);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->effect->query("config"), rig->effect->query("config"));
    // Values are kept as floats, so the answer is 0.91f widened to double, which is not equal to
    // the double 0.91.
    EXPECT_EQ(back->effect->command("get_param", Nums{2}, "grit"), Nums{static_cast<double>(0.91f)});

    auto warp = fx_slot_new("Tovu Warp", 48000.0f);
    ASSERT_TRUE(warp.has_value());
    warp->effect->command("tpoint", Nums{5, -0.25}, "");
    auto wback = fx_slot_restore(fx_slot_to_doc(*warp), 48000.0f, std::nullopt);
    ASSERT_TRUE(wback.has_value());
    EXPECT_EQ(wback->effect->query("config"), warp->effect->query("config"));
    // Two empty answers would also be equal, so this makes sure that the comparison above had
    // something to compare.
    EXPECT_NE(wback->effect->query("config"), "");
}

TEST(RigFactory, EffectFactoryBuildsTheRig) {
    auto fx = make_effect("Dozarizad", 48000.0f);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->name(), "Dozarizad");
    EXPECT_EQ(fx->command("add", Nums{2.9}, ""), Nums{0});
    // The first node of an empty rig reads the rig input and is heard at once, without a
    // `set_out`.
    EXPECT_EQ(fx->query("nodes").rfind("[{\"bypass\":false,\"input\":-1,\"kind\":\"Boost\",\"level\":1.0,\"out\":true,", 0), 0u);
    fx->set_param("mix", std::numeric_limits<float>::quiet_NaN());
    // A value above the range is held at its top, so 3 reads back as 1.0.
    fx->set_param("mix", 3.0f);
    EXPECT_NE(fx->query("config").find("\"mix\":1.0"), std::string::npos);
}

}  // namespace tovu::daw
