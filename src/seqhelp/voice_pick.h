// Voice scans of the polyphonic instruments: one pass over the voice list
// keeping the voice with the smallest or largest ordering key among those
// that pass a filter. Voices are any record with the members a scan reads
// (active/gate/key/serial for the Razuv and Zori voices, state/age for the
// SoundFont voice, age for the Cinema voice).
//
// The caller seeds the running best and gets it back; with no voice chosen
// yet (voice == nullptr) the first voice that passes is taken, so a seed of
// {} means "first candidate". When no voice passes the seed comes back as it
// went in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tovu::seqhelp {

template <class Voice, class Key>
struct VoicePick {
    Key key{};
    std::size_t index = 0;
    Voice* voice = nullptr;
};

// Keeps the smallest key; the earlier of equal keys stays.
template <class Voice, class Key, class Pass, class KeyOf>
void keep_smallest_voice(std::span<Voice> voices, Pass pass, KeyOf key_of, VoicePick<Voice, Key>& best) {
    for (std::size_t i = 0; i < voices.size(); ++i) {
        Voice& v = voices[i];
        if (!pass(v)) continue;
        const Key k = key_of(v);
        if (best.voice == nullptr || k < best.key) best = {k, i, &v};
    }
}

// Keeps the largest key; the later of equal keys wins.
template <class Voice, class Key, class Pass, class KeyOf>
void keep_largest_voice(std::span<Voice> voices, Pass pass, KeyOf key_of, VoicePick<Voice, Key>& best) {
    for (std::size_t i = 0; i < voices.size(); ++i) {
        Voice& v = voices[i];
        if (!pass(v)) continue;
        const Key k = key_of(v);
        if (best.voice == nullptr || k >= best.key) best = {k, i, &v};
    }
}

template <class Voice>
using SerialPick = VoicePick<Voice, std::uint64_t>;

// The oldest sounding Razuv voice: the one a note-on takes over when no
// released voice is left.
template <class Voice>
void razuv_oldest_voice(std::span<Voice> voices, SerialPick<Voice>& best) {
    keep_smallest_voice(voices, [](const auto& v) { return v.active != 0; },
                        [](const auto& v) { return std::uint64_t(v.serial); }, best);
}

// The newest sounding Razuv voice (its modulators drive the block's globals).
template <class Voice>
void razuv_newest_voice(std::span<Voice> voices, SerialPick<Voice>& best) {
    keep_largest_voice(voices, [](const auto& v) { return v.active != 0; },
                       [](const auto& v) { return std::uint64_t(v.serial); }, best);
}

// The newest voice still held on `key`: the one a note-off releases, so a
// key struck twice lets go of its last strike first.
template <class Voice>
void razuv_newest_voice_of_key(std::span<Voice> voices, std::uint8_t key, SerialPick<Voice>& best) {
    keep_largest_voice(voices, [key](const auto& v) { return v.active == 1 && v.gate != 0 && v.key == key; },
                       [](const auto& v) { return std::uint64_t(v.serial); }, best);
}

// The newest sounding voice of the subtractive synth: held, its amplitude
// envelope not idle (stage 4); the later of equal stamps wins. A gliding
// note-on retunes it instead of starting a voice.
template <class Voice>
void pick_newest_sounding_voice(std::span<Voice> voices, SerialPick<Voice>& best) {
    keep_largest_voice(voices, [](const auto& v) { return v.held && static_cast<std::uint32_t>(v.amp_stage) != 4; },
                       [](const auto& v) { return std::uint64_t(v.serial); }, best);
}

// The newest sounding Zori voice: its modulation sources are the
// instrument's.
template <class Voice>
void nova_newest_voice(std::span<Voice> voices, SerialPick<Voice>& best) {
    keep_largest_voice(voices, [](const auto& v) { return v.active == 1; },
                       [](const auto& v) { return std::uint64_t(v.serial); }, best);
}

// The SoundFont voice in its release stage (5) that started first.
template <class Voice>
void soundfont_oldest_released_voice(std::span<Voice> voices, SerialPick<Voice>& best) {
    keep_smallest_voice(voices, [](const auto& v) { return v.state == 5; },
                        [](const auto& v) { return std::uint64_t(v.age); }, best);
}

// The Cinema voice of greatest age among positions [first, end) (which must
// lie within the list); the age saturates, so among saturated voices the
// last one wins.
template <class Voice>
void cinema_oldest_voice_index(std::span<Voice> voices, std::size_t first, std::size_t end,
                               VoicePick<Voice, std::uint32_t>& best) {
    for (std::size_t i = first; i < end; ++i) {
        Voice& v = voices[i];
        const std::uint32_t age = v.age;
        if (best.voice == nullptr || age >= best.key) best = {age, i, &v};
    }
}

}  // namespace tovu::seqhelp
