// The Zori's object, parameters and presets, its text commands, queries and
// display plots.
#include "daw/inst/nova.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iostream>
#include <numbers>

#include "daw/inst/nova_fx.h"
#include "daw/inst/nova_math.h"
#include "daw/inst/nova_presets.h"
#include "daw/wavetable/nova_bank.h"
#include "daw/wavetable/wavetable_file.h"

namespace tovu::daw {
namespace {

constexpr float kNovaPi = std::numbers::pi_v<float>;

// The newline goes between items, so there is none at the end and an empty list gives an empty
// string.
std::string join_lines(std::span<const std::string_view> items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += '\n';
        out += items[i];
    }
    return out;
}

// The number after a plot key's word ("env+3", "lfo2"); `fallback` when
// there is none or it does not read.
long key_number(std::string_view rest, long fallback) {
    // std::from_chars does not accept a leading plus, so one is taken off first.
    if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
    long n = 0;
    // Reading stops at the first character that is no digit, so "2b" gives 2; text without a
    // number, or one too large for long, gives the fallback.
    const auto r = std::from_chars(rest.data(), rest.data() + rest.size(), n);
    if (rest.empty() || r.ec != std::errc()) return fallback;
    return n;
}

// Height in 0..1 of one LFO cycle at phase f. Shapes 0 to 7 are closed formulas; a higher index
// draws the eight points `pts`, with `m` choosing how they are joined.
float lfo_preview(std::size_t shape, float f, std::span<const float, 8> pts, float m) {
    switch (shape) {
        case 0: return 0.5f - 0.5f * std::cos(2.0f * kNovaPi * f);
        case 1: return 1.0f - std::abs(2.0f * f - 1.0f);
        case 2: return f;
        case 3: return 1.0f - f;
        case 4: return f < 0.5f ? 1.0f : 0.0f;
        case 5: return f < 0.25f ? 1.0f : 0.0f;
        case 6: return 0.8f;
        case 7: return (0.5f - 0.5f * std::cos(kNovaPi * f)) * 0.5f + 0.3f;
        default: {
            const float s = 8.0f * f;
            // The cap keeps j inside the points when f is exactly 1. For f = 0.3, s is 2.4, so the
            // segment runs from point 2 to point 3 at r = 0.4; the last segment wraps back to
            // point 0.
            const int j = std::min(static_cast<int>(s), 7);
            const float g = pts[j], g2 = pts[(j + 1) % 8], r = s - static_cast<float>(j);
            const float h = g + r * (g2 - g);
            float v;
            // m = 0 holds each point as a step, 0.5 joins them with straight lines and 1 with
            // cosine curves; between those it blends, so 0.25 lies halfway between step and line.
            if (m < 0.5f) v = g + (h - g) * 2.0f * m;
            else v = h + (m - 0.5f) * 2.0f * (g + (0.5f - 0.5f * std::cos(kNovaPi * r)) * (g2 - g) - h);
            return std::clamp(v, 0.0f, 1.0f);
        }
    }
}

}  // namespace

// Picks existing entries without interpolating, so a longer result repeats values: 40 values
// stretched to 100 put entry 19 at j = 50 and entry 39 at j = 99. A count of 1 gives the first
// value.
std::vector<float> stretch_plot(std::span<const float> values, std::size_t count) {
    std::vector<float> out;
    if (count == 0 || values.empty()) return out;
    const std::size_t n = values.size();
    for (std::size_t j = 0; j < count; ++j) out.push_back(values[j * (n - 1) / std::max<std::size_t>(count - 1, 1)]);
    return out;
}

TovuNova::TovuNova(float sample_rate) : sample_rate_(sample_rate) {
    const NovaLayout& L = nova_layout();
    const auto d = nova_default_values();
    params_.assign(d.begin(), d.end());
    voices_.reserve(kVoices);
    // Each voice gets a seed of its own, none of them zero, and one modulation offset per
    // destination of the layout.
    for (std::uint32_t i = 0; i < kVoices; ++i) voices_.push_back(nova_voice_new(sample_rate, L.dest_names.size(), 7919u * i + 977u));
    mod_out_.assign(L.dest_names.size(), 0.0f);
    fx_ = std::make_unique<NovaFx>(sample_rate);
    mix_.assign(512, 0.0f);
    ensure_tables();
}

// Defined here, where NovaFx is a complete type; the header only declares it, and the unique_ptr
// needs the full type to delete it.
TovuNova::~TovuNova() = default;

// Asks the bank for the table each oscillator has chosen and drops the answer. Choices 0 to 47 are
// bank tables; choice 48 is the user's own table and needs nothing from the bank.
void TovuNova::ensure_tables() {
    for (int o = 0; o < 3; ++o) {
        const std::size_t idx = nova_choice_index(params_[nova_layout().osc[o].table], 49);
        if (idx < 48) (void)nova_bank_table(static_cast<unsigned>(idx));
    }
}

void TovuNova::set_tempo(double bpm) {
    // A tempo of 20 or less, or one that is not finite, leaves the previous tempo in place, so the
    // divisions by tempo-derived rates keep a positive value.
    if (std::isfinite(bpm) && bpm > 20.0) tempo_ = static_cast<float>(bpm);
}

void TovuNova::all_notes_off() {
    held_count_ = 0;
    // This call can do more than ask: on the first note or piece of a split run it prepares the
    // run and decides whether the voices render apart.
    if (split_taking()) {
        for (SplitShadow& s : shadows_) {
            s.active = 0;
            // A voice that would already have fallen silent earlier keeps its earlier end; the
            // others end at the current run frame.
            s.free_at = std::min(s.free_at, run_clock_);
        }
        // The event is filed under the next piece to come. Its slot is all ones because it
        // concerns no single slot, and voices_ stays untouched here since the run works from its
        // events.
        split_note({SplitEvent::Kind::AllOff, 0, false, static_cast<std::uint32_t>(pieces_.size()), ~std::uint32_t{0}});
        return;
    }
    for (NovaVoice& v : voices_) v.active = 0;
    // A new rack at the same sample rate drops whatever the effects still held, so no tail sounds
    // on after the voices are cut.
    fx_ = std::make_unique<NovaFx>(fx_->sample_rate());
}

// Moves the free-running LFO phases on by the given frames without rendering, using the parameter
// values as they stand, with no modulation applied.
void TovuNova::advance_idle(std::uint64_t frames) {
    const NovaLayout& L = nova_layout();
    const float seconds = static_cast<float>(frames) / sample_rate_;
    const auto beats = nova_division_beats();
    for (int i = 0; i < 4; ++i) {
        const NovaLfoIndex& l = L.lfo[i];
        // Cycles per second. Synced, 120 bpm with a division of one beat gives 2 Hz; free, the
        // rate value spans 0.02 Hz at 0 to 40.96 Hz at 1, doubling every eleventh of the way.
        const float rate = params_[l.sync] > 0.5f ? (tempo_ / 60.0f) / beats[nova_choice_index(params_[l.div], 18)]
                                                  : std::exp2(std::clamp(params_[l.rate], 0.0f, 1.0f) * 11.0f) * 0.02f;
        lfo_phase_[i] = nova_detail::frac(lfo_phase_[i] + rate * seconds);
    }
}

// --- parameters and presets ------------------------------------------------------

ParamViews TovuNova::params() const {
    const NovaLayout& L = nova_layout();
    ParamViews out;
    const std::size_t n = std::min(L.params.size(), params_.size());
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) out.push_back({L.params[i].name, params_[i]});
    return out;
}

// A value that is not finite or a name the layout lacks is ignored; others are clamped to 0..1.
// Loading the table happens as part of the change, and preset_name_ stays as it was even though
// the sound now differs.
void TovuNova::set_param(std::string_view name, float value) {
    if (!std::isfinite(value)) return;
    const auto idx = nova_layout().find(name);
    if (!idx) return;
    params_[*idx] = std::clamp(value, 0.0f, 1.0f);
    if (name.starts_with("x")) dirty_ = true;
    if (name.ends_with(" table")) ensure_tables();
}

std::optional<float> TovuNova::get_param(std::string_view name) const {
    const auto idx = nova_layout().find(name);
    if (!idx) return std::nullopt;
    return params_[*idx];
}

// Lists only values more than 1e-5 away from their default. set_params starts from the defaults,
// so the short list restores the whole sound to within that tolerance.
OwnedParams TovuNova::params_owned() const {
    const NovaLayout& L = nova_layout();
    OwnedParams out;
    const std::size_t n = std::min(L.params.size(), params_.size());
    for (std::size_t i = 0; i < n; ++i)
        if (std::abs(params_[i] - L.params[i].def) > 1e-5f) out.push_back({L.params[i].name, params_[i]});
    return out;
}

void TovuNova::set_params(std::span<const OwnedParam> pairs) {
    const auto d = nova_default_values();
    // The defaults must go in before the pairs: a parameter missing from the list then returns to
    // its default instead of keeping its old value. Where a name occurs twice, the later pair
    // wins.
    std::copy(d.begin(), d.end(), params_.begin());
    for (const OwnedParam& p : pairs) set_param(p.name, p.value);
    // Set here as well because the copy of the defaults bypasses set_param, and the list may be
    // empty.
    dirty_ = true;
    ensure_tables();
}

std::span<const std::string_view> TovuNova::preset_names() const { return nova_factory_preset_names(); }

// An unknown name changes nothing, neither the values nor the stored name.
void TovuNova::load_preset(std::string_view name) {
    const NovaPreset* p = nova_preset_named(name);
    if (!p) return;
    const std::size_t n = std::min(p->values.size(), params_.size());
    std::copy(p->values.begin(), p->values.begin() + static_cast<std::ptrdiff_t>(n), params_.begin());
    dirty_ = true;
    ensure_tables();
    preset_name_ = p->name;
}

std::string TovuNova::preset_info(std::string_view name) const {
    const NovaPreset* p = nova_preset_named(name);
    return p ? p->desc : std::string();
}

std::vector<PresetEntry> TovuNova::preset_entries() const {
    std::vector<PresetEntry> out;
    for (const NovaPreset& p : nova_factory_preset_list()) out.push_back({p.name, p.cat});
    return out;
}

// Loads a factory preset picked by the seed and shifts some of its values a little. The same seed
// and preset list give the same sound; false means the list is empty.
bool TovuNova::randomize(std::uint32_t seed) {
    const auto list = nova_factory_preset_list();
    if (list.empty()) return false;
    const std::uint32_t product = seed * 0x9E3779B1u;
    // A xorshift state of zero would stay zero for good. Only the product 0xFFFFFFEF wraps to zero
    // when 17 is added, so it gets 18 and starts from 1.
    std::uint32_t s = product == 0xFFFFFFEFu ? product + 18u : product + 17u;
    nova_detail::xorshift(s);
    const std::size_t n = list.size();
    // Scales the draw to the list: with 100 presets, s = 0x80000000 is one half and picks entry
    // 50. The cap keeps the index within the list.
    const std::size_t pick = std::min(static_cast<std::size_t>(static_cast<double>(s) * 0x1p-32 * static_cast<double>(n)), n - 1);
    // The preset must be loaded before the variations, as it overwrites the values they shift.
    // preset_name_ then names the preset the variation came from.
    load_preset(list[pick].name);
    const NovaLayout& L = nova_layout();
    // Each call takes the next draw, so the order of the calls below decides which value gets
    // which shift; reordering or inserting one changes what a seed gives. A draw of 0.75 with r =
    // 0.15 adds 0.075.
    auto vary = [&](std::size_t i, float r) {
        nova_detail::xorshift(s);
        params_[i] = std::clamp(params_[i] + (static_cast<float>(static_cast<double>(s) * 0x1p-32) * 2.0f - 1.0f) * r, 0.0f, 1.0f);
    };
    for (const NovaOscIndex& o : L.osc) {
        vary(o.pos, 0.15f);
        vary(o.det, 0.15f);
        vary(o.warp_amount[0], 0.15f);
        vary(o.warp_amount[1], 0.15f);
    }
    vary(L.filter[0].cut, 0.1f);
    vary(L.filter[0].res, 0.1f);
    vary(L.filter[1].cut, 0.1f);
    return true;
}

std::array<std::size_t, 12> TovuNova::fx_order() const { return nova_fx_order(params_); }

// --- commands ------------------------------------------------------------------

std::vector<double> TovuNova::load_user(std::string_view path, int osc) {
    auto r = load_wavetable_file(std::string(path));
    // On failure the previous user table and all parameters stay as they were.
    if (auto* err = std::get_if<std::string>(&r)) {
        std::cerr << "nova: " << *err << '\n';
        return {0.0};
    }
    user_table_ = std::get<WavetablePtr>(r);
    // A negative `osc` only replaces the table. Otherwise that oscillator is switched on and its
    // table value set to 1, the last of the 49 choices, which is the user table.
    if (osc >= 0) {
        const NovaOscIndex& o = nova_layout().osc[std::min(osc, 2)];
        params_[o.on] = 1.0f;
        params_[o.table] = 1.0f;
    }
    return {1.0, static_cast<double>(user_table_->frames.size())};
}

// Runs one command by name. An unknown name answers with an empty list; several commands answer 0
// for failure and 1 for success.
std::vector<double> TovuNova::command(std::string_view name, std::span<const double> numbers, std::string_view text) {
    const NovaLayout& L = nova_layout();
    // Declared outside the block because `numbers` may be pointed at it and is read further down.
    std::vector<double> from_text;
    if (numbers.empty() && (name == "slot" || name == "fx_move")) {
        std::string_view t = text;
        while (!t.empty()) {
            while (!t.empty() && (t.front() == ' ' || (t.front() >= '\t' && t.front() <= '\r'))) t.remove_prefix(1);
            std::size_t e = 0;
            while (e < t.size() && !(t[e] == ' ' || (t[e] >= '\t' && t[e] <= '\r'))) ++e;
            if (e == 0) break;
            double d = 0.0;
            std::string_view w = t.substr(0, e);
            if (!w.empty() && w.front() == '+') w.remove_prefix(1);
            const auto r = std::from_chars(w.data(), w.data() + w.size(), d);
            // Only a word that reads as a number to its end counts, so "3 x +1" gives 3 and 1,
            // while "3x" is skipped.
            if (r.ec == std::errc() && r.ptr == w.data() + w.size()) from_text.push_back(d);
            t.remove_prefix(e);
        }
        numbers = from_text;
    }
    // Turns a number into an index from 0 to `cap`. NaN and anything not above zero give 0, and
    // the cap is applied before the cast, so a huge number cannot overflow it; 2.9 gives 2.
    auto index_of = [](double d, std::size_t cap) {
        if (!(d > 0.0)) return std::size_t{0};
        return static_cast<std::size_t>(std::min(std::floor(d), static_cast<double>(cap)));
    };
    // Answers source, destination, amount, the raw bipolar value and the second source of a slot.
    // Choices are stored as fractions: a source value of 0.125 is 3 of 24, and an amount of 0.75
    // is +0.5, with 0.5 meaning none.
    if (name == "slot") {
        const NovaModSlotIndex& x = L.mod_slot[numbers.empty() ? 0 : index_of(numbers[0], 31)];
        const double D = static_cast<double>(L.dest_names.size());
        const double src = std::min(std::round(params_[x.src] * 24.0), 24.0);
        const double dst = std::min(std::round(params_[x.dst] * std::max(D - 1.0, 1.0)), D - 1.0);
        const double aux = std::min(std::round(params_[x.aux] * 24.0), 24.0);
        return {src, dst, (static_cast<double>(params_[x.amt]) - 0.5) * 2.0, params_[x.bi], aux};
    }
    // A slot counts as free when its source rounds to 0 or its amount lies within 0.002 of the
    // centre, so one with a source set but no amount can be handed out again. -1 means none is
    // free.
    if (name == "free_slot") {
        for (std::size_t i = 0; i < kNovaSlots; ++i) {
            const NovaModSlotIndex& x = L.mod_slot[i];
            if (std::lround(params_[x.src] * 24.0f) == 0 || std::abs(params_[x.amt] - 0.5f) <= 0.002f)
                return {static_cast<double>(i)};
        }
        return {-1.0};
    }
    if (name == "load") return load_user(text, -1);
    if (name == "wt_load") return load_user(text, numbers.empty() ? 0 : static_cast<int>(index_of(numbers[0], 2)));
    if (name == "unload" || name == "wt_unload") {
        user_table_.reset();
        // Oscillators that had chosen the user table go to the first bank table; the others keep
        // their choice.
        for (const NovaOscIndex& o : L.osc)
            if (nova_choice_index(params_[o.table], 49) == 48) params_[o.table] = 0.0f;
        return {1.0};
    }
    if (name == "wt_spectral") {
        if (numbers.size() < 2 || text.empty()) return {0.0};
        // The frames are written to the file at `text` and then read back into oscillator 0, so
        // the sound comes from the same loading path as any other table file.
        const auto frames = spectral_frames(numbers);
        if (auto err = save_wavetable_wav(frames, std::string(text))) {
            std::cerr << "nova: " << *err << '\n';
            return {0.0};
        }
        return load_user(text, 0);
    }
    // Sets only the preset's name and leaves the values alone, for a sound whose values came in
    // another way, such as through set_params, which does not touch the name. The preset, usage
    // and macros queries then answer for it.
    if (name == "named") {
        const NovaPreset* p = nova_preset_named(text);
        if (!p) return {0.0};
        preset_name_ = p->name;
        return {1.0};
    }
    if (name == "fx_order") {
        std::vector<double> out;
        for (std::size_t m : fx_order()) out.push_back(static_cast<double>(m));
        return out;
    }
    // Moves an effect module one place: earlier for a negative second number, later for any other.
    // At either end the order stays, and the answer is still 1.
    if (name == "fx_move") {
        if (numbers.size() < 2) return {};
        const std::size_t module = index_of(numbers[0], 11);
        auto order = fx_order();
        const std::size_t u = static_cast<std::size_t>(std::find(order.begin(), order.end(), module) - order.begin());
        if (numbers[1] < 0.0) {
            if (u > 0) std::swap(order[u], order[u - 1]);
        } else if (u < 11) {
            std::swap(order[u], order[u + 1]);
        }
        // All twelve positions are rewritten evenly spaced, place 3 becoming 3/11, so the new
        // order holds even where stored positions were equal and swapping two of them would have
        // changed nothing.
        for (std::size_t p = 0; p < 12; ++p) params_[L.fx[order[p]].pos] = static_cast<float>(p) / 11.0f;
        return {1.0};
    }
    return {};
}

std::string TovuNova::query(std::string_view key) const {
    const NovaLayout& L = nova_layout();
    if (key == "file" || key == "config" || key == "wavetable") return user_table_ ? user_table_->name : std::string();
    if (key == "frames") return user_table_ ? std::to_string(user_table_->frames.size()) : std::string();
    if (key == "preset") {
        const NovaPreset* p = nova_preset_named(preset_name_);
        return p ? p->desc : std::string();
    }
    if (key == "usage" || key.starts_with("usage ")) {
        // "usage" alone describes the current preset; "usage " followed by a name describes that
        // one.
        const NovaPreset* p = nova_preset_named(key == "usage" ? std::string_view(preset_name_) : key.substr(6));
        return p ? nova_preset_summary(*p) : std::string();
    }
    if (key == "macros") {
        const NovaPreset* p = nova_preset_named(preset_name_);
        std::string out;
        for (std::size_t i = 0; i < 8; ++i) {
            if (i) out += '\n';
            // Without a known preset the eight lines read "macro 1" to "macro 8", so the answer
            // has eight entries either way.
            out += p ? nova_macro_label(p->macros, i) : "macro " + std::to_string(i + 1);
        }
        return out;
    }
    if (key == "dests") {
        std::vector<std::string_view> v(L.dest_names.begin(), L.dest_names.end());
        return join_lines(v);
    }
    if (key == "sources") return join_lines(nova_mod_sources());
    if (key == "warps") return join_lines(nova_warp_types());
    if (key == "ftypes") return join_lines(nova_filter_types());
    // The last choice, the user table, is left out.
    if (key == "tables") return join_lines(nova_wavetable_choices().first(48));
    return {};
}

// --- plots ------------------------------------------------------------------------

std::vector<float> TovuNova::plot(std::string_view key, unsigned points) const {
    const NovaLayout& L = nova_layout();
    // At least 2 and at most 4096 points, which also keeps the divisions by m - 1 further down
    // away from zero.
    const std::size_t n = points < 3 ? 2 : std::min<unsigned>(points, 4096);
    // The key's last letter picks the oscillator: b the second, c the third, anything else the
    // first.
    const int osc = key.empty() ? 0 : key.back() == 'b' ? 1 : key.back() == 'c' ? 2 : 0;
    const NovaOscIndex& ox = L.osc[osc];
    std::vector<float> out;
    // Draws one cycle in three steps: the phase warps bend p, the table is read at the result,
    // then warps 9 and 10 reshape the value. A kind without a case in either switch leaves the
    // curve as it is. Silence sits at 0.5.
    if (key.starts_with("wave")) {
        const Wavetable& t = osc_table(osc);
        const float pos = params_[ox.pos];
        for (std::size_t i = 0; i < n; ++i) {
            float p = static_cast<float>(i) / static_cast<float>(n);
            bool flat = false;
            for (int w = 0; w < 2 && !flat; ++w) {
                const std::size_t kind = nova_choice_index(params_[ox.warp_type[w]], 15);
                const float a = params_[ox.warp_amount[w]];
                switch (kind) {
                    // The cycle repeats 1 to 8 times as the amount goes from 0 to 1.
                    case 1: p = nova_detail::frac(p * (1.0f + 7.0f * a)); break;
                    case 2:
                    case 3: {
                        // Bends the phase around its centre; 0, 0.5 and 1 stay in place. At full
                        // amount, p = 0.75 moves to about 0.53 for kind 2 and to about 0.92 for
                        // kind 3.
                        const float y = 2.0f * p - 1.0f;
                        const float e = kind == 2 ? 1.0f + 3.0f * a : 1.0f / (1.0f + 3.0f * a);
                        p = (std::copysign(std::pow(std::abs(y), e), y) + 1.0f) * 0.5f;
                        break;
                    }
                    case 4: {
                        // Squeezes the cycle into the first m of the period and leaves the rest
                        // flat. At amount 0.5, m is 0.525, so p = 0.42 reads the table at 0.8.
                        const float m = 1.0f - 0.95f * a;
                        if (p < m) p /= m;
                        else flat = true;
                        break;
                    }
                    case 5: p = knee_warp(p, a); break;
                    // Blends towards a phase that runs to 0.5 and back, so at full amount the
                    // first half of the wave is followed by its mirror image.
                    case 6: p = p + ((1.0f - std::abs(2.0f * p - 1.0f)) * 0.5f - p) * a; break;
                    case 8: {
                        // Phase steps per cycle: 2048 at amount 0 down to 4 at amount 1, where p =
                        // 0.6 reads at 0.5.
                        const float q = std::exp2(2.0f + 9.0f * (1.0f - a));
                        p = std::floor(p * q) / q;
                        break;
                    }
                    default: break;
                }
            }
            if (flat) {
                out.push_back(0.5f);
                continue;
            }
            float u = wavetable_lookup(t, pos, nova_detail::frac(p));
            for (int w = 0; w < 2; ++w) {
                const std::size_t kind = nova_choice_index(params_[ox.warp_type[w]], 15);
                const float a = params_[ox.warp_amount[w]];
                if (kind == 9) {
                    // Coarser values as the amount grows: steps of 1/4096 at 0 and of 1/2 at 1,
                    // where 0.3 becomes 0.5.
                    const float q = std::exp2(1.0f + 11.0f * (1.0f - a));
                    u = std::round(u * q) / q;
                } else if (kind == 10) {
                    // Amplifies by 1 to 7 and folds what passes -1 or 1 back inside: 0.5 at amount
                    // 0.5 grows to 2 and folds to 0. fmod keeps the sign of its input, hence the
                    // correction for negative values.
                    float v = std::fmod(u * (1.0f + 6.0f * a) + 1.0f, 4.0f);
                    if (v < 0.0f) v += 4.0f;
                    u = v < 2.0f ? v - 1.0f : 3.0f - v;
                }
            }
            out.push_back(std::clamp(0.5f + 0.5f * u, 0.0f, 1.0f));
        }
        return out;
    }
    if (key.starts_with("stack")) {
        const Wavetable& t = osc_table(osc);
        // Eight rows of m samples, one row after another, from table position 0 to 1. The length
        // is therefore not always n: 100 points give 96 values, and fewer than 24 give 16.
        const std::size_t m = n > 23 ? n / 8 : 2;
        for (int row = 0; row < 8; ++row)
            for (std::size_t j = 0; j < m; ++j)
                out.push_back(wavetable_frame_sample(t, static_cast<float>(row) / 7.0f, 2,
                                                     static_cast<float>(j) / static_cast<float>(m)));
        return out;
    }
    if (key.starts_with("pos")) return {params_[ox.pos]};
    if (key.starts_with("env")) {
        // Numbers outside 1 to 4 are clamped, and a key without one means the first envelope.
        const long num = std::clamp(key_number(key.substr(3), 1), 1L, 4L);
        const NovaEnvIndex& e = L.env[static_cast<std::size_t>(num - 1)];
        // Seconds on an exponential scale from 0.0005 at 0 through about 0.087 at 0.5 to 15 at 1.
        // Hold is quadratic and reaches 2 seconds.
        const float A = 0.0005f * std::pow(30000.0f, params_[e.a]), D = 0.0005f * std::pow(30000.0f, params_[e.d]);
        const float R = 0.0005f * std::pow(30000.0f, params_[e.r]), H = 2.0f * params_[e.h] * params_[e.h];
        const float S = params_[e.s];
        // Curve exponents from 8 at 0 to 0.125 at 1; the middle gives 1, a straight line.
        const float ca = std::exp2((0.5f - params_[e.ac]) * 6.0f), cd = std::exp2((0.5f - params_[e.dc]) * 6.0f),
                    cr = std::exp2((0.5f - params_[e.rc]) * 6.0f);
        // The note is let go at Q, late enough for attack, hold and decay to finish and some
        // sustain to show. Q takes three quarters of the width, leaving the last quarter to the
        // release.
        const float Q = (A + H + D) * 1.3f + 0.05f;
        const float view = Q / 0.75f, dt = view / static_cast<float>(n);
        int stage = 1;
        float level = 0.0f, start = 0.0f, elapsed = 0.0f;
        for (std::size_t i = 0; i < n; ++i) {
            const float time = static_cast<float>(i) * dt;
            // The release starts from the level reached so far, so the curve has no jump there.
            if (time >= Q && stage != 0 && stage != 5) {
                stage = 5;
                start = level;
                elapsed = 0.0f;
            }
            switch (stage) {
                case 1: {
                    elapsed += dt;
                    const float t = std::min(elapsed / A, 1.0f);
                    level = start + (1.0f - start) * std::pow(t, ca);
                    if (t >= 1.0f) {
                        stage = 2;
                        elapsed = 0.0f;
                    }
                    break;
                }
                case 2:
                    elapsed += dt;
                    level = 1.0f;
                    if (elapsed >= H) {
                        stage = 3;
                        elapsed = 0.0f;
                    }
                    break;
                case 3: {
                    elapsed += dt;
                    const float t = std::min(elapsed / D, 1.0f);
                    level = S + (1.0f - S) * (1.0f - std::pow(t, cd));
                    if (t >= 1.0f) stage = 4;
                    break;
                }
                case 4: level = S; break;
                case 5: {
                    // Time is scaled so that the release fills the last quarter whatever its
                    // length; only its curve and starting level show in the plot.
                    elapsed += dt * R / std::max(view - Q, 0.0001f);
                    const float t = std::min(elapsed / R, 1.0f);
                    level = start * (1.0f - std::pow(t, cr));
                    if (t >= 1.0f) {
                        stage = 0;
                        level = 0.0f;
                    }
                    break;
                }
                default: level = 0.0f;
            }
            out.push_back(std::clamp(level, 0.0f, 1.0f));
        }
        return out;
    }
    if (key.starts_with("lfo")) {
        const long num = std::clamp(key_number(key.substr(3), 1), 1L, 4L);
        const NovaLfoIndex& l = L.lfo[static_cast<std::size_t>(num - 1)];
        std::array<float, 8> pts{};
        for (int k = 0; k < 8; ++k) pts[k] = params_[l.points[k]];
        const std::size_t shape = nova_choice_index(params_[l.shape], 9);
        for (std::size_t i = 0; i < n; ++i) {
            const float f = nova_detail::frac(static_cast<float>(i) / static_cast<float>(n) + params_[l.phase]);
            out.push_back(std::clamp(lfo_preview(shape, f, pts, params_[l.smooth]), 0.0f, 1.0f));
        }
        return out;
    }
    // Measures the filter instead of computing its curve: sine waves are run through the real
    // filter code with the settings a fresh note would have.
    if (key.starts_with("filter")) {
        const long num = key_number(key.substr(6), 0);
        const int which = num >= 2 ? 1 : 0;
        // A separate instrument keeps the voices, generator and slots of this one undisturbed. Its
        // generator starts from a fixed state, so the same values and tempo give the same plot.
        TovuNova probe(48000.0f);
        std::copy(params_.begin(), params_.end(), probe.params_.begin());
        probe.tempo_ = tempo_;
        // The values were copied in directly, so the modulation slots must be rebuilt from them
        // before the control update reads them.
        probe.rebuild_slots();
        NovaVoice v = nova_voice_new(48000.0f, L.dest_names.size(), 1);
        probe.voices_[0] = std::move(v);
        // Middle C at full velocity, without glide; the control update after it derives the filter
        // settings from this note.
        probe.start_voice(0, 60, 1.0f, false, 60.0f);
        NovaVoice& pv = probe.voices_[0];
        probe.control_update(pv);
        const NovaFilterSettings s = pv.filter[which];
        const std::size_t m = std::min<std::size_t>(n, 40);
        std::vector<float> measured;
        const float sr = 48000.0f;
        for (std::size_t i = 0; i < m; ++i) {
            // Evenly spaced in pitch from 20 Hz to 20 kHz, with the midpoint near 632 Hz.
            const float f = 20.0f * std::pow(1000.0f, static_cast<float>(i) / static_cast<float>(m - 1));
            // A new state for each frequency, so no ringing from the one before enters the
            // measurement.
            NovaFilterState st = nova_filter_state_new(sr);
            // Four cycles, held between 600 and 2400 samples: exactly four at 100 Hz, one at 20
            // Hz.
            const std::size_t N = std::clamp<std::size_t>(static_cast<std::size_t>(4.0f * sr / f), 600, 2400);
            double in_sum = 0.0, out_sum = 0.0;
            for (std::size_t t = 0; t < N; ++t) {
                const float x = 0.1f * std::sin(2.0f * kNovaPi * f * static_cast<float>(t) / sr);
                float l = x, r = x;
                nova_filter_process(s, st, l, r);
                // The first half lets the filter settle and is not counted.
                if (t >= N / 2) {
                    in_sum += static_cast<double>(x) * x;
                    out_sum += static_cast<double>(l) * l;
                }
            }
            // Output power against input power in decibels, floored so that silence does not reach
            // the logarithm as zero. -24 to +24 dB maps to 0..1: unchanged level plots at 0.5 and
            // -12 dB at 0.25.
            const double db = 10.0 * std::log10(std::max(out_sum, 1e-12) / std::max(in_sum, 1e-12));
            measured.push_back(std::clamp(static_cast<float>((db + 24.0) / 48.0), 0.0f, 1.0f));
        }
        return stretch_plot(measured, n);
    }
    return {};
}

}  // namespace tovu::daw
