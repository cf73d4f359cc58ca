/*
 * Bends a copy of a preset's values toward one song in numbered stages that must run in order,
 * since later ones read what earlier ones wrote. The stages write through set_variant_param, which
 * keeps the working values and the override list in step. Random choices come from one hash of
 * preset name and song seed plus a fixed number per decision, so a skipped stage does not shift
 * the draws of the others. Pads, leads, chords and plucks then get a drop movement if a free LFO,
 * macro and modulation slot can be found. nova_variant_values later replays the overrides on the
 * preset.
 */
#include "zori/song_variant.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "codec/hex.h"
#include "daw/inst/nova_layout.h"
#include "daw/inst/nova_steps.h"
#include "zori/patch_choice.h"

namespace tovu::zori {

namespace {

using SongVariantSV = std::string_view;
using daw::nova_layout;

bool song_variant_one_of(SongVariantSV w, std::initializer_list<SongVariantSV> words) { return std::find(words.begin(), words.end(), w) != words.end(); }

// The format must take exactly one double. snprintf cuts the text at 47 characters, so a long
// number is shortened rather than written past the buffer.
std::string fixed(const char* fmt, double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// Expects the type as an index 0..13, which callers get by multiplying the 0..1 parameter by 13
// and rounding.
bool is_lowpass(std::size_t type) { return type == 0 || type == 1 || type == 7 || type == 8; }

constexpr SongVariantSV kPitchNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Holds references to the caller's values and overrides, so it must not outlive them. Names go
// through nova_param_index and have to exist in the layout.
struct Work {
    std::vector<float>& v;
    std::vector<std::pair<std::string, float>>& overrides;
    bool set(std::size_t i, float x) { return set_variant_param(i, x, v, overrides); }
    bool set(SongVariantSV name, float x) { return set(nova_param_index(name), x); }
    float get(SongVariantSV name) const { return v[nova_param_index(name)]; }
};

// A modulation slot with its 0..1 parameters decoded to whole numbers: source and aux run 0..24,
// where source 0 means none, and destination indexes dest_names.
struct Slot {
    std::size_t index;
    std::uint32_t source, destination, aux;
};

// A slot counts as active when its source is not 0 and its amount lies more than 0.002 from 0.5,
// the point of no modulation. A source value of 0.25 decodes to 24 * 0.25 = 6. The result is a
// snapshot and does not follow later changes to the values.
std::vector<Slot> active_slots(std::span<const float> v) {
    const daw::NovaLayout& L = nova_layout();
    const std::size_t dests = L.dest_names.size();
    std::vector<Slot> out;
    for (std::size_t i = 0; i < L.mod_slot.size(); ++i) {
        const daw::NovaModSlotIndex& x = L.mod_slot[i];
        const long s = std::lround(24.0f * std::clamp(v[x.src], 0.0f, 1.0f));
        if (s < 1 || !(std::abs(v[x.amt] - 0.5f) > 0.002f)) continue;
        const long d = std::lround(static_cast<float>(dests - 1) * std::clamp(v[x.dst], 0.0f, 1.0f));
        const long a = std::lround(24.0f * std::clamp(v[x.aux], 0.0f, 1.0f));
        out.push_back({i, static_cast<std::uint32_t>(s), static_cast<std::uint32_t>(d), static_cast<std::uint32_t>(a)});
    }
    return out;
}

}  // namespace

// The name must be in the layout: the lookup result is dereferenced unchecked, so a misspelt name
// is undefined behaviour. For names from outside use find, as nova_variant_values does.
std::size_t nova_param_index(SongVariantSV name) { return *nova_layout().find(name); }

bool set_variant_param(std::size_t index, float value, std::vector<float>& values,
                       std::vector<std::pair<std::string, float>>& overrides) {
    // NaN is caught first because clamp's comparisons would let it through into the stored values.
    const float x = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    // Compares with the current working value, not the preset's, so a parameter moved away and
    // back again still keeps an override.
    if (!(std::abs(x - values[index]) > 0.0001f)) return false;
    values[index] = x;
    const std::string& name = nova_layout().params[index].name;
    // Dropping the earlier entry leaves one override per name, so replaying the list cannot bring
    // back an old value.
    std::erase_if(overrides, [&](const auto& o) { return o.first == name; });
    overrides.emplace_back(name, x);
    return true;
}

// Overrides with unknown names, or an index past the preset's own values, are skipped. The list is
// not lengthened to the layout's size as it is in make_nova_variant.
std::vector<float> nova_variant_values(const NovaVariant& variant, const daw::NovaPreset& preset) {
    std::vector<float> v = preset.values;
    for (const auto& [name, value] : variant.overrides)
        if (std::optional<std::size_t> i = nova_layout().find(name); i && *i < v.size()) v[*i] = value;
    return v;
}

// Half a second gives ln(1000) / ln(30000), about 0.67. The 0.0006 floor keeps the logarithm
// defined for zero or negative times, which come out near 0.018 rather than 0.
float envelope_value(float t) {
    const float v = std::log(std::max(t, 0.0006f) / 0.0005f) / std::log(30000.0f);
    return std::clamp(v, 0.0f, 1.0f);
}

NovaVariant make_nova_variant(const daw::NovaPreset& preset, const NovaSongContext& ctx) {
    const daw::NovaLayout& L = nova_layout();
    NovaVariant out;
    std::vector<float> values = preset.values;
    // A preset with fewer values than the layout is padded with zeros, so the layout's indices
    // below can be used without a check.
    values.resize(L.params.size(), 0.0f);
    Work w{values, out.overrides};
    const std::uint64_t h = codec::fnv1a64(preset.name) ^ ctx.seed;
    // Each decision has its own number: 1..3 positions, 10..15 warps, 20..22 unison, 30..33
    // filters, 40 the drop division. A new decision needs an unused number, or it will move
    // together with another.
    const auto draw = [&](std::uint64_t n) { return seeded_unit(h, n * 0x9E3779B97F4A7C15ull); };
    const auto sdraw = [&](std::uint64_t n) { return 2.0f * draw(n) - 1.0f; };
    const SongVariantSV g = ctx.genre;
    const SongVariantSV role = preset.role;
    const bool slow = g == "cinematic" || g == "ambient";
    // Seconds per beat, 0.5 at 120 BPM. Holding the tempo to 40..220 keeps it between about 0.27
    // and 1.5.
    const float beat = static_cast<float>(60.0 / (std::isnan(ctx.tempo) ? 120.0 : std::clamp(ctx.tempo, 40.0, 220.0)));
    const bool tonal_role = song_variant_one_of(role, {"pad", "lead", "chord", "pluck"});

    // 1. Oscillator nudges.
    float a_change = 0.0f;
    if (preset.family != "sub") {
        for (std::size_t k = 0; k < 3; ++k) {
            const daw::NovaOscIndex& o = L.osc[k];
            if (!(values[o.on] >= 0.5f)) continue;
            const float s = sdraw(k + 1);
            // The step is 0.02 to 0.07 in either direction, so no draw leaves the oscillator where
            // it was unless the end of the 0..1 range stops it. A draw of -0.5 gives -0.045.
            const float d = std::copysign(std::abs(s) * 0.05f + 0.02f, s);
            w.set(o.pos, values[o.pos] + d);
            if (k == 0) a_change = d;
            for (std::size_t wi = 0; wi < 2; ++wi) {
                const float amount = values[o.warp_amount[wi]];
                // Warps of type 0 or with almost no amount stay untouched, and the 0.02 floor
                // below keeps a warp in use from being nudged down to nothing.
                if (std::lround(values[o.warp_type[wi]] * 14.0f) == 0 || !(amount > 0.01f)) continue;
                w.set(o.warp_amount[wi], std::clamp(amount + sdraw(2 * k + 10 + wi) * 0.05f, 0.02f, 1.0f));
            }
        }
    }
    if (preset.family != "sub") out.notes.push_back("wavetable " + fixed("%+.2f", a_change));

    // 2. Unison by genre.
    float s1 = 0.0f;
    if (song_variant_one_of(g, {"edm", "trance", "hyperpop", "big room", "hardstyle", "future bass", "melodic dubstep"}))
        s1 = 0.05f;
    else if (g == "synthwave")
        s1 = 0.02f;
    else if (song_variant_one_of(g, {"lofi", "hip hop", "ambient", "cinematic"}))
        s1 = -0.05f;
    if (tonal_role) {
        bool treated = false;
        for (std::size_t k = 0; k < 3; ++k) {
            const daw::NovaOscIndex& o = L.osc[k];
            if (!(values[o.on] >= 0.5f) || !(values[o.uni] >= 1.0f / 30.0f)) continue;
            const float det = values[o.det];
            // The genre may widen detune by at most 0.06 and never past 0.5: from 0.2, a shift of
            // 0.05 plus a draw of 0.015 asks for 0.265 and gets 0.26. With detune at 0 or more the
            // upper bound is at least 0.06, above the lower one, as clamp requires.
            float nd = std::clamp(det + s1 + sdraw(20 + k) * 0.015f, 0.04f, std::min(det + 0.06f, 0.5f));
            if ((g == "hip hop" || g == "lofi") && nd > 0.3f) nd -= 0.133333f;
            w.set(o.det, nd);
            treated = true;
        }
        if (treated && s1 != 0.0f) out.notes.push_back(s1 > 0.0f ? "unison wider" : "unison narrower");
    }

    // 3. Filters by genre.
    float s2 = 0.0f;
    if (song_variant_one_of(g, {"edm", "trance", "hyperpop", "big room", "hardstyle", "future bass"}))
        s2 = 0.05f;
    else if (song_variant_one_of(g, {"dub", "lofi", "hip hop", "ambient", "cinematic", "deep house"}))
        s2 = -0.12f;
    else if (g == "synthwave" || g == "garage")
        s2 = -0.04f;
    bool cut_moved = false;
    for (std::size_t j = 0; j < 2; ++j) {
        const daw::NovaFilterIndex& f = L.filter[j];
        if (!(values[f.on] >= 0.5f)) continue;
        const std::size_t type = static_cast<std::size_t>(std::lround(std::clamp(values[f.type], 0.0f, 1.0f) * 13.0f));
        if (is_lowpass(type)) {
            w.set(f.cut, std::clamp(values[f.cut] + s2 + sdraw(30 + j) * 0.03f, 0.12f, 1.0f));
            cut_moved = true;
        } else if ((type == 9 || type == 10 || type == 11) && values[f.key] < 0.05f) {
            // The cutoff runs from 20 Hz to 20 kHz logarithmically. The loop finds the tonic
            // nearest in pitch, by frequency ratio rather than by difference in Hz. A cutoff of
            // 0.4 is about 317 Hz; with tonic C, 261.6 Hz wins over 523.3 Hz and is stored as
            // about 0.372.
            const double hz = 20.0 * std::pow(1000.0, values[f.cut]);
            double best = 0.0, best_d = INFINITY;
            for (int o = 1; o <= 9; ++o) {
                const double fq = 440.0 * std::exp2((ctx.tonic % 12 + 12 * o - 69) / 12.0);
                const double d = std::abs(std::log(fq / hz));
                if (d < best_d) best_d = d, best = fq;
            }
            w.set(f.cut, static_cast<float>(std::log(best / 20.0) / std::log(1000.0)));
            out.notes.push_back("comb on " + std::string(kPitchNames[ctx.tonic % 12]));
        } else if (type == 13) {
            w.set(f.var, values[f.var] + sdraw(32 + j) * 0.05f);
        }
    }
    if (cut_moved && s2 != 0.0f) out.notes.push_back(s2 > 0.0f ? "brighter" : "darker");

    // 4. Envelopes on the beat.
    const auto toward = [&](std::size_t idx, float seconds) {
        // Goes halfway to the beat time. As the scale is logarithmic, that is the geometric mean
        // of the two times. At 120 BPM a pluck's decay aims at 0.375 s, or 0.642, so a preset
        // value of 0.5 becomes 0.571.
        w.set(idx, (values[idx] + envelope_value(seconds)) * 0.5f);
    };
    const daw::NovaEnvIndex& e1 = L.env[0];
    const std::vector<Slot> slots = active_slots(values);
    if (role == "chord") {
        if (values[e1.s] < 0.5f) toward(e1.r, 0.5f * beat);
    } else if (role == "pluck") {
        toward(e1.d, (slow ? 2.0f : 0.75f) * beat);
        toward(e1.r, (slow ? 1.0f : 0.25f) * beat);
        // Source 2 stands for the second envelope here; its decay is moved only when an active
        // slot has it as source, not merely as aux.
        if (std::any_of(slots.begin(), slots.end(), [](const Slot& s) { return s.source == 2; }))
            toward(L.env[1].d, 0.5f * beat);
        out.notes.push_back("decay on the beat");
    } else if (role == "pad") {
        toward(e1.a, (slow ? 2.0f : 0.5f) * beat);
        toward(e1.r, (slow ? 2.0f : 1.0f) * beat);
        out.notes.push_back("swell and tail on the beat");
    }

    // 5. Free-running LFOs onto the tempo grid (never those that move pitch).
    const auto divs = daw::nova_divisions();
    const auto beats = daw::nova_division_beats();
    for (std::uint32_t k = 0; k < 4; ++k) {
        const daw::NovaLfoIndex& lf = L.lfo[k];
        if (values[lf.sync] > 0.5f) continue;
        // LFOs 0..3 are modulation sources 5..8, the same numbering the drop movement uses below.
        const std::uint32_t src = k + 5;
        bool used = false, pitch = false;
        for (const Slot& s : slots) {
            if (s.source != src && s.aux != src) continue;
            used = true;
            if (s.destination < 4 || SongVariantSV(L.dest_names[s.destination]).ends_with(" fine")) pitch = true;
        }
        if (!used || pitch) continue;
        const double rate = std::max(0.02 * std::exp2(11.0 * std::clamp(values[lf.rate], 0.0f, 1.0f)), 0.001);
        // The length of one LFO cycle in beats, matched to a division by ratio. A rate of 0.5 is
        // about 0.9 Hz, or 2.2 beats at 120 BPM, so a division of 2 beats would win over one of 3.
        // On a tie the earlier division stays.
        const double cycle = (ctx.tempo / 60.0) / rate;
        std::size_t best = 0;
        double best_d = INFINITY;
        for (std::size_t i = 0; i < beats.size(); ++i) {
            const double d = std::abs(std::log(beats[i] / cycle));
            if (d < best_d) best_d = d, best = i;
        }
        w.set(lf.sync, 1.0f);
        // Dividing by 17 maps division indices 0..17 to 0..1, so this constant has to follow the
        // length of the division table.
        w.set(lf.div, static_cast<float>(best) / 17.0f);
        out.notes.push_back("LFO " + std::to_string(k + 1) + " on " + std::string(divs[best]));
    }

    // 6. Drive by pump.
    const float fdrive = 0.8f + 0.4f * ctx.pump;
    if (w.get("dist on") > 0.5f) w.set("dist drive", std::min(w.get("dist drive") * fdrive, 0.95f));
    if (w.get("ott on") > 0.5f) w.set("ott depth", std::min(w.get("ott depth") * fdrive, 0.95f));
    if (w.get("dist on") > 0.5f && w.get("dist drive") > 0.01f)
        out.notes.push_back("drive " + fixed("%.2f", w.get("dist drive")));

    // 7. Reverb.
    if (w.get("rev on") > 0.5f) {
        float d = 0.0f;
        // The slow genres are tested before the role, so a bass in an ambient song gets more
        // reverb, not less.
        if (slow)
            d = 0.08f;
        else if (g == "lofi")
            d = 0.04f;
        else if (role == "bass")
            d = -0.03f;
        if (d != 0.0f) w.set("rev mix", w.get("rev mix") + d);
    }

    // 8. The three presets whose sub sits highest give way to a sub layer.
    if (song_variant_one_of(preset.name, {"Wet Gargle", "Hungry Zarad", "Laser Wobble"}) && w.get("sub on") > 0.5f) {
        w.set("sub level", 0.75f * w.get("sub level"));
        out.notes.push_back("its sub down");
    }

    out.title = preset.name + " · song variant";

    // 10. Drop movement.
    if (!tonal_role) return out;
    const std::vector<Slot> act = active_slots(values);
    const auto source_used = [&](std::uint32_t s) {
        return std::any_of(act.begin(), act.end(), [&](const Slot& x) { return x.source == s || x.aux == s; });
    };
    // -1 means none found. LFOs and macros are searched from the last down, slots from the first
    // up. Macros 0..7 are sources 17..24, and one named by the preset's own automation rules is
    // passed over even when no slot uses it.
    int lfo = -1, macro = -1, slot = -1;
    for (int k = 3; k >= 0 && lfo < 0; --k)
        if (!source_used(static_cast<std::uint32_t>(k + 5))) lfo = k;
    for (int m = 7; m >= 0 && macro < 0; --m) {
        const bool named = std::any_of(preset.autos.begin(), preset.autos.end(),
                                       [&](const daw::NovaAutoRule& r) { return r.macro == m; });
        if (!named && !source_used(static_cast<std::uint32_t>(m + 17))) macro = m;
    }
    for (std::size_t i = 0; i < L.mod_slot.size() && slot < 0; ++i) {
        const daw::NovaModSlotIndex& x = L.mod_slot[i];
        if (std::lround(24.0f * values[x.src]) < 1 || std::abs(values[x.amt] - 0.5f) < 0.002f)
            slot = static_cast<int>(i);
    }
    // Nothing of the movement has been written yet, so this return and the two below leave a
    // complete variant without it.
    if (lfo < 0 || macro < 0 || slot < 0) return out;
    const daw::NovaFilterIndex& f1 = L.filter[0];
    // Reads the cutoff after the genre stage: a preset at 0.82 raised by 0.05 no longer passes,
    // and the movement goes to "a pos" instead.
    const bool f1_low = values[f1.on] > 0.5f &&
                        is_lowpass(static_cast<std::size_t>(std::lround(std::clamp(values[f1.type], 0.0f, 1.0f) * 13.0f))) &&
                        values[f1.cut] < 0.85f;
    SongVariantSV dest = "a pos";
    float amount = 0.56f;
    if (role == "pad")
        dest = f1_low ? "f1 cut" : "a pos", amount = f1_low ? 0.575f : 0.6f;
    else if (role == "chord" || role == "pluck")
        dest = f1_low ? "f1 cut" : "a pos", amount = f1_low ? 0.61f : 0.59f;
    const std::size_t dest_param = nova_param_index(dest);
    const std::size_t dest_slot = L.param_dest[dest_param];
    if (dest_slot == daw::kNovaNone) return out;
    if (dest == "a pos" && !(values[L.osc[0].on] > 0.5f)) return out;
    std::vector<std::string> choices;
    std::size_t shape = 0;
    if (role == "pad")
        choices = {"1/2", "1/4", "1/2D"};
    else if (role == "chord")
        choices = {"1/8", "1/4", "1/8T"}, shape = 3;
    else if (role == "pluck")
        choices = {"1/4", "1/8D"};
    else
        choices = {"1/4", "1/2"}, shape = 1;
    const std::size_t count = choices.size();
    // The remainder guards the case where the product reaches count itself, which would be one
    // past the last choice. With three choices, a draw of 0.7 gives 2.1 and picks index 2.
    const std::size_t pick = static_cast<std::size_t>(std::trunc(static_cast<float>(count) * draw(40))) % count;
    out.drop_divisions = daw::rate_name_values(choices, pick, 0, count);
    const daw::NovaModSlotIndex& x = L.mod_slot[static_cast<std::size_t>(slot)];
    // The reverse of the decoding in active_slots: LFO index 3 is stored as 8/24 and rounds back
    // to source 8.
    w.set(x.src, static_cast<float>(lfo + 5) / 24.0f);
    w.set(x.dst, static_cast<float>(dest_slot) / static_cast<float>(L.dest_names.size() - 1));
    w.set(x.amt, amount);
    w.set(x.bi, 0.0f);
    w.set(x.crv, 0.5f);
    w.set(x.aux, static_cast<float>(macro + 17) / 24.0f);
    const daw::NovaLfoIndex& lf = L.lfo[static_cast<std::size_t>(lfo)];
    w.set(lf.shape, static_cast<float>(shape) / 8.0f);
    w.set(lf.sync, 1.0f);
    w.set(lf.div, out.drop_divisions[0]);
    w.set(lf.mode, 0.0f);
    // The macro is the slot's aux and rests at 0, so the movement stays closed until automation
    // raises it.
    w.set(L.voice.macros[static_cast<std::size_t>(macro)], 0.0f);
    out.notes.push_back("drop movement: LFO " + std::to_string(lfo + 1) + " into " + std::string(dest) + " on macro " +
                        std::to_string(macro + 1));
    // Set only once everything is in place. Readers must test it before using drop_macro or
    // drop_lfo, as 0 is a valid index in both.
    out.has_drop_movement = true;
    out.drop_macro = static_cast<std::uint64_t>(macro);
    out.drop_lfo = static_cast<std::uint64_t>(lfo);
    return out;
}

}  // namespace tovu::zori
