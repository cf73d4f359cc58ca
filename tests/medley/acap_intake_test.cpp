// A-cappella files into a medley: decoding with notes for unreadable files,
// the tempo lead, the fitted analysis and the home key (a take sung by
// espeak-ng); the stem and bank files, read back with sox.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "daw/import/import_helpers.h"
#include "daw/sampler/sampler_config.h"
#include "medley/acap_harmony.h"
#include "medley/acap_intake.h"
#include "medley/acap_stems.h"
#include "platform/process_runner.h"

namespace tovu::medley {
namespace {

namespace fs = std::filesystem;

bool intake_have(const std::string& tool) {
    const auto r = platform::run_process({"sh", "-c", "command -v " + tool});
    return r.started && r.exit_code == 0;
}

struct IntakeDir {
    fs::path path = fs::temp_directory_path() / ("tovu_acap_in_" + std::to_string(::getpid()));
    IntakeDir() { fs::create_directories(path); }
    ~IntakeDir() { fs::remove_all(path); }
};

// An 8-second take of espeak-ng speech, stereo at 44.1 kHz.
std::string spoken_take(const fs::path& dir, const std::string& file, const std::string& words) {
    const std::string raw = (dir / ("raw_" + file)).string();
    const std::string out = (dir / file).string();
    auto r = platform::run_process({"espeak-ng", "-s", "130", "-w", raw, words});
    if (!r.started || r.exit_code != 0) return {};
    r = platform::run_process({"sox", raw, "-r", "44100", "-c", "2", out, "pad", "0.1", "0.1", "repeat", "2", "trim",
                               "0", "8"});
    return r.started && r.exit_code == 0 ? out : std::string{};
}

TEST(AcapIntake, LoadPrepareAndHomeKey) {
    if (!intake_have("sox") || !intake_have("espeak-ng")) GTEST_SKIP() << "sox or espeak-ng is not installed";
    IntakeDir dir;
    const std::string a = spoken_take(dir.path, "vox_62bpm.wav", "oh la la, sing it again, oh la la, sing it again");
    const std::string b = spoken_take(dir.path, "b_take.wav", "hey hey, one more time, hey hey, one more time");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());

    AcapellaIntake in = load_acapellas("  " + (dir.path / "take.wav").string() + " || " + a + " ", b);
    EXPECT_EQ(in.notes, std::vector<std::string>{"take.wav could not be read"});
    ASSERT_EQ(in.records.size(), 2u);
    EXPECT_EQ(in.records[0].name, "vox 62bpm");
    EXPECT_EQ(in.records[0].bpm, 62);
    EXPECT_EQ(in.records[0].tempo_source, "from its name");
    EXPECT_TRUE(in.records[0].leads_tempo);
    EXPECT_FALSE(in.records[1].leads_tempo);
    EXPECT_EQ(in.records[0].sample_rate, 44100u);
    EXPECT_EQ(in.records[0].samples.size(), 2u * 8 * 44100);

    // Only `acapx` files: the first one leads.
    const AcapellaIntake only_x = load_acapellas("", b + "|" + a);
    ASSERT_EQ(only_x.records.size(), 2u);
    EXPECT_TRUE(only_x.records[0].leads_tempo);
    EXPECT_FALSE(only_x.records[1].leads_tempo);

    ASSERT_EQ(lead_acapella_tempo(in.records), 62);
    const double medley = choose_medley_tempo(lead_acapella_tempo(in.records), 0, {});
    EXPECT_EQ(medley, 124);
    prepare_acapellas(in.records, medley, music::MusicKey{1, 9});
    for (const Acapella& r : in.records) {
        EXPECT_FALSE(r.chops.chops.empty()) << r.name;
        EXPECT_EQ(r.chops.tempo, 124) << r.name;
        EXPECT_EQ(r.repeats.size(), r.chops.phrases.size()) << r.name;
        EXPECT_GE(r.bank_samples.size(), r.samples.size()) << r.name;
        EXPECT_TRUE(std::equal(r.samples.begin(), r.samples.end(), r.bank_samples.begin())) << r.name;
        // Node points: every chop's frames inside the take, one pair per chop.
        EXPECT_EQ(r.node_points.frames, r.samples.size() / 2) << r.name;
        ASSERT_EQ(r.node_points.chops.size(), r.chops.chops.size()) << r.name;
        for (const auto& [from, to] : r.node_points.chops) {
            EXPECT_LT(from, to) << r.name;
            EXPECT_LE(to, r.node_points.frames) << r.name;
        }
        EXPECT_GE(r.bar_phase, 0) << r.name;
        EXPECT_LT(r.bar_phase, 4) << r.name;
        EXPECT_LT(r.key_tonic, 12) << r.name;
        if (r.chops.hook_phrase) {
            EXPECT_FALSE(r.hook_phrases.empty()) << r.name;
        }
    }
    EXPECT_DOUBLE_EQ(in.records[0].stretch, 1.0);  // 62 doubled is the medley tempo
    const music::MusicKey home = medley_home_key(in.records, music::MusicKey{1, 9});
    EXPECT_EQ(home.tonic, in.records[0].key_tonic);
    EXPECT_EQ(home.mode, in.records[0].key_minor);
    EXPECT_EQ(medley_home_key({}, music::MusicKey{1, 9}), (music::MusicKey{1, 9}));
}

TEST(AcapIntake, LeadTempoSkipsUnknownLeaders) {
    std::vector<Acapella> r(3);
    r[0].leads_tempo = true;  // tempo unknown
    r[1].bpm = 90;            // does not lead
    r[2].leads_tempo = true;
    r[2].bpm = 70;
    EXPECT_EQ(lead_acapella_tempo(r), 70);
    r[2].bpm = 0;
    EXPECT_FALSE(lead_acapella_tempo(r));
}

// `sox --i` on a written file: (channels, rate, bits, frames).
struct SoxInfo {
    int channels = 0, rate = 0, bits = 0;
    long frames = 0;
};
SoxInfo sox_info(const std::string& path) {
    SoxInfo i;
    const auto num = [&](const char* flag) {
        const auto r = platform::run_process({"sox", "--i", flag, path});
        return r.started && r.exit_code == 0 ? std::stol(r.out) : -1L;
    };
    i.channels = static_cast<int>(num("-c"));
    i.rate = static_cast<int>(num("-r"));
    i.bits = static_cast<int>(num("-b"));
    i.frames = num("-s");
    return i;
}

Acapella tone_take(const std::string& name) {
    Acapella a;
    a.name = name;
    a.sample_rate = 22050;
    for (int i = 0; i < 22050; ++i) {
        const float v = 0.4f * static_cast<float>(std::sin(2 * 3.14159265358979 * 220 * i / 22050.0));
        a.samples.push_back(v);
        a.samples.push_back(v);
    }
    a.bank_samples = a.samples;
    a.bank_samples.resize(a.samples.size() + 2 * 3000, 0.1f);  // stands in for the reversed chops
    return a;
}

TEST(AcapIntake, StemNames) {
    EXPECT_EQ(acapella_stem_name("Lead Vocal", 124), "Lead_Vocal_124");
    EXPECT_EQ(acapella_stem_name("!?!", 123.9), "____124");
    EXPECT_EQ(signed_shift(0), "+0");
    EXPECT_EQ(signed_shift(2), "+2");
    EXPECT_EQ(signed_shift(-3), "-3");
}

TEST(AcapIntake, StemsAndBankFiles) {
    if (!intake_have("sox")) GTEST_SKIP() << "sox is not installed";
    IntakeDir dir;
    const std::string folder = dir.path.string();
    std::vector<Acapella> records{tone_take("Lead Vocal"), tone_take("Back up"), tone_take("Unused")};
    daw::AudioCache cache;
    const std::vector<StemSection> sections{{0, true, 0}, {1, true, 2}, {1, false, 5}, {1, true, -1}, {1, true, 2}};
    write_acapella_stems(records, 124, folder, sections, {true, false}, true, cache);

    // Lead: placed at 0 only, with chops: one stem equal to the take, a bank
    // file of the take alone (the slicer is on) and a patch that plays it.
    const std::string lead0 = folder + "/acap_Lead_Vocal_124_+0.wav";
    ASSERT_EQ(records[0].stems.size(), 1u);
    EXPECT_EQ(records[0].stems.at(0)->samples(), records[0].samples);
    EXPECT_EQ(records[0].stems.at(0)->name(), "Lead Vocal +0");
    EXPECT_EQ(cache.at(lead0), records[0].stems.at(0));
    SoxInfo i = sox_info(lead0);
    EXPECT_EQ(i.channels, 2);
    EXPECT_EQ(i.rate, 22050);
    EXPECT_EQ(i.bits, 16);
    EXPECT_EQ(i.frames, 22050);
    EXPECT_EQ(records[0].bank_path, folder + "/acap_Lead_Vocal_124_bank.wav");
    EXPECT_EQ(sox_info(records[0].bank_path).frames, 22050);
    const daw::SamplerConfigResult patch = daw::parse_sampler_config(records[0].patch_text);
    ASSERT_TRUE(patch.ok) << patch.error;
    ASSERT_EQ(patch.config.zones.size(), 1u);
    EXPECT_EQ(patch.config.zones[0].file, records[0].bank_path);
    EXPECT_EQ(patch.config.zones[0].root, 60);

    // Back up: shifts 2, -1, 2 (and 5 where nothing was placed) give -1 and
    // +2; no chops, so no bank.
    ASSERT_EQ(records[1].stems.size(), 2u);
    EXPECT_TRUE(records[1].stems.count(-1) && records[1].stems.count(2));
    EXPECT_TRUE(fs::exists(folder + "/acap_Back_up_124_-1.wav"));
    EXPECT_TRUE(fs::exists(folder + "/acap_Back_up_124_+2.wav"));
    EXPECT_FALSE(fs::exists(folder + "/acap_Back_up_124_+5.wav"));
    EXPECT_TRUE(records[1].bank_path.empty());
    EXPECT_TRUE(records[1].patch_text.empty());
    i = sox_info(folder + "/acap_Back_up_124_+2.wav");
    EXPECT_EQ(i.bits, 16);
    EXPECT_NEAR(static_cast<double>(i.frames), 22050, 22050 * 0.03);
    EXPECT_EQ(cache.size(), 3u);
    EXPECT_TRUE(records[2].stems.empty());

    // Without the slicer the bank keeps the reversed chops.
    std::vector<Acapella> again{tone_take("Lead Vocal")};
    write_acapella_stems(again, 124, folder, {}, {true}, false, cache);
    EXPECT_EQ(sox_info(again[0].bank_path).frames, 22050 + 3000);

    // A folder that cannot be written: no bank, but the stems still play
    // from memory.
    std::vector<Acapella> lost{tone_take("Lead Vocal")};
    write_acapella_stems(lost, 124, folder + "/missing/deeper", {{0, true, 0}}, {true}, true, cache);
    EXPECT_TRUE(lost[0].bank_path.empty());
    EXPECT_TRUE(lost[0].patch_text.empty());
    ASSERT_EQ(lost[0].stems.size(), 1u);
    EXPECT_EQ(lost[0].stems.at(0)->samples(), lost[0].samples);
}

// `sox <file> -n stats`: one named figure, NaN when missing.
double sox_stat(const std::string& path, const std::string& label) {
    // sox prints its figures on standard error; the path goes in as an argument.
    const auto r = platform::run_process({"sh", "-c", "sox \"$1\" -n stats 2>&1", "sh", path});
    if (!r.started || r.exit_code != 0) return NAN;
    const std::string& text = r.out;
    const std::size_t at = text.find(label);
    if (at == std::string::npos) return NAN;
    return std::stod(text.substr(at + label.size()));
}

// The take and its harmony voice a third to a fifth above, mixed and
// written as a 16-bit stem that sox measures: the voice is audible, does
// not clip, and is silent where the take is. TOVU_ACAP_LISTEN names a
// folder to keep the files in for listening.
TEST(AcapIntake, HarmonyVoiceOverASpokenTake) {
    if (!intake_have("sox") || !intake_have("espeak-ng")) GTEST_SKIP() << "sox or espeak-ng is not installed";
    IntakeDir dir;
    const std::string take = spoken_take(dir.path, "vox_96bpm.wav", "la la la, oh oh oh, sing it again");
    ASSERT_FALSE(take.empty());
    AcapellaIntake in = load_acapellas(take, "");
    ASSERT_EQ(in.records.size(), 1u);
    prepare_acapellas(in.records, 96, music::MusicKey{0, 0});
    const Acapella& a = in.records[0];

    MedleyHarmonyRule rule;
    rule.rate = a.sample_rate;
    rule.seconds_per_beat = 60.0 / 96;
    rule.tuning.mode = 1;
    const HarmonyVoice voice = render_harmony_voice(a.samples, a.sample_rate, 0, a.samples.size() / 2, rule);
    ASSERT_FALSE(voice.segments.empty());
    for (const HarmonySegment& s : voice.segments) {
        EXPECT_GE(s.shift, 2.5f) << s.start_frame;  // a third up at least, tuned to the scale
        EXPECT_LE(s.shift, 7.5f) << s.start_frame;
    }
    std::vector<float> mix(a.samples.size());
    for (std::size_t i = 0; i < mix.size(); ++i) mix[i] = 0.6f * a.samples[i] + 0.4f * voice.samples[i];

    const char* keep = std::getenv("TOVU_ACAP_LISTEN");
    const fs::path out_dir = keep && *keep ? fs::path(keep) : dir.path;
    const std::string harmony_path = (out_dir / "acap_harmony.wav").string();
    const std::string mix_path = (out_dir / "acap_harmony_mix.wav").string();
    ASSERT_FALSE(daw::write_wav_samples(harmony_path, voice.samples, a.sample_rate));
    ASSERT_FALSE(daw::write_wav_samples(mix_path, mix, a.sample_rate));
    EXPECT_EQ(sox_info(mix_path).bits, 16);
    EXPECT_EQ(sox_info(mix_path).channels, 2);
    const double harmony_rms = sox_stat(harmony_path, "RMS lev dB");
    const double mix_peak = sox_stat(mix_path, "Pk lev dB");
    EXPECT_GT(harmony_rms, -40) << "the harmony voice is too quiet";
    EXPECT_LT(mix_peak, 0.0) << "the mix clips";
    // Nothing sounds before the first line (less its 15 ms lead).
    const std::size_t first = voice.segments.front().start_frame;
    const std::size_t pad = a.sample_rate * 15 / 1000;
    for (std::size_t f = 0; f + pad < first; ++f) ASSERT_EQ(voice.samples[2 * f], 0.0f) << f;
}

}  // namespace
}  // namespace tovu::medley
