/*
 * Runs the daw_ve_ commands, which turn a clip's recording into note blobs, edit those blobs as
 * numbers and render the result to a new audio file. ve_analyze comes first: it stores the edit in
 * the project and ties the clip to it by a "ved:" tag. Later edits take a copy through vedit_open,
 * change it and write it back whole with vedit_save. Changing a blob or an option alters no sound
 * until vedit_render runs. Analyses are cached per source path for the whole process, and the
 * state lock is released before a recording is analysed or rendered.
 */
#include "builtins/daw/daw_ve_family.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

#include "builtins/daw/daw_args.h"
#include "builtins/daw/daw_lookup.h"
#include "builtins/daw/daw_state.h"
#include "builtins/daw/daw_track_state.h"
#include "builtins/daw/daw_vocal_common.h"
#include "daw/inst/instrument_factory.h"
#include "daw/theory/clip_analysis.h"
#include "daw/vocal/scales.h"
#include "daw/vocal/vocal_clip_lists.h"
#include "daw/vocal/vocal_edit.h"
#include "daw/vocal/vox_take.h"

namespace tovu::runtime {
namespace {

namespace daw_ve_family_vocal = daw::vocal;
using daw_ve_family_vocal::VocalBlob;
using daw_ve_family_vocal::VocalEditState;

// Must stay in step with kTable in ve_builtins: a name listed only here would be announced by
// ve_command_names but answered with daw_unknown.
constexpr std::string_view kDawVeFamilyNames[] = {"daw_ve_analyze", "daw_ve_info",    "daw_ve_blobs",   "daw_ve_curve",
                                       "daw_ve_set",     "daw_ve_opt",     "daw_ve_split",   "daw_ve_merge",
                                       "daw_ve_reset",   "daw_ve_correct", "daw_ve_quantize", "daw_ve_render",
                                       "daw_ve_compare", "daw_ve_guides",  "daw_ve_align",   "daw_ve_to_midi"};

// Analyses of recordings, shared by every workstation of the process.
struct AnalysisCache {
    // Guards entries only. The analyses are const and held by shared pointers, so they are read
    // without it.
    std::mutex lock;
    std::map<std::string, std::shared_ptr<const daw_ve_family_vocal::VocalAnalysis>> entries;
};

// The static is built on first use, and the language guarantees that concurrent first calls build
// it once.
AnalysisCache& analysis_cache() {
    static AnalysisCache cache;
    return cache;
}

struct SourceAnalysis {
    daw::AudioSourcePtr source;
    std::shared_ptr<const daw_ve_family_vocal::VocalAnalysis> analysis;
};

// Gives the recording at path with its analysis, or the error text if the recording can't be had.
// The source is fetched even when the analysis is cached, since callers need its samples and rate
// as well.
std::variant<SourceAnalysis, std::string> vedit_source_analysis(DawState& st, const std::string& path) {
    auto got = audio_source_cached(st, path);
    if (auto* err = std::get_if<std::string>(&got)) return *err;
    SourceAnalysis out{std::get<daw::AudioSourcePtr>(got), nullptr};
    AnalysisCache& cache = analysis_cache();
    {
        std::lock_guard<std::mutex> g(cache.lock);
        if (auto it = cache.entries.find(path); it != cache.entries.end()) {
            out.analysis = it->second;
            return out;
        }
    }
    // Made with the cache unlocked, so a long analysis doesn't hold up other lookups. Two callers
    // may analyse the same path at once; the later one replaces the entry, and each keeps a valid
    // pointer to its own result.
    auto made = std::make_shared<const daw_ve_family_vocal::VocalAnalysis>(
        daw_ve_family_vocal::analyse_vocal(out.source->samples(), static_cast<float>(out.source->rate())));
    {
        std::lock_guard<std::mutex> g(cache.lock);
        cache.entries[path] = made;
    }
    out.analysis = std::move(made);
    return out;
}

struct EditView {
    std::string id;
    VocalEditState state;
    // offset_s is the second of the recording heard at the clip's start, and spb is seconds per
    // beat. beat_of and time_of are inverses: with offset_s 2, spb 0.5 and clip_start 8, second 3
    // is beat 8 + 1 / 0.5 = 10, and beat 10 is second 2 * 0.5 + 2 = 3.
    double offset_s = 0.0, spb = 0.5, clip_start = 0.0, clip_len = 0.0;
    double beat_of(double t) const { return clip_start + (t - offset_s) / spb; }
    daw_ve_family_vocal::VeditWindow window() const { return {offset_s, spb, clip_start, clip_len}; }
    double time_of(double b) const { return (b - clip_start) * spb + offset_s; }
};

// Answers nothing when an index is out of range, the clip isn't audio, its tag holds no usable id,
// or the project has no state under that id. What it returns is a copy taken under the lock, so
// changes to it are lost unless vedit_save follows.
std::optional<EditView> vedit_open(DawState& st, std::uint64_t ti, std::uint64_t ci) {
    auto g = st.lock();
    const daw::Project& p = st.engine().project;
    if (ti >= p.tracks.size() || ci >= p.tracks[ti].clips.size()) return std::nullopt;
    const daw::Clip& c = p.tracks[ti].clips[ci];
    if (!c.is_audio()) return std::nullopt;
    // Ids name render files: only the all-digit form new edits take counts.
    const auto id = daw_ve_family_vocal::safe_take_id(c.tag, "ved:");
    if (!id) return std::nullopt;
    EditView v;
    v.id = *id;
    auto s = daw_ve_family_vocal::ved_state_load(p, v.id);
    if (!s) return std::nullopt;
    v.state = std::move(*s);
    v.offset_s = c.audio->offset_s;
    v.spb = audio_clip_spb(c, p.tempo_bpm);
    v.clip_start = c.start;
    v.clip_len = c.len;
    return v;
}

// Replaces the whole stored state of this id. The inner block releases the lock before edited() is
// called, the same order ve_analyze and ve_to_midi keep.
void vedit_save(DawState& st, const std::string& id, const VocalEditState& s) {
    {
        auto g = st.lock();
        daw_ve_family_vocal::ved_state_save(st.engine().project, id, s);
    }
    st.edited();
}

// Checks the indices again because the lock was released after vedit_open and the track or clip
// may be gone by now; in that case nothing happens. Audio clips are retimed under the same lock,
// right after the source changes.
void vedit_set_clip_audio(DawState& st, std::uint64_t ti, std::uint64_t ci, const daw::AudioSourcePtr& src) {
    auto g = st.lock();
    daw::Project& p = st.engine().project;
    if (ti >= p.tracks.size() || ci >= p.tracks[ti].clips.size() || !p.tracks[ti].clips[ci].is_audio()) return;
    p.tracks[ti].clips[ci].audio->source = src;
    (void)daw::project_retime_audio_clips(p);
}

// Reads a comma-separated list of blob indices, keeping order and repeats as typed. Pieces that
// aren't whole numbers, or that reach count, are dropped: with count 3, "2,+0,9,x" gives 2 and 0.
std::vector<std::size_t> selection(const DawArgs& a, std::size_t i, std::size_t count) {
    const std::string text = arg_str(a, i);
    std::vector<std::size_t> out;
    std::size_t from = 0;
    while (from <= text.size()) {
        // After the last comma find returns npos, which min turns into the text's end. from then
        // becomes size + 1, and the loop stops.
        const std::size_t cut = std::min(text.find(',', from), text.size());
        std::string piece = trim_blanks(text.substr(from, cut - from));
        if (!piece.empty() && piece.front() == '+') piece.erase(0, 1);
        // At most 18 digits always fit in 64 bits, so stoull below can't throw for range.
        bool digits = !piece.empty() && piece.size() < 19;
        for (char ch : piece)
            if (ch < '0' || ch > '9') digits = false;
        if (digits) {
            const std::size_t v = std::stoull(piece);
            if (v < count) out.push_back(v);
        }
        from = cut + 1;
    }
    // Only empty text means every blob. Text whose pieces were all dropped selects nothing, so a
    // mistyped index doesn't change the whole clip.
    if (out.empty() && trim_blanks(text).empty())
        for (std::size_t k = 0; k < count; ++k) out.push_back(k);
    return out;
}

// NaN is caught first because clamp would let it through, and the clamp comes before the cast
// because converting an out-of-range double to an integer is undefined. Fractions are cut towards
// zero: 2.9 gives 2.
int whole_root(double v) {
    if (std::isnan(v)) return 0;
    return daw_ve_family_vocal::pitch_class(static_cast<long long>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0)));
}

// The key as a fractional pitch in semitones, moved by the temperament's offset for its distance
// from troot. Cents are hundredths of a semitone, so key 64 with an offset of -14 cents gives
// 63.86. Values of temp above 4 count as 4.
double tempered(std::uint64_t temp, std::int32_t troot, int key) {
    return key + daw_ve_family_vocal::temperament_cents(std::min<std::uint64_t>(temp, 4),
                                          daw_ve_family_vocal::pitch_class(static_cast<long long>(key) - troot)) / 100.0;
}

// Works in three stages: choose the id and source path under the lock, analyse without it, then
// lock again to tag the clip and store the blobs. Answers the number of blobs, 0 if the clip isn't
// audio or no notes were found, or a failure if the source can't be had.
DawReply ve_analyze(DawState& st, const DawArgs& a) {
    const std::uint64_t ti = arg_usize(a, 0), ci = arg_usize(a, 1);
    std::string id, src;
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        if (ti >= p.tracks.size() || ci >= p.tracks[ti].clips.size()) return DawValue::num(0);
        daw::Clip& c = p.tracks[ti].clips[ci];
        if (!c.is_audio() || !c.audio->source) {
            st.status = "Vocal editor: that is not an audio clip";
            return DawValue::num(0);
        }
        // Only an all-digit id (the form new ids take) is kept: ids end up in
        // render file names.
        if (auto old = daw_ve_family_vocal::safe_take_id(c.tag, "ved:")) {
            // Analysing again reuses the stored source path. The clip may be playing a render by
            // now, and the notes have to come from the recording underneath it.
            if (auto s = daw_ve_family_vocal::ved_state_load(p, *old); s && !s->src.empty()) id = *old, src = s->src;
        }
        if (id.empty()) {
            id = daw_ve_family_vocal::new_edit_id();
            src = c.audio->source->path();
            if (src.empty()) {
                // Audio without a path gets a made-up key holding the new id, and is entered in
                // audio_cache under it, so the edit still has a source name to store and look up.
                src = "mem:vedit:" + id;
                st.audio_cache[src] = c.audio->source;
            }
        }
    }
    auto got = vedit_source_analysis(st, src);
    if (auto* err = std::get_if<std::string>(&got)) return DawReply::fail(*err);
    const SourceAnalysis& sa = std::get<SourceAnalysis>(got);
    const auto notes = daw_ve_family_vocal::pitch_curve_to_notes(sa.analysis->curve);
    // Returns before the clip's tag and the stored state are touched, so an edit made earlier
    // survives.
    if (notes.empty()) {
        st.status = "Vocal editor: no sung notes found in that clip";
        return DawValue::num(0);
    }
    // Starts from default options and new blobs, so analysing again discards earlier edits; only
    // rev is carried over below.
    VocalEditState fresh;
    fresh.src = src;
    fresh.blobs = daw_ve_family_vocal::blobs_from_vocal_notes(notes, *sa.analysis);
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        if (ti < p.tracks.size() && ci < p.tracks[ti].clips.size()) {
            daw::Clip& c = p.tracks[ti].clips[ci];
            c.tag = "ved:" + id;
            // The new state has no render yet, so the clip goes back to the source recording.
            if (c.is_audio()) c.audio->source = sa.source;
        }
        // rev is part of the render file's name. Restarting it would make the next render reuse
        // the name of an earlier one.
        if (auto old = daw_ve_family_vocal::ved_state_load(p, id)) fresh.rev = old->rev;
        daw_ve_family_vocal::ved_state_save(p, id, fresh);
    }
    st.edited();
    st.status = "Vocal editor: " + std::to_string(fresh.blobs.size()) + " notes";
    return DawValue::num(static_cast<double>(fresh.blobs.size()));
}

// Also answers for an audio clip that was never analysed: the first number is then 0 and the
// edit's fields have their defaults. The list is empty only when there is no such audio clip.
DawReply ve_info(DawState& st, const DawArgs& a) {
    const std::uint64_t ti = arg_usize(a, 0), ci = arg_usize(a, 1);
    double offset = 0.0, spb = 0.5, length = 0.0;
    {
        auto g = st.lock();
        const daw::Project& p = st.engine().project;
        if (ti >= p.tracks.size() || ci >= p.tracks[ti].clips.size() || !p.tracks[ti].clips[ci].is_audio())
            return DawValue::items({});
        const daw::Clip& c = p.tracks[ti].clips[ci];
        offset = c.audio->offset_s;
        spb = audio_clip_spb(c, p.tempo_bpm);
        // Samples are interleaved in pairs, so half their number is the frame count: 96000 samples
        // at rate 48000 last 1 second. The rate test avoids a division by zero.
        if (c.audio->source && c.audio->source->rate() > 0)
            length = static_cast<double>(c.audio->source->samples().size() / 2) / c.audio->source->rate();
    }
    const auto v = vedit_open(st, ti, ci);
    const VocalEditState s = v ? v->state : VocalEditState{};
    return daw_number_list({v ? 1.0 : 0.0, static_cast<double>(s.blobs.size()), offset, spb, length,
                            s.bypass ? 1.0 : 0.0, s.vdepth, s.vrate, s.retune, static_cast<double>(s.temp),
                            static_cast<double>(s.troot), s.out.empty() ? 0.0 : 1.0});
}

DawReply ve_blobs(DawState& st, const DawArgs& a) {
    const auto v = vedit_open(st, arg_usize(a, 0), arg_usize(a, 1));
    if (!v) return DawValue::items({});
    // One flat list with nine numbers per blob, so a reader steps through it by nine. A blob's
    // src_ times lie in the recording; start and end are where it is to sound.
    std::vector<double> out;
    for (const VocalBlob& b : v->state.blobs)
        out.insert(out.end(), {b.src_start, b.src_end, b.start, b.end, b.pitch, b.shift, b.drift, b.gain, b.level});
    return daw_number_list(out);
}

// Samples one blob at n evenly spaced points and answers a flat list of pairs, pitch then level. n
// is 2 if not given and is held to 2..400.
DawReply ve_curve(DawState& st, const DawArgs& a) {
    const auto v = vedit_open(st, arg_usize(a, 0), arg_usize(a, 1));
    if (!v) return DawValue::items({});
    const std::uint64_t i = arg_usize(a, 2);
    const std::uint64_t n = std::clamp<std::uint64_t>(has_arg(a, 3) ? arg_usize(a, 3) : 2, 2, 400);
    if (i >= v->state.blobs.size()) return DawValue::items({});
    auto got = vedit_source_analysis(st, v->state.src);
    if (auto* err = std::get_if<std::string>(&got)) return DawReply::fail(*err);
    const daw_ve_family_vocal::VocalAnalysis& an = *std::get<SourceAnalysis>(got).analysis;
    const VocalBlob& b = v->state.blobs[i];
    // Stands in for a frame period that isn't positive, so the division below is always defined.
    const double T = an.curve.frame_period > 0.0 ? an.curve.frame_period : 0.005;
    std::vector<double> out;
    for (std::uint64_t k = 0; k < n; ++k) {
        // Takes the middle of each of n equal slices, in frames. For a blob from second 1 to 2
        // with n = 4, the first point is second 1.125, which is frame 225 at 0.005 s a frame.
        const double t = (b.src_start + (static_cast<double>(k) + 0.5) / static_cast<double>(n) * (b.src_end - b.src_start)) / T;
        const double f = std::round(t);
        // Stays -1 where the point falls outside the curve or on a frame with no sung pitch.
        double pitch = -1.0;
        if (f >= 0.0 && f < static_cast<double>(an.curve.hz.size())) {
            const double h = an.curve.hz[static_cast<std::size_t>(f)];
            if (h > 0.0) {
                const double m = daw_ve_family_vocal::hz_to_midi(h);
                // drift pulls the measured pitch towards the blob's own: 0 keeps the curve, 1
                // makes it flat. With m 60.4, blob pitch 60, drift 0.5 and shift 2 the result is
                // 60.2 + 2 = 62.2.
                pitch = m + (b.pitch - m) * b.drift + b.shift;
            }
        }
        // The level uses the frame at or before the point, held to the ends of rms, so unlike the
        // pitch it has a value even beyond the data.
        double j = t > 0.0 ? std::floor(t) : 0.0;
        const double last = an.rms.empty() ? 0.0 : static_cast<double>(an.rms.size() - 1);
        j = std::min(j, last);
        const double r = an.rms.empty() ? 0.0 : an.rms[static_cast<std::size_t>(j)];
        out.push_back(pitch);
        // Relative to the recording's peak, so the loudest frame at gain 1 reads 1. It is cut at
        // 1.5 although gain itself may reach 4.
        out.push_back(std::clamp(r / an.peak_rms * b.gain, 0.0, 1.5));
    }
    return daw_number_list(out);
}

// Changes one field of the selected blobs. An unknown field, or "on" and "off" with nothing
// selected, answers 0 and saves nothing.
DawReply ve_set(DawState& st, const DawArgs& a) {
    auto v = vedit_open(st, arg_usize(a, 0), arg_usize(a, 1));
    if (!v) return DawValue::num(0);
    auto& blobs = v->state.blobs;
    const std::vector<std::size_t> sel = selection(a, 2, blobs.size());
    const std::string field = arg_str(a, 3);
    const double value = arg_f64(a, 4);
    if (field == "on" || field == "off") {
        if (sel.empty()) return DawValue::num(0);
        // An edge has one position, so "on" and "off" change just the first selected blob.
        const std::size_t i = sel.front();
        VocalBlob& b = blobs[i];
        if (field == "on") {
            const double p = i > 0 ? blobs[i - 1].end : 0.0;
            // The start can't pass the previous blob's end and leaves at least 0.03 s of length.
            // With the previous end at 1.0 and this end at 2.0, a value of 1.99 becomes 1.97. If
            // there is no room for both limits, the previous end wins.
            b.start = std::min(std::max(value, p), std::max(b.end - 0.03, p));
        } else {
            const double q = i + 1 < blobs.size() ? blobs[i + 1].start : std::numeric_limits<double>::max();
            // The end stops at the next blob's start, but the 0.03 s minimum wins if that start is
            // too near. The last blob has no upper limit.
            b.end = std::min(std::max(value, b.start + 0.03), std::max(q, b.start + 0.03));
        }
    } else if (field == "gain" || field == "dgain" || field == "shift" || field == "dshift" || field == "drift") {
        for (std::size_t i : sel) {
            VocalBlob& b = blobs[i];
            // "gain" and "shift" set a value, while "dgain" and "dshift" change the present one.
            // dgain is in decibels: 6 multiplies the gain by about 1.995. Results are clamped too,
            // so repeated steps stop at the limits.
            if (field == "gain") b.gain = std::clamp(value, 0.0, 4.0);
            else if (field == "dgain") b.gain = std::clamp(b.gain * std::pow(10.0, value / 20.0), 0.0, 4.0);
            else if (field == "shift") b.shift = std::clamp(value, -36.0, 36.0);
            else if (field == "dshift") b.shift = std::clamp(b.shift + value, -36.0, 36.0);
            else b.drift = std::clamp(value, 0.0, 1.0);
        }
    } else if (field == "move") {
        // Marks the blobs that move, so the limits below skip them: selected neighbours travel
        // together and don't block one another.
        std::vector<char> chosen(blobs.size(), 0);
        for (std::size_t i : sel) chosen[i] = 1;
        double d = value;
        for (std::size_t i : sel) {
            // Narrows one common distance d until every selected blob fits: no start below 0, and
            // no crossing of the nearest unselected blob on either side. Moving a blob at 1.5..2.0
            // by 1 when the next one starts at 2.2 gives d = 0.2. Sharing d keeps the spacing
            // inside the selection.
            d = std::max(d, -blobs[i].start);
            for (std::size_t j = i; j-- > 0;)
                if (!chosen[j]) {
                    d = std::max(d, blobs[j].end - blobs[i].start);
                    break;
                }
            for (std::size_t k = i + 1; k < blobs.size(); ++k)
                if (!chosen[k]) {
                    d = std::min(d, blobs[k].start - blobs[i].end);
                    break;
                }
        }
        for (std::size_t i : sel) blobs[i].start += d, blobs[i].end += d;
    } else {
        return DawValue::num(0);
    }
    daw_ve_family_vocal::normalise_blobs(blobs);
    vedit_save(st, v->id, v->state);
    return DawValue::num(1);
}

// Stores one option of the edit, held to its range. vdepth, vrate and retune have the same ranges
// here as in vedit_render, so a change to one belongs in both. An unknown name answers 0 and saves
// nothing.
DawReply ve_opt(DawState& st, const DawArgs& a) {
    auto v = vedit_open(st, arg_usize(a, 0), arg_usize(a, 1));
    if (!v) return DawValue::num(0);
    const std::string name = arg_str(a, 2);
    const double value = arg_f64(a, 3);
    VocalEditState& s = v->state;
    if (name == "temp") s.temp = std::min<std::uint64_t>(arg_usize(a, 3), 4);
    else if (name == "troot") s.troot = whole_root(value);
    else if (name == "vdepth") s.vdepth = std::clamp(value, 0.0, 100.0);
    else if (name == "vrate") s.vrate = std::clamp(value, 2.0, 9.0);
    else if (name == "retune") s.retune = std::clamp(value, 1.0, 200.0);
    else return DawValue::num(0);
    vedit_save(st, v->id, s);
    return DawValue::num(1);
}

DawReply ve_split(DawState& st, const DawArgs& a) {
    auto v = vedit_open(st, arg_usize(a, 0), arg_usize(a, 1));
    if (!v) return DawValue::num(0);
    const std::uint64_t i = arg_usize(a, 2);
    const double at = arg_f64(a, 3);
    auto& blobs = v->state.blobs;
    if (i >= blobs.size()) return DawValue::num(0);
    // A copy, because first overwrites the blob in place while the second half still needs the old
    // ends.
    const VocalBlob old = blobs[i];
    // Each half must keep 0.03 s, so a blob shorter than 0.06 s can't be split. The 1e-12 lets a
    // cut exactly on the limit pass despite rounding.
    if (!(at >= old.start + 0.03 - 1e-12 && at <= old.end - 0.03 + 1e-12)) return DawValue::num(0);
    auto got = vedit_source_analysis(st, v->state.src);
    if (auto* err = std::get_if<std::string>(&got)) return DawReply::fail(*err);
    const daw_ve_family_vocal::PitchCurve& curve = std::get<SourceAnalysis>(got).analysis->curve;
    // Carries the cut back into the recording in proportion, since the blob may have been moved or
    // stretched. For a blob at 2..4 taken from 1..2, a cut at 3 gives 1.5.
    const double x = old.src_start + (old.src_end - old.src_start) * (at - old.start) / (old.end - old.start);
    VocalBlob& first = blobs[i];
    first.src_end = x;
    first.end = at;
    // Each half gets a pitch measured over its own part of the curve; shift, drift, gain and level
    // are inherited from the old blob.
    first.pitch = daw_ve_family_vocal::median_sung_pitch(curve, old.src_start, x, old.pitch);
    VocalBlob second = old;
    second.src_start = x;
    second.start = at;
    second.pitch = daw_ve_family_vocal::median_sung_pitch(curve, x, old.src_end, old.pitch);
    // Comes after the last use of first, because insert may reallocate the vector and leave that
    // reference dangling.
    blobs.insert(blobs.begin() + static_cast<std::ptrdiff_t>(i) + 1, second);
    vedit_save(st, v->id, v->state);
    return DawValue::num(1);
}

DawReply ve_merge(DawState& st, const DawArgs& a) {
    auto v = vedit_open(st, arg_usize(a, 0), arg_usize(a, 1));
    if (!v) return DawValue::num(0);
    const std::uint64_t i = arg_usize(a, 2);
    auto& blobs = v->state.blobs;
    // Testing i first matters: for the largest possible index, i + 1 would wrap to 0 and pass the
    // second test.
    if (i >= blobs.size() || i + 1 >= blobs.size()) return DawValue::num(0);
    auto got = vedit_source_analysis(st, v->state.src);
    if (auto* err = std::get_if<std::string>(&got)) return DawReply::fail(*err);
    const daw_ve_family_vocal::PitchCurve& curve = std::get<SourceAnalysis>(got).analysis->curve;
    VocalBlob& A = blobs[i];
    // Copied because the blob is erased below. A stays a valid reference, as erasing a later
    // element doesn't move it.
    const VocalBlob B = blobs[i + 1];
    const double dA = A.end - A.start, dB = B.end - B.start;
    A.src_end = B.src_end;
    A.end = B.end;
    // The longer blob decides the shift, and A's is kept when they are equal.
    if (dA < dB) A.shift = B.shift;
    A.drift = std::max(A.drift, B.drift);
    // Gain is averaged by length: 1 s at gain 1 and 3 s at gain 2 give (6 + 1) / 4 = 1.75. The
    // floor under the divisor covers two blobs of no length.
    A.gain = (B.gain * dB + A.gain * dA) / std::max(dA + dB, 1e-6);
    A.level = std::max(A.level, B.level);
    // Measured after src_end has moved, so the median covers the joined span, including any gap
    // between the two.
    A.pitch = daw_ve_family_vocal::median_sung_pitch(curve, A.src_start, A.src_end, A.pitch);
    blobs.erase(blobs.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    vedit_save(st, v->id, v->state);
    return DawValue::num(1);
}

DawReply ve_reset(DawState& st, const DawArgs& a) {
    auto v = vedit_open(st, arg_usize(a, 0), arg_usize(a, 1));
    if (!v) return DawValue::num(0);
    auto& blobs = v->state.blobs;
    for (std::size_t i : selection(a, 2, blobs.size())) {
        VocalBlob& b = blobs[i];
        // These are the values for which blob_edited answers false. pitch and level stay, being
        // measurements and not edits.
        b.start = b.src_start, b.end = b.src_end, b.shift = 0.0, b.drift = 0.0, b.gain = 1.0;
    }
    daw_ve_family_vocal::normalise_blobs(blobs);
    vedit_save(st, v->id, v->state);
    return DawValue::num(1);
}

// Pulls each selected blob towards the nearest scale note by amount, where 0 leaves the pitch and
// 1 lands on the target. Answers how many blobs changed noticeably.
DawReply ve_correct(DawState& st, const DawArgs& a) {
    auto v = vedit_open(st, arg_usize(a, 0), arg_usize(a, 1));
    if (!v) return DawValue::num(0);
    auto& s = v->state;
    const std::vector<std::size_t> sel = selection(a, 2, s.blobs.size());
    const double amount = std::clamp(arg_f64(a, 3), 0.0, 1.0);
    const double drift = arg_f64(a, 4);
    const std::size_t scale = std::min<std::uint64_t>(arg_usize(a, 5), 8);
    const int root = whole_root(arg_f64(a, 6));
    const daw_ve_family_vocal::ScaleMask mask = daw_ve_family_vocal::vocal_scale_at_root(scale, root);
    // Carries the last target into the next snap, which makes the result depend on the order of
    // the selection.
    std::optional<int> prev;
    std::size_t changed = 0;
    for (std::size_t i : sel) {
        VocalBlob& b = s.blobs[i];
        const double p = b.pitch + b.shift;
        const int target = daw_ve_family_vocal::snap_to_scale_with_hold(p, mask, prev);
        prev = target;
        const double t = tempered(s.temp, s.troot, target);
        // Moves part of the way from the present pitch p, which already includes the shift. A blob
        // at 60.4 with target 60 and amount 0.5 gets a shift of -0.2.
        const double shift = b.shift + (t - p) * amount;
        bool moved = std::fabs(shift - b.shift) > 1e-4;
        // A negative drift argument means leave drift alone, which is why both uses test for it.
        if (drift >= 0.0 && std::fabs(drift - b.drift) > 1e-4) moved = true;
        b.shift = shift;
        if (drift >= 0.0) b.drift = std::min(drift, 1.0);
        if (moved) ++changed;
    }
    // No normalise_blobs here, unlike in the timing edits, because starts and ends haven't
    // changed.
    vedit_save(st, v->id, s);
    return DawValue::num(static_cast<double>(changed));
}

DawReply ve_quantize(DawState& st, const DawArgs& a) {
    auto v = vedit_open(st, arg_usize(a, 0), arg_usize(a, 1));
    if (!v) return DawValue::num(0);
    auto& blobs = v->state.blobs;
    const std::vector<std::size_t> sel = selection(a, 2, blobs.size());
    // The floor of 1/64 beat keeps the division below away from zero and negative grids.
    const double grid = std::max(arg_f64(a, 3), 1.0 / 64);
    const double strength = std::clamp(arg_f64(a, 4), 0.0, 1.0);
    std::size_t moved = 0;
    for (std::size_t i : sel) {
        VocalBlob& b = blobs[i];
        // Rounds on the beat grid, then moves in seconds. With spb 0.5, a start at beat 1.3 on a
        // grid of 0.5 aims for beat 1.5, which is 0.1 s later; strength 0.5 moves it 0.05 s. Both
        // ends move alike, so the length is kept.
        const double q = round_half_away(v->beat_of(b.start) / grid) * grid;
        const double d = (v->time_of(q) - b.start) * strength;
        if (std::fabs(d) > 1e-4) b.start += d, b.end += d, ++moved;
    }
    daw_ve_family_vocal::normalise_blobs(blobs);
    vedit_save(st, v->id, v->state);
    return DawValue::num(static_cast<double>(moved));
}

// The comparisons are negated so that a NaN counts as edited. pitch and level aren't compared,
// since a difference in a measurement isn't an edit.
bool blob_edited(const VocalBlob& b) {
    return !(std::fabs(b.shift) < 1e-4) || !(b.drift < 1e-4) || !(std::fabs(b.gain - 1.0) < 1e-4) ||
           !(std::fabs(b.start - b.src_start) < 1e-5) || !(std::fabs(b.end - b.src_end) < 1e-5);
}

// The number of blobs rendered (0: nothing to render), or the error text.
std::variant<std::size_t, std::string> vedit_render(DawState& st, std::uint64_t ti, std::uint64_t ci,
                                                    const std::string& id, VocalEditState& s) {
    auto got = vedit_source_analysis(st, s.src);
    if (auto* err = std::get_if<std::string>(&got)) return *err;
    const SourceAnalysis& sa = std::get<SourceAnalysis>(got);
    const bool any = std::any_of(s.blobs.begin(), s.blobs.end(), blob_edited);
    // With no edited blob and no vibrato there is nothing to render: the clip gets the source
    // recording back, the stored render path is cleared and the answer is 0. No file is written
    // and rev stays as it is.
    if (!any && !(s.vdepth > 0.0)) {
        s.out.clear();
        s.bypass = false;
        vedit_set_clip_audio(st, ti, ci, sa.source);
        return std::size_t{0};
    }
    // Render files are named by the id: only the all-digit ids new edits get.
    if (!daw_ve_family_vocal::safe_take_id("ved:" + id, "ved:")) return std::string("the vocal edit has an unusable id");
    daw_ve_family_vocal::VocalRenderParams prm;
    // Clamped again because the state comes from the project and needn't have passed through
    // ve_opt.
    prm.vibrato_cents = std::clamp(s.vdepth, 0.0, 100.0);
    prm.vibrato_hz = std::clamp(s.vrate, 2.0, 9.0);
    prm.smooth_ms = std::clamp(s.retune, 1.0, 200.0);
    auto audio = daw_ve_family_vocal::render_vocal_edit(sa.source->samples(), static_cast<float>(sa.source->rate()),
                                          sa.analysis->curve, s.blobs, prm);
    if (!audio) return std::string("the edited notes reach too far past the recording");
    const std::string folder = vocal_output_folder(st, "cache/vox");
    std::error_code ec;
    // A folder that already exists is no error here; ec is set only if it can't be made.
    std::filesystem::create_directories(folder, ec);
    if (ec) return ec.message();
    // Raised before the path is built, so each render gets a new file name and doesn't overwrite
    // the one the clip may be playing.
    ++s.rev;
    auto file_of = [&](std::uint64_t rev) {
        return (std::filesystem::path(folder) / ("vocal_edit_" + id + "_" + std::to_string(rev) + ".wav")).string();
    };
    const std::string path = file_of(s.rev);
    // The suffix is stripped before it is added, so a source name that already carries it doesn't
    // collect a second one.
    const std::string name = strip_suffixes(sa.source->name(), " (edited)") + " (edited)";
    auto written = write_tuned_audio(st, path, name, std::move(*audio), sa.source->rate());
    if (auto* err = std::get_if<std::string>(&written)) return *err;
    // Keeps the latest eight renders: writing revision 9 drops revision 1, both from the cache and
    // from disk. A failed removal is ignored, since the new render is already written.
    if (s.rev > 8) {
        const std::string old = file_of(s.rev - 8);
        st.audio_cache.erase(old);
        std::filesystem::remove(old, ec);
    }
    // Set only once the file is written, so a failed render leaves the previous path in s. The
    // caller still has to save s.
    s.out = path;
    s.bypass = false;
    vedit_set_clip_audio(st, ti, ci, std::get<daw::AudioSourcePtr>(written));
    return s.blobs.size();
}

DawReply ve_render(DawState& st, const DawArgs& a) {
    const std::uint64_t ti = arg_usize(a, 0), ci = arg_usize(a, 1);
    auto v = vedit_open(st, ti, ci);
    if (!v) return daw_fail_list("analyse the vocal first");
    // The steady clock can't jump when the system time is set, so the reported milliseconds can't
    // be negative.
    const auto began = std::chrono::steady_clock::now();
    auto done = vedit_render(st, ti, ci, v->id, v->state);
    if (auto* err = std::get_if<std::string>(&done)) return daw_fail_list("could not render (" + *err + ")");
    const std::size_t n = std::get<std::size_t>(done);
    // Reached only on success; a failed render returns above and leaves the stored state
    // unchanged.
    vedit_save(st, v->id, v->state);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
    st.status = "Vocal editor: rendered " + std::to_string(n) + " notes in " + std::to_string(ms) + " ms";
    return daw_number_list({1.0, static_cast<double>(n), static_cast<double>(ms)});
}

DawReply ve_compare(DawState& st, const DawArgs& a) {
    const std::uint64_t ti = arg_usize(a, 0), ci = arg_usize(a, 1);
    auto v = vedit_open(st, ti, ci);
    if (!v) return DawValue::num(0);
    VocalEditState& s = v->state;
    // An argument above 0.5 plays the source recording and marks the edit as bypassed; otherwise
    // the clip plays the render. Blobs and options stay the same either way.
    if (arg_f64(a, 2) > 0.5) {
        auto got = vedit_source_analysis(st, s.src);
        if (auto* err = std::get_if<std::string>(&got)) return DawReply::fail(*err);
        vedit_set_clip_audio(st, ti, ci, std::get<SourceAnalysis>(got).source);
        s.bypass = true;
    } else {
        s.bypass = false;
        // The last render is reused if it can still be loaded, without taking in edits made since.
        // Failing that, vedit_render makes a new one, or puts the source back if nothing is
        // edited.
        bool played = false;
        if (!s.out.empty()) {
            auto got = audio_source_cached(st, s.out);
            if (auto* src = std::get_if<daw::AudioSourcePtr>(&got)) {
                vedit_set_clip_audio(st, ti, ci, *src);
                played = true;
            }
        }
        if (!played) (void)vedit_render(st, ti, ci, v->id, s);
    }
    vedit_save(st, v->id, s);
    return DawValue::num(1);
}

// Lists the tracks that could guide this clip, as flat triples of track index, name and 1 for
// audio or 0 for notes. The index is what ve_align takes as its third argument.
DawReply ve_guides(DawState& st, const DawArgs& a) {
    auto g = st.lock();
    const auto& tracks = st.engine().project.tracks;
    const std::uint64_t ti = arg_usize(a, 0), ci = arg_usize(a, 1);
    if (ti >= tracks.size() || ci >= tracks[ti].clips.size()) return DawValue::items({});
    const double s = tracks[ti].clips[ci].start, e = s + tracks[ti].clips[ci].len;
    std::vector<DawValue> out;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const daw::Track& t = tracks[i];
        // The clip's own track and drum tracks are left out.
        if (i == ti || t.instrument_kind == "drums") continue;
        bool guide = false;
        if (!t.is_audio) {
            // One overlapping note is enough. Notes that only touch the clip's edge don't count:
            // for a clip over beats 4..8, a note over 2..4 fails because 4 < 4 is false.
            for (const daw::Clip& c : t.clips)
                for (const auto& n : daw::clip_theory_notes(c))
                    if (n.start < e && s < n.start + n.length) guide = true;
        } else {
            // An audio track counts only if an overlapping clip has a vocal edit, because ve_align
            // gets its notes from that edit's blobs.
            for (const daw::Clip& c : t.clips)
                if (c.start < e && s < c.start + c.len && c.tag.substr(0, 4) == "ved:") guide = true;
        }
        if (!guide) continue;
        out.push_back(DawValue::num(static_cast<double>(i)));
        out.push_back(DawValue::str(t.name));
        out.push_back(DawValue::num(t.is_audio ? 1 : 0));
    }
    return DawValue::items(std::move(out));
}

// Times are in project beats, unlike blob times, which are seconds. pitch is fractional because a
// guide can be another vocal.
struct GuideNote {
    double start, end, pitch;
};

// Fits blobs to the notes of another track in timing, pitch or both. Answers the number of matched
// blobs, or -1 if there is no edit, no such track or no guide note near the clip.
DawReply ve_align(DawState& st, const DawArgs& a) {
    auto v = vedit_open(st, arg_usize(a, 0), arg_usize(a, 1));
    if (!v) return DawValue::num(-1);
    const std::uint64_t gi = arg_usize(a, 2);
    const bool pitch_on = arg_f64(a, 3) > 0.5, timing_on = arg_f64(a, 4) > 0.5;
    const double strength = std::clamp(arg_f64(a, 5), 0.0, 1.0);
    std::vector<GuideNote> guides;
    {
        auto g = st.lock();
        const daw::Project& p = st.engine().project;
        if (gi >= p.tracks.size()) return DawValue::num(-1);
        const daw::Track& t = p.tracks[gi];
        if (!t.is_audio) {
            // Guides are copied out under the lock, so the matching below needs neither the lock
            // nor the tracks.
            for (const daw_ve_family_vocal::NoteSpan& n : daw_ve_family_vocal::track_note_spans(t.clips))
                guides.push_back({n.start, n.end, static_cast<double>(n.key)});
        } else {
            for (const daw::Clip& c : t.clips) {
                if (c.tag.substr(0, 4) != "ved:" || !c.is_audio()) continue;
                const auto state = daw_ve_family_vocal::ved_state_load(p, c.tag.substr(4));
                if (!state) continue;
                // Each guide clip has its own offset and tempo, so its blobs are turned into beats
                // with that clip's window and not with this edit's.
                const daw_ve_family_vocal::VeditWindow other{c.audio->offset_s, audio_clip_spb(c, p.tempo_bpm), c.start, c.len};
                std::vector<std::tuple<double, double, double>> spans;
                daw_ve_family_vocal::vedit_note_spans(state->blobs, other, spans);
                for (const auto& [sb, eb, pitch] : spans) guides.push_back({sb, eb, pitch});
            }
        }
    }
    // Keeps guides that reach within one beat of the clip: for a clip over 8..12, those ending
    // after 7 and starting before 13.
    std::erase_if(guides, [&](const GuideNote& gn) {
        return !(gn.end > v->clip_start - 1 && gn.start < v->clip_start + v->clip_len + 1);
    });
    if (guides.empty()) return DawValue::num(-1);
    auto& blobs = v->state.blobs;
    std::vector<daw_ve_family_vocal::NoteSpan> spans;
    // The key is left at 0 and the pitch is read from guides later. Matches are indices, so spans
    // must keep the same order as guides.
    for (const GuideNote& gn : guides) spans.push_back({gn.start, gn.end, 0});
    std::vector<long long> match;
    // -1 marks a blob without a guide; such blobs are skipped below and keep their time and pitch.
    for (const auto& m : daw_ve_family_vocal::vedit_guide_matches(blobs, v->window(), spans))
        match.push_back(m ? static_cast<long long>(*m) : -1);
    std::size_t count = 0;
    const auto& s = v->state;
    std::size_t i = 0;
    while (i < blobs.size()) {
        if (match[i] < 0) {
            ++i;
            continue;
        }
        // Neighbouring blobs matched to the same guide are treated as one group i..k, so a note
        // sung in several pieces is stretched as a whole.
        std::size_t k = i;
        while (k + 1 < blobs.size() && match[k + 1] == match[i]) ++k;
        const GuideNote& gn = guides[static_cast<std::size_t>(match[i])];
        if (timing_on) {
            // Saved before the loop, which overwrites the very start and end they are read from.
            const double gs = blobs[i].start, ge = blobs[k].end;
            // The group's edges go part of the way to the guide's: from 1.0 towards 1.2 at
            // strength 0.5 gives 1.1.
            const double ts = (v->time_of(gn.start) - gs) * strength + gs;
            const double te = (v->time_of(gn.end) - ge) * strength + ge;
            // Timing is left alone if the group has no length to divide by, or would shrink to
            // 0.03 s or less.
            if (ge > gs && te > ts + 0.03)
                for (std::size_t j = i; j <= k; ++j) {
                    // Keeps each edge at its relative place in the group. When 1.0..2.0 becomes
                    // 1.1..2.3, an edge at 1.5 lands at 1.1 + 0.5 * 1.2 = 1.7.
                    blobs[j].start = ts + (blobs[j].start - gs) / (ge - gs) * (te - ts);
                    blobs[j].end = ts + (blobs[j].end - gs) / (ge - gs) * (te - ts);
                }
        }
        if (pitch_on)
            for (std::size_t j = i; j <= k; ++j) {
                const double cur = blobs[j].pitch + blobs[j].shift;
                // Picks the guide's note in the octave nearest to the singer: at 50 with a guide
                // of 64, -14 / 12 rounds to -1, so the target is 52.
                double target = round_half_away((cur - gn.pitch) / 12.0) * 12.0 + gn.pitch;
                // Guides on a whole key get this edit's temperament. A fractional pitch, as from
                // another vocal, is followed as it is.
                if (std::fabs(gn.pitch - std::trunc(gn.pitch)) < 1e-6) target = tempered(s.temp, s.troot, daw_ve_family_vocal::round_pitch(target));
                blobs[j].shift += (target - cur) * strength;
            }
        count += k - i + 1;
        i = k + 1;
    }
    daw_ve_family_vocal::normalise_blobs(blobs);
    vedit_save(st, v->id, v->state);
    return DawValue::num(static_cast<double>(count));
}

DawReply ve_to_midi(DawState& st, const DawArgs& a) {
    const std::uint64_t ti = arg_usize(a, 0), ci = arg_usize(a, 1);
    auto v = vedit_open(st, ti, ci);
    if (!v) return DawValue::num(-1);
    // Converted from the edited blobs, so moves and shifts are included even if they were never
    // rendered.
    std::vector<daw::Note> notes = daw_ve_family_vocal::vedit_notes_to_clip_notes(v->state.blobs, v->window());
    if (notes.empty()) {
        st.status = "Vocal editor: no notes inside the clip";
        return DawValue::num(-1);
    }
    float rate = 48000.0f;
    {
        auto g = st.lock();
        rate = st.sample_rate();
    }
    std::size_t index = 0;
    // Counted now, because the notes are moved into the clip below.
    const std::size_t count = notes.size();
    {
        auto g = st.lock();
        daw::Project& p = st.engine().project;
        // Checked before anything is added, so a full project stays unchanged.
        if (p.tracks.size() >= daw::kMaxProjectTracks) {
            st.status = "Vocal editor: no room for another track";
            return DawValue::num(-1);
        }
        // The size before the push is the new track's index, which is the answer.
        index = p.tracks.size();
        std::string track_name, clip_name;
        // The lock was released since vedit_open, so the track or clip may be gone; its name is
        // then left out.
        if (ti < p.tracks.size()) {
            track_name = p.tracks[ti].name;
            if (ci < p.tracks[ti].clips.size()) clip_name = p.tracks[ti].clips[ci].name;
        }
        daw::Track t = daw::track_new(track_name + " notes", false, palette_colour(index), daw::make_instrument("synth", rate));
        t.instrument_kind = "synth";
        // Takes the vocal clip's start and length, so the notes line up with the singing.
        daw::Clip c = daw::clip_new(clip_name + " notes", v->clip_start, v->clip_len);
        c.notes = std::move(notes);
        t.clips.push_back(std::move(c));
        p.tracks.push_back(std::move(t));
    }
    st.edited();
    st.status = "Vocal editor: " + std::to_string(count) + " notes written to a new MIDI track";
    return DawValue::num(static_cast<double>(index));
}

}  // namespace

std::span<const std::string_view> ve_command_names() { return kDawVeFamilyNames; }

DawReply ve_builtins(DawState& st, std::string_view name, const DawArgs& args) {
    using Fn = DawReply (*)(DawState&, const DawArgs&);
    // Each handler has the same signature, so a new command needs one row here and its name in
    // kDawVeFamilyNames.
    static constexpr std::pair<std::string_view, Fn> kTable[] = {
        {"daw_ve_analyze", ve_analyze}, {"daw_ve_info", ve_info},       {"daw_ve_blobs", ve_blobs},
        {"daw_ve_curve", ve_curve},     {"daw_ve_set", ve_set},         {"daw_ve_opt", ve_opt},
        {"daw_ve_split", ve_split},     {"daw_ve_merge", ve_merge},     {"daw_ve_reset", ve_reset},
        {"daw_ve_correct", ve_correct}, {"daw_ve_quantize", ve_quantize}, {"daw_ve_render", ve_render},
        {"daw_ve_compare", ve_compare}, {"daw_ve_guides", ve_guides},   {"daw_ve_align", ve_align},
        {"daw_ve_to_midi", ve_to_midi},
    };
    for (const auto& [n, fn] : kTable)
        if (n == name) return fn(st, args);
    return daw_unknown(name);
}

}  // namespace tovu::runtime
