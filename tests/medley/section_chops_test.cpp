// The chop patterns of a medley cut from one vocal: breaks per section in
// breakcore, chops arranged only with a source, the edit pass only over
// planned sections that hold chops, and the cut of the single source itself
// (a file, a bad file, or the sung phrase written to the chop cache).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "daw/import/import_helpers.h"
#include "daw/sampler/sample_decode.h"
#include "medley/acap_sampler.h"
#include "medley/section_chops.h"

namespace tovu::medley {
namespace {

namespace fs = std::filesystem;

// One phrase of 16 beats: kick and snare on the beats, a C major pad.
std::vector<Phrase> chop_phrases() {
    Phrase p;
    p.source = "a";
    p.length = 16;
    PhrasePart drums{PhraseRole::Drums, 0, {}}, chords{PhraseRole::Chords, 0, {}};
    for (int i = 0; i < 16; ++i) {
        daw::Note n;
        n.start = i;
        n.len = 0.25;
        n.key = i % 2 ? 38 : 36;
        n.vel = 0.9f;
        drums.notes.push_back(n);
    }
    for (int k : {60, 64, 67}) {
        daw::Note n;
        n.start = 0;
        n.len = 16;
        n.key = static_cast<std::uint8_t>(k);
        n.vel = 0.6f;
        chords.notes.push_back(n);
    }
    p.parts = {chords, drums};
    return {p};
}

std::vector<MedleySection> chop_plan(std::size_t count) {
    std::vector<MedleySection> plan(count);
    for (std::size_t i = 0; i < count; ++i) {
        MedleySection& s = plan[i];
        s.beats = 16;
        s.energy = 0.8;
        MedleyPart pad, kit;
        pad.part = 0;
        pad.role = MedleyRole::Pad;
        kit.part = 1;
        kit.role = MedleyRole::Drums;
        s.parts = {pad, kit};
    }
    return plan;
}

std::vector<TimelineSection> chop_timeline(const std::vector<const char*>& names) {
    std::vector<TimelineSection> t;
    for (std::size_t i = 0; i < names.size(); ++i) {
        TimelineSection s;
        s.plan_index = i;
        s.name = names[i];
        s.start = 16.0 * i;
        s.end = s.start + 16;
        s.energy = 0.8;
        t.push_back(s);
    }
    return t;
}

// Eight sung slices of a quarter second, every other one pitched.
std::vector<daw::chops::ChopSlice> chop_slices() {
    std::vector<daw::chops::ChopSlice> out;
    for (std::uint32_t i = 0; i < 8; ++i)
        out.push_back({i % 2, i % 2 ? 220.0f : 0.0f, i * 11025, i * 11025 + 9000, 0.5f});
    return out;
}

TEST(SectionChops, BreaksChopsAndEdits) {
    const std::vector<Phrase> phrases = chop_phrases();
    const std::vector<MedleySection> plan = chop_plan(4);
    const std::vector<TimelineSection> timeline = chop_timeline({"intro", "drop", "build", "drop"});
    const std::vector<SectionNotes> notes(4);
    const std::vector<std::size_t> songs(4, 0);
    const std::vector<daw::chops::ChopSlice> slices = chop_slices();

    SectionChopInput in;
    in.phrases = &phrases;
    in.plan = plan;
    in.timeline = timeline;
    in.notes = notes;
    in.songs = songs;
    in.seed = 10;
    in.genre = "pop";

    struct Case {
        int mode;
        bool source;
        const char* edits;
        bool breaks, chops, edited;
    } cases[] = {
        {2, false, "1", true, false, false},  // breakcore beside a-cappellas: breaks only
        {1, false, "1", false, false, false}, // chops without a source: nothing at all
        {1, true, "0", false, true, false},   // chops, edits of none
        {1, true, "", false, true, true},     // chops, the option left empty: every edit
        {1, true, "1", false, true, true},    // chops and every edit
        {2, true, "1", true, true, true},
    };
    for (const Case& c : cases) {
        in.chops_mode = c.mode;
        in.has_source = c.source;
        in.slices = c.source ? std::span<const daw::chops::ChopSlice>(slices) : std::span<const daw::chops::ChopSlice>();
        in.edits = c.edits;
        const SectionChopStage st = arrange_medley_section_chops(in);
        const std::string what = std::to_string(c.mode) + (c.source ? " source " : " none ") + c.edits;
        ASSERT_EQ(st.sections.size(), 4u) << what;
        ASSERT_EQ(st.edited.size(), 4u) << what;
        bool any_edit = false;
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(!st.sections[i].breaks.empty(), c.breaks) << what << " section " << i;
            EXPECT_EQ(!st.arranged[i].chops.empty(), c.chops) << what << " section " << i;
            if (!c.chops) {
                EXPECT_TRUE(st.sections[i].layer.empty()) << what;
                EXPECT_TRUE(st.edited[i].empty()) << what;
            }
            any_edit = any_edit || !st.edited[i].empty() || !st.sections[i].chops.empty();
        }
        if (!c.edited) {
            EXPECT_TRUE(st.applied.empty()) << what;
            EXPECT_TRUE(st.sweeps.empty() && st.echoes.empty() && st.pockets.empty()) << what;
            for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(st.sections[i].chops.size(), st.arranged[i].chops.size()) << what;
        } else {
            EXPECT_FALSE(st.applied.empty()) << what;
        }
        // Spans lie inside the timeline.
        for (const auto* list : {&st.sweeps, &st.echoes, &st.pockets})
            for (const auto& [a, b] : *list) {
                EXPECT_GE(a, 0) << what;
                EXPECT_LE(a, b) << what;
            }
        // The same request gives the same patterns.
        const SectionChopStage again = arrange_medley_section_chops(in);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(again.sections[i].chops.size(), st.sections[i].chops.size());
    }
}

TEST(SectionChops, InsertedSectionsAreNotEdited) {
    // Only the inserted build would get edits: it belongs to no plan section.
    const std::vector<Phrase> phrases = chop_phrases();
    const std::vector<MedleySection> plan = chop_plan(1);
    std::vector<TimelineSection> timeline = chop_timeline({"build"});
    timeline[0].tag = 0;
    timeline[0].transition = 1;
    const std::vector<SectionNotes> notes(1);
    const std::vector<daw::chops::ChopSlice> slices = chop_slices();
    SectionChopInput in;
    in.phrases = &phrases;
    in.plan = plan;
    in.timeline = timeline;
    in.notes = notes;
    in.slices = slices;
    in.has_source = true;
    in.chops_mode = 1;
    in.edits = "1";
    const SectionChopStage st = arrange_medley_section_chops(in);
    EXPECT_FALSE(st.sections[0].chops.empty());
    EXPECT_TRUE(st.applied.empty());
    EXPECT_TRUE(st.edited[0].empty());
}

struct SourceDir {
    fs::path path = fs::temp_directory_path() / ("tovu_chop_source_" + std::to_string(::getpid()));
    SourceDir() { fs::create_directories(path / "m"); }
    ~SourceDir() { fs::remove_all(path); }
};

TEST(SectionChops, SingleChopSource) {
    SourceDir dir;
    const std::string folder = (dir.path / "m").string();
    const ChopCutSettings cut = read_chop_cut_settings("3", std::nullopt, std::nullopt, std::nullopt);

    // No audio in the folder: the sung phrase goes to the saved project's
    // samples folder, named by the seed.
    const std::string project = (dir.path / "song.tovudaw").string();
    const auto sung = cut_single_chop_source("", folder, project, 44100, 7, cut);
    ASSERT_TRUE(sung);
    EXPECT_EQ(sung->path, (dir.path / "samples" / "tovu_voice_chops_1.wav").string());
    EXPECT_TRUE(fs::exists(sung->path));
    EXPECT_EQ(sung->name, "tovu voice chops 1");
    EXPECT_GE(sung->slices.size(), 1u);
    EXPECT_LE(sung->slices.size(), 3u);
    EXPECT_FALSE(sung->patch_text.empty());
    for (const daw::chops::ChopSlice& s : sung->slices) {
        EXPECT_LT(s.start_frame, s.end_frame);
        EXPECT_LE(s.end_frame, sung->frames);
    }

    // A tone burst named by the vocal option is cut instead.
    std::vector<float> tone(2 * 22050, 0.0f);
    for (std::size_t i = 2 * 4000; i < tone.size(); ++i)
        tone[i] = 0.6f * static_cast<float>(std::sin(2 * M_PI * 330.0 * static_cast<double>(i / 2) / 22050.0));
    const std::string vox = (dir.path / "my_vox.wav").string();
    ASSERT_FALSE(daw::write_wav_samples(vox, tone, 22050));
    const auto file = cut_single_chop_source(vox, folder, "", 44100, 7, cut);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->name, "my vox");
    EXPECT_EQ(file->path, vox);
    EXPECT_EQ(file->sample_rate, 22050u);
    EXPECT_EQ(file->frames, 22050u);

    // An audio file that does not decode ends the road: no sung phrase instead.
    std::ofstream(dir.path / "m" / "broken.wav") << "not audio";
    EXPECT_FALSE(cut_single_chop_source("", folder, project, 44100, 8, cut));
}

}  // namespace
}  // namespace tovu::medley
