// The sampler and SoundFont tracks as a program drives them: knobs, zone
// commands, the sample searches, and SoundFont banks loaded from files,
// with sox making the recordings and aubio and FluidSynth as second
// opinions where they are installed.
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../daw/sf2_fixture.h"
#include "builtins/daw/daw_smp_family.h"
#include "builtins/daw/daw_state.h"
#include "daw/midi/smf_writer.h"
#include "daw_fixture.h"
#include "platform/process_runner.h"
#include "text/utf8.h"

namespace daw_cmd_test {
namespace {

namespace fs = std::filesystem;

bool smp_tool(const std::string& name) {
    const tovu::platform::ProcessResult r = tovu::platform::run_process({"sh", "-c", "command -v " + name});
    return r.started && r.exit_code == 0;
}

class SamplerCommands : public DawCommands {
protected:
    // A mono sine made by sox.
    std::string tone(const std::string& name, double hz, double seconds = 1.0) {
        const std::string path = (dir() / name).string();
        const auto r = tovu::platform::run_process(
            {"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", path, "synth", std::to_string(seconds), "sine",
             std::to_string(hz)});
        EXPECT_TRUE(r.started && r.exit_code == 0) << path;
        return path;
    }
    std::vector<double> nums(std::string_view name, std::vector<Value> args) {
        BuiltinResult r = call_builtin(*in, name, args);
        EXPECT_TRUE(r.ok()) << name;
        std::vector<double> out;
        if (!r.ok() || r.value().kind() != Value::List) return out;
        for (const Value& v : r.value().as_list().items()) out.push_back(v.as_number());
        return out;
    }
    void SetUp() override {
        DawCommands::SetUp();
        if (!smp_tool("sox")) GTEST_SKIP() << "sox is not installed";
        t = num("daw_track_add", {S("sampler"), S("")});
        ASSERT_EQ(t, 0);
    }
    // The level of a bounce of the whole project, read back by sox.
    double bounce_rms(const std::string& wav) {
        EXPECT_EQ(c("daw_bounce", {S(wav), N(0), N(0), N(0.5)}), "1");
        const auto dat = tovu::platform::run_process({"sox", wav, "-t", "dat", "-"}, {}, std::size_t{1} << 26);
        EXPECT_TRUE(dat.started && dat.exit_code == 0) << wav;
        std::istringstream lines(dat.out);
        std::string row;
        double sum = 0;
        std::size_t count = 0;
        while (std::getline(lines, row)) {
            if (row.empty() || row[0] == ';') continue;
            std::istringstream cols(row);
            double at = 0, l = 0, r = 0;
            cols >> at >> l >> r;
            sum += l * l + r * r;
            count += 2;
        }
        return count ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
    }
    double t = -1;
};

TEST_F(SamplerCommands, KnobsStartAtTheirDefaultsAndNamesAreExact) {
    // The knobs are single-precision values, shown in full.
    EXPECT_EQ(c("daw_inst_params", {N(t)}),
              "[attack, 0, decay, 0.30000001192092896, sustain, 1, release, 0.25, tune, 0.5, gain, "
              "0.6666666865348816, cutoff, 1, reso, 0, bend, 0.5, bend range, 0.043478261679410934, rnd cut, 0, "
              "rnd res, 0, rnd vol, 0, rnd pan, 0]");
    c("daw_inst_set", {N(t), S("tune"), N(2)});
    EXPECT_EQ(num("daw_inst_get", {N(t), S("tune")}), 1);
    c("daw_inst_set", {N(t), S("Gain"), N(0)});
    EXPECT_NEAR(num("daw_inst_get", {N(t), S("gain")}), 24.0 / 36.0, 1e-6);
    EXPECT_EQ(num("daw_inst_get", {N(t), S("bend_range")}), -1);
    EXPECT_NEAR(num("daw_inst_get", {N(t), S("bend range")}), 1.0 / 23.0, 1e-6);
}

TEST_F(SamplerCommands, ZoneCommandsWithoutZones) {
    EXPECT_EQ(nums("daw_smp_set", {N(t), N(0), N(5), N(60)}), std::vector<double>{0});
    EXPECT_TRUE(nums("daw_smp_zones", {N(t)}).empty());
    BuiltinResult bad = raw("daw_smp_nothing", {N(t)});
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(outcome(std::move(bad)).find("unknown builtin daw_smp_nothing"), std::string::npos);
    const double synth = num("daw_track_add", {S("synth"), S("")});
    EXPECT_EQ(c("daw_smp_nothing", {N(synth)}), "[]");
    EXPECT_EQ(c("daw_smp_zones", {N(synth)}), "[]");
}

TEST_F(SamplerCommands, SpreadsZonesBetweenTheirRoots) {
    const double roots[] = {60, 36, 48};
    for (int i = 0; i < 3; ++i) {
        const auto added = nums("daw_smp_add", {N(t), S(tone("t" + std::to_string(i) + ".wav", 220.0 + 110 * i))});
        ASSERT_EQ(added, std::vector<double>{double(i)});
        nums("daw_smp_set", {N(t), N(i), N(0), N(roots[i])});
    }
    c("daw_set_dirty", {N(0)});
    EXPECT_EQ(nums("daw_smp_spread", {N(t)}), std::vector<double>{1});
    EXPECT_EQ(num("daw_dirty"), 1);
    const std::vector<double> z = nums("daw_smp_zones", {N(t)});
    ASSERT_EQ(z.size(), 60u);
    const double want[3][2] = {{55, 127}, {0, 42}, {43, 54}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(z[20 * i + 1], want[i][0]) << i;
        EXPECT_EQ(z[20 * i + 2], want[i][1]) << i;
        EXPECT_EQ(z[20 * i + 16], 44100) << "frames";
        EXPECT_EQ(z[20 * i + 17], 44100) << "rate";
    }
    EXPECT_EQ(c("daw_smp_names", {N(t)}), "[t0, t1, t2]");
    EXPECT_EQ(nums("daw_smp_remove", {N(t), N(1)}), std::vector<double>{1});
    EXPECT_EQ(c("daw_smp_names", {N(t)}), "[t0, t2]");
    // With its last zone gone the sampler names nothing: an empty list, not
    // one empty name.
    nums("daw_smp_remove", {N(t), N(1)});
    nums("daw_smp_remove", {N(t), N(0)});
    const BuiltinResult none = raw("daw_smp_names", {N(t)});
    ASSERT_TRUE(none.ok());
    ASSERT_EQ(none.value().kind(), Value::List);
    EXPECT_TRUE(none.value().as_list().items().empty());
}

TEST(SamplerNames, SplitKeepsEmptyPieces) {
    const auto pieces = [](std::string_view text) {
        std::vector<std::string> out;
        for (const DawValue& v : split_to_strings(text, '\n').list) out.push_back(v.text);
        return out;
    };
    EXPECT_EQ(pieces("a\n\nb\n"), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(pieces(""), std::vector<std::string>{""});
    EXPECT_EQ(pieces("one"), std::vector<std::string>{"one"});
}

TEST_F(SamplerCommands, DetectsThePitchOfARecording) {
    const std::string path = tone("a445.wav", 445);
    ASSERT_EQ(nums("daw_smp_add", {N(t), S(path)}), std::vector<double>{0});
    const std::vector<double> d = nums("daw_smp_detect", {N(t), N(0)});
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0], 69);
    EXPECT_NEAR(d[1], 19.6, 0.3);
    if (smp_tool("aubiopitch")) {
        // aubio's own estimate of the same file agrees within a few cents.
        const auto r = tovu::platform::run_process({"aubiopitch", "-i", path, "-p", "yin", "-u", "Hz"});
        ASSERT_TRUE(r.started && r.exit_code == 0);
        std::istringstream lines(r.out);
        double time = 0, hz = 0, sum = 0;
        int n = 0;
        while (lines >> time >> hz)
            if (time > 0.2 && time < 0.8 && hz > 0) sum += hz, ++n;
        ASSERT_GT(n, 0);
        // The root 69 is 440 Hz: cents above it.
        EXPECT_NEAR(1200 * std::log2(sum / n / 440.0), d[1], 5.0);
    }
}

TEST_F(SamplerCommands, RefusedFilesLeaveTheProjectAlone) {
    c("daw_set_dirty", {N(0)});
    const std::string bogus = (dir() / "noise.wav").string();
    std::ofstream(bogus) << "not audio at all";
    EXPECT_EQ(nums("daw_smp_add", {N(t), S(bogus)}), std::vector<double>{-1});
    EXPECT_EQ(num("daw_dirty"), 0);
    EXPECT_EQ(c("daw_status").rfind("Sampler: ", 0), 0u) << c("daw_status");
}

TEST_F(SamplerCommands, PicksTheBestNamedFiles) {
    fs::create_directories(dir() / "D" / "hard");
    for (const char* f : {"D/hard/kick_01.wav", "D/kick_hard.wav", "D/snare.wav"})
        std::ofstream(dir() / f) << "x";
    const fs::path was = fs::current_path();
    fs::current_path(dir());
    EXPECT_EQ(c("daw_smp_pick", {S("Kick Hard"), S(" D |"), N(0)}), "[D/kick_hard.wav]");
    EXPECT_EQ(c("daw_smp_pick", {S("Kick Hard"), S("D"), N(1000)}), "[D/kick_hard.wav, D/hard/kick_01.wav]");
    fs::current_path(was);
    EXPECT_EQ(c("daw_smp_pick", {S("  "), S("D"), N(3)}), "[]");
    EXPECT_EQ(c("daw_smp_pick", {S("kick"), S(" | "), N(3)}), "[]");
    // The search proves that the file decodes: only the real recording is found.
    tone("kick_real.wav", 60, 0.2);
    c("daw_smp_roots_set", {S(dir().string())});
    EXPECT_EQ(c("daw_smp_find", {S("kick")}), (dir() / "kick_real.wav").string());
    EXPECT_EQ(c("daw_smp_find", {S("cowbell")}), "");
}

// A sampler whose sample and project are named relative to the working
// folder, as the screen names them, sounds the same after Open, after a
// second save and open, and after an undo step: every copy of the project
// that a bounce, a save or the undo history makes from the opened one finds
// its samples.
TEST_F(SamplerCommands, SamplesSoundAfterSaveOpenAndUndo) {
    tone("pluck.wav", 330);
    struct Back {
        fs::path was = fs::current_path();
        ~Back() { fs::current_path(was); }
    } back;
    fs::current_path(dir());
    // Named as the screen's prompt passes it: from the working folder.
    ASSERT_EQ(nums("daw_smp_add", {N(t), S("pluck.wav")}), std::vector<double>{0});
    c("daw_clip_add_midi", {N(t), N(0), N(4)});
    c("daw_note_add", {N(t), N(0), N(0), N(1), N(60), N(0.9)});
    c("daw_note_add", {N(t), N(0), N(2), N(1), N(64), N(0.9)});
    fs::create_directories("projects");
    const double before = bounce_rms("before.wav");
    ASSERT_GT(before, 0.01);
    struct Step {
        const char* what;
        std::vector<std::pair<std::string, std::vector<Value>>> calls;
    };
    const Step steps[] = {
        {"open", {}},
        {"save and open again",
         {{"daw_project_save", {S("")}}, {"daw_new", {}}, {"daw_project_load", {S("projects/smp1.tovuproj")}}}},
        {"undo", {{"daw_set_bpm", {N(120)}}, {"daw_track_set_name", {N(0), S("Pluck")}}, {"daw_undo_push", {}},
                  {"daw_undo", {}}}},
        {"redo", {{"daw_redo", {}}}},
    };
    EXPECT_EQ(num("daw_project_save", {S("projects/smp1.tovuproj")}), 1);
    c("daw_new");
    EXPECT_EQ(num("daw_project_load", {S("projects/smp1.tovuproj")}), 1) << c("daw_status");
    for (const Step& step : steps) {
        for (const auto& [name, args] : step.calls) c(name, args);
        EXPECT_EQ(c("daw_smp_names", {N(t)}), "[pluck]") << step.what;
        EXPECT_NEAR(bounce_rms("after.wav"), before, before * 0.05) << step.what;
    }
}

// --- SoundFont tracks ---

std::string smp_two_preset_bank() {
    sf2fix::Bank b;
    b.samples.push_back({"sine", sf2fix::sine(4410, 100), 100, 4400, 44100, 60, 0});
    b.instruments.push_back({"inst", {{{54, 1}, {53, 0}}}});
    b.presets = {{"B", {{{41, 0}}}, 5, 0}, {"A", {{{41, 0}}}, 0, 0}};
    return sf2fix::build(b);
}

TEST_F(SamplerCommands, SoundFontTracksListAndSelectPresets) {
    const std::string path = (dir() / "two.sf2").string();
    std::ofstream(path, std::ios::binary) << smp_two_preset_bank();
    const double s = num("daw_track_add", {S("sf2"), S(path)});
    ASSERT_GE(s, 0) << c("daw_status");
    EXPECT_EQ(c("daw_sf_presets", {N(s)}), "[000:000  A, 000:005  B]");
    EXPECT_EQ(num("daw_sf_preset", {N(s)}), 0);
    EXPECT_EQ(c("daw_inst_params", {N(s)}),
              "[bank, 0, program, 0, gain, 0.699999988079071, tune, 0.5, attack, 0.5, release, 0.5, bend, 0.5, "
              "bend range, 0.043478261679410934]");
    c("daw_sf_select", {N(s), N(1)});
    EXPECT_EQ(num("daw_sf_preset", {N(s)}), 1);
    EXPECT_NEAR(num("daw_inst_get", {N(s), S("program")}), 5.0 / 127.0, 1e-6);
    EXPECT_EQ(c("daw_smp_zones", {N(s)}), "[]");
    if (smp_tool("fluidsynth")) {
        // FluidSynth lists the same presets from the same file.
        const auto r = tovu::platform::run_process({"fluidsynth", "-n", "-q", "-a", "file", "-o",
                                                    "audio.file.name=/dev/null", path},
                                                   "inst 1\nquit\n");
        EXPECT_NE(r.out.find("000-000 A"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("000-005 B"), std::string::npos) << r.out;
    }
}

// A SoundFont track keeps its file as an absolute path: the project is
// saved and loaded from its own folder, where a path relative to the
// working folder of the moment would no longer find the file.
TEST_F(SamplerCommands, SoundFontTrackStoresItsFileAbsolute) {
    std::ofstream(dir() / "rel.sf2", std::ios::binary) << smp_two_preset_bank();
    const fs::path was = fs::current_path();
    fs::current_path(dir());
    const double s = num("daw_track_add", {S("sf2"), S("rel.sf2")});
    fs::current_path(was);
    ASSERT_GE(s, 0) << c("daw_status");
    EXPECT_EQ(c("daw_track_name", {N(s)}), "rel");
    EXPECT_EQ(c("daw_track_patch", {N(s)}), (fs::absolute(dir()) / "rel.sf2").string());
}

TEST_F(SamplerCommands, GeneralMidiBankFailuresAreReported) {
    const std::string short_file = (dir() / "short.sf2").string();
    std::ofstream(short_file, std::ios::binary) << std::string("RIFF\0\0\0\0sfb", 11);
    EXPECT_EQ(num("daw_gm_sf2_set", {S(short_file)}), -1);
    EXPECT_EQ(c("daw_status"), "Soundfont failed: not a SoundFont 2 file");
    const std::string head_only = (dir() / "head.sf2").string();
    std::ofstream(head_only, std::ios::binary) << std::string("RIFF\0\0\0\0sfbk", 12);
    EXPECT_EQ(num("daw_gm_sf2_set", {S(head_only)}), -1);
    EXPECT_EQ(c("daw_status"), "Soundfont failed: no sample data");
    const std::string good = (dir() / "good.sf2").string();
    std::ofstream(good, std::ios::binary) << smp_two_preset_bank();
    EXPECT_EQ(num("daw_gm_sf2_set", {S(good)}), 2);
    EXPECT_EQ(c("daw_status"), "Soundfont loaded: Fixture (2 presets)");
}

// The bank's path is made absolute as every stored path is: as text, with
// what the working folder's name cannot say in UTF-8 replaced, so the path
// the program reads back is always valid text.
TEST_F(SamplerCommands, GeneralMidiBankPathIsStoredAsText) {
    const fs::path odd = dir() / std::string("odd\xff");
    fs::create_directories(odd);
    std::ofstream(odd / "good.sf2", std::ios::binary) << smp_two_preset_bank();
    const fs::path was = fs::current_path();
    fs::current_path(odd);
    num("daw_gm_sf2_set", {S("good.sf2")});
    const std::string stored = c("daw_gm_sf2_get");
    fs::current_path(was);
    EXPECT_TRUE(tovu::text::utf8_valid(stored)) << stored;
}

}  // namespace
}  // namespace daw_cmd_test

namespace daw_cmd_test {
namespace {

constexpr const char* kSmpDebianGm = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// The Debian General MIDI bank: the same presets as FluidSynth lists, and a
// MIDI file imported with it as the default sound plays its programs from
// it. The one check against a real bank and FluidSynth, so it is kept
// although it is slow (reading 141 MB under the sanitizers and starting
// FluidSynth take several seconds on a loaded machine).
TEST_F(DawCommands, DebianGeneralMidiBankPlaysImportedParts) {
    if (!fs::exists(kSmpDebianGm) || !smp_tool("fluidsynth")) GTEST_SKIP() << "fluid-soundfont-gm or fluidsynth missing";
    const double n = num("daw_gm_sf2_set", {S(kSmpDebianGm)});
    EXPECT_EQ(c("daw_status"), "Soundfont loaded: Fluid R3 GM (" + std::to_string(int(n)) + " presets)");
    const auto r = tovu::platform::run_process(
        {"fluidsynth", "-n", "-q", "-a", "file", "-o", "audio.file.name=/dev/null", kSmpDebianGm}, "inst 1\nquit\n");
    std::vector<std::string> theirs;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() > 8 && line[3] == '-' && std::isdigit(static_cast<unsigned char>(line[0])))
            theirs.push_back(line.substr(0, 3) + ":" + line.substr(4, 3) + "  " + line.substr(8));
    }
    ASSERT_EQ(theirs.size(), static_cast<std::size_t>(n));

    tovu::daw::midi::TrackEncoder e;
    e.tempo(0, 500000);
    e.channel(0, 0xC0, 48);
    e.channel(0, 0x90, 60, 100);
    e.channel(0, 0x99, 38, 100);
    e.channel(960, 0x80, 60, 0);
    e.channel(0, 0x89, 38, 0);
    e.end_of_track();
    const std::string file = (dir() / "gm.mid").string();
    std::ofstream(file, std::ios::binary) << tovu::daw::midi::encode_smf(0, 480, {e.bytes()}).bytes;
    ASSERT_EQ(num("daw_midi_import", {S(file), N(0)}), 2);
    for (double t : {0.0, 1.0}) EXPECT_EQ(c("daw_track_kind", {N(t)}), "sf2");
    const std::string listed = c("daw_sf_presets", {N(0)});
    std::string joined = "[";
    for (std::size_t i = 0; i < theirs.size(); ++i) joined += (i ? ", " : "") + theirs[i];
    EXPECT_EQ(listed, joined + "]");
    EXPECT_EQ(theirs.at(static_cast<std::size_t>(num("daw_sf_preset", {N(0)}))), "000:048  Strings");
    EXPECT_EQ(theirs.at(static_cast<std::size_t>(num("daw_sf_preset", {N(1)}))).substr(0, 8), "128:000 ");
}

}  // namespace
}  // namespace daw_cmd_test
