// The analysis job measures each track as it sounds alone and the whole mix
// through a model of the limiter. Tracks the mix pass can measure on the
// way are not rendered again: their numbers must be exactly those of a
// render of the track alone, which the reference here does for every
// track.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include "daw/dsp/true_peak.h"
#include "daw/engine/engine_load.h"
#include "daw/engine/render.h"
#include "mix/master_limiter.h"
#include "mix/mix_job.h"

namespace {

using namespace tovu;
using daw::ClipDoc;
using daw::FxDoc;
using daw::NoteDoc;
using daw::ProjectDoc;
using daw::RouteDoc;
using daw::TrackDoc;

// Five steps climb by 3 semitones and stack their voices 7 semitones apart. More voices and a
// higher level make a louder track, which is how the song gets one that clips.
TrackDoc phrase_track(const char* name, const char* instrument, std::uint8_t key, float level, int voices) {
    TrackDoc t;
    t.name = name;
    t.instrument = instrument;
    t.level = level;
    ClipDoc c;
    c.name = "phrase";
    c.start = 0.5;
    c.len = 3.0;
    for (int i = 0; i < 5; ++i)
        for (int v = 0; v < voices; ++v) {
            NoteDoc n;
            n.start = 0.5 * i;
            n.len = 0.45;
            // With key 36 and four voices, the last note is 36 + 3 * 4 + 7 * 3 = 69; the sum is an
            // int, hence the cast back to 8 bits.
            n.key = static_cast<std::uint8_t>(key + 3 * i + 7 * v);
            n.vel = 0.9f;
            c.midi_notes.push_back(n);
        }
    t.clips.push_back(c);
    return t;
}

// Track order matters to the tests: index 2 is the loud one, and the track without clips comes
// last, so the four measured rows have the indices 0 to 3.
ProjectDoc small_song() {
    ProjectDoc d = daw::project_named("song", 120.0);
    d.master_level = 0.9f;
    d.tracks.push_back(phrase_track("Lead", "synth", 60, 0.7f, 1));
    TrackDoc pad = phrase_track("Pad", "synth", 48, 0.5f, 3);
    FxDoc verb;
    verb.name = "Reverb";
    pad.effects.push_back(verb);
    pad.pan = -0.6f;
    d.tracks.push_back(pad);
    // Loud enough that the render alone clips at full scale.
    d.tracks.push_back(phrase_track("Loud", "synth", 36, 2.0f, 4));
    TrackDoc muted = phrase_track("Muted", "synth", 72, 0.6f, 1);
    muted.muted = true;
    d.tracks.push_back(muted);
    TrackDoc empty;
    empty.name = "Empty";
    empty.instrument = "synth";
    d.tracks.push_back(empty);
    return d;
}

// Each track rendered alone and the whole mix, one engine each.
mix::MixAnalysis reference_analysis(const ProjectDoc& doc, double span_end, float rate) {
    mix::MixAnalysis out;
    for (std::size_t t = 0; t < doc.tracks.size(); ++t) {
        if (doc.tracks[t].clips.empty()) continue;
        daw::AudioCache cache;
        daw::DawEngine e = daw::build_offline_engine(rate, doc, std::nullopt, cache);
        daw::Project& p = e.project;
        // Tracks with a route into t keep their clips even though they are muted below; the others
        // lose theirs. Just direct sources count, not the source of a source.
        std::vector<bool> keep(p.tracks.size(), false);
        for (const daw::Route& r : p.routes)
            if (r.to == t) keep[r.from] = true;
        for (std::size_t i = 0; i < p.tracks.size(); ++i) {
            // Also clears the mute on t itself, so a track muted in the song is still measured.
            // Dropping the solo flags stops a soloed track from deciding what is heard.
            p.tracks[i].muted = i != t;
            p.tracks[i].solo = false;
            if (i != t && !keep[i]) p.tracks[i].clips.clear();
        }
        // Takes the master stage out of the single-track figure: a document level of 0.9 or 1.4
        // must not scale it.
        p.master_effects.clear();
        p.master_level = 1.0f;
        p.limiter = false;
        auto buf = daw::render_span(e, 0.0, span_end, 1.0, nullptr, nullptr, 0, 1000);
        out.tracks.emplace_back(t, daw::measure_mix(*buf, rate));
    }
    daw::AudioCache cache;
    daw::DawEngine e = daw::build_offline_engine(rate, doc, std::nullopt, cache);
    // Both are read before the next lines overwrite them, since the limiter model needs the
    // document's values later.
    const float level = e.project.master_level;
    const bool safety = e.project.limiter;
    // An eighth of full level leaves headroom below the render's full-scale clamp: a mix peak of
    // 3.0 renders as 0.375, and the factor 8 further down brings it back to 3.0. Being a power of
    // two, that factor adds no rounding in float.
    e.project.master_level = 0.125f;
    e.project.limiter = false;
    // A master Limiter comes out of the chain and into the model.
    std::optional<daw::OwnedParams> limiter;
    // With several active Limiters the last one's settings stay and all of them are bypassed; one
    // that is already bypassed is ignored.
    for (daw::FxSlot& slot : e.project.master_effects)
        if (slot.name == "Limiter" && !slot.bypass) {
            limiter = mix::master_fx_settings(slot).params;
            slot.bypass = true;
        }
    auto buf = daw::render_span(e, 0.0, span_end, 1.0, nullptr, nullptr, 0, 1000);
    for (float& s : *buf) s *= 8.0f;
    // Must come before the limiter runs, which changes the buffer in place; these figures hold
    // neither the master level nor limiting.
    out.loudness = mix::measure_loudness_true_peak(*buf, rate);
    // The measure hears playback's safety stage; the true peak is the
    // bounce's, through the render's true-peak stage.
    std::vector<float> bounce = *buf;
    mix::run_limiter_on_buffer(*buf, rate, limiter, level, safety, false);
    out.master = daw::measure_mix(*buf, rate);
    mix::run_limiter_on_buffer(bounce, rate, limiter, level, safety, true);
    // Replaces just this field; the other master figures stay those of the playback buffer.
    out.master.true_peak_db = mix::true_peak_db(bounce);
    return out;
}

// Compares bytes, so 0.0 and -0.0 differ while two NaNs with the same bits match. Both arrays must
// list the fields in the same order, and a field missing from them goes unchecked.
bool same_bits(const daw::MixMeasure& a, const daw::MixMeasure& b) {
    const float fa[] = {a.band_sub, a.band_low,        a.band_low_mid, a.band_mid,      a.band_presence,
                        a.band_air, a.peak_db,         a.rms_db,       a.active_level_db, a.loudness_lufs,
                        a.crest_db, a.centroid_hz,     a.side_to_mid_db, a.active_share, a.correlation,
                        a.true_peak_db};
    const float fb[] = {b.band_sub, b.band_low,        b.band_low_mid, b.band_mid,      b.band_presence,
                        b.band_air, b.peak_db,         b.rms_db,       b.active_level_db, b.loudness_lufs,
                        b.crest_db, b.centroid_hz,     b.side_to_mid_db, b.active_share, b.correlation,
                        b.true_peak_db};
    return a.clipped_frames == b.clipped_frames && std::memcmp(fa, fb, sizeof fa) == 0;
}

TEST(MixAnalysisJob, TracksMeasureAsTheirRendersAloneBitForBit) {
    struct Case {
        const char* what;
        void (*change)(ProjectDoc&);
    };
    // The changes cover what could make a track's own figures differ between the mix pass and a
    // lone render: solo, a send, and the master's fader and limiter.
    const Case cases[] = {
        {"no routes", [](ProjectDoc&) {}},
        {"a soloed track", [](ProjectDoc& d) { d.tracks[1].solo = true; }},
        {"a send", [](ProjectDoc& d) { d.routes.push_back(RouteDoc{"send", 0, 1, 0.5f, {}}); }},
        {"a master fader move", [](ProjectDoc& d) {
             daw::AutoDoc lane;
             lane.param = "vol";
             lane.points = {{0.0, 0.5}, {3.0, 1.5}};
             d.master_auto.push_back(lane);
         }},
        {"a master limiter pushed hard", [](ProjectDoc& d) {
             d.master_effects.push_back({"Limiter", {{"gain", 0.5f}, {"ceiling", 0.7f}, {"release", 0.3f}}, false});
             d.master_level = 1.4f;
         }},
    };
    constexpr float kRate = 48000.0f;
    for (const Case& c : cases) {
        mix::MixRequest rq;
        rq.document = small_song();
        c.change(rq.document);
        rq.sample_rate = kRate;
        daw::JobTicker ticker;
        mix::MixJob::Outcome got = mix::mix_analysis_job(rq, ticker);
        // The streamed text is evaluated on failure alone; on success get<1> would throw, as the
        // variant then holds the analysis.
        ASSERT_EQ(got.index(), 0u) << c.what << ": " << std::get<1>(got);
        const mix::MixAnalysis& a = *std::get<0>(got);
        // 4.0 beats at 120 BPM are the 2.0 seconds expected below, and they cover the clips, which
        // end at 0.5 + 3.0 = 3.5.
        const mix::MixAnalysis want = reference_analysis(rq.document, 4.0, kRate);
        EXPECT_EQ(ticker.progress(), 1000u) << c.what;
        EXPECT_EQ(a.seconds, 2.0) << c.what;
        ASSERT_EQ(a.tracks.size(), 4u) << c.what;
        ASSERT_EQ(want.tracks.size(), 4u) << c.what;
        for (std::size_t k = 0; k < a.tracks.size(); ++k) {
            EXPECT_EQ(a.tracks[k].first, want.tracks[k].first) << c.what;
            EXPECT_TRUE(same_bits(a.tracks[k].second, want.tracks[k].second))
                << c.what << ": track " << a.tracks[k].first << " peak " << a.tracks[k].second.peak_db << " vs "
                << want.tracks[k].second.peak_db << ", rms " << a.tracks[k].second.rms_db << " vs "
                << want.tracks[k].second.rms_db;
        }
        EXPECT_TRUE(same_bits(a.master, want.master)) << c.what;
        ASSERT_TRUE(a.loudness && want.loudness) << c.what;
        EXPECT_EQ(a.loudness->peaks, want.loudness->peaks) << c.what;
        EXPECT_EQ(a.loudness->energy, want.loudness->energy) << c.what;
    }
    // The loud track reaches full scale alone: its clamp is part of what
    // is measured.
    mix::MixRequest rq;
    rq.document = small_song();
    daw::JobTicker ticker;
    const auto got = mix::mix_analysis_job(rq, ticker);
    ASSERT_EQ(got.index(), 0u);
    EXPECT_GT(std::get<0>(got)->tracks[2].second.clipped_frames, 0u);
}

// The true-peak meter fed in pieces reads what the detector gives frame by
// frame, its interpolators flushed with 12 silent frames.
TEST(MixAnalysisJob, TruePeakInPiecesIsTheFrameByFramePeak) {
    std::vector<float> x(2 * 5003);
    // Every fifth sample is flipped and cut to 0.3 of its size, which makes jumps between
    // neighbours that can put peaks between the samples.
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.9f * std::sin(static_cast<float>(i) * 1.37f) * ((i % 5) ? 1.0f : -0.3f);
    daw::TruePeakFir fir = daw::oversample_fir_new();
    float plain = 0.0f;
    for (std::size_t f = 0; f < x.size() / 2; ++f) plain = std::max(plain, daw::lookahead_ring_push(fir, x[2 * f], x[2 * f + 1]));
    for (int i = 0; i < 12; ++i) plain = std::max(plain, daw::lookahead_ring_push(fir, 0.0f, 0.0f));
    const float want = static_cast<float>(20.0 * std::log10(std::max(static_cast<double>(plain), 1e-9)));
    EXPECT_EQ(mix::true_peak_db(x), want);
    // Sizes count samples, so they must be even to keep left and right together: 1, 257 and 2,048
    // frames. Neither of the larger two divides the 10,006 samples, so the last piece is short.
    for (std::size_t piece : {std::size_t{2}, std::size_t{514}, std::size_t{4096}}) {
        mix::TruePeakMeter meter;
        for (std::size_t at = 0; at < x.size(); at += piece)
            meter.add(std::span<const float>(x).subspan(at, std::min(piece, x.size() - at)));
        EXPECT_EQ(meter.finish_db(), want) << piece;
    }
}

TEST(MixAnalysisJob, NothingToAnalyseAndCancel) {
    mix::MixRequest rq;
    rq.document = daw::project_named("song", 120.0);
    daw::JobTicker ticker;
    const auto none = mix::mix_analysis_job(rq, ticker);
    ASSERT_EQ(none.index(), 1u);
    EXPECT_EQ(std::get<1>(none), "there is nothing to analyse: no clips");

    // The document needs clips here, or the job could return the message above instead of reaching
    // the cancel.
    rq.document = small_song();
    ticker.cancel();
    EXPECT_THROW((void)mix::mix_analysis_job(rq, ticker), daw::JobCancelledError);
}

}  // namespace
