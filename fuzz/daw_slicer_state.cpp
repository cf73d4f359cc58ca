// The slicer's saved pairs and its text commands: lines "name=value" become
// state pairs, the rest drives commands with fuzzed numbers. Loading never
// fails, every bound holds (slices, plan, timeline), and what is saved reads
// back to the same pairs.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "daw/slicer/tovu_slicer.h"
#include "fuzz_input.h"

using namespace tovu::daw;

// One input drives a whole session: the first byte picks the command and the note, six doubles
// become the command's arguments, and the remaining lines become state pairs. The pairs are loaded
// and checked, then saved into a second slicer, before the command changes the first one, so the
// round trip compares loaded state only.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tovu::fuzz::FuzzInput in(data, size);
    const std::uint8_t command = in.byte();
    std::vector<double> numbers;
    for (int i = 0; i < 6; ++i) numbers.push_back(in.f64());
    std::vector<OwnedParam> pairs;
    for (std::string_view line : tovu::fuzz::split_pieces(in.rest(), '\n', 256)) {
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        float v = 0;
        // std::stof throws on text without a number, such as an empty value, and on one out of
        // float range, such as "1e99"; both become 0. "nan" and "inf" parse without throwing, so
        // set_params can receive them.
        try {
            v = std::stof(std::string(line.substr(eq + 1)));
        } catch (...) {
            v = 0;
        }
        pairs.push_back({std::string(line.substr(0, eq)), v});
    }
    TovuSlicer s(48000);
    s.set_params(pairs);
    FUZZ_CHECK(s.slices().size() <= kSlicerMaxSlices);
    FUZZ_CHECK(s.plan().size() <= kSlicerMaxPlan);
    FUZZ_CHECK(s.timeline().size() <= kMaxChordSpans);
    for (const SlicerSlice& sl : s.slices()) FUZZ_CHECK(sl.end > sl.start);
    const OwnedParams saved = s.params_owned();
    TovuSlicer back(48000);
    back.set_params(saved);
    FUZZ_CHECK(back.slices().size() == s.slices().size());
    FUZZ_CHECK(back.plan().size() == s.plan().size());
    FUZZ_CHECK(back.timeline().size() == s.timeline().size());

    static constexpr const char* kCommands[] = {"set", "add", "del", "move", "sync", "roll", "bake", "peaks",
                                                "slices", "set_all", "tracker", "timeline", "reference", "count"};
    // The same byte serves twice: 14 wraps to "set" here and gives key 62 below.
    const char* name = kCommands[command % std::size(kCommands)];
    const std::vector<double> reply = s.command(name, numbers, "");
    FUZZ_CHECK(reply.size() <= 4u * 1024 * 1024);
    FUZZ_CHECK(s.timeline().size() <= kMaxChordSpans);
    // Rendering comes last so that it plays whatever state the command left.
    std::vector<float> block(256, 0.0f);
    s.note_on(static_cast<std::uint8_t>(48 + command % 16), 1.0f);
    s.render(block);
    return 0;
}
