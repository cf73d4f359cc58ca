// The readers of recordings and of the project's stored sections that the
// song analysis adds: the audio analysis and the reference sketch of any
// samples at any tempo (the input tiled to 40 seconds at a low rate),
// and the "sections" text the a-cappella ducking reads.
// Properties: every per-section list has one entry per section, the
// sections cover at most the analysed bars, bar energies lie in 0..1, the
// sketch's tempo is 0 or within 70..180, and parsed sections have finite
// bounds with the end after the start, in order of start.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "songan/acapella_duck.h"
#include "songan/reference_sketch.h"
#include "songan/song_analysis.h"

using namespace tovu::songan;
using tovu::fuzz::FuzzInput;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const std::uint8_t choice = in.byte();
    const double tempo = choice & 1 ? in.f64() : 30.0 + in.byte() * 0.5;
    const std::uint32_t rate = 600 + 100u * (in.byte() % 16);
    const std::string_view rest = in.rest();

    const std::string text(rest);
    const auto sections = parse_duck_sections(text);
    for (std::size_t i = 0; i < sections.size(); ++i) {
        FUZZ_CHECK(std::isfinite(sections[i].start) && std::isfinite(sections[i].end));
        FUZZ_CHECK(sections[i].end > sections[i].start);
        if (i) FUZZ_CHECK(sections[i - 1].start <= sections[i].start);
    }

    if (rest.empty()) return 0;
    std::vector<float> stereo(2 * static_cast<std::size_t>(rate) * 40);
    for (std::size_t i = 0; i < stereo.size(); ++i)
        stereo[i] = (static_cast<std::uint8_t>(rest[i % rest.size()]) - 128) / 128.0f;
    const auto a = analyse_song(stereo, rate, tempo, std::nullopt);
    const auto& r = a.report;
    FUZZ_CHECK(r.section_names.size() == r.sections.size());
    FUZZ_CHECK(r.section_feel.size() == r.sections.size());
    FUZZ_CHECK(a.section_vocal.size() == r.sections.size() || r.sections.empty());
    FUZZ_CHECK(r.bar_energy.size() == r.bars);
    std::uint64_t covered = 0;
    for (const auto& s : r.sections) covered += s.bars;
    FUZZ_CHECK(covered <= r.bars);
    for (double e : r.bar_energy) FUZZ_CHECK(e >= 0 && e <= 1);
    FUZZ_CHECK(a.swing == r.swing);

    const auto sketch = sketch_song_from_audio(stereo, rate);
    FUZZ_CHECK(sketch.tempo == 0 || (sketch.tempo >= 70 && sketch.tempo <= 180));
    FUZZ_CHECK(!describe_reference_sketch(sketch).empty());
    return 0;
}
