/*
 * Turns a parsed patch into an instrument in a fixed order: make it, load its state, then name it.
 */
#include "daw/project/preset_instrument.h"

namespace tovu::daw {

std::unique_ptr<Instrument> build_preset_instrument(const PatchText& patch, float sample_rate,
                                                    const InstrumentBuilders& builders) {
    std::unique_ptr<Instrument> inst =
        make_instrument_with_file(patch.type, sample_rate, patch.file, builders);
    if (!inst) return nullptr;
    OwnedParams state;
    state.reserve(patch.params.size());
    for (const auto& [name, value] : patch.params) state.push_back({name, value});
    inst->set_params(state);
    // The name follows the parameters; a patch without one sends no command.
    if (!patch.name.empty()) inst->command("named", {}, patch.name);
    return inst;
}

}  // namespace tovu::daw
