// A-cappella and layer tracks: which tracks are made and named, the vocal
// clips by section with the gate lane, the layer looks, and summary lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "medley/acap_tracks.h"

namespace tovu::medley {
namespace {

// Builds a take whose stems are keyed by their shift in semitones, here 0 and +2. Tests rely on
// the gaps, as a shift without a stem has no audio to place, and with_stem off gives a take with
// none at all.
Acapella named_take(const std::string& name, bool leads, bool with_stem = true) {
    Acapella a;
    a.name = name;
    a.leads_tempo = leads;
    a.sample_rate = 8000;
    if (with_stem) {
        a.stems[0] = daw::audio_source_new(name + " +0", "m0", 8000, std::vector<float>(16000, 0.1f));
        a.stems[2] = daw::audio_source_new(name + " +2", "m2", 8000, std::vector<float>(16000, 0.1f));
    }
    return a;
}

// Stands in for the host that adds tracks. The adder returns the new track's index, or nothing for
// a name containing "refuse". Kinds and patches are logged only when a track is made, so entry i
// in these lists belongs to track i. The callback holds a pointer to the desk, which must outlive
// it.
struct FakeDesk {
    daw::Project project = daw::project_new();
    std::vector<std::string> kinds, patches;
    TrackAdder adder() {
        return [this](std::string_view kind, std::string_view patch, std::string_view name) -> std::optional<std::size_t> {
            if (name.find("refuse") != std::string_view::npos) return std::nullopt;
            kinds.emplace_back(kind);
            patches.emplace_back(patch);
            project.tracks.push_back(daw::track_new(std::string(name), kind == "audio", 0, nullptr));
            return project.tracks.size() - 1;
        };
    }
};

TEST(AcapTracks, TracksAndNames) {
    const std::vector<Acapella> records{named_take("Lead", true), named_take("Back", false), named_take("Silent", true, false),
                                        named_take("refuse", true)};
    // Layers with the same take, look and voice share a track: the first and third differ in start
    // alone, so five layers give four tracks. The two vocoder spans likewise share one track for
    // take 0.
    const std::vector<VocalLayer> layers{{nullptr, 0, 0, 1, 0, 0, 0}, {nullptr, 1, 0, 1, 0, 0, 0},
                                         {nullptr, 0, 4, 1, 0, 0, 0}, {nullptr, 0, 0, 1, 0, 0, 1},
                                         {nullptr, 0, 0, 1, 0, 1, 2}};
    const std::vector<VocoderSpan> spans{{0, 0, 4, 0}, {1, 8, 12, 0}};
    FakeDesk desk;
    const AcapellaTrackMaps maps = add_acapella_tracks(records, layers, spans, "nova", "{}", desk.adder());
    std::vector<std::string> names;
    for (const daw::Track& t : desk.project.tracks) names.push_back(t.name);
    // Main vocals come first, then layers, then the vocoder. A layer needs no main vocal track:
    // Back does not lead the tempo, yet its double is made.
    EXPECT_EQ(names, (std::vector<std::string>{"Acapella · Lead", "Harmony · Lead", "Harmony low · Lead",
                                               "Vocoder in · Lead", "Double · Back", "Vocoder · Lead"}));
    // One entry per take: Back does not lead, Silent has no stems and the last is refused by the
    // desk, so these three stay empty while the indexes still match the takes.
    EXPECT_EQ(maps.acapella_tracks, (std::vector<std::optional<std::size_t>>{0, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(maps.layer_tracks.size(), 4u);
    // The key is the take, the look and the voice within the look, so this is the low harmony of
    // take 0.
    EXPECT_EQ(maps.layer_tracks.at({0, 0, 1}), 2u);
    EXPECT_EQ(maps.vocoder_tracks.at(0), 5u);
    EXPECT_EQ(desk.kinds.back(), "nova");
}

TEST(AcapTracks, ClipsLanesLooksAndLines) {
    std::vector<Acapella> records{named_take("Lead", true), named_take("Back", false)};
    records[0].bpm = 120;
    records[0].tempo_source = "measured";
    records[0].key_tonic = 9;
    records[0].key_minor = 1;

    std::vector<VocalPlanSection> sections(4);
    for (std::size_t k = 0; k < 4; ++k) {
        sections[k].name = "verse";
        sections[k].start = 16.0 * k;
        sections[k].end = 16.0 * (k + 1);
    }
    VocalPlan plan;
    plan.vocal_acapella = {0, 0, 0, 0};
    plan.modes = {1, 0, 1, 2};
    // Each shift picks the stem of that number. +5 has none, so the last section gets no clip
    // although its mode is on.
    plan.shifts = {2, 0, 0, 5};  // no stem at +5
    AcapellaPlacement early;
    early.at = 0;
    // The placement starts two beats before the take has any audio. The writer has to start the
    // clip at beat 2 instead of 0 and shorten it from 16 to 14, with the audio read from its first
    // frame.
    early.from = -2;
    early.length = 16;
    AcapellaPlacement tiny;
    tiny.at = 16;
    tiny.from = 4;
    tiny.length = 0.1;
    AcapellaPlacement plain;
    plain.at = 32;
    plain.from = 8;
    plain.length = 12;
    plan.placements = {early, tiny, plain, plain};

    FakeDesk desk;
    VocalTreatments treated;
    const auto src = records[0].stems.at(0);
    treated.layers = {{src, 0, 4, 2, 0.5, 0, 0}, {src, 1, 4, 2, 0.5, 0, 0}, {src, 0, 8, 2, 0, 0, 1},
                      {src, 0, 36, 2, 1.0, 0, 4}, {src, 0, 40, 2, 1.5, 0, 0}};
    // One list of intervals per take. The main vocal is silent there because the telephone layer
    // at 36 sings those two beats in its place.
    treated.telephone = {{{36, 38}}, {}};
    // The tracks must exist before the clips are written, since the maps made here are how the
    // writer finds them.
    const AcapellaTrackMaps maps = add_acapella_tracks(records, treated.layers, {}, "", "", desk.adder());
    const std::vector<std::string> lines =
        write_acapella_clips(desk.project, records, maps, plan, sections, {"Verse A", "Gap", "Verse B", "Drop"},
                             treated, 120, vocal_return_fade("cut"), 44100);

    const daw::Track& vocal = desk.project.tracks[*maps.acapella_tracks[0]];
    // Of four sections two get a clip: the second is switched off and the fourth has no stem.
    ASSERT_EQ(vocal.clips.size(), 2u);
    EXPECT_EQ(vocal.clips[0].name, "Lead Verse A");
    EXPECT_DOUBLE_EQ(vocal.clips[0].start, 2);
    EXPECT_DOUBLE_EQ(vocal.clips[0].len, 14);
    EXPECT_DOUBLE_EQ(vocal.clips[0].audio->offset_s, 0);
    EXPECT_EQ(vocal.clips[0].audio->source, records[0].stems.at(2));
    EXPECT_DOUBLE_EQ(vocal.clips[1].start, 32);
    // Beats become seconds at the tempo of 120: 8 beats x 60 / 120 = 4 seconds into the source.
    EXPECT_DOUBLE_EQ(vocal.clips[1].audio->offset_s, 4);  // 8 beats at 120
    EXPECT_FLOAT_EQ(vocal.level, 0.9f);
    ASSERT_EQ(vocal.auto_lanes.size(), 1u);
    EXPECT_EQ(vocal.auto_lanes[0].param, "vol");
    // On, off, on, on with a telephone hole at 36..38 and a cut return.
    const std::vector<daw::AutoPoint> gate{{0, 0.9f},     {15.75, 0.9f}, {16, 0},   {32, 0},      {32.02, 0.9f},
                                           {35.95, 0.9f}, {36, 0},       {38, 0},   {38.05, 0.9f}, {64, 0.9f}};
    ASSERT_EQ(vocal.auto_lanes[0].points.size(), gate.size());
    for (std::size_t i = 0; i < gate.size(); ++i) {
        EXPECT_NEAR(vocal.auto_lanes[0].points[i].beat, gate[i].beat, 1e-9) << i;
        EXPECT_FLOAT_EQ(vocal.auto_lanes[0].points[i].value, gate[i].value) << i;
    }

    const daw::Track& harmony = desk.project.tracks[maps.layer_tracks.at({0, 0, 0})];
    // Both harmony layers land on one track. The later one carries 1.5 where the first has 0.5,
    // and the level stays at the first one's 0.5.
    ASSERT_EQ(harmony.clips.size(), 2u);  // the second clip keeps the first one's look
    EXPECT_EQ(harmony.clips[0].name, "harmonies");
    EXPECT_FLOAT_EQ(harmony.level, 0.5f);
    EXPECT_FLOAT_EQ(harmony.pan, -0.35f);
    const daw::Track& low = desk.project.tracks[maps.layer_tracks.at({0, 0, 1})];
    // The low voice sits a little under the other harmony, 0.42 against 0.5, and is panned to the
    // opposite side by the same amount.
    EXPECT_FLOAT_EQ(low.level, 0.42f);
    EXPECT_FLOAT_EQ(low.pan, 0.35f);
    const daw::Track& vocoder_in = desk.project.tracks[maps.layer_tracks.at({0, 1, 0})];
    // The vocoder's input track is written like the other layers but muted, so the bare voice does
    // not sound from it.
    EXPECT_TRUE(vocoder_in.muted);
    const daw::Track& phone = desk.project.tracks[maps.layer_tracks.at({0, 4, 0})];
    ASSERT_EQ(phone.effects.size(), 2u);
    EXPECT_EQ(phone.effects[0].name, "Vox Filter");
    EXPECT_FLOAT_EQ(daw::param_value_by_name(phone.effects[0].params, "hp"), 0.73f);
    EXPECT_EQ(phone.effects[1].name, "Drive");
    EXPECT_FLOAT_EQ(phone.effects[1].wet, 0.35f);
    EXPECT_FLOAT_EQ(phone.level, 0.85f);

    // The shifts listed are those of the clips that were written, in section order: +2 and +0. The
    // +5 without a stem is left out. Back has no main vocal track, so it is described by its chops
    // alone.
    EXPECT_EQ(lines, (std::vector<std::string>{"Lead (120 bpm measured, A minor; +2 / +0 semitones by section)",
                                               "Back (chops only)"}));
}

TEST(AcapTracks, DescriptionLines) {
    Acapella a = named_take("Take", true);
    a.bpm = 0;
    a.tempo_source = "unknown";
    a.stretch = 1.0;
    // A tempo of 0 is shown as a question mark. With no shifts the text is a bare 0, unlike a real
    // shift of zero, which carries a sign as +0.
    EXPECT_EQ(acapella_description(a, {}), "Take (? bpm unknown, C major; 0 semitones by section)");
    a.bpm = 62;
    a.tempo_source = "from its name";
    // 124 / 95 is 1.305 and is printed with two decimals as x1.31. A factor of 1.004, further
    // down, is close enough to 1 to go unmentioned.
    a.stretch = 124.0 / 95;
    a.key_tonic = 3;
    EXPECT_EQ(acapella_description(a, {-3}),
              "Take (62 bpm from its name, stretched x1.31, Eb major; -3 semitones by section)");
    a.stretch = 1.004;
    a.key_tonic = 1;
    EXPECT_EQ(acapella_description(a, {0}), "Take (62 bpm from its name, Db major; +0 semitones by section)");
    a.key_minor = 1;
    a.key_tonic = 6;
    EXPECT_EQ(acapella_description(a, {0}), "Take (62 bpm from its name, F# minor; +0 semitones by section)");
    EXPECT_EQ(vocal_return_fade("cut"), 0.02);
    // The comparison minds case, so "Cut" is not the cut return and gets the usual fade of 0.5
    // beats.
    EXPECT_EQ(vocal_return_fade("Cut"), 0.5);
}

TEST(AcapTracks, ChopAndBreakTracks) {
    std::vector<Acapella> records{named_take("Lead", true), named_take("Back", false), named_take("No bank", true)};
    // A take needs a patch text to get chop tracks. The third has none, so its edits and layer
    // flags below have no effect.
    records[0].patch_text = "{}";
    records[1].patch_text = "{}";
    ChopTrackInputs in;
    in.single_name = "voice";
    in.single_edits = true;
    in.breaks = true;
    // The trailing number is dropped when the kit is chosen, so the track is named after "Kit Drum
    // and Bass".
    in.genre_kit = "Kit Drum and Bass 2";
    in.acap_edits = {true, false, true};
    in.acap_layer = {false, true, true};
    FakeDesk desk;
    const ChopTrackSlots slots = add_chop_tracks(records, in, desk.adder(), "/nonexistent/presets");
    std::vector<std::string> names;
    for (const daw::Track& t : desk.project.tracks) names.push_back(t.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Chops · voice", "Chops layer · voice", "Chops edits · voice",
                                               "Breaks · Kit Drum and Bass", "Chops edits · Lead", "Chops · Lead",
                                               "Chops · Back", "Chops layer · Back"}));
    EXPECT_EQ(desk.kinds[3], "drums");
    // The preset folder does not exist, so no kit patch can be read; the break track is still
    // made, with an empty patch.
    EXPECT_EQ(desk.patches[3], "");
    EXPECT_EQ(slots.breaks, 3u);
    // The slot lists run parallel to the takes, with an empty entry where no track was made, so a
    // track is found by the take's index.
    EXPECT_EQ(slots.acap_chops, (std::vector<std::optional<std::size_t>>{5, 6, std::nullopt}));
    EXPECT_EQ(slots.acap_layer, (std::vector<std::optional<std::size_t>>{std::nullopt, 7, std::nullopt}));
    EXPECT_EQ(slots.acap_edits, (std::vector<std::optional<std::size_t>>{4, std::nullopt, std::nullopt}));
    // Not every kit name is kept: this one is swapped for another kit.
    EXPECT_EQ(break_kit_name("Kit Trap"), "Kit Industrial");

    // Chops off and no a-cappella: nothing is added.
    FakeDesk empty;
    const ChopTrackSlots none = add_chop_tracks({}, ChopTrackInputs{}, empty.adder());
    EXPECT_TRUE(empty.project.tracks.empty());
    // Unused slots stay empty optionals, so that a caller cannot mistake them for track 0.
    EXPECT_FALSE(none.chops || none.breaks);
}

}  // namespace
}  // namespace tovu::medley
