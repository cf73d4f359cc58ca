// A chop part as a playable kit: every distinct slice variant the chop notes
// play (same frames, transposition, direction and playback style) becomes
// one slicer slot on consecutive keys from a root key up, and each note is
// re-keyed to the slot that plays it. When the song uses more variants than
// the keys above the root hold, the most used get slots and each rarer one
// is played by its nearest slot. Held slices are cut to whole pitch periods
// so that they loop cleanly.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daw/chops/chop_finish.h"
#include "daw/project/model.h"
#include "daw/slicer/slicer_types.h"
#include "music/theory_types.h"

namespace tovu::daw::chops {

// A stretch of the song in one key, with the pitches allowed there in chord
// mode (empty: the key's scale).
struct SnapRegion {
    double start = 0, end = 0;
    music::MusicKey key{};
    std::vector<std::uint8_t> pitches;
};

// Semitones (times min(strength, 1)) that move `pitch` to the nearest allowed
// tone of the region holding `position`; 0 in mode 0, with no strength, or
// outside every region.
float scale_snap_offset(std::span<const SnapRegion> regions, std::uint8_t pitch_mode, float strength, float pitch,
                        double position);

struct KitSliceKey {
    std::uint32_t start = 0, end = 0;
    std::int32_t semis = 0, cents = 0;
    std::uint8_t reverse = 0;
    std::uint8_t trigger = 0;  // 3 choke ("x"), 2 short note, 0 else
    std::uint8_t hold = 0;     // bit 0 held ("l"), bit 1 one-shot ("o")
    bool operator==(const KitSliceKey&) const = default;
};
// start, end, reverse, semis, cents, trigger, hold.
bool kit_key_before(const KitSliceKey& a, const KitSliceKey& b);

// The kit pad of one chop: its cut, no gain or pan, the tuning kept within
// two octaves and the fine tuning within a semitone, fades of 3 and 25 ms,
// gated unless one-shot, looped when held, and its choke trigger.
SlicerSlice kit_pad_from_chop(const KitSliceKey& chop);
std::vector<SlicerSlice> kit_pads_from_chops(std::span<const KitSliceKey> chops);

struct ChopKit {
    std::vector<SlicerSlice> slots;  // slot i plays on key root + i
    std::vector<KitSliceKey> keys;   // the variant of each slot
    std::vector<std::pair<std::uint8_t, std::uint8_t>> note_keys;  // (mapped, key) per input note
    std::uint64_t tuned = 0;
    std::uint64_t remapped = 0;
};

ChopKit build_chop_kit(const std::vector<std::pair<double, Note>>& notes, const ChopSliceMap& slice_map,
                       std::span<const float> mono, std::uint32_t sample_rate, std::span<const SnapRegion> regions,
                       std::uint8_t pitch_mode, std::uint8_t root);

// The kit instrument's default parameters.
std::vector<std::pair<std::string, float>> chop_kit_params(std::uint8_t pitch_mode);

// The loop cut of a held slice: whole pitch periods between rising zero
// crossings; the slice unchanged when it is too short or unvoiced.
std::pair<std::uint32_t, std::uint32_t> kit_loop_region(std::span<const float> mono, std::uint32_t start,
                                                        std::uint32_t end, std::uint32_t sample_rate);

// The flag letters after the third ':' of a sample reference.
std::string sample_ref_flags(std::string_view lyric);

}  // namespace tovu::daw::chops
