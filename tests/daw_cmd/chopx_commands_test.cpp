// The daw_chopx_ commands through the dispatcher: the queries, every early
// stop of daw_chopx_make, and the chops audio it writes, which sox reads back.
#include <cmath>
#include <numbers>
#include <variant>

#include "daw/audio_io/audio_writer.h"
#include "daw/chops/chop_edit_plan.h"
#include "daw/engine/render.h"
#include "daw/project/audio_source.h"
#include <cstdlib>
#include <iostream>
#include "daw/sampler/sample_decode.h"
#include "daw_fixture.h"
#include "platform/process_runner.h"

namespace daw_cmd_test {
namespace {

namespace fs = std::filesystem;

// Vocals are placed straight into the project, so no source file is needed. The command answers
// with a summary, or with empty text when it stops early, and the reason is then read from
// daw_status.
class DawChopx : public DawCommands {
protected:
    // An audio track named `name` with one clip of `samples` at `rate`.
    std::size_t audio_vocal(const std::string& name, std::vector<float> samples, std::uint32_t rate = 44100) {
        const auto t = static_cast<std::size_t>(num("daw_track_add", {S("audio")}));
        c("daw_track_set_name", {N(static_cast<double>(t)), S(name)});
        // The lock covers just the direct change to the project; both commands have finished by
        // now.
        auto g = state().lock();
        tovu::daw::Project& p = state().engine().project;
        tovu::daw::Clip clip;
        clip.name = name;
        // Half the sample count is frames, frames over rate is seconds, and tempo / 60 turns those
        // into beats: 2.2 s at 120 BPM is 4.4 beats. This must come before the samples are moved
        // into the source below.
        clip.len = static_cast<double>(samples.size() / 2) / rate * p.tempo_bpm / 60.0;
        clip.audio = tovu::daw::AudioClipContent{};
        clip.audio->source = tovu::daw::audio_source_new(name, "", rate, std::move(samples));
        p.tracks[t].clips.push_back(std::move(clip));
        return t;
    }
    std::string make(double track, const std::string& options = "") {
        return c("daw_chopx_make", {N(track), S(options)});
    }
};

// Four sung notes of 220 Hz, 0.3 s each, half a second apart, peak 0.5.
std::vector<float> four_notes(double seconds = 2.2) {
    const auto frames = static_cast<std::size_t>(seconds * 44100);
    std::vector<float> out(2 * frames, 0.0f);
    for (int k = 0; k < 4; ++k) {
        // Notes start at 0.1, 0.6, 1.1 and 1.6 s, so the default length leaves 0.3 s of silence
        // after the last one.
        const auto from = static_cast<std::size_t>((0.1 + 0.5 * k) * 44100);
        for (std::size_t i = 0; i < static_cast<std::size_t>(0.3 * 44100) && from + i < frames; ++i) {
            const double s = static_cast<double>(i) / 44100;
            // Fades of 10 ms at both ends keep the notes free of clicks: at 5 ms the envelope is
            // 0.5, after 10 ms it is held at 1.
            const double env = std::min({1.0, s / 0.01, (0.3 - s) / 0.01});
            const auto v = static_cast<float>(0.5 * env * std::sin(2 * std::numbers::pi * 220 * s));
            out[2 * (from + i)] = out[2 * (from + i) + 1] = v;
        }
    }
    return out;
}

TEST_F(DawChopx, EarlyStopsLeaveTheProjectAlone) {
    const std::size_t empty_audio = static_cast<std::size_t>(num("daw_track_add", {S("audio")}));
    const std::size_t silent = audio_vocal("Silent", std::vector<float>(44100 * 2, 0.0f));
    std::vector<float> one = four_notes();
    // Silence from 0.5 s on keeps just the first note, which ends at 0.4 s. The vocal is then not
    // silent, yet has too little to chop.
    std::fill(one.begin() + 2 * 22050, one.end(), 0.0f);
    const std::size_t single = audio_vocal("One", one);
    // 180100 frames at 100 Hz last 1801 s, one second over the limit of 1800. The very low rate
    // keeps the buffer small.
    const std::size_t long_take = audio_vocal("Long", std::vector<float>(2 * 180100, 0.1f), 100);
    const auto plain_midi = static_cast<std::size_t>(num("daw_track_add", {S("synth")}));
    c("daw_clip_add_midi", {N(static_cast<double>(plain_midi)), N(0), N(4)});
    c("daw_note_add", {N(static_cast<double>(plain_midi)), N(0), N(0), N(1), N(60), N(0.8)});
    const auto far_midi = static_cast<std::size_t>(num("daw_track_add", {S("synth")}));
    c("daw_clip_add_midi", {N(static_cast<double>(far_midi)), N(0), N(8000)});
    // At 120 BPM beat 7000 falls at 3500 s, far beyond 30 minutes.
    for (double at : {0.0, 7000.0}) {
        c("daw_note_add", {N(static_cast<double>(far_midi)), N(0), N(at), N(1), N(60), N(0.8)});
    }
    // Without lyrics this track would stop earlier, at the check for sung notes, like the plain
    // MIDI track.
    c("daw_note_lyric_set", {N(static_cast<double>(far_midi)), N(0), N(0), S("la")});
    c("daw_note_lyric_set", {N(static_cast<double>(far_midi)), N(0), N(1), S("la")});
    struct Row {
        double track;
        const char* status;
    };
    const Row rows[] = {
        {99, "Vocal chops: choose a vocal track"},
        {static_cast<double>(empty_audio), "Vocal chops: the track has no audio"},
        {static_cast<double>(silent), "Vocal chops: the vocal is silent"},
        {static_cast<double>(single), "Vocal chops: found nothing to chop in that vocal"},
        {static_cast<double>(long_take), "Vocal chops: that vocal is over 30 minutes"},
        {static_cast<double>(plain_midi), "Vocal chops: the track has no sung notes (give the notes lyrics first)"},
        {static_cast<double>(far_midi), "Vocal chops: that vocal is over 30 minutes"},
    };
    // The count is compared again after all the rows, so a stop that left a new track behind would
    // show.
    const std::string tracks = c("daw_track_count");
    for (const Row& r : rows) {
        EXPECT_EQ(make(r.track), "") << r.status;
        EXPECT_EQ(c("daw_status"), r.status);
    }
    EXPECT_EQ(c("daw_track_count"), tracks);
    EXPECT_EQ(c("daw_chopx_nope"), "error: unknown builtin daw_chopx_nope");
}

TEST_F(DawChopx, QueriesOfAudioAndLyricTracks) {
    const std::size_t vox = audio_vocal("Vox take", four_notes());
    // The list is flat, three values per vocal: track index, name and kind.
    EXPECT_EQ(c("daw_chopx_vocals"), "[0, Vox take, audio]");
    EXPECT_EQ(c("daw_chopx_info", {N(0)}), "[audio, 0, -1, 0, Vox take]");
    // A lyric track whose first syllable starts with the audio clip.
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 1);
    c("daw_track_set_name", {N(1), S("Vox")});
    c("daw_clip_add_midi", {N(1), N(0), N(4)});
    for (int k = 0; k < 3; ++k) {
        c("daw_note_add", {N(1), N(0), N(k), N(0.5), N(57), N(0.8)});
        c("daw_note_lyric_set", {N(1), N(0), N(k), S(k == 1 ? "by" : " hey")});
    }
    // With a lyric track present, the second value rises from 0 to its 3 syllables and the third
    // from -1 to its index, 1. The lyric track itself names no partner and keeps -1.
    EXPECT_EQ(c("daw_chopx_info", {N(static_cast<double>(vox))}), "[audio, 3, 1, 1, Vox take]");
    EXPECT_EQ(c("daw_chopx_info", {S("1")}), "[midi, 3, -1, 1, Vox]");
    EXPECT_EQ(c("daw_chopx_info", {N(-3)}), "[audio, 3, 1, 1, Vox take]");  // negative counts as 0
    EXPECT_EQ(c("daw_chopx_vocals"), "[0, Vox take, audio, 1, Vox, midi]");
    // The name alone marks a track as chops: it still has its lyrics but is no longer offered as a
    // vocal.
    c("daw_track_set_name", {N(1), S("Vocal Chops · Vox")});
    EXPECT_EQ(c("daw_chopx_vocals"), "[0, Vox take, audio]");
}

bool sox_present() {
    // command is built into the shell, so it has to be run through sh.
    const auto r = tovu::platform::run_process({"sh", "-c", "command -v sox"});
    return r.started && r.exit_code == 0;
}

std::string sox_info(const std::string& flag, const fs::path& file) {
    const auto r = tovu::platform::run_process({"sox", "--i", flag, file.string()});
    EXPECT_TRUE(r.started && r.exit_code == 0) << r.error;
    // sox ends its answer with a newline, which has to go before the exact comparisons.
    std::string out = r.out;
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

TEST_F(DawChopx, ChopsAudioIsWrittenBesideTheSavedProject) {
    const std::size_t vox = audio_vocal("Lead Vox", four_notes());
    // The path is set without saving anything; its folder decides where the samples directory
    // goes.
    state().project_path = (dir() / "song.tovu").string();
    // Seed 1007 ends up as 7 in the file name below, as the remainder by 1000 would. Turning the
    // slicer off selects the Sampler, whose file also holds the reversed chops.
    const std::string summary = make(static_cast<double>(vox), "seed=1007; slicer=off");
    EXPECT_EQ(c("daw_status"), summary);
    // The four separate notes are found as four syllables, and with no lyrics each counts as a
    // word.
    EXPECT_EQ(summary.rfind("Vocal chops: 4 syllables / 4 words of Lead Vox (audio, cut at its transients); hook: \"", 0),
              0u)
        << summary;
    EXPECT_NE(summary.find(" sections ("), std::string::npos) << summary;
    EXPECT_NE(summary.find("; tuned to the chords: "), std::string::npos) << summary;
    EXPECT_NE(summary.find("; on a Sampler"), std::string::npos) << summary;
    // The space in the track name becomes an underscore in the file name.
    const fs::path wav = dir() / "samples" / "chops_Lead_Vox_7.wav";
    ASSERT_TRUE(fs::exists(wav)) << summary;
    // The vocal's peak of 0.5 is raised to 0.9.
    auto decoded = tovu::daw::decode_sample_file(wav.string());
    ASSERT_TRUE(std::holds_alternative<tovu::daw::SamplePtr>(decoded));
    // This reference points into decoded and is used again in the sox checks, so decoded must live
    // to the end of the test.
    const auto& s = *std::get<tovu::daw::SamplePtr>(decoded);
    float peak = 0;
    for (float x : s.values) peak = std::max(peak, std::abs(x));
    EXPECT_NEAR(peak, 0.9f, 1e-3f);
    // The vocal, then its reversed hook chops.
    EXPECT_GT(s.values.size(), four_notes().size() + 2 * 2205);
    // The odd step lands on left and right samples in turn. The factor 1.8 is the gain from 0.5 to
    // 0.9.
    for (std::size_t i = 0; i < four_notes().size(); i += 997)
        EXPECT_NEAR(s.values[i], four_notes()[i] * 1.8f, 2e-4f) << i;
    {
        // The block ends the lock before the next command is run.
        auto g = state().lock();
        const auto& tracks = state().engine().project.tracks;
        ASSERT_GE(tracks.size(), 2u);
        const tovu::daw::Track& chops = tracks[1];
        EXPECT_EQ(chops.name, "Vocal Chops · Lead Vox");
        EXPECT_EQ(chops.instrument_kind, "sampler");
        EXPECT_FLOAT_EQ(chops.level, 0.85f);
        ASSERT_FALSE(chops.clips.empty());
        EXPECT_EQ(chops.clips[0].name, "chops chorus");
        EXPECT_EQ(chops.clips[0].tag, "chopx");
        EXPECT_FALSE(chops.clips[0].notes.empty());
        for (const tovu::daw::Note& n : chops.clips[0].notes) EXPECT_EQ(n.lyric.front(), '@');
    }
    // The new chop track exists but is not listed as a vocal.
    EXPECT_EQ(c("daw_chopx_vocals"), "[0, Lead Vox, audio]");

    // The chop track now fills the first 16 beats, so the song has energy
    // sections of its own; "all" takes them whatever their class.
    EXPECT_NE(make(static_cast<double>(vox), "slicer=off; seed=2; tune=off; sections=all"), "") << c("daw_status");
    EXPECT_NE(c("daw_status").find("; not tuned (as sung)"), std::string::npos);
    const fs::path longer = dir() / "samples" / "chops_Lead_Vox_2.wav";
    ASSERT_TRUE(fs::exists(longer));
    // The file's contents were checked above with the program's own decoder; sox is a second,
    // independent reader.
    if (!sox_present()) GTEST_SKIP() << "sox is not installed";
    EXPECT_EQ(sox_info("-r", wav), "44100");
    EXPECT_EQ(sox_info("-c", wav), "2");
    // sox counts samples per channel, so the interleaved count is halved.
    EXPECT_EQ(sox_info("-s", wav), std::to_string(s.values.size() / 2));
    EXPECT_EQ(sox_info("-c", longer), "2");
    EXPECT_GT(std::stoul(sox_info("-s", longer)), four_notes().size() / 2 + 2205);
}

// With the slicer (the default) the chops become a kit: the file holds only
// the vocal, each slice variant sits on its own key from C2 up, and the kit
// plays.
TEST_F(DawChopx, ChopKitOnTheSlicer) {
    const std::size_t vox = audio_vocal("Lead Vox", four_notes());
    state().project_path = (dir() / "song.tovu").string();
    const std::string summary = make(static_cast<double>(vox), "seed=5; sections=all; density=1");
    ASSERT_NE(summary, "") << c("daw_status");
    const std::size_t at = summary.find("; on Tovu Slicer: ");
    ASSERT_NE(at, std::string::npos) << summary;
    // The searched text is 18 characters long, so the number starts right behind it; stoul stops
    // at the first character that is not a digit.
    const std::size_t slices = std::stoul(summary.substr(at + 18));
    EXPECT_NE(summary.find(" slices from C2 up (a key each)"), std::string::npos) << summary;
    EXPECT_EQ(summary.find("; on a Sampler"), std::string::npos);
    auto decoded = tovu::daw::decode_sample_file((dir() / "samples" / "chops_Lead_Vox_5.wav").string());
    ASSERT_TRUE(std::holds_alternative<tovu::daw::SamplePtr>(decoded));
    // Equal size shows that no reversed chops were appended, unlike the file for the Sampler.
    EXPECT_EQ(std::get<tovu::daw::SamplePtr>(decoded)->values.size(), four_notes().size());
    std::vector<float> out;
    {
        auto g = state().lock();
        tovu::daw::Project& p = state().engine().project;
        ASSERT_GE(p.tracks.size(), 2u);
        std::size_t notes = 0;
        // Track 0 is the vocal, so every later track was made by the command and has to be a
        // slicer.
        for (std::size_t t = 1; t < p.tracks.size(); ++t) {
            EXPECT_EQ(p.tracks[t].instrument_kind, "slicer");
            ASSERT_TRUE(p.tracks[t].instrument);
            EXPECT_EQ(p.tracks[t].instrument->name(), "Tovu Slicer");
            for (const tovu::daw::Clip& clip : p.tracks[t].clips)
                for (const tovu::daw::Note& n : clip.notes) {
                    ++notes;
                    // Key 36 is C2, the lowest pad, and 127 is the highest MIDI key.
                    EXPECT_GE(n.key, 36);
                    EXPECT_LE(n.key, 127);
                }
        }
        EXPECT_GT(notes, 0u);
        EXPECT_GT(slices, 0u);
        // With the vocal still sounding, the peak check below would pass even if the kit were
        // mute.
        p.tracks[vox].muted = true;
        out = tovu::daw::render_offline(state().engine(), 0, 16, 0.5);
    }
    float peak = 0;
    for (float x : out) peak = std::max(peak, std::abs(x));
    // Wide limits: the kit must be heard, and its level must not run away.
    EXPECT_GT(peak, 0.05f);
    EXPECT_LT(peak, 4.0f);
}

TEST_F(DawChopx, CalmSongsNeedTheirSectionsChosen) {
    const std::size_t vox = audio_vocal("Vox", four_notes());
    // The whole song is one calm section, so the default choice finds nothing and stops before it
    // adds a track.
    c("daw_meta_set", {S("sections"), S("0:16:Outro")});
    state().project_path = (dir() / "song.tovu").string();
    EXPECT_EQ(make(static_cast<double>(vox)), "");
    EXPECT_EQ(c("daw_status"),
              "Vocal chops: no section to put chops in (tag the sections on the ruler, or choose \"all\")");
    EXPECT_EQ(c("daw_track_count"), "1");
    // Naming the section lifts the restriction, and one chop track joins the vocal.
    EXPECT_NE(make(static_cast<double>(vox), "sections=outro"), "");
    EXPECT_EQ(c("daw_track_count"), "2");  // a quiet outro gets no layer
}

TEST_F(DawChopx, ChopTracksSoundAndDuckUnderTheKick) {
    const std::size_t vox = audio_vocal("Vox", four_notes());
    const auto drums = static_cast<std::size_t>(num("daw_track_add", {S("drums")}));
    c("daw_clip_add_midi", {N(static_cast<double>(drums)), N(0), N(16)});
    // Key 36 is the kick, here on each of the 16 beats, which gives the chops something to duck
    // under.
    for (double beat = 0; beat < 16; beat += 1)
        c("daw_note_add", {N(static_cast<double>(drums)), N(0), N(beat), N(0.25), N(36), N(0.9)});
    c("daw_meta_set", {S("sections"), S("0:8:Verse;8:24:Chorus")});
    state().project_path = (dir() / "song.tovu").string();
    const std::string summary = make(static_cast<double>(vox), "genre=house; density=1; stutter=1; sections=all");
    ASSERT_NE(summary, "") << c("daw_status");
    std::size_t chop_track = 0;
    {
        auto g = state().lock();
        tovu::daw::Project& p = state().engine().project;
        // The track is looked up by name, because its index depends on how many tracks the command
        // adds.
        for (std::size_t t = 0; t < p.tracks.size(); ++t)
            if (p.tracks[t].name == "Vocal Chops · Vox") chop_track = t;
        // The index stays 0, the vocal's place, if no such track was found, and this check then
        // fails.
        ASSERT_GT(chop_track, drums);
        // The planned edits were rendered and reported; an echo throw leaves a
        // Delay on the main chop track.
        const std::size_t at = summary.find("; edits: ");
        // The edits must be reported; substr below would otherwise start from a position that does
        // not exist.
        ASSERT_NE(at, std::string::npos) << summary;
        // The edits piece names each applied edit in order, " > " between them:
        // every piece is an edit's own name, not a count of them.
        std::string rest = summary.substr(at + 9);
        // cut gets its value at the top of the body, before the step reads it. \"a > b\" is taken
        // as a, then b, and the last piece empties rest and ends the loop.
        for (std::size_t cut; !rest.empty(); rest = cut == std::string::npos ? "" : rest.substr(cut + 3)) {
            cut = rest.find(" > ");
            const std::string name = rest.substr(0, cut);
            bool known = false;
            for (std::uint8_t k = 0; k < tovu::daw::chops::kChopEditKinds; ++k)
                known = known || name == tovu::daw::chops::chop_edit_name(k);
            EXPECT_TRUE(known) << name << " in " << summary;
        }
        // Which edits are planned can vary, so the Delay is required only when the summary names
        // an echo throw.
        if (summary.find("echo throw") != std::string::npos) {
            const auto& fx = p.tracks[chop_track].effects;
            EXPECT_TRUE(std::any_of(fx.begin(), fx.end(), [](const tovu::daw::FxSlot& f) { return f.name == "Delay"; }));
        }
        std::size_t ducks = 0;
        // Only duck routes that start at the drum track count, so ducking from some other source
        // would not pass.
        for (const tovu::daw::Route& r : p.routes)
            if (r.kind == tovu::daw::RouteKind::Duck && r.from == drums) ++ducks;
        EXPECT_GE(ducks, 1u);
        // Only the chops sound: the vocal and the drums are muted.
        p.tracks[vox].muted = true;
        // The drums are muted after the chops are made, since the command needed their kick to set
        // up the ducking.
        p.tracks[drums].muted = true;
    }
    std::vector<float> out;
    float rate = 0;
    {
        auto g = state().lock();
        // The rate is copied under the lock, for writing the bounce after the lock is gone.
        rate = state().engine().sample_rate;
        out = tovu::daw::render_offline(state().engine(), 0, 24, 0.5);
    }
    double sum = 0;
    float peak = 0;
    for (float x : out) {
        sum += static_cast<double>(x) * x;
        peak = std::max(peak, std::abs(x));
    }
    // The peak alone could come from a single click; the RMS level asks for sound across the
    // bounce. The maximum with 1 avoids dividing by zero when nothing was rendered.
    const double rms = std::sqrt(sum / std::max<std::size_t>(out.size(), 1));
    EXPECT_GT(peak, 0.05f);
    EXPECT_GT(rms, 0.005);
    EXPECT_LT(peak, 4.0f);
    // TOVU_CHOPS_BOUNCE names a file to keep the bounce in, to listen to it.
    if (const char* keep = std::getenv("TOVU_CHOPS_BOUNCE")) {
        // The writer's result converts to false on success. The bounce is kept as 16-bit audio.
        EXPECT_FALSE(tovu::daw::write_wav_file(keep, out, static_cast<std::uint32_t>(rate), 16));
        std::cout << summary << "\n";
    }
}

TEST_F(DawChopx, SungMidiPartIsRenderedAloneAndFlagsComeBack) {
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 0);
    ASSERT_EQ(num("daw_track_add", {S("synth")}), 1);
    c("daw_track_set_name", {N(0), S("Singer")});
    c("daw_clip_add_midi", {N(0), N(0), N(8)});
    const char* words[] = {" la", " di", " da", " doo"};
    for (int k = 0; k < 4; ++k) {
        // Notes of one beat start at beats 0, 2, 4 and 6.
        c("daw_note_add", {N(0), N(0), N(k * 2.0), N(1), N(60 + 2 * k), N(0.9)});
        c("daw_note_lyric_set", {N(0), N(0), N(k), S(words[k])});
    }
    // One track is muted beforehand, so the checks at the end can tell restored flags from flags
    // that were merely cleared.
    c("daw_track_set", {N(1), S("mute"), N(1)});
    // A beat between the sung notes: each is a phrase of its own.
    state().project_path = (dir() / "song.tovu").string();
    const std::string summary = make(0);
    const std::string status = c("daw_status");
    EXPECT_EQ(summary, status);
    EXPECT_NE(status.find("of Singer (Tovu Voice part, bounced alone); hook: \"la\"; "), std::string::npos)
        << status;
    // No seed was given, and the 1 in the name is the default.
    EXPECT_TRUE(fs::exists(dir() / "samples" / "chops_Singer_1.wav")) << status;
    auto g = state().lock();
    const auto& tracks = state().engine().project.tracks;
    // Bouncing the part alone must not leave a trace: the singer is neither muted nor soloed, and
    // the other track keeps the mute it had.
    EXPECT_FALSE(tracks[0].muted);
    EXPECT_FALSE(tracks[0].solo);
    EXPECT_TRUE(tracks[1].muted);
    EXPECT_FALSE(tracks[1].solo);
    // Nobody heard the part's bounce: the stopped song's meters stay at rest.
    EXPECT_EQ(state().engine().project.master_meter[0], 0.0f);
    EXPECT_EQ(tracks[0].meter[0], 0.0f);
}

}  // namespace
}  // namespace daw_cmd_test
