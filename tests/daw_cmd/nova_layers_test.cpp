/*
 * Builds small songs from drum tracks and Zori patches, runs nova_layers on one track and inspects
 * what it did to the project. That call returns the indices of the tracks it added and a summary
 * text, and both are empty when it has nothing to do. The tests write through commands, then take
 * the state's lock to read tracks, effects and automation directly. Patch paths are relative, so
 * the working folder decides which instruments are found. Later tests compare whole serialized
 * projects, decode a bounced file, and check the small helper functions on their own.
 */
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "builtins/daw/nova_layers.h"
#include "daw/project/convert.h"
#include "daw/project/doc.h"
#include "daw/project/model.h"
#include "json/writer.h"
#include "daw_fixture.h"
#include "platform/process_runner.h"
#include "zori/layer_mix.h"

namespace daw_cmd_test {

namespace {

namespace fs = std::filesystem;

// Runs in the source folder, whose instruments/Zori holds the patch files.
class NovaLayers : public DawCommands {
protected:
    // The base is set up first and torn down last, and the old working folder is restored before
    // the base's TearDown. The change of folder affects the whole process, so it must not outlast
    // the test.
    void SetUp() override {
        DawCommands::SetUp();
        was_ = fs::current_path();
        fs::current_path(TOVU_SOURCE_DIR);
    }
    void TearDown() override {
        fs::current_path(was_);
        DawCommands::TearDown();
    }
    // Adds a track with a patch from instruments/Zori under the current folder and gives it a
    // name. The name matters: it opens the summary and the names of some added layers.
    double add_nova(const char* patch, const char* name) {
        const double t = num("daw_track_add", {Value::str("nova"), Value::str(std::string("instruments/Zori/") + patch)});
        c("daw_track_set_name", {Value::number(t), Value::str(name)});
        return t;
    }
    // Adds one clip and fills it. A triple is start, length and key, with the start counted from
    // the clip's own beginning; the velocity is 0.9 throughout.
    void notes(double track, double start, double len, std::vector<std::array<double, 3>> ns) {
        const double clip = num("daw_clip_add_midi", {Value::number(track), Value::number(start), Value::number(len)});
        for (auto [s, l, k] : ns) c("daw_note_add", {Value::number(track), Value::number(clip), Value::number(s), Value::number(l), Value::number(k), Value::number(0.9)});
    }
    // Reads the project without locking, so callers hold the lock while they use the reference. An
    // index out of range throws.
    const tovu::daw::Track& track(std::size_t i) { return state().engine().project.tracks.at(i); }
    // Returns the first effect of that name, or null. The pointer leads into the project's own
    // list, so it is good only while the lock is held and the effects don't change.
    const tovu::daw::FxSlot* effect(std::size_t i, std::string_view name) {
        for (const auto& s : track(i).effects)
            if (s.name == name) return &s;
        return nullptr;
    }
    float param(const tovu::daw::FxSlot& s, std::string_view name) {
        for (const auto& p : s.params)
            if (p.name == name) return p.value;
        // NaN equals nothing and is near nothing, so a missing parameter fails the comparison it
        // is used in.
        return NAN;
    }
    // The drop runs from beat 16 to 48, which is eight bars of four beats.
    std::vector<tovu::daw::SectionSpan> sections = {{"intro", 0, 16}, {"drop", 16, 48}};

private:
    fs::path was_;
};

}  // namespace

TEST_F(NovaLayers, BassGetsPartnersLayersCutsAndDucks) {
    const double kick = num("daw_track_add", {Value::str("drums"), Value::str("")});
    // One hit falls in the intro and two in the drop.
    notes(kick, 0, 48, {{0, 0.25, 36}, {16, 0.25, 36}, {17, 0.25, 36}});
    const double bass = add_nova("Zori_Hungry_Zarad.tovu", "Bass");
    std::vector<std::array<double, 3>> line;
    // One note a bar for twelve bars, three beats long, cycling through keys 40, 41 and 42.
    for (int b = 0; b < 12; ++b) line.push_back({b * 4.0, 3.0, 40.0 + (b % 3)});
    notes(bass, 0, 48, line);
    c("daw_meta_set", {Value::str("ai.genre"), Value::str("dubstep")});
    c("daw_meta_set", {Value::str("song_key"), Value::str("E minor")});

    // The kick was added first, so the bass is track 1. The 7 is the seed; with the same project
    // and seed the tests below expect the same result.
    const auto [added, summary] = nova_layers(state(), 1, sections, 7, true);
    // rfind with position 0 matches only at the start, so this checks a prefix and not just any
    // occurrence.
    EXPECT_EQ(summary.rfind("Bass: Zori ", 0), 0u) << summary;
    EXPECT_NE(summary.find(" in E1-E2, macros "), std::string::npos) << summary;
    EXPECT_NE(summary.find("; drop bars traded with "), std::string::npos) << summary;
    EXPECT_NE(summary.find("its own sub off and cut below 120 Hz"), std::string::npos) << summary;
    EXPECT_NE(summary.find("a top layer in the drops"), std::string::npos) << summary;
    EXPECT_NE(summary.find("duck under the kick (up to "), std::string::npos) << summary;
    // Two partners, the Sub Layer and the Top Layer, in that order.
    ASSERT_EQ(added.size(), 4u);
    // Taken after nova_layers has returned and held to the end of the test, because track() and
    // effect() read shared state.
    auto g = state().lock();
    EXPECT_EQ(track(added[0]).name.rfind("Bass · ", 0), 0u);
    EXPECT_EQ(track(added[2]).name.rfind("Sub Layer · ", 0), 0u);
    EXPECT_EQ(track(added[3]).name, "Top Layer · Hungry Zarad");
    // The expected level is worked out from the bass's level as it stands after the run.
    EXPECT_FLOAT_EQ(track(added[3]).level, track(1).level * 0.55f);
    // Partners take every other drop bar; the main keeps the rest.
    std::size_t switched = 0;
    for (const auto& c : track(added[0]).clips) {
        EXPECT_EQ(c.name, "switch");
        switched += c.notes.size();
    }
    // Without this count the loop above would also pass on a partner that has no clips.
    EXPECT_GT(switched, 0u);
    EXPECT_FALSE(track(added[2]).clips.empty());
    // The bass line starts at key 40, so the sub notes have to lie lower than the line they
    // support.
    for (const auto& n : track(added[2]).clips[0].notes) EXPECT_LE(n.key, 36);
    EXPECT_EQ(track(1).instrument->get_param("sub on"), 0.0f);
    const auto* eq = effect(1, "Param EQ");
    ASSERT_TRUE(eq);
    // The equalizer stores a converted value rather than hertz, so the 120 Hz named in the summary
    // goes through the same conversion before it is compared.
    EXPECT_NEAR(param(*eq, "b1 freq"), tovu::zori::eq_frequency_value(120.0f), 1e-6);
    EXPECT_FLOAT_EQ(param(*eq, "b1 type"), 0.8125f);
    const auto* duck = effect(1, "Ducker");
    ASSERT_TRUE(duck);
    // 0.8 * 7 / 30 is about 0.187.
    EXPECT_NEAR(param(*duck, "depth"), 0.8f * 7.0f / 30.0f, 1e-6);
    const auto* sub_eq = effect(added[2], "Param EQ");
    ASSERT_TRUE(sub_eq);
    // The sub layer has an equalizer of its own, set to 140 Hz where the bass has 120 Hz.
    EXPECT_NEAR(param(*sub_eq, "b1 freq"), tovu::zori::eq_frequency_value(140.0f), 1e-6);
    EXPECT_FALSE(track(1).auto_lanes.empty());
}

TEST_F(NovaLayers, NothingForOtherTracksAndNoKickMeansNoDuck) {
    const double synth = num("daw_track_add", {Value::str("synth"), Value::str("")});
    // A plain synth track gets no layers, and an index without a track gives an empty summary
    // instead of an error.
    EXPECT_TRUE(nova_layers(state(), static_cast<std::uint64_t>(synth), sections, 1, true).first.empty());
    EXPECT_TRUE(nova_layers(state(), 99, sections, 1, true).second.empty());
    const double lead = add_nova("Zori_Neon_Supersaw.tovu", "Lead");
    // The first note lies in the intro and the other two, at beats 18 and 20, in the drop. That is
    // why the double below holds two notes.
    notes(lead, 0, 48, {{2, 1, 72}, {18, 2, 74}, {20, 1, 76}});
    c("daw_meta_set", {Value::str("ai.genre"), Value::str("trance")});
    const auto [added, summary] = nova_layers(state(), static_cast<std::uint64_t>(lead), sections, 3, false);
    EXPECT_EQ(summary.find("duck under the kick"), std::string::npos) << summary;
    ASSERT_EQ(added.size(), 1u) << summary;
    EXPECT_NE(summary.find("doubled by "), std::string::npos) << summary;
    {
        // The block releases the lock before nova_layers is called again below.
        auto g = state().lock();
        const auto& dbl = track(added[0]);
        EXPECT_EQ(dbl.name.rfind("Pluck Double · ", 0), 0u);
        EXPECT_FLOAT_EQ(dbl.level, track(1).level * 0.5f);
        ASSERT_EQ(dbl.clips.size(), 1u);
        EXPECT_EQ(dbl.clips[0].notes.size(), 2u);  // only the drop notes
        // 0.9 * 0.85 = 0.765: the double plays softer than the lead, by the factor
        // soften_double_notes applies.
        EXPECT_NEAR(dbl.clips[0].notes[0].vel, 0.9f * 0.85f, 1e-6);
        EXPECT_TRUE(effect(1, "Param EQ"));  // the low cut comes without a kick
        EXPECT_FALSE(effect(1, "Ducker"));
    }
    // A track named with the word "pluck" now exists: no second double.
    EXPECT_TRUE(nova_layers(state(), static_cast<std::uint64_t>(lead), sections, 3, false).first.empty());
}

// A partner whose patch file is missing takes no bars: the ones meant for it
// stay with the bass instead of going silent.
TEST_F(NovaLayers, BarsOfAMissingPartnerStayWithTheBass) {
    // Copies the patch folder without one partner's file. Once the working folder has moved there,
    // the relative patch paths lead to the copy; TearDown moves back.
    const fs::path zori = dir() / "instruments" / "Zori";
    fs::create_directories(zori);
    for (const auto& e : fs::directory_iterator(fs::path(TOVU_SOURCE_DIR) / "instruments" / "Zori"))
        if (e.path().filename() != "Zori_Snarl_Bass.tovu") fs::copy_file(e.path(), zori / e.path().filename());
    fs::current_path(dir());
    const double bass = add_nova("Zori_Hungry_Zarad.tovu", "Bass");
    std::vector<std::array<double, 3>> line;
    for (int b = 0; b < 12; ++b) line.push_back({b * 4.0, 3.0, 40.0 + (b % 3)});
    notes(bass, 0, 48, line);
    c("daw_meta_set", {Value::str("ai.genre"), Value::str("dubstep")});

    const auto [added, summary] = nova_layers(state(), static_cast<std::uint64_t>(bass), sections, 7, true);
    // The summary still names both partners. The missing one shows in the track list instead,
    // where no track carries its name.
    EXPECT_NE(summary.find("; drop bars traded with Snarl Bass and Hollow Riddim"), std::string::npos) << summary;
    auto g = state().lock();
    for (std::uint64_t a : added) EXPECT_NE(track(a).name, "Bass · Snarl Bass");
    // The drop's bars go main, Snarl Bass, main, Hollow Riddim: bars 1 and 5
    // of the drop (beats 20 and 36) stay on the bass, 3 and 7 leave it.
    auto notes_in = [&](double from, double to) {
        std::size_t n = 0;
        for (const auto& cl : track(static_cast<std::size_t>(bass)).clips)
            for (const auto& nt : cl.notes) n += cl.start + nt.start >= from && cl.start + nt.start < to;
        return n;
    };
    EXPECT_GT(notes_in(20, 24), 0u);
    EXPECT_GT(notes_in(36, 40), 0u);
    // Bar k of the drop starts at 16 + 4k, so bar 3 starts at beat 28 and bar 7 at beat 44.
    EXPECT_EQ(notes_in(28, 32), 0u);
    EXPECT_EQ(notes_in(44, 48), 0u);
    // Notes that stay with the bass must still be in order of start within their clip; equal
    // starts are allowed.
    for (const auto& cl : track(static_cast<std::size_t>(bass)).clips)
        EXPECT_TRUE(std::is_sorted(cl.notes.begin(), cl.notes.end(),
                                   [](const auto& a, const auto& b) { return a.start < b.start; }));
}

// Tune checks measured ahead, right or stale, change nothing: the project
// and the summaries are those of checks measured as each variant is tried.
TEST_F(NovaLayers, ChecksMeasuredAheadGiveTheSameProject) {
    using Ahead = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
    // Builds the same song from scratch and returns the serialized project followed by the
    // summary, so that one string comparison covers both. A null argument means nothing is
    // measured ahead.
    auto produce = [&](const Ahead* ahead) {
        // A new project puts the kick back at 0 and the lead at 1, the indices the pairs below
        // rely on.
        c("daw_new", {});
        const double kick = num("daw_track_add", {Value::str("drums"), Value::str("")});
        notes(kick, 0, 48, {{0, 0.25, 36}, {16, 0.25, 36}});
        const double lead = add_nova("Zori_Neon_Supersaw.tovu", "Lead");
        notes(lead, 0, 48, {{2, 1, 72}, {18, 2, 74}, {20, 1, 76}});
        c("daw_meta_set", {Value::str("ai.genre"), Value::str("trance")});
        if (ahead) measure_nova_checks_ahead(state(), *ahead);
        const auto made = nova_layers(state(), static_cast<std::uint64_t>(lead), sections, 3, false);
        // Drops whatever checks are left, so that one run can't feed the next.
        forget_nova_checks(state());
        auto g = state().lock();
        return tovu::daw::serialize_project_doc(tovu::daw::project_to_doc(state().engine().project),
                                                tovu::json::Layout::Compact) +
               "\n" + made.second;
    };
    const std::string plain = produce(nullptr);
    // Makes sure the reference run did produce layers; two empty results would also be equal.
    EXPECT_NE(plain.find("Lead: Zori "), std::string::npos) << plain;
    // The lead's own seed, a stale one, the kick and a track that is not there.
    const Ahead ahead{{1, 99}, {1, 3}, {0, 3}, {5, 1}};
    // The pairs are track and seed. nova_layers runs the lead with seed 3, so {1, 3} is the pair
    // that fits and {1, 99} the stale one.
    EXPECT_EQ(produce(&ahead), plain);
}

// Checks started before the track exists (the song build starts them
// beside its sound picks) are the layers' own when the patch, the seed,
// the genre and the key are the ones the layers meet: the layer step then
// starts none, and the project is the one measured at the layers.
TEST_F(NovaLayers, ChecksStartedBeforeTheTrackAreTheLayersOwn) {
    // What a check is started with before the track exists, and how many checks the layer step
    // should then still start.
    struct Case {
        const char* genre;
        std::uint64_t seed;
        std::size_t started_at_layers;
    };
    const Case cases[] = {
        {"trance", 3, 0},  // what the layers meet
        {"trance", 4, 1},  // another track's seed
        {"pop", 3, 1},     // the genre the build has not written
    };
    const char* patch = "instruments/Zori/Zori_Neon_Supersaw.tovu";
    auto produce = [&](const Case* ahead, std::size_t* started) {
        c("daw_new", {});
        // The key is written before the early checks start, because it is one of the things that
        // must match at the layers.
        c("daw_meta_set", {Value::str("song_key"), Value::str("A minor")});
        // The genre is passed in directly, since the project's own is written only after the
        // tracks are made. The path is spelled as add_nova spells it.
        if (ahead) nova_check_starter(state(), ahead->genre)(patch, ahead->seed);
        const double kick = num("daw_track_add", {Value::str("drums"), Value::str("")});
        notes(kick, 0, 48, {{0, 0.25, 36}, {16, 0.25, 36}});
        const double lead = add_nova("Zori_Neon_Supersaw.tovu", "Lead");
        notes(lead, 0, 48, {{2, 1, 72}, {18, 2, 74}, {20, 1, 76}});
        c("daw_meta_set", {Value::str("ai.genre"), Value::str("trance")});
        const std::vector<std::pair<std::uint64_t, std::uint64_t>> at_layers{{static_cast<std::uint64_t>(lead), 3}};
        *started = measure_nova_checks_ahead(state(), at_layers);
        const auto made = nova_layers(state(), static_cast<std::uint64_t>(lead), sections, 3, false);
        forget_nova_checks(state());
        auto g = state().lock();
        return tovu::daw::serialize_project_doc(tovu::daw::project_to_doc(state().engine().project),
                                                tovu::json::Layout::Compact) +
               "\n" + made.second;
    };
    std::size_t started = 0;
    const std::string plain = produce(nullptr, &started);
    // With nothing started early, the layer step starts the lead's one check itself. This is the
    // count a mismatched case has to reach again.
    EXPECT_EQ(started, 1u);
    EXPECT_NE(plain.find("Lead: Zori "), std::string::npos) << plain;
    for (const Case& k : cases) {
        // Even a check started for the wrong seed or genre must leave the project unchanged; it
        // only fails to save the later start.
        EXPECT_EQ(produce(&k, &started), plain) << k.genre << " " << k.seed;
        EXPECT_EQ(started, k.started_at_layers) << k.genre << " " << k.seed;
    }
}

// The produced song as a listener gets it: bounced to a WAV that sox reads
// back (an independent decoder), with sound in it and no clipping. Set
// TOVU_ZORI_RENDER_OUT to keep a copy of the file.
TEST_F(NovaLayers, ProducedSongRendersWithSoundAndHeadroom) {
    // Running sox for its version tests that it can be started at all; without it the test is
    // skipped, not failed.
    if (!tovu::platform::run_process({"sox", "--version"}).started) GTEST_SKIP() << "sox is not installed";
    c("daw_set_bpm", {Value::number(140)});
    const double kick = num("daw_track_add", {Value::str("drums"), Value::str("")});
    std::vector<std::array<double, 3>> hits;
    for (int b = 0; b < 32; ++b) hits.push_back({double(b), 0.25, 36});
    notes(kick, 0, 32, hits);
    const double bass = add_nova("Zori_Hungry_Zarad.tovu", "Bass");
    std::vector<std::array<double, 3>> line;
    for (int b = 0; b < 8; ++b) line.push_back({b * 4.0, 1.5, 40.0 + (b % 2) * 3});
    notes(bass, 0, 32, line);
    const double pad = add_nova("Zori_Aurora_Pad.tovu", "Pad");
    // Two three-note chords, each held for 16 beats.
    notes(pad, 0, 32, {{0, 16, 64}, {0, 16, 67}, {0, 16, 71}, {16, 16, 62}, {16, 16, 66}, {16, 16, 69}});
    c("daw_meta_set", {Value::str("ai.genre"), Value::str("dubstep")});
    const std::vector<tovu::daw::SectionSpan> secs = {{"build", 0, 16}, {"drop", 16, 32}};
    const auto bass_run = nova_layers(state(), static_cast<std::uint64_t>(bass), secs, 5, true);
    // The pad's seed is 5 + 31 * 2 = 67, different from the bass's 5. Its index was taken before
    // the bass run added tracks, and the check for "Pad: Zori " below shows that it still points
    // at the pad.
    const auto pad_run = nova_layers(state(), static_cast<std::uint64_t>(pad), secs, 5 + 31 * 2, false);
    EXPECT_FALSE(bass_run.second.empty());
    RecordProperty("bass", bass_run.second);
    RecordProperty("pad", pad_run.second);
    EXPECT_NE(pad_run.second.find("Pad: Zori "), std::string::npos) << pad_run.second;
    const std::string wav = (dir() / "song.wav").string();
    c("daw_bounce", {Value::str(wav), Value::number(0), Value::number(32), Value::number(1)});
    // The dat format is text with one line per sample frame: the time, then a value for each
    // channel.
    const auto dat = tovu::platform::run_process({"sox", wav, "-t", "dat", "-"}, {}, std::size_t{1} << 28);
    ASSERT_TRUE(dat.started && dat.exit_code == 0);
    std::istringstream lines(dat.out);
    std::string line_text;
    double peak = 0.0, sum = 0.0;
    std::size_t count = 0;
    while (std::getline(lines, line_text)) {
        // Lines that begin with a semicolon are the format's header.
        if (line_text.empty() || line_text[0] == ';') continue;
        std::istringstream cols(line_text);
        double t = 0, l = 0, r = 0;
        cols >> t >> l >> r;
        peak = std::max({peak, std::abs(l), std::abs(r)});
        sum += l * l + r * r;
        // Both channels go into the sum, so both are counted.
        count += 2;
    }
    // Asks for ten seconds of stereo at 48000 Hz, 960000 values, which the song's length exceeds
    // comfortably. Stopping here also keeps the division below away from a zero count.
    ASSERT_GT(count, 48000u * 2 * 10);  // 32 beats at 140 BPM: about 13.7 s
    const double rms = std::sqrt(sum / static_cast<double>(count));
    // 0.02 of full scale is about -34 dB, enough to tell music from near silence.
    EXPECT_GT(rms, 0.02) << "rms " << rms;
    EXPECT_LT(peak, 1.0) << "peak " << peak;
    if (const char* keep = std::getenv("TOVU_ZORI_RENDER_OUT"))
        std::filesystem::copy_file(wav, keep, std::filesystem::copy_options::overwrite_existing);
}

TEST_F(NovaLayers, AutomationReplacesLanesOfTheSameNames) {
    const double t = add_nova("Zori_Crystal_Pluck.tovu", "Keys");
    {
        // Three lanes are there beforehand: two that the call will write itself and "vol", which
        // it has to leave alone.
        auto g = state().lock();
        auto& lanes = state().engine().project.tracks.at(static_cast<std::size_t>(t)).auto_lanes;
        lanes.push_back({"m1", {{0, 0.3f}, {8, 0.6f}}});
        lanes.push_back({"vol", {{0, 0.5f}}});
        lanes.push_back({"f1 cut", {{0, 0.2f}, {16, 0.9f}}});
    }
    // A copy, so that changing its automation leaves the preset itself untouched.
    tovu::daw::NovaPreset preset = *tovu::daw::nova_preset_named("Crystal Pluck");
    preset.autos = {{0, {"rise", "high", "low"}}, {1, {"low", "high", "mid"}}};
    tovu::zori::NovaSongContext ctx;
    write_nova_automation(state(), static_cast<std::uint64_t>(t), preset, nullptr, sections, ctx, 1);
    write_nova_automation(state(), 77, preset, nullptr, sections, ctx, 1);  // no such track: nothing
    auto g = state().lock();
    std::vector<std::string> names;
    for (const auto& l : track(static_cast<std::size_t>(t)).auto_lanes) names.push_back(l.param);
    // The surviving lane comes first and the written ones follow. "f1 cut" stands after "m2", so
    // it was removed and written anew; had it been kept, it would follow "vol" directly.
    EXPECT_EQ(names, (std::vector<std::string>{"vol", "m1", "m2", "f1 cut"}));
    const auto& m1 = track(static_cast<std::size_t>(t)).auto_lanes[1];
    // The old lane began at 0.3.
    EXPECT_FLOAT_EQ(m1.points.front().value, 0.1f);  // the new lane, not the old one
}

TEST(NovaLayerSteps, WordsCoverageSofteningAndTuning) {
    // Matching ignores case but needs a whole word, so "Subway" and "Plucked" don't count as "sub"
    // and "pluck".
    EXPECT_TRUE(track_name_has_word("SUB bass", "sub"));
    EXPECT_FALSE(track_name_has_word("Subway", "sub"));
    EXPECT_TRUE(track_name_has_word("Sub Layer · Warm Sub", "sub"));
    EXPECT_FALSE(track_name_has_word("Plucked", "pluck"));
    EXPECT_TRUE(track_name_has_word("Pluck Double · X", "pluck"));
    using TN = tovu::music::TheoryNote;
    const tovu::zori::SubNote cands[] = {{0, 10, 36, 1}, {20, 10, 36, 1}};
    // The first candidate spans 0 to 10 and is covered from 9, which is 1 / 10 of it, so it goes.
    // The second spans 20 to 30 and is covered from 29.0625, which is 0.9375 / 10, so it stays.
    const TN covered[] = {{9, 2, 1, 36}, {29.0625, 2, 1, 36}};
    const auto kept = drop_covered_notes(cands, covered);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].start, 20.0);  // a tenth of the length goes, less stays
    EXPECT_EQ(drop_covered_notes(cands, {}).size(), 2u);
    tovu::daw::Note n;
    n.vel = 1.0f;
    n.bend.push_back({0.0f, 1.0f});
    n.press.push_back({0.0f, 1.0f});
    // The velocity is scaled and the bend is dropped, but the pressure curve stays.
    const auto soft = soften_double_notes({n});
    EXPECT_FLOAT_EQ(soft[0].vel, 0.85f);
    EXPECT_TRUE(soft[0].bend.empty());
    EXPECT_EQ(soft[0].press.size(), 1u);
    // With 0.2 as the third argument even -100 and 300 pass. In the cases at 0.25 and 0.9 the
    // limits bite: -30 and 55 still pass, while -31 and 56 don't.
    EXPECT_TRUE(tuning_accepts(-100.0f, 300.0f, 0.2f));
    EXPECT_FALSE(tuning_accepts(-31.0f, 40.0f, 0.25f));
    EXPECT_TRUE(tuning_accepts(-30.0f, 55.0f, 0.9f));
    EXPECT_FALSE(tuning_accepts(0.0f, 56.0f, 0.9f));
}

}  // namespace daw_cmd_test
