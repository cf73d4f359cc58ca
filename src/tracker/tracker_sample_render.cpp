// Turning planned sources into sample data: instruments played offline,
// slicer slices baked, audio tracks rendered alone and cut; then one gain
// for every sample of the export and the conversion to 16-bit PCM.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "daw/engine/engine.h"
#include "daw/engine/render.h"
#include "tracker/tracker_plan_detail.h"
#include "daw/project/model.h"
#include "platform/number_cast.h"
#include "seqhelp/timing_key_steps.h"
#include "seqhelp/measurement_gates.h"

namespace tovu::daw::tracker {

std::optional<std::pair<std::size_t, std::size_t>> find_sustain_loop(const std::vector<float>& data,
                                                                     std::size_t held, float rate, int key) {
    if (!(rate >= 100.0f)) return std::nullopt;
    const double r = rate;
    if (data.size() < held || held < static_cast<std::size_t>(0.2 * r)) return std::nullopt;
    const std::size_t w = static_cast<std::size_t>(0.01 * r);
    if (w == 0) return std::nullopt;
    double peak = 0.0;
    for (std::size_t j = 0; (j + 1) * w <= held; ++j) {
        double sum = 0.0;
        for (std::size_t i = j * w; i < (j + 1) * w; ++i) sum += static_cast<double>(data[i]) * data[i];
        peak = std::max(peak, std::sqrt(sum / static_cast<double>(w)));
    }
    const std::size_t tail_from = held * 8 / 10;
    double tail_sum = 0.0;
    for (std::size_t i = tail_from; i < held; ++i) tail_sum += static_cast<double>(data[i]) * data[i];
    const double tail = held > tail_from ? std::sqrt(tail_sum / static_cast<double>(held - tail_from)) : 0.0;
    if (peak <= 0.0001 || tail < 0.25 * peak) return std::nullopt;

    const double f = 440.0 * std::pow(2.0, (key - 69) / 12.0);
    const double k = std::max(r / f, 2.0);
    const std::size_t h = held * 92 / 100, l = held * 45 / 100;
    const double periods = std::max(std::floor(std::min(0.33 * r, static_cast<double>(h - l) * 0.5) / k), 1.0);
    const std::size_t m = static_cast<std::size_t>(std::round(periods * k));

    auto rising = [&](std::size_t i) { return seqhelp::rising_zero_crossing(i, data.size(), data); };
    const std::size_t reach = 2 * static_cast<std::size_t>(std::ceil(k));
    std::optional<std::size_t> end;
    for (std::size_t d = 0; d <= reach && !end; ++d) {
        if (h + d < held && rising(h + d)) end = h + d;
        else if (d > 0 && h > d && rising(h - d)) end = h - d;
    }
    if (!end) return std::nullopt;
    const std::size_t e = *end;
    if (e < m + 2) return std::nullopt;

    const std::size_t c = static_cast<std::size_t>(std::ceil(0.6 * k));
    const std::size_t u = std::clamp<std::size_t>(static_cast<std::size_t>(std::round(k)), 8, 512);
    const std::size_t lo = e > m + c ? e - m - c : 0;
    const std::size_t hi = std::min(e - 2, e - m + c);
    std::optional<std::size_t> best;
    float best_score = -std::numeric_limits<float>::max();
    for (std::size_t s = lo; s <= hi; ++s) {
        if (!rising(s)) continue;
        float score = -3.4028235e38f;
        if (s >= u) {
            double ab = 0.0, aa = 0.0, bb = 0.0;
            for (std::size_t j = 0; j < u; ++j) {
                const double a = data[s - u + j], b = data[e - u + j];
                ab += a * b;
                aa += a * a;
                bb += b * b;
            }
            score = static_cast<float>(ab / std::max(std::sqrt(aa) * std::sqrt(bb), 1e-9));
        }
        if (!best || score > best_score) {
            best = s;
            best_score = score;
        }
    }
    if (!best || !(*best + 2 < e)) return std::nullopt;
    return std::pair{*best, e};
}

namespace detail {

namespace {

std::size_t frame_at(double seconds, float rate) {
    return static_cast<std::size_t>(platform::saturate_u64(seconds * static_cast<double>(rate)));
}

double median_seconds(const Project& p, const std::vector<NoteEvent>& events) {
    if (events.empty()) return 0.5;
    std::vector<double> d;
    d.reserve(events.size());
    seqhelp::span_seconds(events, [&p](double a, double b) { return tempo_map_seconds(p, a, b); }, d);
    std::sort(d.begin(), d.end());
    return std::clamp(d[d.size() / 2], 0.4, 2.5);
}

BakedSound play_instrument(const Project& p, Instrument& inst, const ExportTrack& t, std::uint8_t key, float rate) {
    BakedSound out;
    out.rate = rate;
    const double held_s = t.kind == ExportKind::Drums ? 0.25 : median_seconds(p, t.events);
    const std::size_t held_frames = static_cast<std::size_t>(held_s * static_cast<double>(rate));
    inst.set_tempo(p.tempo_bpm);
    inst.all_notes_off();
    std::vector<float> block(512);
    for (int i = 0; i < 16; ++i) {
        std::fill(block.begin(), block.end(), 0.0f);
        inst.render(block);
    }
    std::vector<float> stereo;
    auto render_block = [&] {
        std::fill(block.begin(), block.end(), 0.0f);
        inst.render(block);
        stereo.insert(stereo.end(), block.begin(), block.end());
    };
    inst.note_on(key, 1.0f);
    while (stereo.size() / 2 < held_frames) render_block();
    inst.note_off(key);
    const std::size_t n = stereo.size() / 2;
    const std::size_t cap = n + static_cast<std::size_t>(4.0 * rate);
    const std::size_t quiet_after = n + static_cast<std::size_t>(0.05 * rate);
    while (stereo.size() / 2 < cap) {
        render_block();
        if (stereo.size() / 2 > quiet_after) {
            const std::size_t span = std::min<std::size_t>(stereo.size(), 2048);
            double sum = 0.0;
            for (std::size_t i = stereo.size() - span; i < stereo.size(); ++i)
                sum += static_cast<double>(stereo[i]) * stereo[i];
            if (std::sqrt(sum / static_cast<double>(span)) < 0.0002) break;
        }
    }
    inst.all_notes_off();
    out.data.resize(stereo.size() / 2);
    for (std::size_t i = 0; i < out.data.size(); ++i)
        out.data[i] = (stereo[2 * i] + stereo[2 * i + 1]) / 2.0f * t.level;
    std::size_t len = out.data.size();
    const std::size_t floor_len = std::min(len, n);
    while (len > floor_len && std::fabs(out.data[len - 1]) <= 0.0001f) --len;
    out.data.resize(len);
    out.held = n;
    if (t.kind == ExportKind::Pitched) out.loop = find_sustain_loop(out.data, n, rate, key);
    return out;
}

BakedSound bake_slice(Instrument& inst, const ExportTrack& t, const SliceRef& ref) {
    BakedSound out;
    const double numbers[2] = {static_cast<double>(ref.slice), static_cast<double>(ref.cents)};
    const std::vector<double> a = inst.command("bake", numbers, "");
    if (a.size() <= 3) return out;
    out.rate = static_cast<float>(a[0]);
    if (a[1] >= 0)
        out.loop = std::pair{static_cast<std::size_t>(platform::saturate_u64(a[1])),
                             static_cast<std::size_t>(platform::saturate_u64(a[2]))};
    out.data.reserve(a.size() - 3);
    for (std::size_t i = 3; i < a.size(); ++i) out.data.push_back(static_cast<float>(a[i]) * t.level);
    out.held = out.data.size();
    return out;
}

const std::vector<float>& track_render(TrackerExportEngine& ex, std::size_t track) {
    if (auto it = ex.track_render_cache.find(track); it != ex.track_render_cache.end()) return it->second;
    Project& p = ex.engine.project;
    std::vector<std::pair<bool, bool>> flags;
    for (const Track& t : p.tracks) flags.push_back({t.muted, t.solo});
    for (std::size_t i = 0; i < p.tracks.size(); ++i) {
        p.tracks[i].muted = i != track;
        p.tracks[i].solo = false;
    }
    p.master_effects.clear();
    p.master_auto.clear();
    p.master_level = 1.0f;
    double end = 0.0;
    for (const Clip& c : p.tracks[track].clips) end = std::max(end, c.start + c.len);
    std::vector<float> stereo;
    try {
        stereo = render_offline(ex.engine, 0.0, end, 0.5);
    } catch (const std::bad_alloc&) {
        stereo.clear();
    }
    for (std::size_t i = 0; i < p.tracks.size(); ++i) std::tie(p.tracks[i].muted, p.tracks[i].solo) = flags[i];
    std::vector<float> mono(stereo.size() / 2);
    for (std::size_t i = 0; i < mono.size(); ++i) mono[i] = (stereo[2 * i] + stereo[2 * i + 1]) / 2.0f;
    return ex.track_render_cache[track] = std::move(mono);
}

double rms(const float* d, std::size_t n) {
    if (n == 0) return 0.0;
    double s = 0.0;
    for (std::size_t i = 0; i < n; ++i) s += static_cast<double>(d[i]) * d[i];
    return std::sqrt(s / static_cast<double>(n));
}

void add_pitch_sample(TrackerExportEngine& ex, ExportTrack& t, std::uint8_t key, TrackerFormat f,
                      std::vector<TrackerSample>& samples, std::vector<std::vector<float>>& data) {
    Project& p = ex.engine.project;
    Track& track = p.tracks[t.track_index];
    const auto cache_key = std::pair{t.track_index, key};
    auto it = ex.bake_cache.find(cache_key);
    if (it == ex.bake_cache.end()) {
        BakedSound s;
        auto slice = t.kind == ExportKind::Slicer ? t.slicer.key_map.find(key) : t.slicer.key_map.end();
        if (track.instrument && slice != t.slicer.key_map.end())
            s = bake_slice(*track.instrument, t, slice->second);
        else if (track.instrument)
            s = play_instrument(p, *track.instrument, t, key, ex.engine.sample_rate);
        it = ex.bake_cache.emplace(cache_key, std::move(s)).first;
    }
    const BakedSound& s = it->second;
    if (s.data.empty()) return;
    const double out_rate = ex.engine.sample_rate;
    if (s.data.size() > s.held)
        t.release_tail = std::max(t.release_tail, static_cast<double>(s.data.size() - s.held) / out_rate);
    TrackerSample smp;
    std::vector<float> kept = s.data;
    if (s.loop && s.loop->first < s.loop->second && s.loop->second <= s.data.size()) {
        t.looped = true;
        if (f == TrackerFormat::Mod || f == TrackerFormat::S3m || f == TrackerFormat::Xm) kept.resize(s.loop->second);
        smp.loop_mode = 1;
        smp.loop_start = static_cast<std::uint32_t>(std::min<std::size_t>(s.loop->first, UINT32_MAX));
        smp.loop_end = static_cast<std::uint32_t>(std::min<std::size_t>(s.loop->second, UINT32_MAX));
        smp.sustain = s.loop->second < kept.size();
    }
    auto slice = t.kind == ExportKind::Slicer ? t.slicer.key_map.find(key) : t.slicer.key_map.end();
    if (slice != t.slicer.key_map.end()) {
        smp.name = t.name + " slice " + std::to_string(slice->second.slice + 1);
        if (slice->second.cents != 0)
            smp.name += std::string(" ") + (slice->second.cents > 0 ? "+" : "") + std::to_string(slice->second.cents) + "c";
    } else {
        smp.name = t.name + " " + tracker_key_name(key);
    }
    smp.root = key;
    smp.rate = s.rate;
    t.samples.push_back({samples.size(), key});
    samples.push_back(std::move(smp));
    data.push_back(std::move(kept));
}

void add_segment_sample(TrackerExportEngine& ex, ExportTrack& t, const SampleSource& src,
                        std::vector<TrackerSample>& samples, std::vector<std::vector<float>>& data) {
    const Project& p = ex.engine.project;
    const std::vector<float>& buffer = track_render(ex, t.track_index);
    const float rate = ex.engine.sample_rate;
    const std::size_t a = frame_at(tempo_map_seconds(p, 0.0, src.start), rate);
    const std::size_t b = frame_at(tempo_map_seconds(p, 0.0, src.end), rate);
    if (a >= buffer.size()) return;
    const std::size_t e = std::min(b, buffer.size());
    if (e <= a) return;
    const float* d = buffer.data() + a;
    const std::size_t n = e - a;
    if (rms(d, n) < 0.0001) return;
    std::size_t distinct = 0;
    std::optional<std::size_t> reuse;
    std::vector<std::size_t> seen;
    for (const SegmentUse& u : t.uses) {
        if (std::find(seen.begin(), seen.end(), u.sample) != seen.end()) continue;
        seen.push_back(u.sample);
        ++distinct;
        const std::vector<float>& other = data[u.sample];
        if (!reuse && other.size() == n) {
            bool same = true;
            for (std::size_t i = 0; i < n && same; ++i) same = std::fabs(other[i] - d[i]) < 0.002f;
            if (same) reuse = u.sample;
        }
    }
    if (reuse) {
        t.uses.push_back({src.start, src.end, *reuse});
        return;
    }
    char num[8];
    std::snprintf(num, sizeof num, "%02zu", std::min<std::size_t>(distinct + 1, 9999999));
    char bpm[32];
    std::snprintf(bpm, sizeof bpm, "%.0f", daw::tempo_at(p, src.start));
    TrackerSample smp;
    smp.name = t.name + " " + bpm + "bpm " + num;
    smp.rate = rate;
    smp.root = 60;
    t.uses.push_back({src.start, src.end, samples.size()});
    samples.push_back(std::move(smp));
    data.emplace_back(d, d + n);
}

}  // namespace

void render_samples(TrackerExportEngine& ex, std::vector<ExportTrack>& tracks,
                    const std::vector<std::vector<SampleSource>>& plans, TrackerFormat f,
                    std::vector<TrackerSample>& samples, std::vector<std::vector<float>>& data) {
    for (std::size_t ti = 0; ti < tracks.size() && ti < plans.size(); ++ti) {
        ExportTrack& t = tracks[ti];
        for (const SampleSource& src : plans[ti]) {
            if (src.segment)
                add_segment_sample(ex, t, src, samples, data);
            else
                add_pitch_sample(ex, t, src.key, f, samples, data);
        }
    }
}

void normalise_samples(std::vector<TrackerSample>& samples, const std::vector<std::vector<float>>& data) {
    float peak = 0.0f;
    for (const auto& d : data)
        for (float v : d) peak = std::max(peak, std::fabs(v));
    const double gain = peak > 0.000001f ? 0.98 / peak : 1.0;
    for (std::size_t i = 0; i < samples.size() && i < data.size(); ++i) {
        std::vector<std::int16_t>& pcm = samples[i].pcm;
        pcm.resize(data[i].size());
        for (std::size_t j = 0; j < pcm.size(); ++j) {
            const double v = std::round(static_cast<double>(data[i][j]) * gain * 32767.0);
            pcm[j] = static_cast<std::int16_t>(std::isnan(v) ? 0.0 : std::clamp(v, -32768.0, 32767.0));
        }
    }
}

}  // namespace detail
}  // namespace tovu::daw::tracker
