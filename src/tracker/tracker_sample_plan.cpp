// Which sounds of an export track become samples under the current budget,
// and the re-keying that gives every distinct slice sound of a slicer its
// own key.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "tracker/tracker_plan_detail.h"
#include "daw/inst/instrument.h"
#include "platform/number_cast.h"

namespace tovu::daw::tracker {

std::vector<std::uint8_t> choose_sampled_pitches(const std::vector<std::uint8_t>& keys, std::uint8_t step) {
    if (keys.empty()) return {};
    const int lo = keys.front(), hi = keys.back();
    if (step <= 47 && step > 0 && hi - lo >= step) {
        std::vector<std::uint8_t> out;
        for (int c = lo; c <= hi; c += step) out.push_back(static_cast<std::uint8_t>(std::clamp(c + step / 2, 0, 119)));
        return out;
    }
    return {keys[keys.size() / 2]};
}

namespace detail {

namespace {
// Far above what any format holds (2,048 samples at most): past it the
// fitting loop cannot succeed anyway, and a clip of a billion beats must
// not plan hundreds of millions of segments.
constexpr std::size_t kMaxSegmentsPerTrack = 65536;
}  // namespace

std::vector<std::uint8_t> kept_kit_keys(const ExportTrack& t, std::optional<std::uint32_t> limit) {
    std::map<std::uint8_t, std::size_t> counts;
    for (const NoteEvent& e : t.events) ++counts[e.key];
    std::vector<std::pair<std::uint8_t, std::size_t>> order(counts.begin(), counts.end());
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    if (limit) order.resize(std::min<std::size_t>(order.size(), std::max<std::uint32_t>(*limit, 1)));
    std::vector<std::uint8_t> keys;
    for (const auto& [k, n] : order) keys.push_back(k);
    std::sort(keys.begin(), keys.end());
    return keys;
}

std::vector<SampleSource> plan_track_samples(const ExportTrack& t, std::size_t index, const Budget& b) {
    std::vector<SampleSource> out;
    if (b.left_out.count(index)) return out;
    auto pitch = [&](std::uint8_t k) {
        SampleSource s;
        s.key = k;
        s.track = index;
        out.push_back(s);
    };
    switch (t.kind) {
        case ExportKind::Pitched: {
            std::set<std::uint8_t> keys;
            for (const NoteEvent& e : t.events) keys.insert(e.key);
            for (std::uint8_t k : choose_sampled_pitches({keys.begin(), keys.end()}, b.step)) pitch(k);
            break;
        }
        case ExportKind::Drums:
        case ExportKind::Slicer:
            for (std::uint8_t k : kept_kit_keys(t, b.kit_limit)) pitch(k);
            break;
        case ExportKind::Audio:
            for (const auto& [start0, end] : t.audio_regions) {
                // A segment length below a millionth of a beat could not
                // advance; the budget never goes below half a beat.
                const double seg = std::max(b.segment, 1e-3);
                for (double s = start0; s < end - 0.000001; s += seg) {
                    SampleSource src;
                    src.segment = true;
                    src.start = s;
                    src.end = std::min(s + seg, end);
                    src.track = index;
                    out.push_back(src);
                    if (out.size() >= kMaxSegmentsPerTrack) return out;
                }
            }
            break;
    }
    return out;
}

void rekey_slicer_track(ExportTrack& t, Instrument& inst) {
    std::vector<double> numbers;
    numbers.reserve(t.events.size() * 2);
    for (const NoteEvent& e : t.events) {
        numbers.push_back(e.start);
        numbers.push_back(e.key);
    }
    const std::vector<double> answer = inst.command("tracker", numbers, "");
    std::int32_t root = 48;
    for (const ParamView& pv : inst.params())
        if (pv.name == "root") {
            root = platform::saturate_i32(std::round(static_cast<double>(pv.value) * 127.0));
            break;
        }
    const std::vector<double> count_answer = inst.command("count", {}, "");
    const std::int64_t count = count_answer.empty() ? 0 : platform::saturate_i32(count_answer[0]);

    std::vector<NoteEvent> kept;
    SlicerNotes notes;
    std::vector<std::pair<std::uint64_t, std::int32_t>> variants;
    const std::size_t n = std::min(answer.size() / 5, t.events.size());
    for (std::size_t i = 0; i < n; ++i) {
        const double* a = &answer[i * 5];
        if (a[0] < 0) continue;
        const std::uint64_t slice = platform::saturate_u64(a[0]);
        const std::int32_t cents = platform::saturate_i32(a[1]);
        std::int64_t key = 0;
        if (cents == 0) {
            key = static_cast<std::int64_t>(root) + static_cast<std::int64_t>(std::min<std::uint64_t>(slice, 1u << 30));
        } else {
            const std::pair<std::uint64_t, std::int32_t> v{slice, cents};
            auto it = std::find(variants.begin(), variants.end(), v);
            if (it == variants.end()) it = variants.insert(variants.end(), v);
            key = static_cast<std::int64_t>(root) + count + (it - variants.begin());
        }
        if (key < 0 || key > 119) continue;
        const auto k = static_cast<std::uint8_t>(key);
        notes.key_map[k] = {slice, cents};
        notes.gates.push_back(a[2] > 0.5 ? 1 : 0);
        const double g = std::isnan(a[4]) ? 0.0 : std::clamp(a[4], 0.0, 255.0);
        notes.chokes.push_back(static_cast<std::uint8_t>(g));
        NoteEvent ev = t.events[i];
        ev.key = k;
        kept.push_back(ev);
    }
    t.events = std::move(kept);
    t.slicer = std::move(notes);
}

void lost_slices_report(const std::vector<ExportTrack>& tracks, const Budget& b, std::vector<std::string>& report) {
    if (!b.kit_limit) return;
    for (const ExportTrack& t : tracks) {
        if (t.kind != ExportKind::Slicer) continue;
        const std::vector<std::uint8_t> kept = kept_kit_keys(t, b.kit_limit);
        std::set<std::uint8_t> used;
        for (const NoteEvent& e : t.events) used.insert(e.key);
        std::vector<std::string> labels;
        for (std::uint8_t k : used) {
            if (std::binary_search(kept.begin(), kept.end(), k)) continue;
            auto it = t.slicer.key_map.find(k);
            if (it == t.slicer.key_map.end()) continue;
            std::string label = "slice " + std::to_string(it->second.slice + 1);
            if (it->second.cents != 0)
                label += std::string(" ") + (it->second.cents > 0 ? "+" : "") + std::to_string(it->second.cents) + "c";
            if (labels.empty() || labels.back() != label) labels.push_back(std::move(label));
        }
        if (labels.empty()) continue;
        std::string joined;
        for (std::size_t i = 0; i < labels.size(); ++i) joined += (i ? ", " : "") + labels[i];
        report.push_back("\"" + t.name + "\": no room for " + joined +
                         " (they play the slice's own sample, or the nearest)");
    }
}

}  // namespace detail
}  // namespace tovu::daw::tracker
