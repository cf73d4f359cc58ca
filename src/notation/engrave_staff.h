// Inside the engraver: the heads, stems, beams and flags of one staff.
#pragma once

#include <string>
#include <vector>

#include "notation/engrave.h"

namespace tovu::daw::notation {

void engrave_staff_chords(std::string& out, EngraveContext& ctx, std::size_t track_index,
                          const std::vector<StaffNote>& notes, const PlacedStaff& staff, const SystemSpan& span,
                          std::uint32_t track_colour);

}  // namespace tovu::daw::notation
