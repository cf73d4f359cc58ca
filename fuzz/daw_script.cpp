// Script-DSP sources: the compiler must answer every text with a program or
// a message, never crash, recurse without bound or allocate more than the
// text and the fixed delay limit ask; a compiled program runs a few samples
// with finite, bounded variables, and the devices load it the same way.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "daw/script/script_devices.h"
#include "daw/script/script_program.h"
#include "daw/script/script_runtime.h"
#include "fuzz_input.h"

using namespace tovu::daw;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const float sr = 8000.0f;
    for (bool instrument : {false, true}) {
        auto compiled = script_compile(text, instrument);
        if (auto* err = std::get_if<std::string>(&compiled)) {
            FUZZ_CHECK(!err->empty());
            continue;
        }
        const ScriptProgram& p = std::get<ScriptProgram>(compiled);
        FUZZ_CHECK(p.delay_slots.size() <= kScriptMaxDelays);
        FUZZ_CHECK(p.initial.size() == p.names.size());
        ScriptRuntime rt = script_runtime_new(p, sr);
        for (int i = 0; i < 32; ++i) {
            rt.vars[ScriptVars::l] = static_cast<float>(i % 7) - 3.0f;
            rt.vars[ScriptVars::gate] = i < 16 ? 1.0f : 0.0f;
            script_run(p, rt, sr);
        }
        for (const ScriptStatement& st : p.statements) {
            const float v = rt.vars[st.target];
            FUZZ_CHECK(std::isfinite(v) && std::fabs(v) <= 1000000.0f);
        }
    }
    // The devices: a source, and the same bytes as a saved state.
    ScriptFx fx(sr);
    (void)fx.command("load_config", {}, text);
    (void)fx.command("load_source", {}, text);
    float block[16] = {0.5f, -0.5f, 1.0f, 0.0f};
    fx.process(block);
    for (float v : block) FUZZ_CHECK(!std::isnan(v));
    (void)fx.query("params");
    auto synth = load_script_source(sr, text);
    if (auto* s = std::get_if<std::unique_ptr<ScriptSynth>>(&synth)) {
        (*s)->note_on(60, 1.0f);
        float out[16] = {};
        (*s)->render(out);
        FUZZ_CHECK(load_script_source(sr, (*s)->query("config")).index() == 0);
    }
    return 0;
}
