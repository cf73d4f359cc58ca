// The effect columns of every module format, decoded into one vocabulary.
#include "tracker/tracker_read.h"

namespace tovu::daw::tracker {

namespace {

// The x field is narrowed to eight bits, so a negative amount is kept as two's complement: -3 is
// stored as 253, and a reader of a slide has to take the byte back as signed. Pitch amounts go
// into y, sixteen bits wide and signed, because -255 must fit there.
ModuleEffect fx(EffectKind k, int x = 0, int y = 0, float z = 0.0f) {
    ModuleEffect e;
    e.kind = k;
    e.x = static_cast<std::uint8_t>(x);
    e.y = static_cast<std::int16_t>(y);
    e.z = z;
    return e;
}

// Stands in for a command with no counterpart in the shared vocabulary. The cell gets a default
// effect and the caller's counter goes up by one, so the loss can be told after the whole module
// is read.
ModuleEffect drop(std::uint32_t& dropped) {
    ++dropped;
    return {};
}

// Up wins when both nibbles are set: 0x52 gives 5, 0x02 gives -2 and 0x00 gives 0.
int signed_slide(std::uint8_t p) {
    int hi = p >> 4, lo = p & 15;
    return hi != 0 ? hi : -lo;
}

// Both the D command and the K/L combined slide read their nibbles in this
// order; `fine` tells D's fine slides from the ordinary ones.
ModuleEffect volume_slide(std::uint8_t p) {
    // The order of the tests settles the overlaps. 0xF0 has a zero low nibble and is an ordinary
    // slide up by 15, 0x0F an ordinary slide down by 15, and 0xFF meets the low-nibble test first
    // and becomes a fine slide up by 15. 0x4F is fine up by 4, 0xF4 fine down by 4. Two other
    // nonzero nibbles, such as 0x34, contradict each other and slide by nothing.
    int hi = p >> 4, lo = p & 15;
    if (p == 0) return fx(EffectKind::VolumeSlide, 0);
    if (lo == 0) return fx(EffectKind::VolumeSlide, hi);
    if (hi == 0) return fx(EffectKind::VolumeSlide, -lo);
    if (lo == 15) return fx(EffectKind::FineVolumeSlide, hi);
    if (hi == 15) return fx(EffectKind::FineVolumeSlide, -lo);
    return fx(EffectKind::VolumeSlide, 0);
}

}  // namespace

ModuleEffect decode_protracker_effect(std::uint8_t number, std::uint8_t p, std::uint32_t& dropped) {
    const int hi = p >> 4, lo = p & 15;
    switch (number) {
        // A zero command with a zero parameter is how an empty cell looks, so it must not become
        // an arpeggio.
        case 0: return p ? fx(EffectKind::Arpeggio, hi, lo) : ModuleEffect{};
        case 1: return fx(EffectKind::Portamento, 0, p);
        case 2: return fx(EffectKind::Portamento, 0, -p);
        case 3: return fx(EffectKind::TonePortamento, p);
        case 4: return fx(EffectKind::Vibrato, hi, lo);
        case 5: return fx(EffectKind::TonePortaVolumeSlide, signed_slide(p));
        case 6: return fx(EffectKind::VibratoVolumeSlide, signed_slide(p));
        case 7: return fx(EffectKind::Tremolo, hi, lo);
        // Maps the byte to -1 at 0, centre at 128 and just under 1 at 255.
        case 8: return fx(EffectKind::SetPan, 0, 0, (p - 128.0f) / 128.0f);
        case 9: return fx(EffectKind::SampleOffset, p);
        case 10: return fx(EffectKind::VolumeSlide, signed_slide(p));
        case 11: return fx(EffectKind::PositionJump, p);
        case 12: return fx(EffectKind::SetVolume, std::min<int>(p, 64));
        // The row is written as two decimal digits, one per nibble: 0x32 means row 32, not 50.
        case 13: return fx(EffectKind::PatternBreak, hi * 10 + lo);
        case 14:
            // Command 14 holds a second command in its high nibble, leaving just the low one as
            // the amount.
            switch (hi) {
                case 1: return fx(EffectKind::FinePortamento, 0, lo);
                case 2: return fx(EffectKind::FinePortamento, 0, -lo);
                case 6: return fx(EffectKind::PatternLoop, lo);
                // Sixteen steps from -1 to 1. None is the exact centre: 7 and 8 land at about
                // -0.07 and 0.07.
                case 8: return fx(EffectKind::SetPan, 0, 0, (lo - 7.5f) / 7.5f);
                case 9: return lo ? fx(EffectKind::Retrigger, lo, 0) : ModuleEffect{};
                case 10: return fx(EffectKind::FineVolumeSlide, lo);
                case 11: return fx(EffectKind::FineVolumeSlide, -lo);
                case 12: return fx(EffectKind::NoteCut, lo);
                case 13: return fx(EffectKind::NoteDelay, lo);
                case 14: return fx(EffectKind::PatternDelay, lo);
                default: return p ? drop(dropped) : ModuleEffect{};
            }
        case 15:
            if (p == 0) return {};
            // One command serves both settings, split at 32: 6 sets the speed, 125 the tempo.
            return p < 32 ? fx(EffectKind::SetSpeed, p) : fx(EffectKind::SetTempo, p);
        default: return drop(dropped);
    }
}

// Takes the effect types above the ProTracker range. Type 33 looks at its high nibble for the
// direction; values other than 1 and 2 there give no effect and are not counted as dropped.
ModuleEffect decode_xm_extra_effect(std::uint8_t type, std::uint8_t p, std::uint32_t& dropped) {
    const int hi = p >> 4, lo = p & 15;
    switch (type) {
        case 20: return fx(EffectKind::KeyOff, p);
        case 27: return lo ? fx(EffectKind::Retrigger, lo, hi) : ModuleEffect{};
        case 33:
            if (hi == 1) return fx(EffectKind::ExtraFinePortamento, 0, lo);
            if (hi == 2) return fx(EffectKind::ExtraFinePortamento, 0, -lo);
            return {};
        default: return drop(dropped);
    }
}

// The letter is a number counted from A as 1. The flag `it` picks between Impulse Tracker and
// Scream Tracker where the two read the same letter differently: the pattern break, low tempo
// values, and letters 24 and 26.
ModuleEffect decode_it_effect(std::uint8_t letter, std::uint8_t p, bool it, std::uint32_t& dropped) {
    const int hi = p >> 4, lo = p & 15;
    // Takes the amount from volume_slide and overwrites the kind, so the vibrato or tone
    // portamento half of the command survives next to the slide.
    auto combined = [&](EffectKind k) {
        ModuleEffect e = volume_slide(p);
        e.kind = k;
        return e;
    };
    switch (letter) {
        case 0: return {};
        case 1: return p ? fx(EffectKind::SetSpeed, p) : ModuleEffect{};
        case 2: return fx(EffectKind::PositionJump, p);
        // Impulse Tracker stores the row in binary, Scream Tracker as decimal digits: 0x20 is row
        // 32 in the first and row 20 in the second.
        case 3: return fx(EffectKind::PatternBreak, it ? p : hi * 10 + lo);
        case 4: return volume_slide(p);
        case 5:
        case 6: {
            const int sign = letter == 5 ? -1 : 1;
            // The top of the range is cut out for small steps, so the higher test must come first.
            // With letter 5, 0xF3 is a fine step of -3, 0xE3 an extra fine step of -3, and 0x10 a
            // slide of -16.
            if (p >= 0xF0) return fx(EffectKind::FinePortamento, 0, sign * lo);
            if (p >= 0xE0) return fx(EffectKind::ExtraFinePortamento, 0, sign * lo);
            return fx(EffectKind::Portamento, 0, sign * p);
        }
        case 7: return fx(EffectKind::TonePortamento, p);
        case 8: return fx(EffectKind::Vibrato, hi, lo);
        case 10: return fx(EffectKind::Arpeggio, hi, lo);
        case 11: return combined(EffectKind::VibratoVolumeSlide);
        case 12: return combined(EffectKind::TonePortaVolumeSlide);
        case 15: return fx(EffectKind::SampleOffset, p);
        case 17: return lo ? fx(EffectKind::Retrigger, lo, hi) : ModuleEffect{};
        case 18: return fx(EffectKind::Tremolo, hi, lo);
        case 19:
            switch (hi) {
                case 8: return fx(EffectKind::SetPan, 0, 0, (lo - 7.5f) / 7.5f);
                case 11: return fx(EffectKind::PatternLoop, lo);
                case 12: return fx(EffectKind::NoteCut, lo);
                case 13: return fx(EffectKind::NoteDelay, lo);
                case 14: return fx(EffectKind::PatternDelay, lo);
                default: return p ? drop(dropped) : ModuleEffect{};
            }
        case 20:
            if (p >= 32) return fx(EffectKind::SetTempo, p);
            // Impulse Tracker slides the tempo on every tick but the first
            // (T0x down, T1x up); Scream Tracker ignores these values.
            if (!it) return ModuleEffect{};
            return fx(EffectKind::TempoSlide, 0, hi == 1 ? lo : -lo);
        case 21: return fx(EffectKind::FineVibrato, hi, lo);
        case 24: return it ? fx(EffectKind::SetPan, 0, 0, (p - 128.0f) / 128.0f) : drop(dropped);
        case 26: return it ? fx(EffectKind::Macro, p) : drop(dropped);
        default: return drop(dropped);
    }
}

// The value range picks the command and the low nibble is its amount. 0x40 sets volume 48, 0x73
// slides up by 3, 0xA4 sets the first vibrato value and 0xB4 the second, and 0xF5 becomes a tone
// portamento of 80. Values outside the tested ranges, among them 0xD0 to 0xEF, leave the result at
// its defaults and are not counted.
VolumeColumn decode_xm_volume_column(std::uint8_t v) {
    VolumeColumn c;
    const int lo = v & 15;
    if (v >= 0x10 && v <= 0x50) c.volume = static_cast<std::int16_t>(v - 0x10);
    else if (v >= 0x60 && v <= 0x6F) c.effect = fx(EffectKind::VolumeSlide, -lo);
    else if (v >= 0x70 && v <= 0x7F) c.effect = fx(EffectKind::VolumeSlide, lo);
    else if (v >= 0x80 && v <= 0x8F) c.effect = fx(EffectKind::FineVolumeSlide, -lo);
    else if (v >= 0x90 && v <= 0x9F) c.effect = fx(EffectKind::FineVolumeSlide, lo);
    else if (v >= 0xA0 && v <= 0xAF) c.effect = fx(EffectKind::Vibrato, lo, 0);
    else if (v >= 0xB0 && v <= 0xBF) c.effect = fx(EffectKind::Vibrato, 0, lo);
    else if (v >= 0xC0 && v <= 0xCF) c.pan = (lo - 7.5f) / 7.5f;
    else if (v >= 0xF0) c.effect = fx(EffectKind::TonePortamento, lo * 16);
    return c;
}

// Commands sit in blocks of ten behind the volumes 0 to 64, and each block subtracts its own
// start. 67 is a fine slide up by 2, 109 a portamento of -16 as pitch steps are scaled by four,
// and 144 a pan of -0.5. Tone portamento indexes the speed table, so 196 means 8; its range check
// keeps the index within the ten entries. 125 to 127 and values from 213 up do nothing.
VolumeColumn decode_it_volume_column(std::uint8_t v) {
    static constexpr int kPortaSpeeds[10] = {0, 1, 4, 8, 16, 32, 64, 96, 128, 255};
    VolumeColumn c;
    if (v <= 64) c.volume = v;
    else if (v <= 74) c.effect = fx(EffectKind::FineVolumeSlide, v - 65);
    else if (v <= 84) c.effect = fx(EffectKind::FineVolumeSlide, -(v - 75));
    else if (v <= 94) c.effect = fx(EffectKind::VolumeSlide, v - 85);
    else if (v <= 104) c.effect = fx(EffectKind::VolumeSlide, -(v - 95));
    else if (v <= 114) c.effect = fx(EffectKind::Portamento, 0, -4 * (v - 105));
    else if (v <= 124) c.effect = fx(EffectKind::Portamento, 0, 4 * (v - 115));
    else if (v >= 128 && v <= 192) c.pan = (v - 160.0f) / 32.0f;
    else if (v >= 193 && v <= 202) c.effect = fx(EffectKind::TonePortamento, kPortaSpeeds[v - 193]);
    else if (v >= 203 && v <= 212) c.effect = fx(EffectKind::Vibrato, 0, v - 203);
    return c;
}

// A set-volume effect is moved into the cell's volume, so playback finds it in one place. It
// replaces a volume the cell already has, which means the volume column must be stored before this
// call.
void apply_cell_effect(ModuleCell& cell, const ModuleEffect& e) {
    if (e.kind == EffectKind::SetVolume) {
        cell.volume = e.x;
        cell.effect = {};
        return;
    }
    cell.effect = e;
}

}  // namespace tovu::daw::tracker
