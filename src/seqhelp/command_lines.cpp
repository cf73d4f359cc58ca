/*
 * Turns records, pairs and numbers into short texts, one result per input item and in input order.
 * Two private helpers do the floating-point printing: one gives the shortest exact digits, the
 * other a set number of decimals. The list functions mostly reserve their output and then format
 * item by item, some through a single-line function that callers can also use alone. No state is
 * kept between calls.
 */
#include "seqhelp/command_lines.h"

#include <charconv>
#include <cstdio>

#include "music/small_helpers.h"

namespace tovu::seqhelp {

namespace {

// The 64 characters hold any finite float in fixed notation, even the smallest ones with their
// long run of zeros. to_chars writes no terminator, so the end of the text comes from r.ptr.
std::string shortest_f32(float v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

// The largest double has 309 digits before the point, which leaves ample room for the sign, the
// point and the few decimals used here.
std::string fixed_decimals(double v, int decimals) {
    char buf[400];  // room for the largest double in fixed notation
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

}  // namespace

std::vector<std::string> vocal_note_csv_lines(std::span<const VocalNoteRecord> notes) {
    // Entry i belongs to number i of the record, so this table and the length of VocalNoteRecord
    // have to change together.
    static constexpr int kDecimals[9] = {5, 5, 5, 5, 4, 4, 3, 4, 3};
    std::vector<std::string> out;
    out.reserve(notes.size());
    for (const VocalNoteRecord& n : notes) {
        std::string line;
        for (std::size_t i = 0; i < n.size(); ++i) {
            // The comma goes before every number but the first, which leaves none at the end of
            // the line.
            if (i) line += ',';
            line += fixed_decimals(n[i], kDecimals[i]);
        }
        out.push_back(std::move(line));
    }
    return out;
}

std::string soundfont_preset_line(std::uint16_t bank, std::uint16_t program, std::string_view name) {
    char head[32];
    // Three digits is a minimum width: bank 0 and program 5 give "000:005", while a five-digit
    // number prints whole and still fits. The name is appended outside the buffer, so its length
    // has no limit here.
    std::snprintf(head, sizeof head, "%03u:%03u  ", static_cast<unsigned>(bank), static_cast<unsigned>(program));
    std::string out = head;
    out += name;
    return out;
}

std::vector<std::string> soundfont_preset_lines(std::span<const PresetEntryLine> presets) {
    std::vector<std::string> out;
    out.reserve(presets.size());
    for (const PresetEntryLine& p : presets) out.push_back(soundfont_preset_line(p.bank, p.program, p.name));
    return out;
}

std::vector<std::string> key_value_lines(std::span<const TextPairView> pairs) {
    std::vector<std::string> out;
    out.reserve(pairs.size());
    for (const auto& p : pairs) out.push_back(std::string(p.first) + "=" + std::string(p.second));
    return out;
}

std::vector<std::string> name_detail_lines(std::span<const TextPairView> pairs) {
    std::vector<std::string> out;
    out.reserve(pairs.size());
    for (const auto& p : pairs) out.push_back(std::string(p.first) + " (" + std::string(p.second) + ")");
    return out;
}

std::vector<std::string> labelled_value_lines(std::span<const LabelledValue> values) {
    std::vector<std::string> out;
    out.reserve(values.size());
    for (const LabelledValue& v : values)
        out.push_back("\"" + std::string(v.name) + "\": " + fixed_decimals(static_cast<double>(v.value), 2));
    return out;
}

std::string named_count_line(std::string_view name, std::uint64_t count) {
    std::string out(name);
    // Counts 0 and 1 both leave the bare name; 3 adds " x3".
    if (count > 1) out += " x" + std::to_string(count);
    return out;
}

std::vector<std::string> named_count_lines(std::span<const std::pair<std::string_view, std::uint64_t>> counts) {
    std::vector<std::string> out;
    out.reserve(counts.size());
    for (const auto& c : counts) out.push_back(named_count_line(c.first, c.second));
    return out;
}

// Unlike named_count_line, this prints the count even when it is 0 or 1.
std::vector<std::string> count_name_lines(std::span<const std::pair<std::string_view, std::uint64_t>> counts) {
    std::vector<std::string> out;
    out.reserve(counts.size());
    for (const auto& c : counts) out.push_back(std::to_string(c.second) + " " + std::string(c.first));
    return out;
}

std::vector<std::string> number_pair_lines(std::span<const std::pair<float, float>> pairs) {
    std::vector<std::string> out;
    out.reserve(pairs.size());
    // The pair 0.5 and 2 gives "0.5:2", with no padding zeros.
    for (const auto& p : pairs) out.push_back(shortest_f32(p.first) + ":" + shortest_f32(p.second));
    return out;
}

std::vector<std::string> four_decimal_texts(std::span<const float> values) {
    std::vector<std::string> out;
    out.reserve(values.size());
    for (const float v : values) out.push_back(fixed_decimals(static_cast<double>(v), 4));
    return out;
}

std::vector<std::string> countdown_dots(std::int32_t first, std::int32_t end) {
    std::vector<std::string> out;
    // first 1 and end 4 give three dots; an end at or below first gives an empty list.
    for (std::int32_t i = first; i < end; ++i) out.emplace_back("\u25CF");
    return out;
}

std::vector<std::string> harmony_line_labels(std::span<const music::HarmonyVoice> voices) {
    std::vector<std::string> out;
    out.reserve(voices.size());
    for (const music::HarmonyVoice& v : voices) out.push_back(music::harmony_line_label(v));
    return out;
}

std::vector<std::pair<std::string, float>> normalised_param_list(std::span<const ParamRange> params) {
    std::vector<std::pair<std::string, float>> out;
    out.reserve(params.size());
    for (const ParamRange& p : params) {
        // Value 5 in the range 2 to 8 gives 0.5. When both limits are equal, a value above them
        // divides to infinity and ends at 1, one below ends at 0, and one equal to them gives NaN,
        // which fails both comparisons and stays.
        float x = (p.value - p.lowest) / (p.highest - p.lowest);
        if (x < 0.0f) x = 0.0f;
        if (x > 1.0f) x = 1.0f;
        out.emplace_back(std::string(p.name), x);
    }
    return out;
}

}  // namespace tovu::seqhelp
