// The music library's readers of typed or model-written text: key names,
// Roman-numeral symbols and progressions, rhythm texts, spec pairs, number
// lists, genre and instrument words, and the reply string reader; then the
// note analyses on notes built from the bytes. Properties: readers stay in
// their ranges, analyses keep one answer per note.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "music/chord_read.h"
#include "music/compose_steps.h"
#include "music/devices.h"
#include "music/genre_tables.h"
#include "music/key_regions.h"
#include "music/keys.h"
#include "music/note_class.h"
#include "music/roman.h"
#include "music/small_helpers.h"

using namespace tovu::music;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto k = parse_key_name(text)) FUZZ_CHECK(k->mode < 2 && k->tonic < 12);
    for (std::uint8_t mode = 0; mode < 2; ++mode)
        for (const RomanChord& c : parse_roman_chords(text, mode, 5)) FUZZ_CHECK(c.root < 12 && c.quality < 14);
    FUZZ_CHECK(parse_rhythm_text(text).size() <= std::max<std::size_t>(64, size));
    (void)parse_key_value_list(text);
    (void)numbers_from_list_text(text);
    (void)split_chord_tokens(text);
    (void)split_request_words(text);
    (void)find_genre_style(text);
    (void)find_genre_preset(text);
    FUZZ_CHECK(role_of_instrument_name(text) <= 5);
    std::u32string chars;
    for (unsigned char b : text) chars.push_back(b);
    std::size_t pos = 0;
    (void)read_json_string(chars, pos);
    FUZZ_CHECK(pos <= chars.size());

    tovu::fuzz::FuzzInput in(data, size);
    std::vector<TheoryNote> notes;
    while (!in.empty() && notes.size() < 64) {
        TheoryNote n;
        n.start = static_cast<double>(in.byte()) / 4.0;
        n.length = static_cast<double>(in.byte()) / 8.0;
        n.weight = static_cast<double>(in.byte()) / 255.0;
        n.key = static_cast<std::uint8_t>(in.byte() % 128);
        notes.push_back(n);
    }
    const auto chords = read_chord_spans(notes, 80, 2, 0);
    const auto regions = span_harmony_analysis(notes, 80, 4);
    FUZZ_CHECK(classify_notes(notes, regions, chords).size() == notes.size());
    const NoteFixReport rep = fix_notes(notes, 0, regions, chords, 31, NoteFixOptions{});
    FUZZ_CHECK(rep.notes.size() == notes.size());
    for (const TheoryNote& n : rep.notes) FUZZ_CHECK(n.key < 128);
    (void)find_musical_devices(notes, chords, regions);
    return 0;
}
