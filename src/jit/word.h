// The value word of compiled code: every tovu value in 64 bits.
//
//   bits 63..56  55..48  47..0
//   not 0x7F     ------- number: the IEEE-754 binary64 pattern itself
//   0x7F         tag     payload (0 or the address of a heap record)
//
//   tag 0 unit, 1 false, 2 true (payload 0)
//   tag 3 text, 4 list, 8 Ok, 9 Err, 10 any other value (payload: record)
//   tag 11 a closure made by compiled code (payload: a JitClosure, below)
//
// Numbers whose pattern starts with 0x7F (+inf, NaNs with the sign bit
// clear, magnitudes from 2^1009 up) have no word of their own: they travel
// boxed under tag 10 like any other value, so they are never read as unit,
// a boolean or an address. Records belong to the runtime side (the bridge
// that owns the interpreter); compiled code only asks whether a word points
// to one.
#pragma once

#include <bit>
#include <cstdint>

namespace tovu::jit {

using JitWord = std::uint64_t;

inline constexpr JitWord kUnitWord = 0x7F00000000000000ull;
inline constexpr JitWord kFalseWord = 0x7F01000000000000ull;
inline constexpr JitWord kTrueWord = 0x7F02000000000000ull;
inline constexpr JitWord kPayloadMask = 0x0000FFFFFFFFFFFFull;

enum class WordTag : std::uint8_t {
    Unit = 0, False = 1, True = 2, Text = 3, List = 4, Ok = 8, Err = 9, Boxed = 10, Closure = 11,
};

constexpr bool is_number_word(JitWord w) { return (w >> 56) != 0x7F; }
constexpr WordTag word_tag(JitWord w) { return static_cast<WordTag>((w >> 48) & 0xFF); }
// True when the word refers to a record that must be copied or released.
constexpr bool is_record_word(JitWord w) {
    return (w >> 56) == 0x7F && ((w >> 48) & 0xFF) >= 3 && (w & kPayloadMask) != 0;
}
constexpr JitWord tagged_word(WordTag tag, std::uint64_t address) {
    return (0x7Full << 56) | (static_cast<std::uint64_t>(tag) << 48) | (address & 0xFFFFFFFFFFF8ull);
}
constexpr std::uint64_t word_payload(JitWord w) { return w & kPayloadMask; }
constexpr JitWord bool_word(bool b) { return b ? kTrueWord : kFalseWord; }

// The number's own word, or false when the number needs a box.
constexpr bool number_fits_word(double d) { return is_number_word(std::bit_cast<JitWord>(d)); }

// What compiled code reads of a closure word's record (the runtime side
// owns the rest). The compiled function takes the closure's own parameters
// as words (more than fifteen: the address of an array of them), then the
// address of `captures`, and returns a word; a call with another number of
// arguments, or of a closure whose function is not compiled (`params` then
// matches no count), goes to the runtime.
struct JitClosure {
    void* const* entry = nullptr;  // the slot holding the function's address
    std::uint64_t params = 0;
    const JitWord* captures = nullptr;
    // The parameters (bit i: parameter i) the compiled function only reads,
    // never keeping the word past the call: a caller may lend it an item
    // or field where it lies. 0 without a compiled function.
    std::uint64_t borrows = 0;
    // The parameters the compiled function owns (it changes or keeps
    // them, and releases them at its end): a caller hands each over with a
    // holder of its own, so that a list given up (`doc = undo(doc)`) has
    // the one holder and changes in place. Never a bit of `borrows`.
    std::uint64_t takes = 0;
};
inline constexpr std::uint64_t kNoClosureEntry = ~0ull;

}  // namespace tovu::jit
