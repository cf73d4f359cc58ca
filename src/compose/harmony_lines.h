// Harmony lines against a melody: the request read from plain words, the
// scale step every line moves by, and the writer of up to four lines that
// follow the song's keys and chords.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "music/song_records.h"
#include "music/theory_types.h"

namespace tovu::compose {

using music::HarmonyRequest;
using music::HarmonyVoice;

// Voice kinds of a HarmonyVoice.
enum : std::uint32_t { kVoiceInterval = 0, kVoiceChordTone = 1, kVoiceRootBass = 2, kVoiceCounter = 3 };

HarmonyRequest parse_harmony_request(std::string_view text);
// "1 voice: third below", "3 voices: ..., held, level 60%".
std::string describe_harmony_request(const HarmonyRequest& request);
// The pitch snapped to the key's scale and moved by `steps` degrees; may lie
// outside 0..127.
int scale_step(music::MusicKey key, int pitch, int steps);
std::vector<music::TheoryNote> harmonize_part(const std::vector<music::TheoryNote>& melody,
                                              const std::vector<music::ChordSpan>& chords,
                                              const std::vector<music::KeyRegion>& keys, music::MusicKey fallback,
                                              const HarmonyRequest& request);

}  // namespace tovu::compose
