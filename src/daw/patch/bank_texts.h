// The preset banks as the program carries them: the Rodiv E General MIDI
// bank, the Zarad bank (its effect chains included) and the Razuv bank,
// built into the executable from the texts in the source tree's
// instruments folder. No bank depends on a file beside the program.
#pragma once

#include <string_view>

namespace tovu::daw {

std::string_view gm_bank_text();
std::string_view zarad_bank_text();
std::string_view razuv_bank_text();

}  // namespace tovu::daw
