// Song structure in its two forms, a list of sections (name, energy, bars)
// and a list of named spans in beats, converted one into the other, tested
// against an automation template, labelled with letters and written as
// short text lines. A bar is 4 beats throughout. Paired walks stop at the
// end of the shorter list.
//
// Numbers in the lines are written in the shortest digits that read back as
// the same double, never in exponent form: 16, 0.5, 16.25.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "music/step_copies.h"
#include "music/theory_types.h"

namespace tovu::seqhelp {

using NamedSpan = music::TimedSpan;  // name, start and end in beats
using TextPair = std::pair<std::string, std::string>;

// A number as the section lines write it.
std::string section_number_text(double v);

// Energy 0.5; bars round((end - start) / 4), halves away from zero, within
// 1 .. 2^32 - 1 (a span that is not a number gives 1).
std::vector<music::SongSection> spans_to_song_sections(std::span<const NamedSpan> spans);
std::vector<music::SongSection> spans_to_song_sections_with_energy(std::span<const NamedSpan> spans,
                                                                   std::span<const double> energies);
std::vector<NamedSpan> song_sections_to_spans(std::span<const music::SongSection> sections,
                                              std::span<const double> starts);
// Covered by the template's section words and at least 0.05 beats long.
using music::spans_covered_by_template;

// "A" + label for labels 0 .. 24, "Z" from 25 on. Segments and items are any
// records with an unsigned `label`.
std::string label_letter(std::uint64_t label);
template <class Segment>
std::vector<std::string> segment_label_letters(std::span<const Segment> segments) {
    std::vector<std::string> out;
    out.reserve(segments.size());
    for (const Segment& s : segments) out.push_back(label_letter(s.label));
    return out;
}
template <class Item>
std::vector<std::string> item_label_letters(std::span<const Item> items, std::size_t n) {
    std::vector<std::string> out;
    if (n > items.size()) n = items.size();
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.push_back(label_letter(items[i].label));
    return out;
}

// "start:end:name".
std::vector<std::string> span_label_lines(std::span<const NamedSpan> spans);
// "s:s + 4 bars:name" for each section and its start beat s.
std::vector<std::string> section_span_lines(std::span<const music::SongSection> sections,
                                            std::span<const double> starts);
// Sections found in bars (name, start bar, end bar) as "4 start:4 end:name".
struct BarSection {
    std::string name;
    double start_bar = 0;
    double end_bar = 0;
};
std::vector<std::string> bar_span_label_lines(std::span<const BarSection> sections);
// "name = text".
std::vector<std::string> section_equals_text_lines(std::span<const music::SongSection> sections,
                                                   std::span<const std::string> texts);
// "first = second" for the first n pairs.
std::vector<std::string> key_value_lines(std::span<const TextPair> pairs, std::size_t n);
// "text bars".
std::vector<std::string> text_and_bars_lines(std::span<const std::string> texts,
                                             std::span<const music::SongSection> sections);
// "name (detail)", or the name alone when the detail is empty.
std::vector<std::string> name_with_detail_texts(std::span<const TextPair> pairs);
// "start,length,key,weight", the weight with exactly two decimals.
std::vector<std::string> note_event_text_lines(std::span<const music::TheoryNote> notes);

// "\"#rrggbb\"" per pitch class, the colour given by `colour_of` as 0xRRGGBB
// (the score's pitch-class colours).
template <class ColourOf>
std::vector<std::string> pitch_class_colour_texts(std::span<const std::uint8_t> pitch_classes, ColourOf colour_of);
std::string quoted_hex_colour(std::uint32_t rgb);
template <class ColourOf>
std::vector<std::string> pitch_class_colour_texts(std::span<const std::uint8_t> pitch_classes, ColourOf colour_of) {
    std::vector<std::string> out;
    out.reserve(pitch_classes.size());
    for (std::uint8_t pc : pitch_classes) out.push_back(quoted_hex_colour(colour_of(pc)));
    return out;
}

// One black circle (U+25CF) per number of the run.
std::vector<std::string> count_in_marks(std::span<const double> run);

}  // namespace tovu::seqhelp
