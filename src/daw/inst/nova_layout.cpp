/*
 * Defines the instrument's parameters once and hands out their indexes. build_layout appends them
 * group by group and keeps each index in a matching struct, so other code reads values[index]
 * without looking up names. Modulation targets are queued on the way and numbered afterwards, and
 * the mod slots come last because their "dst" list is made from those targets. The table is built
 * on first use and then only read; text parsing and the default values work from it.
 */
#include "daw/inst/nova_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>

#include "daw/inst/nova_math.h"
#include "daw/wavetable/nova_bank.h"
#include "text/ascii_trim.h"

namespace tovu::daw {
namespace {

using SV = std::string_view;

constexpr SV kOctaves[] = {"-4", "-3", "-2", "-1", "0", "+1", "+2", "+3", "+4"};
constexpr SV kSubShapes[] = {"sine", "triangle", "square", "saw"};
constexpr SV kSubOctaves[] = {"-2", "-1", "0"};
constexpr SV kRoutes[] = {"f1", "f2", "f1+f2", "dry"};
constexpr SV kNoiseTypes[] = {"white", "pink", "brown", "crackle", "digital", "metallic"};
constexpr SV kFilterTypes[] = {"lp 12", "lp 24", "hp 12", "hp 24",  "bp 12",  "bp 24",  "notch",
                               "ladder", "diode", "comb +", "comb -", "flange", "phaser", "formant"};
constexpr SV kFilterRoutes[] = {"serial", "parallel"};
constexpr SV kWarpTypes[] = {"off",      "sync",  "bend+", "bend-", "pwm", "asym", "mirror", "remap",
                             "quantize", "crush", "fold",  "fm",    "pm",  "am",   "rm"};
constexpr SV kFmSources[] = {"a", "b", "c", "sub", "noise"};
constexpr SV kLfoShapes[] = {"sine",  "triangle", "saw up", "saw down", "square",
                             "pulse", "s&h",      "smooth", "custom"};
// Same order as kDivisionBeats. NovaFx::delay passes the count 18 by hand, so a new entry must
// change all three, and it shifts the stored fractions of the others: "1/8" is 10/17 now.
constexpr SV kDivisions[] = {"8 bar", "4 bar", "2 bar", "1 bar", "1/2",   "1/2D",
                             "1/2T",  "1/4",   "1/4D",  "1/4T",  "1/8",   "1/8D",
                             "1/8T",  "1/16",  "1/16D", "1/16T", "1/32",  "1/32T"};
// Length in quarter-note beats: dotted values are 1.5 times the plain one and triplets two thirds,
// as in 1, 1.5 and 0.667 for the quarters.
constexpr float kDivisionBeats[] = {32.0f, 16.0f,      8.0f,  4.0f,        2.0f,  3.0f,
                                    1.3333334f, 1.0f,  1.5f,  0.6666667f,  0.5f,  0.75f,
                                    0.33333334f, 0.25f, 0.375f, 0.16666667f, 0.125f, 0.083333336f};
constexpr SV kLfoModes[] = {"trig", "free", "env"};
constexpr SV kRandomModes[] = {"step", "note"};
constexpr SV kVoiceModes[] = {"poly", "mono", "legato"};
constexpr SV kPortaModes[] = {"always", "legato"};
// The position is the mode number NovaFx::distortion branches on, and the count 9 is repeated
// there, so neither can change here alone.
constexpr SV kDistModes[] = {"tube", "soft", "hard", "diode", "fold", "sine fold", "downsample",
                             "crush", "asym"};
// Entries 1 to 3 and 4 to 6 must keep the order lp, bp, hp, because distortion turns the index
// into a filter output by subtracting 1 or 4.
constexpr SV kDistFilters[] = {"off", "pre lp", "pre bp", "pre hp", "post lp", "post bp", "post hp"};
constexpr SV kFltTypes[] = {"lp", "bp", "hp", "notch"};
constexpr SV kModSources[] = {"-",  "e1",    "e2",     "e3",    "e4",   "l1", "l2", "l3", "l4",
                              "r1", "r2",    "vel",    "note",  "press", "timbre", "wheel", "gate",
                              "m1", "m2",    "m3",     "m4",    "m5",   "m6", "m7", "m8"};
constexpr SV kSpecialDests[] = {"pitch", "a pitch", "b pitch", "c pitch", "amp"};
// Written out apart from fx_rows; the two must list the modules in the same order.
constexpr SV kFxLabels[] = {"dist", "flt", "flg", "phs", "hyp", "cho",
                            "ott",  "cmp", "eq",  "dly", "rev", "img"};

// def is the default of continuous and toggle entries. Choices take theirs from the list index
// passed in build_layout.
struct FxParam {
    SV name;
    float def;
};
struct FxRow {
    SV label;
    std::vector<FxParam> params;
};

// The row number is the module number and the place in the row is the slot number, which NovaFx
// reads as v[k]: "fb" in "dly" is v[3]. The rack reads eight slots per module, so a row can hold
// no more than that.
const std::vector<FxRow>& fx_rows() {
    static const std::vector<FxRow> rows = {
        {"dist", {{"mode", 0}, {"drive", 0.3f}, {"bias", 0}, {"freq", 0.6f}, {"q", 0.2f}, {"out", 0.5f}}},
        {"flt", {{"cut", 0.7f}, {"res", 0.2f}, {"drive", 0}}},
        {"flg", {{"rate", 0.2f}, {"depth", 0.6f}, {"fb", 0.6f}, {"delay", 0.3f}}},
        {"phs", {{"rate", 0.25f}, {"depth", 0.7f}, {"fb", 0.5f}, {"center", 0.45f}, {"stages", 0.5f}}},
        {"hyp", {{"voices", 0.5f}, {"detune", 0.4f}, {"rate", 0.3f}, {"spread", 0.8f}}},
        {"cho", {{"rate", 0.25f}, {"depth", 0.5f}}},
        {"ott",
         {{"depth", 0.5f}, {"time", 0.3f}, {"up", 0.6f}, {"down", 0.8f}, {"stages", 0}, {"gain", 0.5f},
          {"low", 0.5f}, {"high", 0.5f}}},
        {"cmp", {{"thresh", 0.6f}, {"ratio", 0.25f}, {"attack", 0.1f}, {"release", 0.2f}, {"gain", 0.55f}}},
        {"eq", {{"low", 0.5f}, {"mid", 0.5f}, {"high", 0.5f}}},
        {"dly",
         {{"time", 0.4f}, {"sync", 1}, {"div", 10.0f / 17.0f}, {"fb", 0.35f}, {"pp", 1}, {"lo", 0.15f},
          {"hi", 0.7f}}},
        {"rev", {{"size", 0.5f}, {"decay", 0.4f}, {"damp", 0.4f}, {"plate", 0}, {"lo", 0.3f}}},
        {"img", {{"width", 0.5f}, {"mono", 0.35f}}},
    };
    return rows;
}

// Maps a list position to the 0 to 1 range: entry 4 of the 9 octaves gives 4/8 = 0.5. With a
// single entry the divisor would be zero, so short lists give 0.
float choice_default(std::size_t index, std::size_t n) {
    return n < 2 ? 0.0f : static_cast<float>(index) / static_cast<float>(n - 1);
}

// Lives for the whole run and is not changed once filled, because the table parameters and
// nova_wavetable_choices hold spans into it. "User" goes last, after the bank's own tables.
std::vector<SV>& table_choices_storage() {
    static std::vector<SV> v = [] {
        std::vector<SV> out;
        for (const auto& e : nova_table_list()) out.push_back(e.name);
        out.push_back("User");
        return out;
    }();
    return v;
}

class NovaLayoutBuilder {
public:
    NovaLayout& L;
    // Parameter index and rack flag of each modulation target, in the order added; the destination
    // numbers are given out near the end of build_layout.
    std::vector<std::pair<std::size_t, std::uint8_t>> pending;
    explicit NovaLayoutBuilder(NovaLayout& l) : L(l) {}

    // Returns the index the parameter will keep. choices is stored as a span, so the list must
    // outlive the layout: a static array, or one the layout holds itself. The fx flag counts only
    // when dest is set.
    std::size_t add(std::string name, NovaParamKind kind, float def, std::span<const SV> choices = {},
                    bool dest = false, bool fx = false) {
        const std::size_t i = L.params.size();
        L.params.push_back(NovaParamDef{std::move(name), choices, def, kind});
        if (dest) pending.emplace_back(i, fx ? 1 : 0);
        return i;
    }
    std::size_t cont(const std::string& n, float d, bool dest = false) {
        return add(n, NovaParamKind::Continuous, d, {}, dest);
    }
    std::size_t toggle(const std::string& n, float d) { return add(n, NovaParamKind::Toggle, d); }
    std::size_t choice(const std::string& n, std::span<const SV> c, std::size_t def_index) {
        return add(n, NovaParamKind::Choice, choice_default(def_index, c.size()), c);
    }
};

// The order of the calls is the parameter order, so inserting one moves the index of all that
// follow. Each oscillator takes 21 places, which makes "a pos" number 2 and "b pos" number 23.
NovaLayout build_layout() {
    NovaLayout L;
    L.params.reserve(kNovaParamCount);
    NovaLayoutBuilder b(L);
    const std::span<const SV> tables = table_choices_storage();
    const char* osc_labels[] = {"a", "b", "c"};
    const std::size_t table_defaults[] = {0, 1, 4};
    // Entries of kFmSources: a starts with b as its source, b and c with a, so none has itself as
    // source by default.
    const std::size_t fm_defaults[] = {1, 0, 0};
    for (int o = 0; o < 3; ++o) {
        const std::string p = std::string(osc_labels[o]) + " ";
        NovaOscIndex& x = L.osc[o];
        x.on = b.toggle(p + "on", o == 0 ? 1.0f : 0.0f);
        x.table = b.choice(p + "table", tables, table_defaults[o]);
        x.pos = b.cont(p + "pos", 0, true);
        x.oct = b.choice(p + "oct", kOctaves, 4);
        x.semi = b.cont(p + "semi", 0.5f);
        x.fine = b.cont(p + "fine", 0.5f, true);
        x.level = b.cont(p + "level", 0.75f, true);
        x.pan = b.cont(p + "pan", 0.5f, true);
        x.phase = b.cont(p + "phase", 0, true);
        x.rand = b.cont(p + "rand", 1);
        x.uni = b.cont(p + "uni", 0);
        x.det = b.cont(p + "det", 0.25f, true);
        x.blend = b.cont(p + "blend", 0.75f, true);
        x.width = b.cont(p + "width", 0.8f, true);
        x.curve = b.cont(p + "curve", 0.2f);
        x.warp_type[0] = b.choice(p + "w1 type", kWarpTypes, 0);
        x.warp_amount[0] = b.cont(p + "w1 amt", 0, true);
        x.warp_type[1] = b.choice(p + "w2 type", kWarpTypes, 0);
        x.warp_amount[1] = b.cont(p + "w2 amt", 0, true);
        x.fm_src = b.choice(p + "fm src", kFmSources, fm_defaults[o]);
        x.route = b.choice(p + "route", kRoutes, 0);
    }
    L.sub.on = b.toggle("sub on", 0);
    L.sub.shape = b.choice("sub shape", kSubShapes, 0);
    L.sub.oct = b.choice("sub oct", kSubOctaves, 1);
    L.sub.level = b.cont("sub level", 0.6f, true);
    L.sub.pan = b.cont("sub pan", 0.5f, true);
    L.sub.route = b.choice("sub route", kRoutes, 3);
    L.noise.on = b.toggle("noise on", 0);
    L.noise.type = b.choice("noise type", kNoiseTypes, 0);
    L.noise.level = b.cont("noise level", 0.3f, true);
    L.noise.pan = b.cont("noise pan", 0.5f, true);
    L.noise.color = b.cont("noise color", 0.6f, true);
    L.noise.track = b.cont("noise track", 0);
    L.noise.route = b.choice("noise route", kRoutes, 0);
    for (int f = 0; f < 2; ++f) {
        const std::string p = f == 0 ? "f1 " : "f2 ";
        NovaFilterIndex& x = L.filter[f];
        x.on = b.toggle(p + "on", f == 0 ? 1.0f : 0.0f);
        x.type = b.choice(p + "type", kFilterTypes, 1);
        x.cut = b.cont(p + "cut", 1.0f, true);
        x.res = b.cont(p + "res", 0.1f, true);
        x.drive = b.cont(p + "drive", 0, true);
        x.key = b.cont(p + "key", 0);
        x.fat = b.cont(p + "fat", 0, true);
        x.var = b.cont(p + "var", 0.5f, true);
        x.mix = b.cont(p + "mix", 1.0f, true);
    }
    L.filter_route = b.choice("f route", kFilterRoutes, 0);
    for (int e = 0; e < 4; ++e) {
        const std::string p = "e" + std::to_string(e + 1) + " ";
        NovaEnvIndex& x = L.env[e];
        x.a = b.cont(p + "a", 0.05f, true);
        x.h = b.cont(p + "h", 0);
        x.d = b.cont(p + "d", 0.5f, true);
        x.s = b.cont(p + "s", e == 0 ? 1.0f : 0.0f, true);
        x.r = b.cont(p + "r", 0.35f, true);
        x.ac = b.cont(p + "ac", 0.4f);
        x.dc = b.cont(p + "dc", 0.75f);
        x.rc = b.cont(p + "rc", 0.75f);
    }
    // One default cycle: up to 1 at the fifth point and down again, so the wrap from 0.25 to 0
    // carries on evenly.
    const float points[8] = {0, 0.25f, 0.5f, 0.75f, 1, 0.75f, 0.5f, 0.25f};
    for (int l = 0; l < 4; ++l) {
        const std::string p = "l" + std::to_string(l + 1) + " ";
        NovaLfoIndex& x = L.lfo[l];
        x.shape = b.choice(p + "shape", kLfoShapes, 0);
        x.rate = b.cont(p + "rate", 0.5f, true);
        x.sync = b.toggle(p + "sync", 1);
        x.div = b.choice(p + "div", kDivisions, 10);
        x.mode = b.choice(p + "mode", kLfoModes, 0);
        x.rise = b.cont(p + "rise", 0);
        x.delay = b.cont(p + "delay", 0);
        x.phase = b.cont(p + "phase", 0);
        x.smooth = b.cont(p + "smooth", 0.5f);
        for (int k = 0; k < 8; ++k) x.points[k] = b.cont(p + "p" + std::to_string(k + 1), points[k]);
    }
    for (int r = 0; r < 2; ++r) {
        const std::string p = "r" + std::to_string(r + 1) + " ";
        NovaRandomIndex& x = L.random[r];
        x.rate = b.cont(p + "rate", 0.5f, true);
        x.sync = b.toggle(p + "sync", 1);
        x.div = b.choice(p + "div", kDivisions, 13);
        x.smooth = b.cont(p + "smooth", 0.2f);
        x.mode = b.choice(p + "mode", kRandomModes, 0);
    }
    NovaVoiceIndex& v = L.voice;
    v.voices = b.cont("voices", 7.0f / 15.0f);
    v.voice_mode = b.choice("voice mode", kVoiceModes, 0);
    v.porta = b.cont("porta", 0, true);
    v.porta_mode = b.choice("porta mode", kPortaModes, 0);
    v.porta_rate = b.toggle("porta rate", 0);
    v.porta_curve = b.cont("porta curve", 0.5f);
    v.bend_range = b.cont("bend range", 1.0f / 24.0f);
    v.bend = b.cont("bend", 0.5f);
    v.wheel = b.cont("wheel", 0);
    v.vel_amp = b.cont("vel amp", 0.5f);
    v.level = b.cont("level", 0.7f);
    for (int m = 0; m < 8; ++m) v.macros[m] = b.cont("m" + std::to_string(m + 1), 0);

    // Matched by bare name in every row but "flt", which is handled before. "low", "mid" and
    // "high" are all here, so "eq" has just its mix as a target; "time" bars both "dly" and "ott".
    static constexpr SV kNoDest[] = {"q", "lo", "low", "mid", "out", "time", "high", "mono", "bias", "stages"};
    const auto& rows = fx_rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const FxRow& row = rows[i];
        const std::string p = std::string(row.label) + " ";
        NovaFxIndex& x = L.fx[i];
        x.slots.fill(kNovaNone);
        x.on = b.toggle(p + "on", 0);
        x.mix = b.add(p + "mix", NovaParamKind::Continuous, 1.0f, {}, true, true);
        // Twelve even steps from 0 to 1, so the default order is the module order.
        x.pos = b.cont(p + "pos", static_cast<float>(i) / 11.0f);
        std::size_t slot = 0;
        for (const FxParam& fp : row.params) {
            const std::string name = p + std::string(fp.name);
            std::size_t idx;
            if (row.label == "flt") {
                idx = b.add(name, NovaParamKind::Continuous, fp.def, {}, true, true);
            } else if (row.label == "dist" && fp.name == "mode") {
                idx = b.choice(name, kDistModes, 0);
            } else if ((row.label == "dly" && (fp.name == "sync" || fp.name == "pp")) ||
                       (row.label == "rev" && fp.name == "plate")) {
                idx = b.toggle(name, fp.def > 0.5f ? 1.0f : 0.0f);
            } else if (row.label == "dly" && fp.name == "div") {
                idx = b.choice(name, kDivisions, 10);
            } else {
                const bool dest = std::find(std::begin(kNoDest), std::end(kNoDest), fp.name) == std::end(kNoDest);
                idx = b.add(name, NovaParamKind::Continuous, fp.def, {}, dest, true);
            }
            x.slots[slot++] = idx;
        }
    }
    // These two fill the first free slots behind their rows, 6 and 3, where distortion and filter
    // read them. Their parameter indexes come after those of the whole rack.
    L.fx[0].slots[6] = b.choice("dist filt", kDistFilters, 0);
    L.fx[1].slots[3] = b.choice("flt type", kFltTypes, 0);

    // These go first, so parameter targets start at 5: the first queued one, "a pos", gets
    // param_dest[2] = 5.
    for (SV s : kSpecialDests) {
        L.dest_names.emplace_back(s);
        L.dest_params.push_back(kNovaNone);
        L.dest_fx.push_back(0);
    }
    L.param_dest.assign(kNovaParamCount, kNovaNone);
    for (const auto& [param, fx] : b.pending) {
        L.param_dest[param] = L.dest_names.size();
        L.dest_names.push_back(L.params[param].name);
        L.dest_params.push_back(param);
        L.dest_fx.push_back(fx);
    }
    // The views are taken once dest_names is complete, since another push_back could move the
    // strings and leave them dangling. For the same reason a copy of the layout would still point
    // into the original.
    for (const std::string& n : L.dest_names) L.dest_choice_views.emplace_back(n);
    const std::span<const SV> dests = L.dest_choice_views;
    for (std::size_t s = 0; s < kNovaSlots; ++s) {
        const std::string p = "x" + std::to_string(s + 1) + " ";
        NovaModSlotIndex& x = L.mod_slot[s];
        x.src = b.choice(p + "src", kModSources, 0);
        x.dst = b.choice(p + "dst", dests, 0);
        x.amt = b.cont(p + "amt", 0.5f);
        x.bi = b.toggle(p + "bi", 0);
        x.crv = b.cont(p + "crv", 0.5f);
        x.aux = b.choice(p + "aux", kModSources, 0);
    }
    // NovaLayout::find goes through this map, so names have to be unique; prefixes such as "e1 "
    // and "dly " see to that.
    for (std::size_t i = 0; i < L.params.size(); ++i) L.name_index.emplace(L.params[i].name, i);
    L.param_dest.resize(L.params.size(), kNovaNone);
    return L;
}

}  // namespace

std::optional<std::size_t> NovaLayout::find(std::string_view name) const {
    const auto it = name_index.find(name);
    if (it == name_index.end()) return std::nullopt;
    return it->second;
}

// The local static is built by the first caller while others wait. build_layout must not call back
// here, since entering the initializer again is undefined.
const NovaLayout& nova_layout() {
    static const NovaLayout layout = build_layout();
    return layout;
}

std::span<const std::string_view> nova_wavetable_choices() { return table_choices_storage(); }
std::span<const std::string_view> nova_filter_types() { return kFilterTypes; }
std::span<const std::string_view> nova_warp_types() { return kWarpTypes; }
std::span<const std::string_view> nova_mod_sources() { return kModSources; }
std::span<const std::string_view> nova_divisions() { return kDivisions; }
std::span<const float> nova_division_beats() { return kDivisionBeats; }
std::span<const std::string_view> nova_fx_labels() { return kFxLabels; }

std::optional<float> nova_value_of_text(std::size_t index, std::string_view text) {
    const NovaLayout& L = nova_layout();
    if (index >= L.params.size()) return std::nullopt;
    const NovaParamDef& p = L.params[index];
    text = text::ascii_trim(text);
    if (p.kind == NovaParamKind::Choice) {
        // Names are tried before numbers, so for an octave "0" means the entry, 4/8 = 0.5, and
        // "+1" gives 5/8 = 0.625. Text matching no entry falls through and may still be a plain
        // fraction.
        for (std::size_t i = 0; i < p.choices.size(); ++i)
            if (nova_detail::ascii_iequal(p.choices[i], text)) return choice_default(i, p.choices.size());
    }
    SV num = text;
    // from_chars does not accept a leading plus.
    if (!num.empty() && num.front() == '+') num.remove_prefix(1);
    double d = 0.0;
    const auto r = std::from_chars(num.data(), num.data() + num.size(), d);
    // The whole text must be a number, so "0.5x" fails; from_chars also reads "inf" and "nan",
    // which isfinite turns away. "7" is clamped to 1.
    if (!num.empty() && r.ec == std::errc() && r.ptr == num.data() + num.size() && std::isfinite(d))
        return static_cast<float>(std::clamp(d, 0.0, 1.0));
    if (p.kind == NovaParamKind::Toggle) {
        // Compared exactly, so "On" is not recognised and gives nullopt, as does other text that
        // fits nothing.
        if (text == "on" || text == "yes" || text == "true") return 1.0f;
        if (text == "no" || text == "off" || text == "false") return 0.0f;
    }
    return std::nullopt;
}

// One default per parameter in index order, so it has the shape NovaFx::process expects of its
// values.
std::span<const float> nova_default_values() {
    static const std::vector<float> v = [] {
        std::vector<float> out;
        for (const auto& p : nova_layout().params) out.push_back(p.def);
        return out;
    }();
    return v;
}

}  // namespace tovu::daw
