/*
 * Reads text into phonemes by table lookup, groups them around one sung nucleus, and lays them out
 * as segments whose lengths are in samples. Control runs from voice_split_syllable, which calls
 * voice_text_phonemes, to voice_build_segments, which asks voice_consonant_segments for the onset
 * and coda and times the nucleus itself. Flags set while reading, such as aspirated or tense, only
 * take effect in that last stage. The one piece of shared state is a constant symbol table built
 * on first use, so a result depends on the arguments alone.
 */
#include "daw/inst/voice_phonemes.h"

#include <algorithm>
#include <cmath>

#include "text/utf8.h"

namespace tovu::daw {
namespace {

struct SymbolRow {
    char32_t symbol;
    VoicePhoneme phoneme;
};

// Base record for glides, nasals and liquids too, so they inherit voiced = 1 and override only
// voicing, duration and class.
VoicePhoneme vowel(float f1, float f2, float f3) {
    VoicePhoneme p;
    p.f1 = f1, p.f2 = f2, p.f3 = f3;
    p.voicing = 1.0f, p.duration = 0.05f, p.cls = kVoiceVowel, p.voiced = 1;
    return p;
}

VoicePhoneme glide(float f1, float f2, float f3, float duration = 0.05f) {
    VoicePhoneme p = vowel(f1, f2, f3);
    p.voicing = 0.85f, p.duration = duration, p.cls = kVoiceGlide;
    return p;
}

VoicePhoneme nasal(float f2, float f3) {
    VoicePhoneme p = vowel(250.0f, f2, f3);
    p.voicing = 0.6f, p.duration = 0.06f, p.cls = kVoiceNasal;
    return p;
}

// The f1 and duration given here also decide whether voice_consonant_segments makes one tap or
// two, so retuning a liquid's row can change its segment count.
VoicePhoneme liquid(float f1, float f2, float f3, float voicing, float duration) {
    VoicePhoneme p = vowel(f1, f2, f3);
    p.voicing = voicing, p.duration = duration, p.cls = kVoiceLiquid;
    return p;
}

// Voicing stays 0 even for b, d and g: the voiced flag is what later gives their closure a faint
// 0.2 and leaves out the breath after the burst. The formants stay at the defaults because plosive
// segments aim at the neighbouring vowel instead.
VoicePhoneme plosive(float centre, float bandwidth, bool voiced) {
    VoicePhoneme p;
    p.noise_centre = centre, p.noise_bandwidth = bandwidth, p.noise_level = 0.55f;
    p.duration = 0.045f, p.cls = kVoicePlosive, p.voiced = voiced;
    return p;
}

VoicePhoneme fricative(float voicing, float centre, float bandwidth, float level, float duration,
                       bool voiced) {
    VoicePhoneme p;
    p.voicing = voicing, p.noise_centre = centre, p.noise_bandwidth = bandwidth;
    p.noise_level = level, p.duration = duration, p.cls = kVoiceFricative, p.voiced = voiced;
    return p;
}

VoicePhoneme aspirate(bool voiced) {
    VoicePhoneme p;
    p.duration = 0.07f, p.cls = kVoiceAspirate, p.voiced = voiced;
    return p;
}

// A zero noise level is what makes voice_consonant_segments stop after the closure, so this
// plosive is a short silence with no burst or breath.
VoicePhoneme glottal_stop() {
    VoicePhoneme p = plosive(1000.0f, 1000.0f, false);
    p.noise_level = 0.0f, p.duration = 0.035f;
    return p;
}

// The table is built once, on the first call, and the initialisation of a function-local static is
// thread-safe. The reference stays valid for the rest of the program.
const std::vector<SymbolRow>& symbol_table() {
    static const std::vector<SymbolRow> table = [] {
        std::vector<SymbolRow> t = {
            // vowels
            {U'a', vowel(730, 1090, 2440)}, {U'e', vowel(390, 2090, 2800)},
            {U'i', vowel(270, 2290, 3010)}, {U'o', vowel(400, 800, 2400)},
            {U'u', vowel(300, 870, 2240)},  {U'y', vowel(270, 1900, 2200)},
            {U'ä', vowel(720, 1250, 2440)}, {U'æ', vowel(660, 1720, 2410)},
            {U'ø', vowel(390, 1600, 2300)}, {U'œ', vowel(540, 1400, 2300)},
            {U'ɐ', vowel(650, 1300, 2400)}, {U'ɑ', vowel(750, 1000, 2400)},
            {U'ɒ', vowel(700, 800, 2400)},  {U'ɔ', vowel(570, 840, 2410)},
            {U'ɘ', vowel(500, 1500, 2500)}, {U'ə', vowel(500, 1500, 2500)},
            {U'ɚ', vowel(500, 1350, 1650)}, {U'ɛ', vowel(530, 1840, 2480)},
            {U'ɜ', vowel(540, 1350, 2400)}, {U'ɝ', vowel(500, 1350, 1650)},
            {U'ɤ', vowel(460, 1200, 2400)}, {U'ɨ', vowel(300, 1700, 2400)},
            {U'ɪ', vowel(390, 1990, 2550)}, {U'ɯ', vowel(300, 1350, 2400)},
            {U'ɵ', vowel(350, 1100, 2200)}, {U'ʉ', vowel(290, 1500, 2200)},
            {U'ʊ', vowel(440, 1020, 2240)}, {U'ʌ', vowel(640, 1190, 2390)},
            {U'ʏ', vowel(400, 1600, 2400)},
            // glides
            {U'j', glide(270, 2290, 3010)}, {U'w', glide(300, 870, 2240)},
            {U'ɥ', glide(270, 1900, 2200)}, {U'ɰ', glide(300, 1350, 2400)},
            // nasals
            {U'm', nasal(1100, 2500)}, {U'n', nasal(1700, 2600)}, {U'ŋ', nasal(1500, 2500)},
            {U'ɲ', nasal(2100, 2800)}, {U'ɴ', nasal(1300, 2400)},
            // liquids
            {U'l', liquid(360, 1300, 2700, 0.8f, 0.05f)},
            {U'r', liquid(400, 1400, 2300, 0.4f, 0.07f)},
            {U'ɫ', liquid(350, 900, 2500, 0.8f, 0.05f)},
            {U'ɭ', liquid(350, 900, 2500, 0.8f, 0.05f)},
            {U'ɹ', liquid(350, 1200, 1600, 0.8f, 0.05f)},
            {U'ɻ', liquid(350, 1200, 1600, 0.8f, 0.05f)},
            {U'ɽ', liquid(400, 1400, 2300, 0.4f, 0.03f)},
            {U'ɾ', liquid(400, 1400, 2300, 0.4f, 0.03f)},
            {U'ʀ', liquid(400, 1400, 2300, 0.4f, 0.07f)},
            {U'ʎ', liquid(300, 2000, 3000, 0.8f, 0.055f)},
            // plosives
            {U'p', plosive(1100, 1800, false)}, {U'b', plosive(1100, 1800, true)},
            {U't', plosive(4500, 2500, false)}, {U'd', plosive(4500, 2500, true)},
            {U'ʈ', plosive(3500, 2200, false)}, {U'ɖ', plosive(3500, 2200, true)},
            {U'c', plosive(3200, 2000, false)}, {U'ɟ', plosive(3200, 2000, true)},
            {U'k', plosive(2200, 1600, false)}, {U'q', plosive(2200, 1600, false)},
            {U'g', plosive(2200, 1600, true)},  {U'ɡ', plosive(2200, 1600, true)},
            {U'ʔ', glottal_stop()},
            // fricatives
            {U'f', fricative(0.0f, 5500, 4500, 0.12f, 0.09f, false)},
            {U'v', fricative(0.4f, 5500, 4500, 0.10f, 0.08f, true)},
            {U'θ', fricative(0.0f, 6000, 4000, 0.10f, 0.09f, false)},
            {U'ð', fricative(0.4f, 6000, 4000, 0.08f, 0.07f, true)},
            {U'ɸ', fricative(0.0f, 4500, 4000, 0.09f, 0.09f, false)},
            {U'β', fricative(0.4f, 4500, 4000, 0.08f, 0.08f, true)},
            {U's', fricative(0.0f, 7500, 3500, 0.34f, 0.11f, false)},
            {U'z', fricative(0.4f, 7500, 3500, 0.26f, 0.09f, true)},
            {U'ʃ', fricative(0.0f, 3500, 2200, 0.34f, 0.11f, false)},
            {U'ʂ', fricative(0.0f, 3500, 2200, 0.34f, 0.11f, false)},
            {U'ʒ', fricative(0.4f, 3500, 2200, 0.26f, 0.09f, true)},
            {U'ʐ', fricative(0.4f, 3500, 2200, 0.26f, 0.09f, true)},
            {U'ɕ', fricative(0.0f, 6000, 2500, 0.30f, 0.10f, false)},
            {U'ʑ', fricative(0.4f, 6000, 2500, 0.24f, 0.09f, true)},
            {U'ç', fricative(0.0f, 5000, 2500, 0.22f, 0.09f, false)},
            {U'x', fricative(0.0f, 2500, 1500, 0.24f, 0.09f, false)},
            {U'χ', fricative(0.0f, 2500, 1500, 0.24f, 0.09f, false)},
            {U'ɣ', fricative(0.4f, 2500, 1500, 0.18f, 0.07f, true)},
            {U'ʁ', fricative(0.4f, 2500, 1500, 0.18f, 0.07f, true)},
            // aspirates
            {U'h', aspirate(false)}, {U'ɦ', aspirate(true)},
        };
        return t;
    }();
    return table;
}

// Two symbols that merge into one phoneme, and the table symbol that lends it its noise band. That
// symbol must exist in symbol_table, because the lookup result is dereferenced unchecked.
struct AffricateRow {
    char32_t first, second, fricative;
    bool voiced;
};

constexpr AffricateRow kAffricates[] = {
    {U't', U's', U's', false}, {U'd', U'z', U'z', true},  {U'p', U'f', U'f', false},
    {U't', U'ʃ', U'ʃ', false}, {U'd', U'ʒ', U'ʒ', true},  {U't', U'ɕ', U'ɕ', false},
    {U'd', U'ʑ', U'ʑ', true},  {U'ʈ', U'ʂ', U'ʃ', false}, {U'ɖ', U'ʐ', U'ʒ', true},
};

// Syllable dots, stress marks and tie bars go before any matching, so t and s joined by a tie bar
// become neighbours and still merge into an affricate.
bool dropped(char32_t c) {
    return c == U'.' || c == U'ˈ' || c == U'ˌ' || c == 0x035C || c == 0x0361;
}

// Applies a modifier mark; false when `c` is no modifier.
bool apply_modifier(char32_t c, std::vector<VoicePhoneme>& out) {
    // Flag marks change the phoneme read just before them; at the start of the text, with nothing
    // to change, they are consumed without effect. The two marks that add a glide work anywhere.
    switch (c) {
    case 0x02B2:  // palatalised: a short j follows
        out.push_back(glide(270, 2290, 3010, 0.03f));
        return true;
    case 0x02B7:  // labialised: a short w follows
        out.push_back(glide(300, 870, 2240, 0.03f));
        return true;
    case 0x02B0: case 0x02B1: if (!out.empty()) out.back().aspirated = 1; return true;
    case 0x02D0: case 0x02D1: if (!out.empty()) out.back().long_mark = 1; return true;
    case 0x0303: if (!out.empty()) out.back().nasalised = 1; return true;
    case 0x031A: if (!out.empty()) out.back().unreleased = 1; return true;
    case 0x0348: if (!out.empty()) out.back().tense = 1; return true;
    default: return false;
    }
}

// Converts a scaled duration to whole samples, at least 8: 0.04 s at factor 1 and 48000 Hz gives
// 1920. Written as v > 8, the test also sends NaN to 8, and the upper check keeps the cast within
// range.
std::uint32_t voice_phonemes_samples(float factor, float seconds, float sample_rate) {
    const float v = factor * seconds * sample_rate;
    const float t = v > 8.0f ? std::trunc(v) : 8.0f;
    return t >= 4294967295.0f ? 4294967295u : static_cast<std::uint32_t>(t);
}

// Zero, negative and NaN input all give 0, and large values saturate, since casting an
// out-of-range double to an integer is undefined.
std::uint32_t trunc_u32(double v) {
    if (!(v > 0.0)) return 0;
    return v >= 4294967295.0 ? 4294967295u : static_cast<std::uint32_t>(v);
}

// Voicing, aspiration, noise and nasal keep their zero defaults, so a segment is silent unless the
// caller sets a source on it.
VoiceSegment targeted(VoiceFormants t, float transition, std::uint32_t length) {
    VoiceSegment s;
    s.f1 = t.f1, s.f2 = t.f2, s.f3 = t.f3;
    s.transition = transition;
    s.length = length;
    return s;
}

// The phoneme's frication noise on a segment.
void add_noise(VoiceSegment& s, const VoicePhoneme& p) {
    s.noise_centre = p.noise_centre;
    s.noise_bandwidth = p.noise_bandwidth;
    s.noise_level = p.noise_level;
}

// A release burst of the phoneme's noise band at `gain` times its level.
void add_burst(VoiceSegment& s, const VoicePhoneme& p, float gain) {
    // The burst is separate from the steady noise that add_noise sets. A t passes gain 1.4, giving
    // a burst level of 1.4 * 0.55 = 0.77.
    s.kind = 1;
    s.burst_centre = p.noise_centre;
    s.burst_bandwidth = p.noise_bandwidth;
    s.burst_level = gain * p.noise_level;
}

}  // namespace

// These repeat the a, e, i, o and u rows of symbol_table; a change to one needs the same change in
// the other for sung letters and plain notes to match.
const std::array<VoiceFormants, 5>& voice_plain_vowels() {
    static constexpr std::array<VoiceFormants, 5> kVowels = {{
        {730, 1090, 2440}, {390, 2090, 2800}, {270, 2290, 3010}, {400, 800, 2400}, {300, 870, 2240},
    }};
    return kVowels;
}

// The range is checked before the cast, because converting NaN or a negative float to unsigned is
// undefined. For example 0.6 gives 2.4, rounds to 2 and selects i.
unsigned voice_vowel_index(float vowel) {
    const float r = std::round(vowel * 4.0f);
    if (!(r > 0.0f)) return 0;
    return r >= 4.0f ? 4u : static_cast<unsigned>(r);
}

// Returns a copy, so callers can set flags on it without touching the shared table.
std::optional<VoicePhoneme> voice_symbol(char32_t c) {
    for (const auto& row : symbol_table())
        if (row.symbol == c) return row.phoneme;
    return std::nullopt;
}

std::vector<VoicePhoneme> voice_text_phonemes(std::string_view syllable) {
    std::vector<char32_t> chars;
    // The loop has no increment of its own: utf8_decode moves i past each character.
    for (std::size_t i = 0; i < syllable.size();) {
        const char32_t c = text::utf8_decode(syllable, i);
        if (!dropped(c)) chars.push_back(c);
    }
    std::vector<VoicePhoneme> out;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        if (apply_modifier(c, out)) continue;
        // Pairs are tried before single symbols, otherwise "ts" would read as a plosive and a
        // fricative. A character without a table entry is still in chars here, so "t-s" stays two
        // phonemes.
        if (i + 1 < chars.size()) {
            const AffricateRow* hit = nullptr;
            for (const auto& row : kAffricates)
                if (row.first == c && row.second == chars[i + 1]) hit = &row;
            if (hit) {
                // The copy keeps the fricative's noise band and level, so "ts" has the 7500 Hz
                // centre and 0.34 level of s; class, voicing and duration are replaced.
                VoicePhoneme p = *voice_symbol(hit->fricative);
                p.f1 = 500.0f, p.f2 = 1500.0f, p.f3 = 2500.0f;
                p.cls = kVoiceAffricate;
                p.voiced = hit->voiced;
                p.voicing = hit->voiced ? 0.3f : 0.0f;
                p.duration = 0.1f;
                out.push_back(p);
                ++i;
                continue;
            }
        }
        if (auto p = voice_symbol(c)) out.push_back(*p);
    }
    return out;
}

VoiceSyllable voice_split_syllable(std::string_view text) {
    const std::vector<VoicePhoneme> ph = voice_text_phonemes(text);
    VoiceSyllable s;
    // The bounds check lets the loops below look one phoneme ahead at the end of the list.
    const auto is = [&](std::size_t i, std::uint8_t cls) { return i < ph.size() && ph[i].cls == cls; };
    std::size_t first = 0;
    while (first < ph.size() && ph[first].cls != kVoiceVowel) ++first;
    if (first < ph.size()) {
        std::size_t i = first;
        while (is(i, kVoiceVowel)) s.nucleus.push_back(ph[i++]);
        // A glide after the vowel becomes the tail of a diphthong: "aj" has the nucleus a, j. With
        // a vowel behind it, as in "aja", the glide stays a consonant and starts the coda.
        while (is(i, kVoiceGlide) && !is(i + 1, kVoiceVowel)) {
            VoicePhoneme g = ph[i++];
            g.cls = kVoiceVowel;
            s.nucleus.push_back(g);
        }
        s.onset.assign(ph.begin(), ph.begin() + static_cast<std::ptrdiff_t>(first));
        // Everything after the first nucleus lands here, later vowels included, and
        // voice_consonant_segments makes no segment for a vowel. Text should therefore come one
        // syllable at a time.
        s.coda.assign(ph.begin() + static_cast<std::ptrdiff_t>(i), ph.end());
        return s;
    }
    // No vowel: a nasal or liquid carries the syllable.
    for (std::size_t i = 0; i < ph.size(); ++i) {
        // The first nasal or liquid wins: "krk" splits into k, r, k, and "ml" sings on m with l as
        // its coda.
        if (ph[i].cls == kVoiceNasal || ph[i].cls == kVoiceLiquid) {
            s.onset.assign(ph.begin(), ph.begin() + static_cast<std::ptrdiff_t>(i));
            s.nucleus.push_back(ph[i]);
            s.coda.assign(ph.begin() + static_cast<std::ptrdiff_t>(i) + 1, ph.end());
            return s;
        }
    }
    // With neither vowel, nasal nor liquid, the nucleus stays empty and voice_build_segments
    // supplies a neutral vowel after the onset.
    s.onset = ph;
    return s;
}

// Here t holds the formants of the adjoining nucleus. Glides, liquids and nasals aim at their own
// formants; the other consonants aim at t, so the resonators are already moving towards the vowel
// while the noise sounds.
std::vector<VoiceSegment> voice_consonant_segments(const VoicePhoneme& p, VoiceFormants t,
                                                   float sr, float consonant, bool coda) {
    // The floor keeps consonants from collapsing when the factor is very small or negative.
    const float f = std::max(consonant, 0.3f);
    const auto L = [&](float seconds) { return voice_phonemes_samples(f, seconds, sr); };
    std::vector<VoiceSegment> out;
    switch (p.cls) {
    case kVoiceVowel: break;
    case kVoiceGlide:
    case kVoiceLiquid: {
        VoiceSegment s = targeted({p.f1, p.f2, p.f3}, 0.01f, L(p.duration));
        s.voicing = p.voicing;
        // A long, open liquid (the trilled r) taps twice.
        if (p.cls == kVoiceLiquid && p.f1 > 390.0f && p.duration > 0.06f) {
            // At 0.07 s, r becomes two segments of 0.035 s each, while the 0.03 s tap ɾ fails the
            // duration test and stays one.
            s.length = L(p.duration / 2.0f);
            out.push_back(s);
        }
        out.push_back(s);
        break;
    }
    case kVoiceNasal: {
        VoiceSegment s = targeted({p.f1, p.f2, p.f3}, 0.012f, L(p.duration));
        s.voicing = p.voicing;
        s.nasal = 1.0f;
        out.push_back(s);
        break;
    }
    case kVoicePlosive: {
        // Plosive lengths come from the constants here, not from p.duration. At factor 1 a plain p
        // lasts 0.04 + 0.012 + 0.022 = 0.074 s, and a b, which has no breath, 0.052 s.
        VoiceSegment closure = targeted(t, 0.008f, p.tense ? L(0.07f) : L(0.04f));
        closure.voicing = p.voiced ? 0.2f : 0.0f;
        out.push_back(closure);
        // A glottal stop fails the level test and ends with its closure. The unreleased mark
        // counts only in the coda; in an onset the burst still sounds.
        if (p.noise_centre > 0.0f && p.noise_level > 0.0f && !(p.unreleased && coda)) {
            VoiceSegment release = targeted(t, 0.002f, L(0.012f));
            add_burst(release, p, 1.4f);
            add_noise(release, p);
            out.push_back(release);
            // Only voiceless, non-tense plosives get a breath, and the aspirated mark stretches it
            // from 0.022 to 0.055 s.
            if (!p.voiced && !p.tense) {
                VoiceSegment breath = targeted(t, 0.004f, p.aspirated ? L(0.055f) : L(0.022f));
                breath.aspiration = 0.55f;
                out.push_back(breath);
            }
        }
        break;
    }
    case kVoiceFricative: {
        VoiceSegment s = targeted(t, 0.01f, L(p.duration));
        s.voicing = p.voicing;
        add_noise(s, p);
        out.push_back(s);
        if (p.aspirated) {
            VoiceSegment breath = targeted(t, 0.004f, L(0.03f));
            breath.aspiration = 0.4f;
            out.push_back(breath);
        }
        break;
    }
    case kVoiceAffricate: {
        VoiceSegment closure = targeted(t, 0.008f, L(0.04f));
        closure.voicing = p.voiced ? 0.2f : 0.0f;
        out.push_back(closure);
        // With the 0.1 s set by voice_text_phonemes, the release is 0.09 s, so closure and release
        // last 0.13 s at factor 1.
        VoiceSegment release = targeted(t, 0.004f, L(p.duration - 0.01f));
        add_burst(release, p, 0.8f);
        release.voicing = p.voicing;
        add_noise(release, p);
        out.push_back(release);
        if (p.aspirated) {
            VoiceSegment breath = targeted(t, 0.004f, L(0.04f));
            breath.aspiration = 0.45f;
            out.push_back(breath);
        }
        break;
    }
    // Having no noise band of its own, h is breath aimed at the vowel's formants, and so takes the
    // colour of the vowel it leads into.
    case kVoiceAspirate: {
        VoiceSegment s = targeted(t, 0.006f, L(p.duration));
        s.voicing = p.voiced ? 0.5f : 0.0f;
        s.aspiration = 0.6f;
        out.push_back(s);
        break;
    }
    default: break;
    }
    return out;
}

std::vector<VoiceSegment> voice_build_segments(const VoiceSyllable& syl, std::uint32_t length,
                                               float sr, float consonant, bool continuation,
                                               std::size_t* coda_count) {
    constexpr VoiceFormants kNeutral{600.0f, 1300.0f, 2500.0f};
    const bool has_nucleus = !syl.nucleus.empty();
    // The onset leads into the first nucleus phoneme and the coda leaves from the last, so the t
    // of "ajt" aims at j rather than a.
    const VoiceFormants onset_target =
        has_nucleus ? VoiceFormants{syl.nucleus.front().f1, syl.nucleus.front().f2,
                                    syl.nucleus.front().f3}
                    : kNeutral;
    const VoiceFormants coda_target =
        has_nucleus ? VoiceFormants{syl.nucleus.back().f1, syl.nucleus.back().f2,
                                    syl.nucleus.back().f3}
                    : kNeutral;
    const float vowel_nasal = has_nucleus && syl.nucleus.front().nasalised ? 0.45f : 0.0f;

    std::vector<VoiceSegment> onset, coda;
    for (const auto& p : syl.onset) {
        // A continuation keeps only onset sounds that can be sung through; plosives, fricatives,
        // affricates and aspirates are left out so the line is not interrupted.
        if (continuation && p.cls != kVoiceGlide && p.cls != kVoiceNasal && p.cls != kVoiceLiquid)
            continue;
        for (auto& s : voice_consonant_segments(p, onset_target, sr, consonant, false))
            onset.push_back(s);
    }
    for (const auto& p : syl.coda)
        for (auto& s : voice_consonant_segments(p, coda_target, sr, consonant, true))
            coda.push_back(s);

    // Consonants never take more than 45% of the syllable.
    std::uint64_t total = 0;
    for (const auto* list : {&onset, &coda})
        for (const auto& s : *list) total += s.length;
    const std::uint64_t most = trunc_u32(0.45 * static_cast<double>(length));
    if (most < total) {
        std::uint64_t shrunk = 0;
        for (auto* list : {&onset, &coda})
            for (auto& s : *list) {
                // Multiplying before dividing, in 64 bits, avoids both overflow and lost
                // precision. With length 10000 and total 6000, most is 4500 and a 2400-sample
                // segment becomes 1800. The divisor cannot be 0, because total exceeds most here.
                s.length = static_cast<std::uint32_t>(
                    std::max<std::uint64_t>(4, std::uint64_t(s.length) * most / total));
                shrunk += s.length;
            }
        total = shrunk;
    }
    // The floor of 4 samples per segment can push total past a very short length, so the
    // subtraction is guarded against unsigned wrap.
    const std::uint64_t left = length > total ? length - total : 0;
    // The nucleus gets at least 0.03 s, 1440 samples at 48000 Hz, even if the segments then add up
    // to more than length.
    const std::uint64_t vowel_time =
        std::max<std::uint64_t>(left, trunc_u32(0.03 * static_cast<double>(sr)));
    const auto at_least_4 = [](std::uint64_t v) {
        return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(v, 4, 4294967295u));
    };

    std::vector<VoiceSegment> out = onset;
    if (has_nucleus) {
        const std::size_t count = syl.nucleus.size();
        std::uint64_t remaining = vowel_time;
        // A lone nucleus phoneme takes all the time. Otherwise the first takes 62%, middle ones
        // 20% while that much remains, and the last the rest: 10000 samples over three give 6200,
        // 2000 and 1800.
        const std::uint64_t share = trunc_u32(0.2 * static_cast<double>(vowel_time));
        for (std::size_t j = 0; j < count; ++j) {
            const VoicePhoneme& p = syl.nucleus[j];
            std::uint64_t take;
            if (j == 0)
                take = count == 1 ? vowel_time
                                  : std::min(vowel_time,
                                             std::uint64_t(trunc_u32(0.62 * double(vowel_time))));
            else
                take = (j + 1 < count && remaining >= share) ? share : remaining;
            VoiceSegment s = targeted({p.f1, p.f2, p.f3}, 0.018f, at_least_4(take));
            // The 4-sample floor can make a segment longer than what remains, so the amount
            // subtracted is capped.
            remaining -= std::min<std::uint64_t>(remaining, s.length);
            // A nasal nucleus keeps its softer voicing of 0.6 and full nasal resonance. Any other,
            // including a liquid such as r, is sung at full voicing, with 0.45 nasal if the first
            // nucleus phoneme was nasalised.
            if (p.cls == kVoiceNasal) {
                s.voicing = p.voicing;
                s.nasal = 1.0f;
            } else {
                s.voicing = 1.0f;
                s.nasal = vowel_nasal;
            }
            out.push_back(s);
        }
    } else {
        VoiceSegment s = targeted(kNeutral, 0.018f, at_least_4(vowel_time));
        s.voicing = 1.0f;
        out.push_back(s);
    }
    // The coda must stay last: callers find where it starts by taking coda_count from the size of
    // the list.
    out.insert(out.end(), coda.begin(), coda.end());
    if (coda_count) *coda_count = coda.size();
    return out;
}

}  // namespace tovu::daw
