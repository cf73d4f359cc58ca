// The lists workstation commands hand back and the short text lines that
// commands, saved states and reports are made of. The value-building steps
// are templates over the answer's value type (a workstation value with
// `num` and `str` builders, or a JSON value with `string`), so this library
// stays below the interpreter. Single-precision numbers as answer numbers
// are the interpreter side's `runtime::numbers_of_f32`.
//
// Numbers print in the shortest form that reads back exactly, in fixed
// notation, unless a step gives a precision.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "music/song_records.h"
#include "music/step_copies.h"
#include "seqhelp/list_map.h"
#include "seqhelp/section_lines.h"

namespace tovu::seqhelp {

// A string value holding a copy of each text; `text_of` picks the text of a
// record (the identity for lists of texts).
template <class Value, class T, class TextOf>
std::vector<Value> texts_to_daw_strings(std::span<const T> items, TextOf text_of) {
    return map_each<Value>(items, [&](const T& t) { return Value::str(std::string(text_of(t))); });
}
template <class Value, class T>
std::vector<Value> texts_to_daw_strings(std::span<const T> texts) {
    return texts_to_daw_strings<Value>(texts, [](const T& t) -> std::string_view { return t; });
}

// A copy of each genre row's name, in table order.
template <class Value, class Row>
std::vector<Value> song_genre_names(std::span<const Row> rows) {
    return texts_to_daw_strings<Value>(rows, [](const Row& r) -> std::string_view { return r.name; });
}

// Each named parameter's value from the instrument's `get_param`, -1 when it
// has none or there is no instrument.
template <class Value, class Instrument>
std::vector<Value> instrument_param_values(std::span<const std::string> names, const Instrument* instrument) {
    std::vector<Value> out;
    out.reserve(names.size());
    for (const std::string& n : names) {
        double v = -1.0;
        if (instrument)
            if (const auto got = instrument->get_param(n)) v = static_cast<double>(*got);
        out.push_back(Value::num(v));
    }
    return out;
}

template <class Value>
std::vector<Value> number_pairs_to_daw_numbers(std::span<const std::pair<double, double>> pairs) {
    std::vector<Value> out;
    out.reserve(pairs.size() * 2);
    for (const auto& p : pairs) {
        out.push_back(Value::num(p.first));
        out.push_back(Value::num(p.second));
    }
    return out;
}

// round(x * 1000) / 1000, halves away from zero on the product as it is.
inline double round_to_thousandths(double x) { return std::round(x * 1000.0) / 1000.0; }

template <class Value>
std::vector<Value> rounded_daw_numbers(std::span<const double> values) {
    return map_each<Value>(values, [](double v) { return Value::num(round_to_thousandths(v)); });
}

// Each f32 widened to f64 as it is (0.1f stays 0.100000001490116...).
template <class Value>
std::vector<Value> f32_to_daw_numbers(std::span<const float> values) {
    return map_each<Value>(values, [](float v) { return Value::num(static_cast<double>(v)); });
}

// JSON string values of each record's leading text.
template <class JsonValue, class T, class TextOf>
std::vector<JsonValue> texts_to_json_strings(std::span<const T> items, TextOf text_of) {
    return map_each<JsonValue>(items, [&](const T& t) { return JsonValue::string(std::string(text_of(t))); });
}

// A medley span is a named span in beats; its line "start:end:name" is the
// section lines' own.
using MedleySpan = music::TimedSpan;
inline std::vector<std::string> medley_span_lines(std::span<const MedleySpan> spans) {
    return span_label_lines(spans);
}

// The nine numbers of a vocal-editor note with 5, 5, 5, 5, 4, 4, 3, 4 and 3
// decimals, joined by ",".
using VocalNoteRecord = std::array<double, 9>;
std::vector<std::string> vocal_note_csv_lines(std::span<const VocalNoteRecord> notes);

struct PresetEntryLine {
    std::string_view name;
    std::uint16_t bank = 0;
    std::uint16_t program = 0;
};
// "bbb:ppp  name", bank and program with three digits.
std::string soundfont_preset_line(std::uint16_t bank, std::uint16_t program, std::string_view name);
std::vector<std::string> soundfont_preset_lines(std::span<const PresetEntryLine> presets);

using TextPairView = std::pair<std::string_view, std::string_view>;
// "key=value", no spaces.
std::vector<std::string> key_value_lines(std::span<const TextPairView> pairs);
// "first (second)", always with the brackets.
std::vector<std::string> name_detail_lines(std::span<const TextPairView> pairs);

struct LabelledValue {
    std::string_view name;
    float value = 0;
};
// "\"name\": 0.50"
std::vector<std::string> labelled_value_lines(std::span<const LabelledValue> values);

// "name xN" when the count is above 1, the name alone otherwise.
std::string named_count_line(std::string_view name, std::uint64_t count);
std::vector<std::string> named_count_lines(std::span<const std::pair<std::string_view, std::uint64_t>> counts);
// "count name"
std::vector<std::string> count_name_lines(std::span<const std::pair<std::string_view, std::uint64_t>> counts);

// "first:second", each in its shortest single-precision digits.
std::vector<std::string> number_pair_lines(std::span<const std::pair<float, float>> pairs);
std::vector<std::string> four_decimal_texts(std::span<const float> values);

// The dot "●" once per index of [first, end).
std::vector<std::string> countdown_dots(std::int32_t first, std::int32_t end);

std::vector<std::string> harmony_line_labels(std::span<const music::HarmonyVoice> voices);

// The first word whose phonemes (by `phonemes_of(word, language)`) are not
// empty; nothing when every word gives none.
template <class PhonemesOf>
std::optional<std::string> first_word_phonemes(std::span<const std::string> words, std::uint8_t language,
                                               PhonemesOf phonemes_of) {
    for (const std::string& w : words) {
        std::string p = phonemes_of(w, language);
        if (!p.empty()) return p;
    }
    return std::nullopt;
}

// One table per channel record: `table_of(settings, channel)` for a present
// record, empty otherwise.
template <class Record, class Settings, class TableOf>
auto chip_channel_tables(std::span<const Record> records, const Settings& settings, TableOf table_of) {
    using Table = decltype(table_of(settings, records[0].channel));
    std::vector<Table> out;
    out.reserve(records.size());
    for (const Record& r : records) out.push_back(r.present ? table_of(settings, r.channel) : Table{});
    return out;
}

struct ParamRange {
    std::string_view name;
    float value = 0;
    float lowest = 0;
    float highest = 1;
};
// (name, (value - lowest) / (highest - lowest) kept in 0..1); NaN passes.
std::vector<std::pair<std::string, float>> normalised_param_list(std::span<const ParamRange> params);

}  // namespace tovu::seqhelp
