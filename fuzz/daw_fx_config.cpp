// The configuration texts effects read back from project files: the guitar
// rig's graph document and the time-warp's drawn curves. Any text must
// leave the effect whole; an accepted rig document writes a config that
// reads back to itself, and so does the warp's, and either effect still
// processes audio to finite values afterwards.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "daw/fx/dozarizad.h"
#include "daw/fx/warp.h"
#include "fuzz_input.h"

using namespace tovu::daw;

namespace {

bool finite_after_process(Effect& fx) {
    std::vector<float> block(256);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = std::sin(0.1f * static_cast<float>(i));
    fx.process(block);
    for (float v : block)
        if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    Dozarizad rig(8000.0f);
    const std::vector<double> taken = rig.command("load_config", {}, text);
    FUZZ_CHECK(taken.empty() || taken == std::vector<double>{1.0});
    FUZZ_CHECK(rig.node_count() <= Dozarizad::kMaxNodes);
    for (std::size_t i = 0; i < rig.node_count(); ++i)
        FUZZ_CHECK(rig.node(i).input >= -1 && rig.node(i).input < static_cast<std::int32_t>(i));
    const std::string cfg = rig.query("config");
    Dozarizad again(8000.0f);
    FUZZ_CHECK(again.command("load_config", {}, cfg) == std::vector<double>{1.0});
    FUZZ_CHECK(again.query("config") == cfg);
    FUZZ_CHECK(finite_after_process(rig));

    WarpEffect warp(8000.0f);
    FUZZ_CHECK(warp.command("load_config", {}, text).empty());
    const std::string wcfg = warp.query("config");
    WarpEffect wagain(8000.0f);
    wagain.command("load_config", {}, wcfg);
    FUZZ_CHECK(wagain.query("config") == wcfg);
    FUZZ_CHECK(finite_after_process(warp));
    return 0;
}
