/*
 * Small value-only steps over keys and note lists, none sharing state: one decides whether a key
 * counts as the home key, the others fill lists in input order.
 */
#include "seqhelp/key_steps.h"

namespace tovu::seqhelp {

// An odd mode looks 3 semitones up for its relative and an even one 9: tonic 9 in mode 1 gives 12
// % 12 = 0, which matches a home of tonic 0 in mode 0. The home tonic must lie in 0..11 to match.
music::MusicKey folded_key(music::MusicKey key, music::MusicKey home) {
    if (key.tonic == home.tonic && key.mode != home.mode) return home;
    if (key.mode == home.mode) return key;
    // Both sums stay in a byte, as keys always have.
    const auto shifted = static_cast<std::uint8_t>(key.tonic + ((key.mode & 1) ? 3 : 9));
    return shifted % 12 == home.tonic ? home : key;
}

std::vector<std::uint8_t> theory_note_keys(std::span<const music::TheoryNote> notes) {
    std::vector<std::uint8_t> out;
    out.reserve(notes.size());
    for (const music::TheoryNote& n : notes) out.push_back(n.key);
    return out;
}

std::vector<std::uint32_t> offset_theory_note_keys(std::span<const music::TheoryNote> notes, std::uint32_t offset) {
    std::vector<std::uint32_t> out;
    out.reserve(notes.size());
    for (const music::TheoryNote& n : notes) out.push_back(static_cast<std::uint32_t>(n.key) + offset);
    return out;
}

// Appends to `out` without clearing it; step 7 of 12 adds 8400 / 12 = 700.
void equal_step_cents(std::uint64_t first, std::uint64_t end, std::uint64_t n, std::vector<float>& out) {
    for (std::uint64_t i = first; i < end; ++i)
        out.push_back(static_cast<float>(i) * 1200.0f / static_cast<float>(n));
}

}  // namespace tovu::seqhelp
