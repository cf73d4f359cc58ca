// The slicer's saved form: its parameters, the slices with the fields that
// differ from their defaults, the pitch plan and the chord timeline, as flat
// (name, number) pairs.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "daw/slicer/slicer_selections.h"
#include "daw/slicer/tovu_slicer.h"
#include "platform/number_cast.h"

namespace tovu::daw {
namespace {

// The position of a name is its SliceField number, used both for writing and for reading, so the
// order here must match that enum.
constexpr std::string_view kFieldNames[kSliceFieldCount] = {
    "start", "end", "gain", "pan", "semis", "cents", "reverse", "trim_s", "trim_e", "fade_in", "fade_out",
    "gate", "loop", "choke"};

// Decimal digits after an optional "+"; nothing for anything else.
std::optional<std::uint64_t> slicer_state_read_index(std::string_view s) {
    // from_chars does not accept a plus sign, so it is removed here. The whole text has to be
    // consumed, so "12a" gives nothing, and neither does a number past 64 bits.
    if (s.starts_with('+')) s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// Classes 0, 4 and 7 become 1 + 16 + 128 = 145. Duplicates merge, and set_span_classes gives them
// back in ascending order.
std::uint32_t class_mask(const SlicerChordSpan& span) {
    std::uint32_t mask = 0;
    for (std::uint8_t c : span.classes) mask |= 1u << (c % 12);
    return mask;
}

// Reads the combined key number: 0 to 11 is a root with quality 0, and from 12 up quality is 1, so
// 14 means root 2 with quality 1. The negated test sends NaN the same way as negative values, to
// quality 2 with the root left alone. The bound of 255 keeps the integer cast defined.
void set_span_key(SlicerChordSpan& span, double v) {
    if (!(v >= 0)) {
        span.quality = 2;
        return;
    }
    const double c = std::trunc(std::min(v, 255.0));
    span.root = static_cast<std::uint8_t>(static_cast<int>(c) % 12);
    span.quality = c >= 12 ? 1 : 0;
}

void set_span_classes(SlicerChordSpan& span, double v) { span.classes = mask_bit_indices(v, 0, 12); }

}  // namespace

OwnedParams TovuSlicer::params_owned() const {
    OwnedParams out;
    for (const ParamView& p : slicer_param_list(kSlicerParams, params_)) out.push_back({std::string(p.name), p.value});
    out.push_back({"tune.ref", static_cast<float>(tune_ref)});
    out.push_back({"slices", static_cast<float>(slices_.size())});
    const SlicerSlice plain{};
    for (std::size_t i = 0; i < slices_.size(); ++i) {
        const std::string prefix = "s" + std::to_string(i) + ".";
        for (int f = 0; f < kSliceFieldCount; ++f) {
            const double v = slice_get_field(slices_[i], f);
            // Start and end are written for each slice, even at their defaults, so every slice
            // leaves a trace and the reader can restore its index. Other fields are left out at
            // their default, which works because set_params begins from a default slice.
            if (f > kFieldEnd && v == slice_get_field(plain, f)) continue;
            out.push_back({prefix + std::string(kFieldNames[f]), static_cast<float>(v)});
        }
    }
    // Slice and cents share one number: slice 3 with 200 cents is 3 * 10000 + 5200 = 35200. The
    // offset of 5000 keeps the lower part positive for downward shifts, and the pair is recovered
    // intact for cents from -5000 to 4999.
    for (std::size_t i = 0; i < plan_.size(); ++i)
        out.push_back({"plan" + std::to_string(i),
                       static_cast<float>(plan_[i].slice) * 10000.0f + static_cast<float>(plan_[i].cents + 5000)});
    for (std::size_t i = 0; i < timeline_.size(); ++i) {
        const SlicerChordSpan& s = timeline_[i];
        const std::string prefix = "tl" + std::to_string(i) + ".";
        out.push_back({prefix + "s", static_cast<float>(s.start)});
        // An open-ended span is stored as -1, which set_params turns back into the largest double.
        out.push_back({prefix + "e", s.end > 1000000000.0 ? -1.0f : static_cast<float>(s.end)});
        out.push_back({prefix + "k", s.quality > 1 ? -1.0f : static_cast<float>(s.root % 12 + (s.quality == 1 ? 12 : 0))});
        out.push_back({prefix + "c", static_cast<float>(class_mask(s))});
    }
    return out;
}

// Slices, plan and timeline are gathered in local lists and applied after the loop, so the order
// of the pairs does not matter between those groups. Unknown names and bad indices are skipped
// without failing the rest.
void TovuSlicer::set_params(std::span<const OwnedParam> pairs) {
    std::vector<std::pair<std::size_t, float>> given;
    std::optional<std::size_t> keep_count;
    std::vector<SlicerSlice> read;
    std::vector<PitchPlanEntry> plan;
    std::vector<SlicerChordSpan> timeline;
    for (const OwnedParam& p : pairs) {
        const std::string_view name = p.name;
        const double v = p.value;
        bool is_param = false;
        for (std::size_t i = 0; i < kSlcParamCount; ++i)
            if (kSlicerParams[i].name == name) {
                // Held back until all pairs are read; when a name occurs twice, the later usable
                // value wins.
                given.emplace_back(i, p.value);
                is_param = true;
                break;
            }
        if (is_param) continue;
        if (name == "slices") {
            // NaN counts as 0 here, since clamp would let it through to the cast.
            keep_count = static_cast<std::size_t>(std::trunc(std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 128.0)));
        } else if (name == "tune.ref") {
            tune_ref = v > 0 ? platform::saturate_u64(std::trunc(v)) : 0;
        } else if (name.starts_with("plan")) {
            // The number after "plan" only has to be valid; entries are stored in the order they
            // arrive.
            if (!slicer_state_read_index(name.substr(4))) continue;
            if (plan.size() >= kSlicerMaxPlan) continue;  // the plan never grows past its bound
            // Undoes the packing of params_owned: 35200 / 10000 is slice 3, and 35200 % 10000 -
            // 5000 is 200 cents.
            const std::int64_t a = platform::saturate_i64(std::trunc(v));
            plan.push_back({static_cast<std::uint64_t>(std::max<std::int64_t>(a / 10000, 0)),
                            static_cast<std::int32_t>(a % 10000 - 5000)});
        } else if (name.starts_with("tl")) {
            const std::size_t dot = name.find('.');
            // Exactly one letter may follow the dot, as in "tl3.k".
            if (dot == std::string_view::npos || dot + 2 != name.size()) continue;
            const auto index = slicer_state_read_index(name.substr(2, dot - 2));
            // Saved timelines count from 0 in steps of one; an index past the
            // bound is outside input and would allocate without limit.
            if (!index || *index >= kMaxChordSpans) continue;
            // Spans may arrive in any order; indices skipped over become default spans until their
            // own pairs fill them.
            if (timeline.size() <= *index) timeline.resize(*index + 1);
            SlicerChordSpan& span = timeline[*index];
            switch (name.back()) {
            case 's': span.start = v; break;
            case 'e': span.end = v < 0 ? std::numeric_limits<double>::max() : v; break;
            case 'k': set_span_key(span, v); break;
            case 'c': set_span_classes(span, v); break;
            default: break;
            }
        } else if (name.starts_with("s")) {
            const std::size_t dot = name.find('.');
            if (dot == std::string_view::npos) continue;
            const auto index = slicer_state_read_index(name.substr(1, dot - 1));
            if (!index || *index >= kSlicerMaxSlices) continue;
            const std::string_view field = name.substr(dot + 1);
            const auto f = std::find(std::begin(kFieldNames), std::end(kFieldNames), field);
            if (f == std::end(kFieldNames)) continue;
            if (read.size() <= *index) read.resize(*index + 1);
            // The limit is the full 32-bit frame range, not the length of the audio, as a file may
            // not be loaded yet; fit_slices_to_audio narrows the slices afterwards.
            slice_set_field(read[*index], static_cast<int>(f - std::begin(kFieldNames)), v,
                            std::numeric_limits<std::uint32_t>::max() + std::uint64_t{1});
        }
    }
    // Written directly instead of through set_param, which could slice the file again after each
    // value.
    for (const auto& [i, value] : given)
        if (param_value_usable(value)) params_[i] = clamp01(value);

    bool replaced = false;
    // The count can shorten the list that was read but never lengthen it. If it is 0, or no slice
    // was read, the current slices stay.
    if (keep_count) {
        const std::size_t n = std::min(*keep_count, read.size());
        if (n > 0) {
            read.resize(n);
            slices_ = std::move(read);
            replaced = true;
        }
    } else if (!read.empty()) {
        slices_ = std::move(read);
        replaced = true;
    }
    if (replaced) {
        // The new slices need their bounds fitted and pitches measured against this audio. Cached
        // shifts are keyed by slice number and would otherwise play the old slices. Without audio,
        // the flag marks the slices as kept until a load clears it.
        if (audio_) {
            fit_slices_to_audio();
            compute_slice_pitches();
            pitch_cache_.clear();
        } else {
            keep_slices_ = true;
        }
    } else if (!keep_count && audio_) {
        reanalyse();
    }
    // Both are replaced even when the pairs held none, which empties them. The rebuild comes last
    // because it prepares shifted copies from the new plan.
    plan_ = std::move(plan);
    timeline_ = std::move(timeline);
    if (audio_) rebuild_stretch();
}

}  // namespace tovu::daw
