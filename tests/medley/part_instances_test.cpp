/*
 * Checks how the parts of a medley plan are gathered onto tracks. The planner receives two
 * lookups, one from a part to its sound and one from a kit name to its file, and these are
 * replaced here by functions that invent paths without touching the disk. It returns the list of
 * tracks and, for each section, one track index per part in the order of the parts. The tests
 * follow those indices to see when parts share a track, when a new one opens, and what it is
 * called.
 */
#include "medley/part_instances.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tovu::medley;

// The ordinal matters for drums, where it picks the kit. For the other roles here it differs
// between parts that should still share a track.
MedleyPart instance_part(MedleyRole role, std::string instrument, std::uint64_t ordinal = 0) {
    MedleyPart p;
    p.role = role;
    p.instrument = std::move(instrument);
    p.ordinal = ordinal;
    return p;
}

// Every instrument word is its own preset file, "<word>.tovu" with blanks
// as '_'; the word "plain" has no file.
PartSound instance_sound(const MedleyPart& p) {
    if (p.instrument == "plain") return {"synth", std::nullopt};
    std::string stem = p.instrument;
    for (char& c : stem)
        if (c == ' ') c = '_';
    return {"nova", "/presets/" + stem + ".tovu"};
}

// One kit has no file, so the tests also cover a drums track without a preset.
std::optional<std::string> instance_kit(std::string_view kit) {
    if (kit == "Kit Boom Bap") return std::nullopt;
    return "/kits/" + std::string(kit) + ".tovu";
}

// The genre's kit comes first and the others follow in a fixed order without repeating it. "Kit
// Trap" is already in the list and just moves to the front, leaving seven; "Kit Brushes" is not
// and makes eight.
TEST(PartInstances, DrumKitsWalkFromTheGenresKit) {
    struct Case {
        std::string_view genre_kit;
        std::vector<std::string_view> kits;
    };
    const Case cases[] = {
        {"Kit Trap",
         {"Kit Trap", "Kit House 909", "Kit Electro 808", "Kit UK Garage", "Kit New Wave", "Kit Hyperpop", "Kit Boom Bap"}},
        {"Kit Brushes",
         {"Kit Brushes", "Kit House 909", "Kit Electro 808", "Kit UK Garage", "Kit Trap", "Kit New Wave", "Kit Hyperpop",
          "Kit Boom Bap"}},
        {"", {"Kit House 909", "Kit Electro 808", "Kit UK Garage", "Kit Trap", "Kit New Wave", "Kit Hyperpop", "Kit Boom Bap"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(medley_drum_kits(c.genre_kit), c.kits) << c.genre_kit;
        // Drum part ordinal k plays kit k of the list, coming round again.
        MedleyPlan plan;
        // The loop runs one past the last kit on purpose: with seven kits, ordinal 7 wraps to kit
        // 0.
        for (std::uint64_t k = 0; k <= c.kits.size(); ++k) {
            MedleySection s;
            s.parts.push_back(instance_part(MedleyRole::Drums, "drums", k));
            plan.sections.push_back(s);
        }
        const PartInstancePlan got = plan_part_instances(plan, c.genre_kit, instance_sound, instance_kit);
        ASSERT_EQ(got.section_instances.size(), c.kits.size() + 1);
        for (std::size_t k = 0; k <= c.kits.size(); ++k) {
            const PartInstanceChoice& in = got.instances[got.section_instances[k][0]];
            EXPECT_EQ(in.kind, "drums");
            EXPECT_EQ(in.preset, instance_kit(c.kits[k % c.kits.size()])) << c.genre_kit << " " << k;
        }
        // The wrapped ordinal must reuse the first track itself, not open a second one with the
        // same kit.
        EXPECT_EQ(got.section_instances.back()[0], got.section_instances.front()[0]) << c.genre_kit;
    }
}

// Tracks are numbered by first appearance, and a match needs both the role and the sound. Section
// b therefore reads 0 for the known lead, 3 and 4 for the new stab and drums, and 2 for the pad
// from section a.
TEST(PartInstances, SameSoundOfARoleSharesOneTrack) {
    MedleyPlan plan;
    MedleySection a, b;
    a.parts = {instance_part(MedleyRole::Lead, "supersaw lead"), instance_part(MedleyRole::Bass, "deep sub one"),
               instance_part(MedleyRole::Pad, "plain")};
    b.parts = {instance_part(MedleyRole::Lead, "supersaw lead", 1), instance_part(MedleyRole::Stab, "supersaw lead"),
               instance_part(MedleyRole::Drums, "drums", 6), instance_part(MedleyRole::Pad, "plain", 1)};
    plan.sections = {a, b};
    const PartInstancePlan got = plan_part_instances(plan, "Kit Trap", instance_sound, instance_kit);
    ASSERT_EQ(got.instances.size(), 5u);
    EXPECT_EQ(got.section_instances[0], (std::vector<std::size_t>{0, 1, 2}));
    // The second lead shares the first; the same sound as a stab is another track.
    EXPECT_EQ(got.section_instances[1], (std::vector<std::size_t>{0, 3, 4, 2}));
    const std::pair<std::size_t, std::string> names[] = {
        {0, "Lead \xC2\xB7 supersaw lead"}, {1, "Bass \xC2\xB7 deep sub one"}, {2, "Pad \xC2\xB7 synth"},
        {3, "Stab \xC2\xB7 supersaw lead"}, {4, "Drums \xC2\xB7 drums"}};
    for (const auto& [i, name] : names) EXPECT_EQ(part_instance_track_name(got.instances[i]), name) << i;
    // A kit without a file (the seventh after "Kit Trap" is "Kit Boom Bap") is a bare drums track.
    EXPECT_FALSE(got.instances[4].preset);
    // The instance keeps the instrument word, while its track name comes from the preset file.
    EXPECT_EQ(got.instances[0].sound, "supersaw lead");
}

TEST(PartInstances, TracksAreCappedPerRole) {
    MedleyPlan plan;
    MedleySection s;
    s.parts.push_back(instance_part(MedleyRole::Bass, "bass 0"));
    // One bass and 23 leads fill 24 tracks. The bass took index 0, so "lead i" sits on track i,
    // which makes the expected indices below easy to read.
    for (int i = 1; i < 24; ++i) s.parts.push_back(instance_part(MedleyRole::Lead, "lead " + std::to_string(i)));
    // The 25th distinct sound: a bass shares the first bass track; an arp,
    // a role without a track yet, still gets one; a known sound still finds
    // its own track.
    s.parts.push_back(instance_part(MedleyRole::Bass, "bass 1"));
    s.parts.push_back(instance_part(MedleyRole::Arp, "arp 1"));
    s.parts.push_back(instance_part(MedleyRole::Lead, "lead 5"));
    s.parts.push_back(instance_part(MedleyRole::Lead, "lead 99"));
    plan.sections = {s};
    const PartInstancePlan got = plan_part_instances(plan, "", instance_sound, instance_kit);
    ASSERT_EQ(got.instances.size(), 25u);
    const auto& slots = got.section_instances[0];
    // At the limit a new sound falls back to the first track of its role: "bass 1" goes to track 0
    // and "lead 99" to track 1. The arp has no such track and opens number 24, so the total can
    // pass the limit by one for a role not yet present.
    EXPECT_EQ(slots[24], 0u);
    EXPECT_EQ(slots[25], 24u);
    EXPECT_EQ(got.instances[24].role, MedleyRole::Arp);
    EXPECT_EQ(slots[26], 5u);
    EXPECT_EQ(slots[27], 1u);
}

// The name joins the role with the preset's file name, without folders or extension and with '_'
// shown as a blank. With no preset, or a path such as "/" that has no file name, the kind is used
// instead. The last field, the instrument word, does not appear in the name.
TEST(PartInstances, TrackNames) {
    const std::pair<PartInstanceChoice, std::string> cases[] = {
        {{"nova", MedleyRole::Bass, "instruments/Zori/deep_sub_one.tovu", "sub bass"}, "Bass \xC2\xB7 deep sub one"},
        {{"synth", MedleyRole::Pad, std::nullopt, "warm pad"}, "Pad \xC2\xB7 synth"},
        {{"synth", MedleyRole::Arp, "/", "arp"}, "Arp \xC2\xB7 synth"},
        {{"synth", MedleyRole::Lead, "GM/082 Saw_Lead.tovu", "synth lead"}, "Lead \xC2\xB7 082 Saw Lead"},
    };
    for (const auto& [in, name] : cases) EXPECT_EQ(part_instance_track_name(in), name) << name;
}

}  // namespace
