// The texts and timings the vocal-chop tools take from a project: the stored
// section list, the section filter, the edit words, and sung syllables with
// any timing (NaN, infinities, far past the audio) cut over a short vocal.
// Sections stay well formed and sorted; every chop lies inside the audio and
// the words and phrases cover the chops in order.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "daw/chops/chop_arrange.h"
#include "daw/chops/chop_finish.h"
#include "daw/chops/chop_sections.h"
#include "daw/chops/chop_slicing.h"
#include "daw/inst/nova_steps.h"
#include "fuzz_input.h"

using namespace tovu::daw;
using namespace tovu::daw::chops;

namespace {

// Reads project texts and syllable timings from the input, cuts a generated vocal by them, and
// arranges the resulting chops into a section. The input is consumed in a fixed order: section
// list, filter, one byte per section, edit words, audio length, syllables, options. The chop set
// from the syllables and the one from the audio alone must pass the same structural checks. The
// arrangement takes no further input; its settings derive from values already read.
void check_set(const ChopSet& set, std::size_t frames) {
    std::size_t next = 0;
    for (std::size_t w = 0; w < set.words.size(); ++w) {
        // Word ranges are half-open and must tile the chops: {0,2} and {2,5} cover five chops,
        // while {0,2} and {3,5} fail because chop 2 has no word.
        FUZZ_CHECK(set.words[w].first == next && set.words[w].second > next);
        next = set.words[w].second;
        for (std::size_t c = set.words[w].first; c < set.words[w].second; ++c) FUZZ_CHECK(set.chops[c].word == w);
    }
    FUZZ_CHECK(next == set.chops.size());
    FUZZ_CHECK(set.word_texts.size() == set.words.size());
    // Phrases tile the same chops on their own, so the count starts again.
    next = 0;
    for (const ChopPhrase& p : set.phrases) {
        FUZZ_CHECK(p.first == next && p.end > p.first);
        next = p.end;
    }
    FUZZ_CHECK(next == set.chops.size());
    // A hook phrase exists exactly when there is at least one chop.
    FUZZ_CHECK(set.chops.empty() == !set.hook_phrase.has_value());
    for (const Chop& c : set.chops) {
        FUZZ_CHECK(c.start_frame < c.end_frame && c.end_frame <= frames);
        FUZZ_CHECK(c.score >= 0 && c.score <= 1.5f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tovu::fuzz::FuzzInput in(data, size);
    const std::vector<BeatSection> sections = parse_sections_text(in.piece('\n'));
    for (std::size_t i = 0; i < sections.size(); ++i) {
        FUZZ_CHECK(std::isfinite(sections[i].start) && std::isfinite(sections[i].end));
        FUZZ_CHECK(sections[i].start < sections[i].end);
        if (i > 0) FUZZ_CHECK(sections[i - 1].start <= sections[i].start);
        (void)section_energy_level(sections[i].name);
        FUZZ_CHECK(section_energy_of_name(sections[i].name) <= 3);
    }
    const std::string_view filter = in.piece('\n');
    for (const BeatSection& s : sections) (void)section_matches_filter(s.name, filter, in.byte() / 255.0);
    const EditSelection edits = parse_selection_text(in.piece('\n'));
    // Strictly rising, so the items are sorted and hold no duplicates.
    for (std::size_t i = 1; i < edits.items.size(); ++i) FUZZ_CHECK(edits.items[i - 1] < edits.items[i]);
    for (std::uint8_t k : edits.items) FUZZ_CHECK(k <= 18);

    // A short vocal: a tone with gaps, 8 kHz.
    constexpr std::uint32_t rate = 8000;
    // Gives 200 to 2720 frames, 25 to 340 ms at this rate.
    const std::size_t frames = 200 + 40 * (in.byte() % 64);
    std::vector<float> audio(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
        // Tone and silence alternate every 400 frames, or 50 ms; both channels get the same value.
        const float v = (i / 400) % 2 ? 0.0f : 0.5f * std::sin(static_cast<float>(i) * 0.17f);
        audio[2 * i] = audio[2 * i + 1] = v;
    }
    std::vector<ChopSyllable> syllables;
    while (!in.empty() && syllables.size() < 24) {
        ChopSyllable s;
        // An odd byte takes a raw double, which may be NaN or infinite; an even one gives a start
        // from 0 to just under 16 beats.
        s.start_beat = in.byte() % 2 ? in.f64() : in.byte() / 16.0;
        s.len_beats = in.byte() / 32.0;
        // Half a second per beat matches the tempo of 120 passed below. One byte value in four
        // replaces the derived time with a raw double, so seconds and beats may disagree.
        s.start_s = in.byte() % 4 == 0 ? in.f64() : s.start_beat * 0.5;
        s.end_s = in.byte() % 4 == 0 ? in.f64() : s.start_s + s.len_beats * 0.5;
        s.key = in.byte();
        s.text = std::string(in.piece('|'));
        syllables.push_back(std::move(s));
    }
    const SyllableCutOptions opt{static_cast<double>(in.byte() % 20), in.byte() % 2 == 0};
    ChopSet set = build_syllable_chops(audio, rate, syllables, 120, opt, {{0.0, 4.0}});
    check_set(set, frames);
    const std::vector<float> extended = chop_slice_positions(set, audio);
    // Reversed chops are bounded by the extended audio, not by frames. The samples are interleaved
    // stereo, hence the division by 2.
    for (const ReversedChop& r : set.reversed) FUZZ_CHECK(r.start_frame < r.end_frame && r.end_frame <= extended.size() / 2);
    (void)chop_slice_map(set, static_cast<std::uint32_t>(frames));
    (void)best_sustained_chop(set);
    (void)hook_phrase_text(set);
    check_set(build_vocal_chops(audio, rate, 120, 0, {}), frames);

    // The set arranged into a section of any class, length and settings.
    ChopSectionRequest req;
    // Only a pointer is stored, so set must outlive the request.
    req.set = &set;
    static constexpr const char* kNames[] = {"Chorus", "Build", "Bridge", "Verse", "Drop", "Pre-Chorus"};
    // An amount of 1.5 gives index 3, "Verse".
    req.section_name = kNames[static_cast<std::size_t>(edits.amount * 2) % 6];
    // The half keeps the length above zero: 200 frames give 200 % 67 = 66, so 66.5.
    req.length = static_cast<double>(frames % 67) + 0.5;
    req.level = static_cast<double>(frames % 11) / 10.0;
    req.riser_length = static_cast<double>(frames % 9);
    req.settings.style = std::string(filter);
    req.settings.riser_mode = static_cast<std::uint8_t>(frames % 3);
    req.settings.tuning.mode = static_cast<std::uint8_t>(sections.size() % 3);
    req.lead_in = frames % 2 == 0;
    // The cast wraps, 2720 becoming 160, so the root is not confined to 0 to 11.
    req.key_root = static_cast<std::uint8_t>(frames);
    const ChopArrangement part = arrange_vocal_chops(req);
    for (const Note& n : part.notes) {
        // The small negative margin allows for rounding at the section's start; the upper end is
        // exclusive.
        FUZZ_CHECK(n.start >= -1e-6 && n.start < req.length);
        FUZZ_CHECK(n.key <= 127 && !n.lyric.empty() && n.lyric.front() == '@');
    }
    return 0;
}
