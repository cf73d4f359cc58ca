// Which staff a part gets (treble, bass, grand staff or percussion), the
// room its staves need, the staff position of every key, and the notes of
// one system cut at the bar lines into tied segments.
#pragma once

#include <cstdint>
#include <vector>

namespace tovu::daw::notation {

struct SheetNote {
    double start = 0.0;  // beats
    double end = 0.0;
    float velocity = 0.8f;
    std::uint8_t key = 60;
};

enum : std::uint8_t { kClefTreble = 0, kClefBass = 1, kClefPercussion = 2 };

struct PlacedStaff {
    double y = 0.0;  // bottom line on the page
    std::uint8_t clef = kClefTreble;
    std::int32_t bottom_diatonic = 30;  // 30 treble (E4), 18 bass (G2), 0 percussion
};

struct StaffPlan {
    double above = 0.0;
    double gap = 0.0;
    double below = 0.0;
    std::uint8_t split_key = 0;  // 60 on a grand staff
    std::uint8_t clef = kClefBass;
    bool grand = false;
};

struct StaffNote {
    double start = 0.0;
    double end = 0.0;
    float velocity = 0.8f;
    std::int32_t step = 0;  // 0 bottom line, 8 top line
    std::uint8_t key = 60;
    bool tie_in = false;
    bool tie_out = false;
};

// Letter (C = 0 .. B = 6) and sharp flag; sharps only, never flats.
int key_letter(std::uint8_t key);
bool key_is_sharp(std::uint8_t key);
// letter + 7 × (key div 12) − 7: middle C is 28.
std::int32_t diatonic_number(std::uint8_t key);
// Staff step of a General MIDI drum key on the percussion staff.
std::int32_t drum_step(std::uint8_t key);

StaffPlan plan_staff(const std::vector<SheetNote>& all_notes, const std::vector<SheetNote>& visible_notes,
                     bool is_drums);

// One sorted list of segments per staff for the system [start, end).
std::vector<std::vector<StaffNote>> distribute_notes(const std::vector<SheetNote>& notes, double system_start,
                                                     double system_end, const std::vector<PlacedStaff>& staves,
                                                     const StaffPlan& plan);

}  // namespace tovu::daw::notation
