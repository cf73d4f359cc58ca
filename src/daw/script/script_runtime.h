// The run state of one compiled script (a Script Synth voice or a Script FX)
// and the per-sample run. A runtime is built on the command side, where it
// allocates its variables, call-site slots and delay lines; resetting and
// running it allocate nothing, so a voice can start a note on the render
// thread.
#pragma once

#include <cstdint>
#include <vector>

#include "daw/script/script_program.h"

namespace tovu::daw {

// The private memory of one call site.
struct ScriptStateSlot {
    std::vector<float> buffer;  // delay call sites only
    std::uint64_t position = 0;
    float a = 0.0f;
    float b = 0.0f;
};

struct ScriptRuntime {
    std::vector<float> vars;
    std::vector<ScriptStateSlot> slots;
    std::uint32_t noise = 0x12345678u;
};

// A runtime for `program` at `sample_rate`: variables at their initial
// values (`sr` at the rate), fresh slots, floor(2 x rate) + 4 samples per
// delay call site.
ScriptRuntime script_runtime_new(const ScriptProgram& program, float sample_rate);

// Back to the state script_runtime_new gives, without allocating.
void script_runtime_reset(ScriptRuntime& rt, const ScriptProgram& program, float sample_rate);

// One sample: every statement once, in order.
void script_run(const ScriptProgram& program, ScriptRuntime& rt, float sample_rate);

}  // namespace tovu::daw
