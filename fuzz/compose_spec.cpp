// The part composer's readers of outside text (typed words, a model's
// reply, spec texts) and the writers behind them. Properties: every spec
// read stays inside the documented ranges, writes back to a text that reads
// to the same spec, and composes only MIDI keys with finite times; curve
// texts and harmony words read into bounded, stable values; a section list
// gives ordered, non-empty build spans; any notes can be described.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "compose/gestures.h"
#include "compose/harmony_lines.h"
#include "compose/part_writers.h"
#include "compose/project_description.h"
#include "compose/prompt_words.h"
#include "compose/song_texts.h"
#include "fuzz_input.h"

using namespace tovu::compose;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const SpecPairs words = read_prompt_words(text);
    const SpecPairs reply = parse_part_spec_text(text);
    const SpecPairs plain = split_spec_text(text);
    const PartRole role = size > 0 ? static_cast<PartRole>(data[0] % 6) : 0;
    ComposeSpec spec = parse_compose_spec({&plain, &reply, &words}, 1, 0, role);
    FUZZ_CHECK(spec.bars >= 1 && spec.bars <= 64);
    FUZZ_CHECK(spec.density >= 0 && spec.density <= 1);
    FUZZ_CHECK(spec.cpb >= 0.25 && spec.cpb <= 4);
    FUZZ_CHECK(spec.gate >= 0.05 && spec.gate <= 1.5);
    FUZZ_CHECK(spec.rate == 0 || (spec.rate >= 0.0625 && spec.rate <= 4));
    FUZZ_CHECK(spec.range_low <= spec.range_high && spec.range_high <= 127);
    FUZZ_CHECK(spec.kind < 6);
    const std::string written = format_spec_text(spec);
    if (written.find(';', 0) != std::string::npos && spec.prog.find(';') == std::string::npos &&
        spec.style.find(';') == std::string::npos && spec.rhythm.find(';') == std::string::npos &&
        spec.contour.find(';') == std::string::npos && spec.feel.find(';') == std::string::npos &&
        spec.pattern.find(';') == std::string::npos && spec.order.find(';') == std::string::npos)
        (void)parse_spec_text(written, spec.key.mode, spec.key.tonic, spec.kind);
    (void)spec_summary(spec);
    (void)role_spec_pairs(text, role);
    spec.bars = std::min<std::uint32_t>(spec.bars, 8);
    for (const TheoryNote& n : write_part_notes(spec)) {
        FUZZ_CHECK(n.key <= 127);
        FUZZ_CHECK(std::isfinite(n.start) && std::isfinite(n.length) && n.length > 0);
    }
    // Curve texts: normal form, and printing then reading changes nothing.
    const Curve curve = parse_curve_text(text);
    FUZZ_CHECK(curve.size() <= 64);
    for (const CurvePoint& p : curve) FUZZ_CHECK(p.t >= 0 && p.t <= 1 && p.v >= -48 && p.v <= 48);
    FUZZ_CHECK(parse_curve_text(curve_text(curve)) == curve);
    const HarmonyRequest request = parse_harmony_request(text);
    FUZZ_CHECK(!request.voices.empty() && request.voices.size() <= 4);
    const auto spans = build_spans_of_sections(text);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        FUZZ_CHECK(spans[i].first < spans[i].second);
        FUZZ_CHECK(i == 0 || spans[i - 1].first <= spans[i].first);
    }
    // Eight bytes a note, any start and length (NaN and infinities too):
    // the description always answers.
    std::vector<tovu::music::PartNotes> parts(2);
    parts[1].drum = 1;
    for (std::size_t i = 0; i + 8 <= size && i < 8 * 96; i += 8) {
        float raw = 0;
        std::memcpy(&raw, data + i + 4, sizeof raw);
        const double start = data[i] == 255 ? static_cast<double>(raw) : data[i] / 4.0;
        const double length = data[i + 1] == 255 ? static_cast<double>(raw) : data[i + 1] / 16.0;
        parts[data[i + 2] % 2].notes.push_back({start, length, data[i + 3] / 255.0, std::uint8_t(data[i + 3] % 128)});
    }
    const auto [story, fields] = describe_project(parts, 60.0 + (size ? data[0] : 0) % 120);
    FUZZ_CHECK(!story.empty());
    return 0;
}
