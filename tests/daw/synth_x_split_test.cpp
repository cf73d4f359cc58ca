// Rodiv E's voices rendered apart from their note events: the LFO, the noise
// generator's position and the amplifier envelopes are taken as the pieces
// come, each group of voices renders over the run, and the sum in voice
// order is the plain render's to the bit, whatever the order or the number
// of threads the groups take.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "daw/dsp/dsp_pool.h"
#include "daw/engine/render.h"
#include "daw/inst/synth_x.h"
#include "engine_fixtures.h"
#include "split_fixtures.h"

namespace tovu::daw {
namespace {

using test::make_note;
using test::midi_clip;
using test::SineInstrument;

constexpr float kSxRate = 16000.0f;
constexpr std::size_t kSxPiece = 806;  // samples: 403 frames, six chunks and a part
using SxSetting = std::pair<const char*, float>;

// The song's Synth Lead (its saved settings), with a long release so that
// several voices sound at once.
const std::vector<SxSetting> kSynthLead = {
    {"wave", 0.66f},     {"sub", 1.0f},     {"cutoff", 0.6f},     {"reso", 0.2f},        {"filt env", 0.4f},
    {"detune", 0.15f},   {"attack", 0.05f}, {"decay", 0.2886f},   {"sustain", 0.7f},     {"release", 0.6f},
    {"lfo rate", 0.475f}, {"gain", 0.5f},   {"fenv attack", 0.05f}, {"fenv decay", 0.316f}, {"fenv sustain", 0.3f},
    {"bend range", 0.043f}};

// A piano of the General MIDI bank: a plucked string's burst and a click on
// every note, both drawn from the one noise generator.
const std::vector<SxSetting> kPiano = {
    {"wave", 0.9f},   {"sub", 0.25f},      {"add", 0.8f},       {"cutoff", 0.62f}, {"filt env", 0.3f},
    {"partials", 0.6f}, {"attack", 0.032f}, {"decay", 0.816f},   {"sustain", 0.0f}, {"release", 0.274f},
    {"string", 0.7f}, {"str decay", 0.55f}, {"str bright", 0.6f}, {"str pos", 0.25f}, {"click", 0.05f},
    {"damp", 0.35f},  {"pitch env", 0.5f},  {"key track", 0.5f}, {"vel cut", 0.6f}};

// Every other part of the voice: the additive bank with its damping, the FM
// pair, the formant stage, the pitch envelope, the LFO on pitch, cutoff and
// level after a delay, the high-pass output, key and velocity tracking.
const std::vector<SxSetting> kEverything = {
    {"sub", 0.7f},      {"add", 0.6f},       {"partials", 0.8f},  {"damp", 0.3f},   {"inharm", 0.2f},
    {"fm", 0.5f},       {"fm env", 0.7f},    {"formant", 0.4f},   {"vowel", 0.6f},  {"pitch env", 0.8f},
    {"lfo pitch", 0.3f}, {"lfo cut", 0.4f},  {"lfo amp", 0.5f},   {"vib delay", 0.3f}, {"filt mode", 0.9f},
    {"key track", 0.5f}, {"vel cut", 0.6f},  {"release", 0.5f},   {"wave", 0.9f},   {"bend", 0.7f}};

// The General MIDI bank's choir: breath noise on every voice and the vowel
// formants, a slow attack and a long release, the LFO on pitch and cutoff.
const std::vector<SxSetting> kChoir = {
    {"wave", 0.66f},    {"sub", 0.9f},      {"cutoff", 0.6f},    {"reso", 0.08f},   {"filt env", 0.1f},
    {"detune", 0.55f},  {"attack", 0.2f},   {"decay", 0.516f},   {"sustain", 0.85f}, {"release", 0.418f},
    {"lfo rate", 0.4f}, {"lfo cut", 0.05f}, {"lfo pitch", 0.05f}, {"gain", 0.5f},    {"breath", 0.15f},
    {"formant", 0.85f}, {"vowel", 0.0f}};

// Every draw from the one noise generator at once: waveform noise, a click
// and breath on each voice frame by frame, and a string's burst on each note.
const std::vector<SxSetting> kEveryDraw = {
    {"wave", 0.5f},  {"sub", 0.8f},   {"noise", 0.3f},   {"click", 0.3f},   {"breath", 0.25f}, {"string", 0.5f},
    {"release", 0.5f}, {"cutoff", 0.7f}, {"lfo pitch", 0.2f}, {"formant", 0.3f}};

struct SxCase {
    const char* name;
    std::vector<SxSetting> patch;
    // Pieces at which a setting changes: {piece, setting}.
    std::vector<std::pair<std::size_t, SxSetting>> changes;
    std::size_t pieces;
    std::vector<std::size_t> ends;  // the split runs' ends
    std::vector<bool> apart;        // whether each run renders its voices apart to its end
    std::size_t piece_samples = kSxPiece;
};

// A fixed stream of note events and automation, piece by piece: overlapping
// notes through their releases, notes with pan, cutoff and resonance, a key
// struck twice, bends, pressure and timbre, a note struck and let go before
// a piece, a burst past the sixteen voices (the oldest gives way), all notes
// off, the cutoff moving as automation moves it, and silence from piece 170.
void sx_events(SynthX& x, const SxCase& c, std::size_t k) {
    const std::uint32_t h = static_cast<std::uint32_t>(k * 2654435761u);
    const auto key = [&](std::uint32_t v) { return static_cast<std::uint8_t>(52 + v % 24); };
    for (const auto& [at, set] : c.changes)
        if (at == k) x.set_param(set.first, set.second);
    if (k >= 170) return;
    x.set_param("cutoff", 0.35f + 0.004f * static_cast<float>(k % 70));
    if (k % 5 == 0) x.note_on(key(h), 0.4f + static_cast<float>(h % 6) * 0.1f);
    if (k % 7 == 1)
        x.note_on_expr(key(h >> 2), 0.7f, static_cast<float>(k % 5) * 0.5f - 1.0f, 0.3f + 0.1f * (k % 4),
                       0.2f + 0.2f * (k % 3));
    if (k % 5 == 3) x.note_off(key((k - 3) * 2654435761u));
    if (k % 7 == 4) x.note_off(key(((k - 3) * 2654435761u) >> 2));
    if (k % 9 == 2) x.note_bend(key(h >> 3), 1.5f);
    if (k % 13 == 6) x.note_pressure(key(h >> 5), 0.7f);
    if (k % 17 == 9) x.note_timbre(key(h >> 7), 0.15f);
    if (k % 31 == 12) {
        x.note_on(70, 0.8f);
        x.note_bend(70, -2.0f);
        x.note_on(70, 0.5f);
        x.note_off(70);
    }
    if (k >= 100 && k < 122) x.note_on(static_cast<std::uint8_t>(40 + (k - 100) * 2), 0.9f);
    if (k == 130)
        for (int n = 36; n < 90; ++n) x.note_off(static_cast<std::uint8_t>(n));
    if (k == 150) x.note_on(45, 1.0f);
    if (k == 160) x.all_notes_off();
}

std::unique_ptr<SynthX> sx_synth(const SxCase& c) {
    auto x = std::make_unique<SynthX>(kSxRate);
    for (const auto& [name, value] : c.patch) x->set_param(name, value);
    return x;
}

std::vector<float> sx_plain(SynthX& x, const SxCase& c) {
    const std::size_t n = c.piece_samples;
    std::vector<float> out(c.pieces * n, 0.0f);
    for (std::size_t k = 0; k < c.pieces; ++k) {
        sx_events(x, c, k);
        x.render(std::span<float>(out).subspan(k * n, n));
    }
    return out;
}

// Which split runs render their voices in wide groups (split_wide).
enum class SxWide { Never, Always, EveryOther };

std::vector<float> sx_split(SynthX& x, const SxCase& c, const std::vector<std::size_t>& order,
                            std::vector<bool>& apart, SxWide wide = SxWide::Never) {
    const std::size_t n = c.piece_samples;
    std::vector<float> scratch(n), out(c.pieces * n, 0.0f);
    apart.clear();
    std::size_t from = 0;
    for (const std::size_t end : c.ends) {
        x.split_wide(wide == SxWide::Always || (wide == SxWide::EveryOther && apart.size() % 2 == 1));
        x.split_begin((end - from) * n);
        for (std::size_t k = from; k < end; ++k) {
            sx_events(x, c, k);
            x.render(scratch);
        }
        apart.push_back(x.split_apart());
        // No order: every group at once, as one thread renders them.
        if (order.empty()) x.split_render_all();
        for (std::size_t g : order) x.split_render(g);
        for (std::size_t k = from; k < end; ++k) x.split_add(k - from, std::span<float>(out).subspan(k * n, n));
        x.split_end();
        from = end;
    }
    return out;
}

// What a sounding voice carries on; an idle voice's filters and phases are
// set again by its next note.
void expect_same_voices(const SynthX& a, const SynthX& b) {
    EXPECT_EQ(a.last_voice(), b.last_voice());
    for (int i = 0; i < SynthX::kVoices; ++i) {
        const SynthXVoice& x = a.voice(i);
        const SynthXVoice& y = b.voice(i);
        EXPECT_EQ(x.amp_stage, y.amp_stage) << i;
        EXPECT_EQ(x.amp_level, y.amp_level) << i;
        EXPECT_EQ(x.serial, y.serial) << i;
        EXPECT_EQ(x.key, y.key) << i;
        EXPECT_EQ(x.held, y.held) << i;
        EXPECT_EQ(x.bend.target, y.bend.target) << i;
        EXPECT_EQ(x.timbre.current, y.timbre.current) << i;
        if (x.amp_stage == EnvStage::Idle) continue;
        EXPECT_EQ(x.fenv_level, y.fenv_level) << i;
        EXPECT_EQ(x.click_env, y.click_env) << i;
        EXPECT_EQ(x.string_excited, y.string_excited) << i;
        EXPECT_EQ(x.write_index, y.write_index) << i;
        EXPECT_EQ(x.loop_state, y.loop_state) << i;
        EXPECT_EQ(x.phase_main, y.phase_main) << i;
        EXPECT_EQ(x.phase_detuned, y.phase_detuned) << i;
        EXPECT_EQ(x.age, y.age) << i;
        EXPECT_EQ(x.filters[0].low, y.filters[0].low) << i;
        EXPECT_EQ(x.filters[1].band, y.filters[1].band) << i;
    }
}

bool sx_same_bits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(SynthXVoiceSplit, GroupsInAnyOrderSumToThePlainRender) {
    const SxCase cases[] = {
        {"the song's synth lead", kSynthLead, {}, 180, {37, 38, 120, 180}, {true, true, true, true}},
        {"every part of the voice", kEverything, {}, 180, {60, 61, 150, 180}, {true, true, true, true}},
        {"one frame at a time", kSynthLead, {}, 140, {90, 140}, {true, true}, 2},
        {"empty pieces", kSynthLead, {}, 40, {20, 40}, {true, true}, 0},
        // The clicks and the strings' bursts come from the calling thread's
        // draws, in the plain render's order.
        {"a piano: a string and a click on every note", kPiano, {}, 180, {37, 38, 120, 180}, {true, true, true, true}},
        {"a piano one frame at a time", kPiano, {}, 140, {90, 140}, {true, true}, 2},
        // Waveform noise and breath, drawn for every voice frame by frame,
        // come from the calling thread's draws too, in the plain render's
        // order; a legato note ties the voices together: the run meeting
        // one goes on as it comes.
        {"noise, a click and breath coming in",
         kSynthLead,
         {{50, {"noise", 0.3f}}, {55, {"noise", 0.0f}}, {95, {"click", 0.4f}}, {98, {"click", 0.0f}},
          {130, {"breath", 0.3f}}, {135, {"breath", 0.0f}}},
         180,
         {40, 60, 90, 100, 120, 140, 180},
         {true, true, true, true, true, true, true}},
        {"the choir: breath on every voice", kChoir, {}, 180, {37, 38, 120, 180}, {true, true, true, true}},
        {"the choir one frame at a time",
         kChoir,
         {{0, {"attack", 0.0f}}, {0, {"gain", 1.0f}}, {0, {"breath", 0.6f}}},
         140,
         {90, 140},
         {true, true},
         2},
        {"waveform noise", kSynthLead, {{0, {"noise", 0.4f}}}, 180, {60, 61, 180}, {true, true, true}},
        {"every draw at once", kEveryDraw, {}, 180, {37, 38, 120, 180}, {true, true, true, true}},
        {"every draw, the noise going", kEveryDraw, {{70, {"noise", 0.0f}}, {110, {"breath", 0.0f}}}, 180,
         {65, 75, 105, 115, 180}, {true, true, true, true, true}},
        {"a string and a glide coming in",
         kSynthLead,
         {{50, {"string", 0.6f}}, {55, {"string", 0.0f}}, {95, {"glide", 0.3f}}, {98, {"glide", 0.0f}}},
         180,
         {40, 60, 90, 100, 180},
         {true, true, true, false, true}},
    };
    for (const SxCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto plain = sx_synth(c);
        const std::vector<float> want = sx_plain(*plain, c);
        double energy = 0.0;
        for (float v : want) energy += static_cast<double>(v) * v;
        if (c.piece_samples > 0) {
            ASSERT_GT(energy, 1.0);
        }

        auto forward = sx_synth(c), backward = sx_synth(c), together = sx_synth(c);
        EXPECT_TRUE(forward->split_wanted());
        std::vector<bool> apart_forward, apart_backward, apart_together;
        const std::vector<float> a = sx_split(*forward, c, {0, 1, 2, 3, 4, 5, 6, 7}, apart_forward);
        const std::vector<float> b = sx_split(*backward, c, {7, 5, 3, 1, 6, 4, 2, 0}, apart_backward);
        const std::vector<float> all = sx_split(*together, c, {}, apart_together);
        EXPECT_EQ(apart_forward, c.apart);
        EXPECT_EQ(apart_backward, c.apart);
        EXPECT_EQ(apart_together, c.apart);
        EXPECT_TRUE(sx_same_bits(a, want));
        EXPECT_TRUE(sx_same_bits(b, want));
        EXPECT_TRUE(sx_same_bits(all, want));
        expect_same_voices(*forward, *plain);
        expect_same_voices(*together, *plain);
        // Four voices a group in half the groups, in every run or every
        // other one (the renderer chooses run by run), the groups in any
        // order: every voice rendered once, by one group.
        const struct {
            const char* name;
            SxWide wide;
            std::vector<std::size_t> order;
        } widths[] = {{"wide groups", SxWide::Always, {3, 1, 0, 2, 4, 5, 6, 7}},
                      {"wide groups every other run", SxWide::EveryOther, {7, 6, 5, 4, 3, 2, 1, 0}}};
        for (const auto& width : widths) {
            SCOPED_TRACE(width.name);
            auto wide = sx_synth(c);
            std::vector<bool> apart_wide;
            EXPECT_TRUE(sx_same_bits(sx_split(*wide, c, width.order, apart_wide, width.wide), want));
            EXPECT_EQ(apart_wide, c.apart);
            expect_same_voices(*wide, *plain);
        }

        // Rendering goes on piece by piece from where the split runs ended,
        // with the noise generator and the LFO where the plain render left
        // them (a string's burst and the noise draw from the generator).
        std::vector<float> after_split(4096, 0.0f), after_plain(4096, 0.0f);
        for (SynthX* x : {forward.get(), plain.get()}) {
            x->set_param("noise", 0.5f);
            x->set_param("string", 0.5f);
            x->set_param("lfo pitch", 0.5f);
            x->note_on(43, 1.0f);
            x->note_on(50, 1.0f);
        }
        forward->render(after_split);
        plain->render(after_plain);
        EXPECT_TRUE(sx_same_bits(after_split, after_plain));
    }
}

// Chords struck together at one velocity under an LFO on the cutoff give
// their voices the same control rows, and in the plain render a voice takes
// the maps of an earlier one with the same rows: voices 0 and 1, 2 and 3
// render together in a split run, 0 and 2 apart, so the split run makes
// fresh maps where the plain render may copy them. Voices of the same rows
// but another resonance (another damping), of another velocity (with the
// velocity on the cutoff: other rows), a chord let go and one struck in the
// middle of a chord's release, against the split run to the bit; with the
// high-pass output too.
TEST(SynthXVoiceSplit, ChordsUnderOneLfoAreTheSplitRender) {
    constexpr std::size_t kPieces = 60;
    const auto events = [](SynthX& x, std::size_t k) {
        if (k == 0)
            for (const std::uint8_t key : {48, 52, 55, 60}) x.note_on(key, 0.8f);
        if (k == 14) {
            // Voices 4 to 7: 6 has 4's rows and another damping, and renders
            // with 7 in a split run, 4 with 5.
            x.note_on(50, 0.8f);
            x.note_on(57, 0.6f);                         // another velocity: other rows
            x.note_on_expr(53, 0.8f, 0.0f, 0.5f, 0.9f);  // 4's rows, another damping
            x.note_on_expr(62, 0.8f, 0.0f, 0.5f, 0.5f);  // 4's rows and damping
        }
        if (k == 30)
            for (const std::uint8_t key : {48, 52, 55, 60, 50, 53, 57, 62}) x.note_off(key);
        if (k == 33)
            for (const std::uint8_t key : {41, 45, 48}) x.note_on(key, 0.7f);
        if (k == 50) x.all_notes_off();
    };
    for (const float mode : {0.0f, 0.9f}) {
        SCOPED_TRACE(testing::Message() << "filt mode " << mode);
        const auto make = [mode] {
            auto x = std::make_unique<SynthX>(kSxRate);
            for (const auto& [name, value] : kSynthLead) x->set_param(name, value);
            x->set_param("lfo cut", 0.6f);
            x->set_param("vel cut", 0.5f);
            x->set_param("lfo rate", 0.7f);
            x->set_param("filt mode", mode);
            return x;
        };
        const std::size_t n = 346;  // samples: 173 frames, two chunks and a part
        auto plain = make(), split = make();
        std::vector<float> want(kPieces * n, 0.0f), got(kPieces * n, 0.0f), scratch(n);
        for (std::size_t k = 0; k < kPieces; ++k) {
            events(*plain, k);
            plain->render(std::span<float>(want).subspan(k * n, n));
        }
        ASSERT_TRUE(split->split_wanted());
        split->split_begin(kPieces * n);
        for (std::size_t k = 0; k < kPieces; ++k) {
            events(*split, k);
            split->render(scratch);
        }
        ASSERT_TRUE(split->split_apart());
        for (std::size_t g = 0; g < 8; ++g) split->split_render(g);
        for (std::size_t k = 0; k < kPieces; ++k) split->split_add(k, std::span<float>(got).subspan(k * n, n));
        split->split_end();
        double energy = 0.0;
        for (const float v : want) energy += static_cast<double>(v) * v;
        EXPECT_GT(energy, 1.0);
        EXPECT_TRUE(sx_same_bits(got, want));
    }
}

TEST(SynthXVoiceSplit, TiedSettingsAreNotWanted) {
    for (const SxSetting& s : std::vector<SxSetting>{{"glide", 0.2f}}) {
        SynthX x(kSxRate);
        x.set_param("sub", 1.0f);
        EXPECT_TRUE(x.split_wanted());
        x.set_param(s.first, s.second);
        EXPECT_FALSE(x.split_wanted()) << s.first;
    }
    // Every draw from the noise generator the calling thread takes.
    for (const SxSetting& s :
         std::vector<SxSetting>{{"click", 0.2f}, {"string", 0.2f}, {"noise", 0.2f}, {"breath", 0.2f}}) {
        SynthX x(kSxRate);
        x.set_param("sub", 1.0f);
        x.set_param(s.first, s.second);
        EXPECT_TRUE(x.split_wanted()) << s.first;
    }
    // Noise without the waveform pair is never drawn to be heard.
    SynthX x(kSxRate);
    x.set_param("sub", 0.0f);
    x.set_param("noise", 0.5f);
    EXPECT_TRUE(x.split_wanted());
}

// A song of two lead tracks, one with its cutoff and level automated,
// renders on one, two, five or eight workers, and without a pool, to the
// bits of the same song rendered piece by piece.
TEST(SynthXVoiceSplit, SameBitsForAnyNumberOfWorkers) {
    auto song = [&](DspPool* pool, bool as_it_comes) {
        DawEngine e = engine_new(kSxRate);
        e.pool = pool;
        for (int t = 0; t < 2; ++t) {
            auto x = std::make_unique<SynthX>(kSxRate);
            for (const auto& [name, value] : t == 0 ? kSynthLead : kEverything) x->set_param(name, value);
            Track tr = track_new("lead" + std::to_string(t), false, 0,
                                 test::split_or_as_it_comes(std::move(x), as_it_comes));
            std::vector<Note> notes;
            for (int k = 0; k < 36; ++k)
                notes.push_back(make_note(k * 0.11 + t * 0.05, 0.08 + (k % 4) * 0.15,
                                          static_cast<std::uint8_t>((k * 5 + t * 7) % 24 + 52), 0.8f));
            tr.clips.push_back(midi_clip(0.0, 8.0, notes));
            if (t == 0) {
                tr.auto_lanes.push_back({"cutoff", {{0.0, 0.3f}, {3.0, 0.9f}, {6.0, 0.5f}}});
                tr.auto_lanes.push_back({"vol", {{0.0, 1.0f}, {6.0, 0.6f}}});
            }
            e.project.tracks.push_back(std::move(tr));
        }
        return e;
    };
    DspPool one(1), two(2), five(5), eight(8);
    test::expect_split_song_same_bits(song, {nullptr, &one, &two, &five, &eight});
}

// The synth as a split instrument that counts the runs the renderer split.
class SynthXSeen final : public test::Forwarded<SynthX>, public VoiceSplit {
public:
    explicit SynthXSeen(std::unique_ptr<SynthX> x) : Forwarded(std::move(x)) {}
    void split_begin(std::size_t run_samples) override {
        ++runs_;
        inst_->split_begin(run_samples);
    }
    void split_render(std::size_t g) override { inst_->split_render(g); }
    std::span<const float> split_output(std::size_t g, std::size_t piece) const override {
        return inst_->split_output(g, piece);
    }
    void split_add(std::size_t piece, std::span<float> out) override { inst_->split_add(piece, out); }
    void split_end() override { inst_->split_end(); }
    bool split_wanted() const override { return inst_->split_wanted(); }
    bool split_follows_values() const override { return inst_->split_follows_values(); }
    bool split_only_dearest() const override { return inst_->split_only_dearest(); }
    bool split_streams() const override { return inst_->split_streams(); }
    bool split_sums_groups() const override { return inst_->split_sums_groups(); }
    std::size_t split_runs() const { return runs_; }

private:
    std::size_t runs_ = 0;
};

// Rodiv E's voices pay apart only as the render's longest line (its effects
// are most of its track's work): a lead track splits on a pool where its
// clips hold more notes than every other heard track's, ties to the earlier
// track, and renders whole beside a dearer track of any instrument; a choir
// whose every voice draws breath noise splits as any other. With no pool it
// never splits: one thread has no line to shorten. The song sounds the same
// either way, with no pool and on one, two, five or eight workers, its
// groups narrow or wide, and with the split weighed by the latest times
// (split_pays), which may leave any of those tracks whole but splits no
// other.
TEST(SynthXVoiceSplit, SplitsOnlyAsTheSongsDearestTrack) {
    struct SongTrack {
        bool lead;  // Rodiv E, else a sine that renders whole
        std::size_t notes;
        bool muted = false;
        const std::vector<SxSetting>* patch = &kPiano;
    };
    struct Case {
        const char* name;
        std::vector<SongTrack> tracks;
        std::vector<std::size_t> split;  // the lead tracks that split on a pool
    };
    const std::vector<Case> cases = {
        {"lead dearest", {{true, 40}, {false, 30}}, {0}},
        {"another track dearer", {{true, 30}, {false, 40}}, {}},
        {"a tie to the earlier lead", {{true, 30}, {false, 30}}, {0}},
        {"a tie to the earlier other", {{false, 30}, {true, 30}}, {}},
        {"the dearer of two leads", {{true, 24}, {true, 40}, {false, 20}}, {1}},
        {"a muted dearer track", {{true, 30}, {false, 40, true}}, {0}},
        {"a choir's breath dearest", {{true, 40, false, &kChoir}, {false, 30}}, {0}},
        {"the dearer of a choir and a lead", {{true, 24}, {true, 40, false, &kChoir}, {false, 20}}, {1}},
        {"a choir beside a dearer track", {{true, 30, false, &kChoir}, {false, 40}}, {}},
    };
    constexpr double kEnd = 3.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto song = [&](DspPool* pool, bool as_it_comes) {
            DawEngine e = engine_new(kSxRate);
            e.pool = pool;
            for (std::size_t t = 0; t < c.tracks.size(); ++t) {
                const SongTrack& s = c.tracks[t];
                std::unique_ptr<Instrument> inst;
                if (s.lead) {
                    auto x = std::make_unique<SynthX>(kSxRate);
                    for (const auto& [name, value] : *s.patch) x->set_param(name, value);
                    if (as_it_comes) inst = std::make_unique<test::AsItComes<SynthX>>(std::move(x));
                    else inst = std::make_unique<SynthXSeen>(std::move(x));
                } else {
                    inst = std::make_unique<SineInstrument>(kSxRate);
                }
                Track tr = track_new("t" + std::to_string(t), false, 0, std::move(inst));
                tr.muted = s.muted;
                std::vector<Note> notes;
                const double step = 2.6 / static_cast<double>(s.notes);
                for (std::size_t k = 0; k < s.notes; ++k)
                    notes.push_back(make_note(static_cast<double>(k) * step + static_cast<double>(t) * 0.01,
                                              0.06 + static_cast<double>(k % 4) * 0.12,
                                              static_cast<std::uint8_t>((k * 5 + t * 7) % 24 + 52), 0.7f));
                tr.clips.push_back(midi_clip(0.0, kEnd, notes));
                e.project.tracks.push_back(std::move(tr));
            }
            return e;
        };
        DawEngine alone = song(dsp_pool(), true);
        const std::vector<float> want = render_offline(alone, 0.0, kEnd, 0.5);
        double energy = 0.0;
        for (float v : want) energy += static_cast<double>(v) * v;
        ASSERT_GT(energy, 1.0);
        DspPool one(1), two(2), five(5), eight(8);
        // Wide groups where the latest times ask for them, or never; the
        // split wherever it may, or where the latest times say it pays.
        for (DspPool* pool : {static_cast<DspPool*>(nullptr), &one, &two, &five, &eight}) {
            for (const bool wide : {true, false}) {
                for (const bool weigh : {false, true}) {
                    SCOPED_TRACE(::testing::Message() << (pool ? pool->thread_count() : 0) << " workers"
                                                      << (wide ? "" : ", narrow groups") << (weigh ? ", weighed" : ""));
                    DawEngine e = song(pool, false);
                    e.schedule.wide_splits = wide;
                    e.schedule.weigh_splits = weigh;
                    const std::vector<float> got = render_offline(e, 0.0, kEnd, 0.5);
                    EXPECT_TRUE(sx_same_bits(got, want));
                    std::vector<std::size_t> split;
                    for (std::size_t i = 0; i < e.project.tracks.size(); ++i) {
                        EXPECT_EQ(e.project.tracks[i].meter, alone.project.tracks[i].meter) << i;
                        if (const auto* x = dynamic_cast<const SynthXSeen*>(e.project.tracks[i].instrument.get()))
                            if (x->split_runs() > 0) split.push_back(i);
                    }
                    const std::vector<std::size_t> may = pool ? c.split : std::vector<std::size_t>{};
                    if (weigh) EXPECT_TRUE(std::includes(may.begin(), may.end(), split.begin(), split.end()));
                    else EXPECT_EQ(split, may);
                }
            }
        }
    }
}

}  // namespace
}  // namespace tovu::daw
