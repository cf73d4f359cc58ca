/*
 * Tests how words in a request move a sound's parameters and choose a preset. One route matches
 * parameter names to numbered redesign targets and adds a delta; the other goes by parameter
 * class. Both scale the delta, keep the result within 0 to 1 and return only the parameters that
 * really change, in the order of the input list. Pitch controls need more: they move only when the
 * request itself names pitch. Preset choice scores names against role and request, with a seeded
 * jitter to order equal scores.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "assist/word_edits.h"

using namespace tovu::assist;

namespace {

// Fills in the label that belongs to the target, so the tables below need only a target number and
// a delta.
WordChange change(RedesignTarget t, float delta) { return {delta, t, redesign_target_label(t)}; }

}  // namespace

TEST(WordEdits, TargetsByName) {
    // Each name against every target: the set of targets it answers to.
    struct Case {
        // Matching ignores case but is narrow: "res" and "reso" belong to target 5 while
        // "resonance" belongs to none, and "porta" counts where "port" does not. Separators such
        // as "-" split a name into words, so "echo-fb" still matches.
        const char* name;
        std::set<int> targets;
    } cases[] = {
        {"Attack", {0}},      {"amp a", {0}},       {"AMP D", {1}},       {"sustain", {2}},      {"amp r", {3}},
        {"Cutoff", {4}},      {"cut", {4}},         {"reso", {5}},        {"res", {5}},          {"resonance", {}},
        {"shaper", {6}},      {"fold", {6}},        {"stereo", {7}},      {"verb mix", {8}},     {"rv size", {8}},
        {"echo time", {8}},   {"delay", {8}},       {"dely", {8}},        {"reverb", {8}},       {"vib depth", {9}},
        {"vibrato", {9}},     {"vib rate", {}},     {"vib delay", {}}, {"glide", {10}},      {"glide time", {10}},
        {"porta", {10}},      {"port", {}},         {"bend", {11}}, {"detune", {12}}, {"detn", {12}},
        {"det", {12}},        {"detune 2", {}},     {"echo-fb", {8}},     {"-vibe", {9}},
    };
    const std::string request = "pitch";  // lets the pitch controls through
    for (const auto& c : cases) {
        std::set<int> got;
        for (int t = 0; t < 13; ++t) {
            // Starting at 0.5 with a step of 0.1 stays clear of the clamp and of the smallest
            // step, so an empty result can only mean that the name does not answer to the target.
            const auto edits = apply_word_changes({{c.name, 0.5f}}, {change(static_cast<RedesignTarget>(t), 0.1f)}, request, 1.0f);
            if (!edits.empty()) got.insert(t);
        }
        EXPECT_EQ(got, c.targets) << c.name;
    }
}

TEST(WordEdits, ApplyWordChanges) {
    // The new value is the old one plus delta times scale: 0.5 + 0.15 * 2 = 0.8. Detune is held to
    // 0.05 either way, so a delta of 0.30 ends at 0.55. A step of 0.003 is dropped, as is one that
    // the clamp cancels. When two changes fit one name the first decides and they are not summed,
    // so -0.1 followed by 0.1 gives 0.4. NaN or infinite values and a NaN scale give no edit.
    struct Case {
        const char* what;
        ParamList params;
        std::vector<WordChange> changes;
        const char* request;
        float scale;
        std::vector<ParamEdit> want;
    } cases[] = {
        {"name kept as spelled", {{"Attack", 0.2f}}, {change(0, 0.15f)}, "more attack", 1, {{"Attack", 0.35f}}},
        {"clamped at 1", {{"cutoff", 0.98f}}, {change(4, 0.15f)}, "", 1, {{"cutoff", 1.0f}}},
        {"already at 1", {{"cutoff", 1.0f}}, {change(4, 0.15f)}, "", 1, {}},
        {"tiny step", {{"cutoff", 0.5f}}, {change(4, 0.003f)}, "", 1, {}},
        {"scale", {{"cutoff", 0.5f}}, {change(4, 0.15f)}, "", 2, {{"cutoff", 0.8f}}},
        {"detune limited", {{"detune", 0.5f}}, {change(12, 0.30f)}, "way more detune", 1, {{"detune", 0.55f}}},
        {"detune limited down", {{"detune", 0.5f}}, {change(12, -0.30f)}, "less detune", 1, {{"detune", 0.45f}}},
        {"first matching change decides", {{"cut", 0.5f}}, {change(4, -0.1f), change(4, 0.1f)}, "", 1, {{"cut", 0.4f}}},
        {"list order", {{"release", 0.5f}, {"attack", 0.5f}}, {change(0, 0.1f), change(3, 0.2f)}, "", 1,
         {{"release", 0.7f}, {"attack", 0.6f}}},
        {"routing names", {{"m attack", 0.5f}, {"x cut", 0.5f}, {"t send", 0.5f}}, {change(0, 0.1f), change(4, 0.1f)}, "", 1, {}},
        {"non-finite values", {{"attack", NAN}, {"cutoff", INFINITY}}, {change(0, 0.1f), change(4, 0.1f)}, "", 1, {}},
        {"NaN scale", {{"attack", 0.5f}}, {change(0, 0.1f)}, "", NAN, {}},
        {"glide with a pitch word", {{"glide", 0.2f}}, {change(10, 0.15f)}, "more glide", 1, {{"glide", 0.35f}}},
        {"no changes", {{"glide", 0.2f}}, {}, "more glide", 1, {}},
    };
    for (const auto& c : cases) {
        const auto got = apply_word_changes(c.params, c.changes, c.request, c.scale);
        // Results are compared by position, so the order of the edits is part of the contract; the
        // size check guards the indexing below.
        ASSERT_EQ(got.size(), c.want.size()) << c.what;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].name, c.want[i].name) << c.what;
            EXPECT_NEAR(got[i].value, c.want[i].value, 1e-6) << c.what;
        }
    }
    // From the words: "more unison" names no pitch word, so nothing moves.
    const ParamList synth = {{"glide", 0.2f}, {"detune", 0.3f}, {"cutoff", 0.5f}};
    EXPECT_TRUE(apply_word_changes(synth, apply_redesign_words("more unison"), "more unison", 1).empty());
    // The request text is passed twice: once to derive the changes and once to decide whether
    // pitch controls may move.
    const auto glide = apply_word_changes(synth, apply_redesign_words("more glide"), "more glide", 1);
    ASSERT_EQ(glide.size(), 1u);
    EXPECT_EQ(glide[0].name, "glide");
}

TEST(WordEdits, RedesignTargetsAndPitchGate) {
    // Mix, position and tempo controls, and names that begin with a routing prefix such as "m",
    // "x" or "t", are not the sound itself and stay out of a redesign.
    struct Case {
        const char* name;
        bool target;
    } cases[] = {{"cutoff", true}, {"Cutoff", true}, {"pan", false}, {"m cutoff", false}, {"x fade", false},
                 {"t send", false}, {"l1 pos", false}, {"vol", false}, {"bpm", false}};
    for (const auto& c : cases) EXPECT_EQ(is_redesign_target(c.name), c.target) << c.name;
    // Cutoff is not a pitch control, so the gate lets it through whatever the request says, even
    // when it is empty.
    EXPECT_TRUE(pitch_change_allowed("cutoff", "brighter"));
    EXPECT_TRUE(pitch_change_allowed("cutoff", ""));
}

TEST(WordEdits, ClassChanges) {
    const ParamList params = {{"cutoff", 0.5f}, {"pan", 0.5f}, {"reso", 0.2f}, {"cut 2", 0.9f}, {"m cutoff", 0.5f}};
    // Each pair is a parameter class and a delta. Classes 3 and 11 match nothing in params and
    // have no effect.
    const SoundRequest::Changes changes = {{0, 0.2f}, {1, -0.1f}, {9, 0.3f}, {3, 0.3f}, {11, 0.3f}};
    // With a scale of 0.5, cutoff gets 0.5 + 0.2 * 0.5 = 0.6, reso 0.2 - 0.1 * 0.5 = 0.15 and "cut
    // 2" 0.9 + 0.1 = 1.0.
    const auto got = match_params_for_words(params, changes, 0.5f);
    // pan (class 9) and the mixer strip are left alone; both filter cutoffs move.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].name, "cutoff");
    EXPECT_NEAR(got[0].value, 0.6f, 1e-6);
    EXPECT_EQ(got[1].name, "reso");
    EXPECT_NEAR(got[1].value, 0.15f, 1e-6);
    EXPECT_EQ(got[2].name, "cut 2");
    EXPECT_NEAR(got[2].value, 1.0f, 1e-6);
    EXPECT_TRUE(match_params_for_words(params, {}, 1).empty());
    EXPECT_TRUE(match_params_for_words({{"cutoff", NAN}}, changes, 1).empty());
    EXPECT_TRUE(match_params_for_words({{"cutoff", 0.5f}}, changes, NAN).empty());
}

TEST(WordEdits, PresetChoice) {
    const std::vector<std::string> presets = {"Reese Bass", "Deep Pad", "Riddim Zarad"};
    // No match means no preset rather than an arbitrary first one. The two-letter word "ep" is too
    // weak to select anything, even against a preset called "Ep". A hyphenated request is split,
    // so "electric-piano" finds "Piano One".
    struct Case {
        const char* role;
        const char* request;
        std::vector<std::string> presets;
        std::optional<std::string> want;
    } cases[] = {
        {"bass", "", presets, "Reese Bass"},
        {"bass", "dark reese", presets, "Reese Bass"},
        {"Bass", "riddim please", presets, "Reese Bass"},  // 40 against 15 + 20
        {"Bass", "riddim zarad", presets, "Riddim Zarad"},  // 40 against 15 + 20 + 20
        {"pad", "", presets, "Deep Pad"},
        {"", "", presets, std::nullopt},
        {"bass", "", {}, std::nullopt},
        {"vocal", "an ep", {"EP Keys", "Ep"}, std::nullopt},
        {"", "electric-piano", {"Grand", "Piano One"}, "Piano One"},
        {"subtle bass", "", {"Boom", "Deep Sub Bass"}, "Deep Sub Bass"},
    };
    for (const auto& c : cases) EXPECT_EQ(choose_preset_for_request(c.presets, c.role, c.request, 0), c.want) << c.role << "/" << c.request;

    // Equal scores: the seeded jitter orders them, the same seed the same way.
    const std::vector<std::string> same = {"Lead A", "Lead B", "Lead C", "Lead D"};
    std::set<std::string> picked;
    // All four names fit the role equally, so only the seed can separate them. The same seed must
    // repeat its pick, and 64 seeds must produce more than one name, or the jitter would have no
    // effect.
    for (std::uint64_t seed = 0; seed < 64; ++seed) {
        const auto a = choose_preset_for_request(same, "lead", "", seed);
        // Stops here if nothing was chosen, because the value is dereferenced below.
        ASSERT_TRUE(a);
        EXPECT_EQ(a, choose_preset_for_request(same, "lead", "", seed));
        picked.insert(*a);
    }
    EXPECT_GT(picked.size(), 1u);
}
