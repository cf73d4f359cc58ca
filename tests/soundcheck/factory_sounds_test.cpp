// One note of every factory sound, checked for what a listener hears
// first: no sample that is not finite, none at full scale, no offset, and
// the fundamental on the note played. A failure lists every sound that
// fails a check with its figures.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

#include "daw/audio_io/audio_writer.h"
#include "daw/inst/instrument_factory.h"
#include "daw/inst/preset_measure.h"
#include "daw/patch/gm_bank.h"
#include "platform/process_runner.h"
#include "soundcheck/sound_check.h"

namespace {

using namespace tovu::soundcheck;

constexpr double kHold = 0.5, kTail = 0.25;

struct SoundRow {
    const CheckedSound* sound = nullptr;
    NoteMeasure m;
    bool octaves = false;
    bool off_note = false;
};

struct KnownSound {
    std::string_view kind, name;
};

// Sounds whose fundamental is still off their note. Their attack bends
// (a scoop of most of a semitone from above, dying away over 120 ms) are
// kept as authored: the shamisen has faded by 30 dB before its bend is
// over, so every frame loud enough to judge is still in the scoop, and
// the slide guitar's vibrato keeps its track from settling.
constexpr KnownSound kStillOffNote[] = {
    {"pluck", "Shamisen"},
    {"pluck", "Slide Guitar"},
};

// Sounds whose offset comes from what they play, kept as authored. The
// sitar's and the shamisen's bridge buzz is one-sided: the voice's blocker,
// a fixed per-sample pole, leaves an offset that follows the buzz as it
// fades, a negative one in the attack and a positive one after. The driven braam's sub an octave under its detuned
// stack meets it at the drive, whose odd-order products of the two land
// within a few hertz of nothing. The Chip's noise register starts from a
// single set bit at every note, so five in six of the fireball's first
// hundred steps are low; and the bit reducer rounds the two levels of the
// lo-fi square's centred pulse by different amounts.
constexpr KnownSound kStillOffCentre[] = {
    {"pluck", "Sitar"}, {"pluck", "Shamisen"}, {"cinema", "Distorted Braam"}, {"chip", "Fireball"}, {"chip", "Lo-Fi Square"},
};

template <std::size_t N>
bool listed(const KnownSound (&table)[N], const CheckedSound& s) {
    return std::any_of(std::begin(table), std::end(table),
                       [&](const KnownSound& k) { return k.kind == s.kind && k.name == s.name; });
}

class FactorySounds : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tovu::daw::set_instruments_folder(std::filesystem::path(TOVU_SOURCE_DIR) / "instruments");
    }
};

std::vector<SoundRow> measure_all(const std::vector<CheckedSound>& sounds) {
    std::vector<SoundRow> rows(sounds.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    const unsigned n = std::max(2u, std::min(4u, std::thread::hardware_concurrency()));
    for (unsigned w = 0; w < n; ++w)
        workers.emplace_back([&] {
            for (std::size_t i = next++; i < sounds.size(); i = next++) {
                rows[i].sound = &sounds[i];
                const auto inst = sounds[i].build();
                if (!inst) continue;
                rows[i].m = measure_note(render_note(*inst, sounds[i].key, kHold, kTail), kHold);
                rows[i].octaves = octave_by_parameters(*inst, sounds[i].kind);
                rows[i].off_note = off_note_by_parameters(*inst, sounds[i].kind);
            }
        });
    for (auto& t : workers) t.join();
    return rows;
}

// Cents off the note, folded to the nearest octave for an octave sound;
// nothing when the sound is not judged for pitch.
std::optional<float> judged_cents(const SoundRow& r) {
    const CheckedSound& s = *r.sound;
    if (!s.pitched || !r.m.hz || r.m.periodic_share < 0.5f || named_off_note(s.name) || r.off_note)
        return std::nullopt;
    float cents = cents_from_key(*r.m.hz, s.key);
    if (r.octaves) cents -= 1200.0f * std::round(cents / 1200.0f);
    return cents;
}

// TOVU_SOUNDCHECK_REPORT names a file for one line of figures per sound.
TEST_F(FactorySounds, EveryNoteIsCleanCentredAndInTune) {
    const std::vector<CheckedSound> sounds = factory_sounds();
    // Every kind with presets, the General MIDI bank and the kits.
    ASSERT_GT(sounds.size(), 1700u);
    const std::vector<SoundRow> rows = measure_all(sounds);
    std::string nonfinite, clipped, offset, off_pitch;
    int n_nonfinite = 0, n_clipped = 0, n_offset = 0, n_pitch = 0, judged = 0;
    char buf[256];
    std::FILE* report = nullptr;
    if (const char* path = std::getenv("TOVU_SOUNDCHECK_REPORT")) report = std::fopen(path, "w");
    for (const SoundRow& r : rows) {
        const CheckedSound& s = *r.sound;
        const std::string label = s.kind + " \"" + s.name + "\"";
        if (!r.m.finite) {
            ++n_nonfinite;
            nonfinite += "  " + label + "\n";
        }
        if (r.m.peak >= 1.0f) {
            ++n_clipped;
            std::snprintf(buf, sizeof buf, "  %s peak %.3f\n", label.c_str(), static_cast<double>(r.m.peak));
            clipped += buf;
        }
        if (std::fabs(r.m.dc) >= 0.001f && !listed(kStillOffCentre, s)) {
            ++n_offset;
            std::snprintf(buf, sizeof buf, "  %s DC %.4f at RMS %.4f\n", label.c_str(), static_cast<double>(r.m.dc),
                          static_cast<double>(r.m.rms));
            offset += buf;
        }
        const std::optional<float> cents = judged_cents(r);
        if (cents) ++judged;
        if (cents && std::fabs(*cents) > 10.0f && !listed(kStillOffNote, s)) {
            ++n_pitch;
            std::snprintf(buf, sizeof buf, "  %s %.1f Hz, %+.0f cents\n", label.c_str(), static_cast<double>(*r.m.hz),
                          static_cast<double>(*cents));
            off_pitch += buf;
        }
        if (report)
            std::fprintf(report, "%s\t%s\t%d\t%.5f\t%.5f\t%.5f\t%.2f\t%.2f\t%.1f\n", s.kind.c_str(), s.name.c_str(),
                         r.m.finite ? 1 : 0, static_cast<double>(r.m.peak), static_cast<double>(r.m.dc),
                         static_cast<double>(r.m.rms), r.m.hz ? static_cast<double>(*r.m.hz) : 0.0,
                         static_cast<double>(r.m.periodic_share), cents ? static_cast<double>(*cents) : 0.0);
    }
    if (report) std::fclose(report);
    EXPECT_GT(judged, 600) << "too few sounds judged for pitch: the pitch estimate is failing";
    EXPECT_EQ(n_nonfinite, 0) << nonfinite;
    EXPECT_EQ(n_clipped, 0) << clipped;
    EXPECT_EQ(n_offset, 0) << offset;
    EXPECT_EQ(n_pitch, 0) << off_pitch;
}

std::unique_ptr<tovu::daw::Instrument> named_sound(std::string_view kind, std::string_view name) {
    for (CheckedSound& s : factory_sounds())
        if (s.kind == kind && s.name == name) return s.build();
    return nullptr;
}

// The sounds a listener reported: offsets of the Razuv pads and the Chip
// arpeggio, the flat Zori plucks, the General MIDI bells and steel drums,
// the Razuv bells that sounded a twelfth under their note, the Rodiv E
// bell an octave under it and the plucked harp held off centre by its
// string burst.
TEST_F(FactorySounds, ReportedSoundsAreCentredAndOnTheirNote) {
    struct Row {
        std::string_view kind, name;
        bool judge_pitch;
    };
    const Row rows[] = {
        {"razuv", "Dark Pad Three", true},     {"razuv", "Classic Trance Pad Two", true},
        {"chip", "Shimmer Arp", false},        {"chip", "SID Filter Bass", true},
        {"nova", "Crystal Pluck", true},       {"nova", "Tropical Pluck", true},
        {"nova", "Water Pluck", true},         {"nova", "Neon Supersaw", true},
        {"gm", "Tubular Bells", true},         {"gm", "Steel Drums", true},
        {"gm", "Acoustic Grand Piano", true},  {"razuv", "Ice Bells", true},
        {"razuv", "Glass Lead With Bell", true}, {"razuv", "Glitter Bell", true},
        {"razuv", "Interstellar Bell", true},  {"razuv", "Broken Piano", true},
        {"synth", "FM Bell", true},            {"gm", "Orchestral Harp", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.kind) + " " + std::string(row.name));
        const auto inst = named_sound(row.kind, row.name);
        ASSERT_TRUE(inst);
        const NoteMeasure m = measure_note(render_note(*inst, 60, kHold, kTail), kHold);
        EXPECT_LT(std::fabs(m.dc), 0.001f) << "RMS " << m.rms;
        EXPECT_LT(m.peak, 1.0f);
        if (!row.judge_pitch) continue;
        ASSERT_TRUE(m.hz);
        float cents = cents_from_key(*m.hz, 60);
        if (octave_by_parameters(*inst, row.kind)) cents -= 1200.0f * std::round(cents / 1200.0f);
        EXPECT_LT(std::fabs(cents), 10.0f) << *m.hz << " Hz";
    }
}

// The song builder's own tuning check swapped the Zori plucks out as out
// of tune.
TEST_F(FactorySounds, ZoriPlucksPassTheSongBuildersTuningCheck) {
    for (std::string_view name : {"Crystal Pluck", "Tropical Pluck", "Water Pluck", "Saw Pluck"}) {
        const auto inst = tovu::daw::make_instrument("nova", kCheckRate);
        inst->load_preset(name);
        EXPECT_TRUE(tovu::daw::plays_in_tune(*inst, kCheckRate)) << name;
    }
}

bool soundcheck_tool(const std::string& name) {
    const auto r = tovu::platform::run_process({"sh", "-c", "command -v " + name});
    return r.started && r.exit_code == 0;
}

// aubio's yin on the same notes, written to WAV files, agrees with the
// check's estimate within 10 cents on the held part.
TEST_F(FactorySounds, AubioAgreesWithThePitchEstimate) {
    if (!soundcheck_tool("aubiopitch")) GTEST_SKIP() << "aubiopitch missing";
    const auto dir = std::filesystem::temp_directory_path() / ("soundcheck_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::pair<std::string_view, std::string_view> picks[] = {
        {"gm", "Acoustic Grand Piano"}, {"gm", "Tubular Bells"}, {"nova", "Crystal Pluck"},
        {"razuv", "Dark Pad Three"},    {"gm", "Church Organ"},  {"pluck", "Nylon Guitar"},
    };
    int compared = 0;
    for (const auto& [kind, name] : picks) {
        SCOPED_TRACE(std::string(kind) + " " + std::string(name));
        const auto inst = named_sound(kind, name);
        if (!inst) continue;
        const std::vector<float> note = render_note(*inst, 60, kHold, kTail);
        const NoteMeasure m = measure_note(note, kHold);
        ASSERT_TRUE(m.hz);
        const std::string path = (dir / (std::string(name) + ".wav")).string();
        ASSERT_FALSE(tovu::daw::write_wav_file(path, note, static_cast<std::uint32_t>(kCheckRate), 32));
        const auto r = tovu::platform::run_process({"aubiopitch", "-i", path, "-p", "yin", "-u", "Hz"});
        ASSERT_TRUE(r.started && r.exit_code == 0);
        std::istringstream lines(r.out);
        std::vector<double> hz;
        double t = 0, f = 0;
        while (lines >> t >> f)
            if (t >= 0.06 && t <= kHold - 0.05 && f > 40.0) hz.push_back(f);
        ASSERT_GT(hz.size(), 10u);
        std::sort(hz.begin(), hz.end());
        const double theirs = hz[hz.size() / 2];
        EXPECT_NEAR(1200.0 * std::log2(static_cast<double>(*m.hz) / theirs), 0.0, 10.0)
            << "ours " << *m.hz << " Hz, aubio " << theirs << " Hz";
        ++compared;
    }
    EXPECT_GE(compared, 5);
    std::filesystem::remove_all(dir);
}

}  // namespace
