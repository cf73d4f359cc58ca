/*
 * Analyses a vocal recording, turns its detected notes into editable blobs, stores an edit in
 * project metadata and renders the edited blobs to audio. analyse_vocal supplies the pitch curve
 * and loudness that blobs_from_vocal_notes and render_vocal_edit work from. Blobs carry two time
 * spans: the source span says where the sound comes from, the output span where it lands.
 * Rendering maps output time back to source time, builds a pitch ratio per control frame, hands
 * these to psola_render and applies the gains last.
 */
#include "daw/vocal/vocal_edit.h"

#include "daw/vocal/vocal_clip_lists.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>

#include "daw/vocal/vox_take.h"

namespace tovu::daw::vocal {

namespace {

// Converting a NaN, negative or too large double to an unsigned integer is undefined, so the first
// two become 0 and the last is capped.
std::size_t frame_index(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 1e18) return static_cast<std::size_t>(1e18);
    return static_cast<std::size_t>(v);
}

// stable_sort needs a consistent ordering, which a plain < does not give once a NaN is among the
// starts.
bool vocal_edit_total_less(double a, double b) {
    // A total order: NaNs after every number.
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

}  // namespace

VocalAnalysis analyse_vocal(std::span<const float> stereo, float sample_rate) {
    VocalAnalysis a;
    // An odd trailing sample is cut off so that the downmix sees whole left and right pairs.
    const std::vector<float> mono = downmix_to_mono(stereo.subspan(0, stereo.size() & ~std::size_t{1}));
    a.curve = track_vocal_pitch(mono, sample_rate);
    // One pitch frame in samples, at least 1 because the next line divides by it.
    const std::size_t hop = std::max<std::size_t>(1, frame_index(static_cast<double>(sample_rate) * a.curve.frame_period));
    // Windows are two hops long and overlap by half. With 1000 samples and a hop of 240 there are
    // 5 values, the last over samples 960 to 999. When the length is a multiple of the hop, the
    // last window is empty and reads 0.
    const std::size_t M = mono.size(), frames = M / hop + 1, win = 2 * hop;
    a.rms.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const std::size_t from = i * hop, to = std::min(M, from + win);
        double sq = 0.0;
        for (std::size_t k = from; k < to; ++k) sq += static_cast<double>(mono[k]) * mono[k];
        a.rms[i] = to > from ? static_cast<float>(std::sqrt(sq / static_cast<double>(to - from))) : 0.0f;
    }
    // The small floor keeps the loudness reference above zero for a silent recording.
    a.peak_rms = 1e-6f;
    for (float r : a.rms)
        if (r > a.peak_rms) a.peak_rms = r;
    return a;
}

std::vector<VocalBlob> blobs_from_vocal_notes(std::span<const VocalNote> notes, const VocalAnalysis& a) {
    const double T = a.curve.frame_period > 0.0 ? a.curve.frame_period : 0.005;
    return vedit_notes_from_detected(notes, LoudnessEnvelope{a.rms, T, a.peak_rms});
}

// One forward pass, in which each blob is checked against the already corrected one before it.
// This relies on the sort by start.
void normalise_blobs(std::vector<VocalBlob>& blobs) {
    std::stable_sort(blobs.begin(), blobs.end(), [](const VocalBlob& a, const VocalBlob& b) { return vocal_edit_total_less(a.start, b.start); });
    for (std::size_t i = 0; i < blobs.size(); ++i) {
        VocalBlob& b = blobs[i];
        b.start = std::max(b.start, 0.0);
        if (i > 0) {
            VocalBlob& prev = blobs[i - 1];
            if (prev.end > b.start) {
                // Enough room remains for the earlier blob, so it is cut where this one begins.
                if (b.start >= prev.start + 0.03) {
                    prev.end = b.start;
                } else {
                    // The starts are too close, so the earlier blob gets the minimum length and
                    // this one moves behind it, keeping its length. Blobs 1.00 to 1.50 and 1.01 to
                    // 1.40 become 1.00 to 1.03 and 1.03 to 1.42.
                    prev.end = prev.start + 0.03;
                    const double old_on = b.start, old_off = b.end;
                    b.start = prev.start + 0.03;
                    const double moved = std::max(old_off, b.start + std::max(old_off - old_on, 0.03));
                    if (!std::isnan(moved)) b.end = moved;
                }
            }
        }
        // Lengthening may run into the next blob, which the next turn of the loop resolves.
        if (b.end < b.start + 0.03) b.end = b.start + 0.03;
    }
}

double median_sung_pitch(const PitchCurve& curve, double a, double b, double fallback) {
    const double T = curve.frame_period > 0.0 ? curve.frame_period : 0.005;
    // Both ends are rounded down and the last is excluded: with 0.005 s frames, 0.102 to 0.128 s
    // covers frames 20 to 24.
    const std::size_t from = frame_index(std::floor(a / T));
    const std::size_t to = std::min(curve.hz.size(), frame_index(std::floor(b / T)));
    std::vector<double> m;
    for (std::size_t k = from; k < to; ++k)
        if (curve.hz[k] > 0.0f) m.push_back(hz_to_midi(curve.hz[k]));
    if (m.size() < 3) return fallback;
    std::sort(m.begin(), m.end());
    // For an even count this is the upper of the two middle values.
    return m[m.size() / 2];
}

std::string new_edit_id() {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // The number starts again from 0 about every 27.8 hours, so ids do not sort by age. A clock
    // set before 1970 gives 0.
    return std::to_string(ms > 0 ? ms % 100000000 : 0);
}

namespace {

std::string vocal_edit_fixed(double v, int decimals) {
    if (!std::isfinite(v)) v = 0.0;
    // The largest double has 309 digits before the point, so sign, point and the few decimals used
    // here still fit.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return std::string(buf, r.ptr);
}

// The first piece of that name whose value reads as a number; unreadable
// values are passed over.
double ved_setting(std::string_view settings, std::string_view name, double fallback) {
    std::size_t from = 0;
    // <= also visits an empty last piece. A missing separator makes the piece run to the end of
    // the text.
    while (from <= settings.size()) {
        const std::size_t cut = std::min(settings.find(';', from), settings.size());
        const std::string_view piece = settings.substr(from, cut - from);
        const std::size_t eq = piece.find('=');
        if (eq != std::string_view::npos && piece.substr(0, eq) == name) {
            const std::string_view value = piece.substr(eq + 1);
            // A value with a space at either edge counts as unreadable, and the search goes on to
            // later pieces of the same name.
            if (!value.empty() && value.front() != ' ' && value.back() != ' ')
                if (auto v = parse_number(value)) return *v;
        }
        from = cut + 1;
    }
    return fallback;
}

// Guards the conversion as frame_index does, but with a limit just under 2^64.
std::uint64_t unsigned_of(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 1.8e19) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(v);
}

}  // namespace

void ved_state_save(Project& p, std::string_view id, const VocalEditState& s) {
    const std::string key = "ved." + std::string(id);
    std::string settings = "vdepth=" + number_text(s.vdepth) + ";vrate=" + number_text(s.vrate) +
                           ";retune=" + number_text(s.retune) + ";temp=" + std::to_string(s.temp) +
                           ";troot=" + std::to_string(s.troot) + ";bypass=" + (s.bypass ? "1" : "0") +
                           ";rev=" + std::to_string(s.rev);
    meta_set(p, key, std::move(settings));
    meta_set(p, key + ".src", s.src);
    meta_set(p, key + ".out", s.out);
    std::string blobs;
    for (const VocalBlob& b : s.blobs) {
        if (!blobs.empty()) blobs += '|';
        // The fields are stored by position, so this order must match the one ved_state_load
        // reads. Times keep five decimals, which is 10 microseconds.
        blobs += vocal_edit_fixed(b.src_start, 5) + "," + vocal_edit_fixed(b.src_end, 5) + "," + vocal_edit_fixed(b.start, 5) + "," + vocal_edit_fixed(b.end, 5) +
                 "," + vocal_edit_fixed(b.pitch, 4) + "," + vocal_edit_fixed(b.shift, 4) + "," + vocal_edit_fixed(b.drift, 3) + "," + vocal_edit_fixed(b.gain, 4) +
                 "," + vocal_edit_fixed(b.level, 3);
    }
    meta_set(p, key + ".blobs", std::move(blobs));
}

std::optional<VocalEditState> ved_state_load(const Project& p, std::string_view id) {
    const std::string key = "ved." + std::string(id);
    const auto settings = meta_get(p, key);
    // The settings entry alone decides whether an edit exists; the other entries fall back to
    // empty when absent.
    if (!settings) return std::nullopt;
    VocalEditState s;
    s.src = meta_get(p, key + ".src").value_or("");
    const std::string blobs = meta_get(p, key + ".blobs").value_or("");
    std::size_t from = 0;
    while (from < blobs.size()) {
        const std::size_t cut = std::min(blobs.find('|', from), blobs.size());
        const std::string_view piece(blobs.data() + from, cut - from);
        std::vector<double> v;
        std::size_t f = 0;
        while (f <= piece.size()) {
            const std::size_t c = std::min(piece.find(',', f), piece.size());
            const std::string_view part = piece.substr(f, c - f);
            if (!part.empty() && part.front() != ' ' && part.back() != ' ')
                if (auto num = parse_number(part)) v.push_back(*num);
            f = c + 1;
        }
        // Unreadable parts were skipped above, so a blob with one bad field among nine has eight
        // numbers and is dropped whole. Numbers after the ninth are ignored.
        if (v.size() >= 9) s.blobs.push_back({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]});
        from = cut + 1;
    }
    s.vdepth = ved_setting(*settings, "vdepth", 0.0);
    s.vrate = ved_setting(*settings, "vrate", 5.5);
    s.retune = ved_setting(*settings, "retune", 12.0);
    s.temp = unsigned_of(ved_setting(*settings, "temp", 0.0));
    const double troot = ved_setting(*settings, "troot", 0.0);
    // Clamping comes before the conversion because an out-of-range value would be undefined. NaN
    // passes through clamp, hence the separate test.
    s.troot = std::isnan(troot) ? 0 : static_cast<std::int32_t>(std::clamp(std::trunc(troot), -2147483648.0, 2147483647.0));
    s.bypass = ved_setting(*settings, "bypass", 0.0) > 0.5;
    s.out = meta_get(p, key + ".out").value_or("");
    s.rev = unsigned_of(ved_setting(*settings, "rev", 0.0));
    return s;
}

std::vector<TimeSegment> blob_segments(std::span<const VocalBlob> blobs) {
    std::vector<TimeSegment> out;
    out.reserve(blobs.size());
    for (const VocalBlob& b : blobs) out.push_back({b.src_start, b.src_end, b.start, b.end});
    return out;
}

std::optional<std::vector<float>> render_vocal_edit(std::span<const float> stereo, float sample_rate,
                                                    const PitchCurve& curve, std::span<const VocalBlob> given,
                                                    const VocalRenderParams& prm) {
    const std::vector<float> mono = downmix_to_mono(stereo);
    const double r = sample_rate;
    const double M = static_cast<double>(mono.size());
    // Blobs with an empty source or output span are removed before the time map is built from the
    // rest.
    std::vector<VocalBlob> blobs = valid_warp_segments(given);
    std::stable_sort(blobs.begin(), blobs.end(), [](const VocalBlob& a, const VocalBlob& b) { return vocal_edit_total_less(a.start, b.start); });
    const std::vector<TimeSegment> segs = blob_segments(blobs);
    const std::vector<TimeAnchor> map = time_anchors_from_blobs(segs);
    const double src_len = r > 0.0 ? M / r : 0.0;
    const double out_len = std::max(output_time_of_source(segs, src_len), 0.05);
    // A crafted or runaway edit must not ask for hours of audio.
    if (!std::isfinite(out_len) || out_len > src_len + kMaxRenderOverhang_s) return std::nullopt;
    // out_len tells only where the source's end lands, so each blob's own end is tested as well.
    for (const VocalBlob& b : blobs)
        if (!(b.end <= src_len + kMaxRenderOverhang_s)) return std::nullopt;
    const std::size_t n = frame_index(std::floor(out_len * r));
    const double T = curve.frame_period > 0.0 ? curve.frame_period : 0.005;
    const std::size_t V = frame_index(std::floor(static_cast<double>(n) / r / T));
    // Two extra frames carry the control values past the last output sample: 1.002 s at 0.005 s
    // per frame gives V = 200 and 202 frames, the last at 1.005 s.
    const std::size_t frames = V + 2;
    std::vector<double> target(frames, 0.0);
    std::vector<char> active(frames, 0);
    // Moves forward only, which works because blobs are sorted and t grows. Where the 10 ms
    // margins of two neighbours meet, the earlier blob keeps the frame.
    std::size_t cur = 0;
    for (std::size_t k = 0; k < frames; ++k) {
        const double t = static_cast<double>(k) * T;
        while (cur < blobs.size() && t > blobs[cur].end + 0.01) ++cur;
        if (cur >= blobs.size()) break;
        const VocalBlob& b = blobs[cur];
        if (t < b.start - 0.01) continue;
        // The pitch curve is in source time, so the output time is mapped back before the lookup.
        const double tau = map_out_to_src(map, t);
        const double fi = std::round(tau / T);
        if (!(fi >= 0.0) || fi >= static_cast<double>(curve.hz.size())) continue;
        const double f = curve.hz[static_cast<std::size_t>(fi)];
        if (!(f > 0.0)) continue;
        const double F = 440.0 * std::pow(2.0, (b.pitch - 69.0) / 12.0);
        // Drift pulls the sung pitch towards the blob's pitch, then shift is added. Sung 30 cents
        // sharp with drift 0.5 and shift 2, the result is -15 + 200 = 185 cents.
        double cents = 1200.0 * std::log2(F / f) * std::clamp(b.drift, 0.0, 1.0) + b.shift * 100.0;
        if (prm.vibrato_cents > 0.0 && b.end - b.start >= 0.3) {
            // Vibrato waits for 30 % of the blob, at most 0.15 s, then grows over 0.25 s and fades
            // in the last 0.1 s. In a 1 s blob it starts at 0.15 s and is full from 0.40 s to 0.90
            // s.
            const double d = std::min(0.3 * (b.end - b.start), 0.15);
            const double u = t - b.start - d;
            const double fin = std::clamp(4.0 * u, 0.0, 1.0), fout = std::clamp((b.end - t) / 0.1, 0.0, 1.0);
            cents += std::sin(std::max(u, 0.0) * 2.0 * std::numbers::pi * prm.vibrato_hz) * prm.vibrato_cents * fin * fout;
        }
        if (!std::isfinite(cents)) continue;
        target[k] = cents;
        active[k] = 1;
    }
    // One-pole smoothing: 5 ms frames and smooth_ms 12 give alpha of about 0.66, so each frame
    // closes about 34 % of the remaining gap. The 1 ms floor avoids dividing by zero.
    const double alpha = std::exp(-T / std::max(prm.smooth_ms / 1000.0, 0.001));
    std::vector<float> ratios(frames);
    double c = 0.0;
    for (std::size_t k = 0; k < frames; ++k) {
        // The first active frame after a gap jumps straight to its target, so no glide leaks in
        // from the phrase before. Inactive frames hold the last value, which is 0 cents before the
        // first active one.
        if (active[k]) c = (k > 0 && active[k - 1]) ? c + (target[k] - c) * (1.0 - alpha) : target[k];
        ratios[k] = static_cast<float>(std::pow(2.0, c / 1200.0));
    }
    std::vector<float> out = psola_render(stereo, mono, sample_rate, curve, map, ratios, n);
    for (const VocalBlob& b : blobs) {
        // Gains within 0.001 of 1 are left alone, and the negated test skips a NaN gain too.
        if (!(std::fabs(b.gain - 1.0) >= 0.001)) continue;
        const std::size_t from = frame_index(std::floor(std::max((b.start - 0.01) * r, 0.0)));
        // The cap at n keeps the stereo writes below inside the frames requested from
        // psola_render.
        const std::size_t to = std::min(n, frame_index(std::floor((b.end + 0.01) * r)));
        for (std::size_t j = from; j < to; ++j) {
            const double s = static_cast<double>(j) / r;
            const double fin = std::clamp((s - (b.start - 0.01)) / 0.01, 0.0, 1.0);
            const double fout = std::clamp(((b.end + 0.01) - s) / 0.01, 0.0, 1.0);
            // The factor goes from 1 to the gain over the 10 ms before the blob and back over the
            // 10 ms after it, which avoids clicks. With gain 2, it is 1.5 at 5 ms before the
            // start. A negative gain acts as 0.
            const double factor = std::min(fin, fout) * (std::max(b.gain, 0.0) - 1.0) + 1.0;
            out[2 * j] = static_cast<float>(out[2 * j] * factor);
            out[2 * j + 1] = static_cast<float>(out[2 * j + 1] * factor);
        }
    }
    return out;
}

}  // namespace tovu::daw::vocal
