// Key steps: folding related keys onto a home key, reading and offsetting
// the keys of theory notes, and dividing the octave into equal steps.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "music/theory_types.h"

namespace tovu::seqhelp {

// The parallel key and the relative key of `home` become `home`; a key of
// the home key's mode, or any other key, stays as it is.
music::MusicKey folded_key(music::MusicKey key, music::MusicKey home);

// Records carrying a key in `field`, copied with the key folded onto `home`.
template <class Record>
std::vector<Record> keys_folded_to_home_key(std::span<const Record> records, music::MusicKey home,
                                            music::MusicKey Record::*field) {
    std::vector<Record> out(records.begin(), records.end());
    for (Record& r : out) r.*field = folded_key(r.*field, home);
    return out;
}

std::vector<std::uint8_t> theory_note_keys(std::span<const music::TheoryNote> notes);
// Key + offset with 32-bit wrap-around.
std::vector<std::uint32_t> offset_theory_note_keys(std::span<const music::TheoryNote> notes, std::uint32_t offset);
// i * 1200 / n in single precision for each i in [first, end); n = 0 gives
// infinities (NaN at i = 0).
void equal_step_cents(std::uint64_t first, std::uint64_t end, std::uint64_t n, std::vector<float>& out);

}  // namespace tovu::seqhelp
